; expect: sat
; options: model_generation=true dpll.ghost_filtering=true random_seed=6
; The encoding atom d = (ite (<= e 0) 1 d) is propagated false by a learnt
; clause and filtered from the theories as a ghost. Its value in the model
; was the search's alone while the theories made d = 1, and the model was
; refused ("invalid model"); it now takes the value the theories give it.
(set-logic QF_LIA)
(declare-fun j () Int)
(declare-fun d () Int)
(declare-fun e () Int)
(assert (= d (ite (<= 0 j) (ite (<= e 0) 1 d) d)))
(check-sat)
