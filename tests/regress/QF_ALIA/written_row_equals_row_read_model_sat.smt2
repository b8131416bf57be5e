; expect: sat
; options: theory.la.enabled=false model_generation=true
; cc's value holds at k the row written over b, a term whose class is the
; row read cc[k] itself: the row was valued through that read, left open
; while cc was built, and cc took a constant array (model refused).
(set-logic QF_ALIA)
(declare-fun b () (Array Int Int))
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun d () Int)
(declare-fun cc () (Array Int (Array Int Int)))
(assert (= (store b j d) (select cc k)))
(check-sat)
