; expect: sat
; options: theory.arr.mode=1
; No array at all, but the engine of array mode 1 asks for the other
; theories' values during its check: the integer model built again after that
; lost the variables the internal branch and bound had set aside, and every
; constant came out 0 while (= x0 x1) was false (a model check fails).
(set-logic QF_LIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(assert (<= (+ (ite (= x0 x1) 0 x3) x1 x2) (* 3 (+ x0 x1))))
(check-sat)
