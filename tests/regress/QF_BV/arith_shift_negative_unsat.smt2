; expect: unsat
; An arithmetic right shift of a negative value by 8 or more gives all ones.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (bvslt x #x00))
(assert (bvuge y #x08))
(assert (not (= (bvashr x y) #xff)))
(check-sat)
