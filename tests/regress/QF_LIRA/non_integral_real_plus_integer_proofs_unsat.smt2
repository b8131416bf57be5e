; expect: unsat
; options: proof_generation=true
; q strictly between its floor and the next integer while q = -i0: with proofs the bounds reduced through the equality must still be tightened
(set-logic QF_LIRA)
(declare-fun q () Real)
(declare-fun i0 () Int)
(assert (not (= q (to_real (to_int q)))))
(assert (= (+ q (to_real i0)) 0.0))
(check-sat)
