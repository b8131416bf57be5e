; expect: sat
; options: theory.la.enabled=false model_generation=true
; c is eliminated as the row aa[1], and aa's value holds a read of c: c was
; met while aa was being built and took a constant array of its own, unlike
; the row aa's value then held (model refused).
(set-logic QF_ALIA)
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun cc () (Array Int (Array Int Int)))
(assert (= c (select aa 1)))
(assert (= (select b j) (select (select cc i) i)))
(assert (= b (store c 0 1)))
(check-sat)
