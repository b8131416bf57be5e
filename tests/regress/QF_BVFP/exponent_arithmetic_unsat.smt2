; expect: unsat
; Doubling a normal number below the top binade adds one to the exponent.
(set-logic QF_BVFP)
(declare-fun e () (_ BitVec 5))
(declare-fun m () (_ BitVec 10))
(assert (bvugt e #b00000))
(assert (bvult e #b11110))
(assert (not (= (fp.add RNE (fp #b0 e m) (fp #b0 e m)) (fp #b0 (bvadd e #b00001) m))))
(check-sat)
