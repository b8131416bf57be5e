; expect: sat
; options: theory.arr.mode=0 model_generation=true
; Both assertions define a constant (b, then i as f of b): the model gave the
; application its value before b had one, and b, a write of the cell a holds,
; took the value of a, whose application had another (invalid model).
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun k () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f ((Array Int Int)) Int)
(assert (= (store a (f a) k) b))
(assert (= i (f b)))
(check-sat)
