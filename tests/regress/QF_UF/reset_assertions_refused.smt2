; expect: error: line 6: reset-assertions
; After the reset nothing is asserted (sat); the conjunction of every assert
; read would be unsat.
(set-logic QF_UF)
(assert false)
(reset-assertions)
(check-sat)
