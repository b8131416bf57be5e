; expect: error: unknown indexed symbol: bv
; (_ bv 8) has no digits: it is no numeral, not the numeral 0.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(assert (= x (_ bv 8)))
(check-sat)
