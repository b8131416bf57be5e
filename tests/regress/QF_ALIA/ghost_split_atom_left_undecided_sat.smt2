; expect: sat
; options: model_generation=true unsat_core_generation=1 preprocessor.simplification=0 theory.arr.mode=1 dpll.ghost_filtering=true theory.interface_eq_policy=1
; The arithmetic splits of eager interface equalities over the witness reads
; are left to propagation. Once equality propagation had merged the sides of
; such a split atom, the combination made it a decision to be taken, but it
; was a ghost, which branching passes over: the search answered at once,
; without the round that rebuilds the arrays' values, and a and b had none
; ("invalid model").
(set-logic QF_ALIA)
(declare-fun k () Int)
(declare-fun e () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun d () Int)
(assert (let ((i (+ k (- 1)))) (let ((r (select (store a k (- 1)) i))) (not (<= (select (store ((as const (Array Int Int)) 0) k 1) 0) r)))))
(assert (<= d (select (store b 0 0) 0)))
(assert (not (= (+ e (* (- 2) (ite (<= d k) d (- 1)))) 0)))
(check-sat)
