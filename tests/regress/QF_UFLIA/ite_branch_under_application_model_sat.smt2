; expect: sat
; options: model_generation=true
; The ITE is an argument of h and reaches arithmetic only through the
; equalities of its definition: it must be an interface term, or arithmetic
; (which drops a false equality that occurs only positively) gives it the
; value of x3 while the congruence classes keep them apart, and the model
; gives h two values at one point.
(set-logic QF_UFLIA)
(declare-fun h (Int) Int)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(assert (or (not (= (h (ite (<= x0 1) x3 x1)) 2)) (<= (h x3) x2)))
(check-sat)
