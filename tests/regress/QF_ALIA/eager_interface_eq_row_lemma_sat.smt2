; expect: sat
; options: theory.interface_eq_policy=1 model_generation=true
; As eager_interface_eq_row_lemma_unsat, with room for a model: the lemma's
; undecided equalities must be decided for the search to end.
(declare-fun x0 () Int)
(declare-fun A0 () (Array Int Int))
(declare-fun x1 () Int)
(assert (< 3 (select (store A0 x0 1) 0)))
(assert (<= (select A0 0) 4))
(assert (< x0 x1))
(check-sat)
