; expect: sat
; options: theory.arr.mode=1
; g over two constant arrays with different values: the equality of the
; arrays simplifies to (= k y), false in the model, yet the engine asked the
; search to decide it at every complete check and never finished.
(set-logic QF_AUFLIA)
(declare-fun k () Int)
(declare-fun y () Int)
(declare-fun a () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (or (< k y) (< y k)))
(assert (distinct (g ((as const (Array Int Int)) k)) (g ((as const (Array Int Int)) y)) (g a)))
(assert (<= 0 (select a (g a))))
(check-sat)
