; expect: sat
; options: model_generation=true random_seed=1 theory.la.enabled=false
; aa's value holds a read of aa's own cell aa[0] (an array): that read took
; a constant array of its own while aa's value was being built, unlike the
; cell aa's value gave it (model refused).
(set-logic QF_ALIA)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(declare-fun k () Int)
(assert (= aa (store bb 0 (select (store aa k (select bb 1)) 2))))
(assert (not (= (select aa 0) (select bb 0))))
(check-sat)
