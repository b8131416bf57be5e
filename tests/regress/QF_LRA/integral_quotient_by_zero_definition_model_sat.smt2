; expect: sat
; options: model_generation=true
; build: linux
; A Boolean defined by whether a quotient by zero is integral: the definition took a default before the quotient had a value (the model was refused).
(set-logic QF_LRA)
(declare-fun u () Real)
(declare-fun q () Bool)
(declare-fun p () Bool)
(assert (= q (is_int (/ 2.5 0.0))))
(assert (= p (is_int (/ u 0.0))))
(check-sat)
