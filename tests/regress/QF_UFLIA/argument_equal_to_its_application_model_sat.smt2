; expect: sat
; options: model_generation=true
; x0 = h(x0) alone gives x0 an arithmetic value: x0 must not share x1's while h keeps them apart.
(set-logic QF_UFLIA)
(declare-fun h (Int) Int)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (= x0 (h x0)))
(assert (>= (h x1) 0))
(check-sat)
