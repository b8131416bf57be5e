; expect: unsat
; x + (-0) = x for every x under round to nearest even.
(set-logic QF_FP)
(declare-fun x () Float16)
(declare-fun y () Float16)
(assert (not (= (fp.add RNE x (_ -zero 5 11)) x)))
(check-sat)
