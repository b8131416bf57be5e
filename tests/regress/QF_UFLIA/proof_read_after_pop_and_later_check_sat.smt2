; expect: sat
; options: proof_generation=true
; What stays after the pop of an incremental run (the C API test
; CApiProofs.AProofReadAfterAPopAndAnotherCheckIsTheOneOfItsCheck gives the
; whole run: a pushed point with four clauses over p and q checked unsat, a
; proof manager taken, the pop, this assertion checked, then the proof read).
; Read then, the proof named this check's atoms in place of p and q, or
; failed on a constraint of the popped point; it is converted when taken.
(set-logic QF_UFLIA)
(declare-fun p () Bool)
(declare-fun q () Bool)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun f (Int) Int)
(assert (and (or (= x 1) (= y 2)) (= (f x) 3)))
(check-sat)
