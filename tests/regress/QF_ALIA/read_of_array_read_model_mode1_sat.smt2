; expect: sat
; options: theory.la.enabled=false model_generation=true theory.arr.mode=1
; Arrays of arrays: the value the array reasoning gives bb holds at 0 a row
; written with a read of bb's own cell there; that cell took a constant array
; of its own before bb's value was built, unlike the row (model refused).
(set-logic QF_ALIA)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(declare-fun k () Int)
(assert (= aa (store bb 0 (select (store aa k (select bb 1)) 2))))
(assert (not (= (select aa 0) (select bb 0))))
(check-sat)
