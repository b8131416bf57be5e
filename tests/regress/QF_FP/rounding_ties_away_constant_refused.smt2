; expect: error: unknown symbol: RNA
; The back ends round in four modes only: the fifth constant is refused
; rather than taken for another mode.
(set-logic QF_FP)
(declare-fun x () Float16)
(assert (fp.isNaN (fp.add RNA x x)))
(check-sat)
