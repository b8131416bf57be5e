; expect: sat
; options: theory.arr.mode=1 model_generation=true
; The same with a scalar element: the read (select c k) is the constant
; array's side of a's extensionality lemma and was skipped as a witness read
; while the equality held, so c's value lacked the cell at k (model refused).
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(assert (or (= i k) (= x (select c i)) (= a ((as const (Array Int Int)) (select c k)))))
(assert (not (= (select c 0) (select a 3))))
(check-sat)
