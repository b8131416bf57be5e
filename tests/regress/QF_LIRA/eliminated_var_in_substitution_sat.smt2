; expect: sat
; options: model_generation=true preprocessor.toplevel_propagation=false
; The integer equality substitutes i by j; the mixed constraint keeps i, so
; the internal branch and bound ties i to j by the substitution: j bounded on
; one side by its own constraints must not get a value of its own in the model.
(set-logic QF_LIRA)
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun r () Real)
(assert (<= i 0))
(assert (>= (to_real (* (- 3) i)) r))
(assert (>= r 1.0))
(assert (= j i))
(check-sat)
