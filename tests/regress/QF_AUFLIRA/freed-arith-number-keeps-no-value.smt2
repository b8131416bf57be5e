; expect: sat
; options: model_generation=true theory.la.split_rat_eq=false
; The last check of an incremental run (the C API test
; CApiIncrementalModels.FreedArithmeticNumberStartsFromZero gives the whole
; run): before it, a point was pushed, checked under the assumption
;   (= (ite (not (<= x2 2)) (* 2.0 r1) r1) r0)
; and popped. The pop freed the arithmetic numbers of that assumption's terms,
; and x2, new to the last check and in no arithmetic constraint, took one with
; the real value 1/2 its old term had: the model refused the array index 1/2.
(declare-fun A0 () (Array Int Int))
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun r0 () Real)
(declare-fun r1 () Real)
(assert (= (>= (- 2) (select (store A0 x1 3) (- 3))) (not (<= (select A0 2) (* 2 (- 3 x1))))))
(assert (< 2 (- (select A0 3) (select A0 x2))))
(check-sat)
