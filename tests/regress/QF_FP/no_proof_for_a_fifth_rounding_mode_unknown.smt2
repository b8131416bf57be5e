; expect: unknown-ok
; options: proof_generation=true theory.fp.mode=2
; The solver refutes this by taking rm for one of four modes, while
; SMT-LIB has a fifth (RNA): the answer is unknown, and the refutation's
; proof, whose lemma says rm is one of the four, was handed out for it
; (the C API test asks for the proof).
(set-logic QF_FP)
(declare-fun rm () RoundingMode)
(assert (not (= rm RNE)))
(assert (not (= rm RTZ)))
(assert (not (= rm RTP)))
(assert (not (= rm RTN)))
(check-sat)
