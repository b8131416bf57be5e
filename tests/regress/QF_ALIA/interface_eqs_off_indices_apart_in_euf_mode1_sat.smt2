; expect: sat
; options: theory.arr.mode=1 theory.interface_eq_policy=3 dpll.branching_initial_phase=1 dpll.minimize_model=true
; With interface equalities off, y and j equal in arithmetic but apart in
; EUF (constant arrays over them) left the models disagreeing: the answer
; was unknown.
(set-info :status sat)
(set-logic QF_ALIA)
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(assert (= bb (ite (= 0 k) aa aa)))
(assert (or (= (+ (select (select aa 2) (ite (<= (- 1) i) (- 1) x)) (ite (= ((as const (Array Int Int)) (- 1)) a) (+ 2 y) (+ y j))) k) (not (<= x (ite (= ((as const (Array Int Int)) y) (select aa (- 1))) 5 (select b y))))))
(assert (or (= b a) (= j (select b (- 1))) (not (<= (ite (= b ((as const (Array Int Int)) j)) (+ x y) y) (+ y (ite (= k k) y k))))))
(assert (or (not (= (store bb k a) bb)) (<= (ite (= c ((as const (Array Int Int)) k)) (select b y) (ite (<= x k) 2 x)) (+ j (ite (= a a) x k)))))
(check-sat)
