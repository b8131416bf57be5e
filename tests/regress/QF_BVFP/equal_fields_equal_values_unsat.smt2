; expect: unsat
; Equal fields build equal numbers.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(declare-fun n () (_ BitVec 10))
(assert (= m n))
(assert (not (= (fp #b0 e m) (fp #b0 e n))))
(check-sat)
