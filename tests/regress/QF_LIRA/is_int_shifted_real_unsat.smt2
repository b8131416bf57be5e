; expect: unsat
; r and r + 1/4 both integral: the integer combination f1 - f2 = 1/4 needs the real eliminated first, else branching never ends
(set-logic QF_LIRA)
(declare-fun r1 () Real)
(assert (is_int (+ r1 0.25)))
(assert (is_int r1))
(check-sat)
