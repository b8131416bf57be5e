; expect: sat
; options: model_generation=true
; x0 and (h 0) share a class apart from the numeral 0: the numeral argument
; and x0 (under (h x0) in an equality with a numeral) must be interface
; terms, or arithmetic puts x0 at 0 unseen by EUF, (h x0) is (h 0) and the
; model is refused.
(set-logic QF_UFLIA)
(declare-fun h (Int) Int)
(declare-fun x0 () Int)
(assert (= x0 (h 0)))
(assert (= (h x0) 2))
(check-sat)
