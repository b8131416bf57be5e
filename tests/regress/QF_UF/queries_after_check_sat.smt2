; expect: sat
; Queries after the one check, command words inside strings, quoted symbols
; and comments, and whatever follows exit do not stop the answer.
(set-logic QF_UF)
(set-info :source |(check-sat) (reset-assertions)
 (assert false)|)
(declare-fun |x (check-sat-assuming)| () Bool)
(assert |x (check-sat-assuming)|) ; (push 1)
(set-info :notes "a ""(pop 1)"" inside a string")
(check-sat)
(get-model)
(get-value (|x (check-sat-assuming)|))
(get-info :all-statistics)
(exit)
(assert false)
(check-sat-assuming (false))
