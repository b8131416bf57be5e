; expect: sat
; options: model_generation=true theory.interface_eq_policy=1 preprocessor.partial_nnf_conversion=true preprocessor.toplevel_propagation=false
; Eager interface equalities: x1 = x0 merges (h x1) and (h x0) in EUF, whose
; equality atom stayed undecided while arithmetic kept h x0 > h x1 (the model
; was refused: "Invalid model").
(set-logic QF_UFLIA)
(declare-fun h (Int) Int)
(declare-fun p0 () Bool)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (=> (= (not p0) (< x1 x0)) (distinct x0 (h x1))))
(assert (> (h x0) (h x1)))
(assert p0)
(check-sat)
