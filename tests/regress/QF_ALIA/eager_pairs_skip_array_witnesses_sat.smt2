; expect: sat
; options: theory.interface_eq_policy=1 theory.arr.mode=1
; Every array equality brings an extensionality witness and its reads. With
; eager interface equalities they were paired with every other interface
; term; the array equalities among those pairs brought new witnesses in
; turn: about 2000 eager equalities and seconds, where about 200 do now.
(set-logic QF_ALIA)
(declare-fun A0 () (Array Int Int))
(declare-fun A1 () (Array Int Int))
(declare-fun A2 () (Array Int Int))
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(assert (not (= (store (store A2 3 (- 1)) (select A2 x3) (select A0 x2)) (store (store A2 x2 x1) (- x1 x0) (- 3 (- 3))))))
(assert (or (=> (not (< x0 (select (store A0 x1 x0) (* 2 x0)))) (not (= (store A2 (select A2 x3) (* (- 1) 2)) (store A2 x0 (+ x2 x3))))) (or (<= (- x1 (* (- 1) x1)) (select (store A2 x0 x0) x3)) (>= (+ x0 (* 2 x3)) (* (- 1) (select A0 x2))))))
(assert (or (= A1 A0) (or (= (store A1 (* 2 1) (* (- 1) 0)) A2) (not (not (= (store (store A1 3 x2) (+ x3 (- 1)) (- 3 x1)) A2))))))
(assert (not (= A1 (store A1 (+ x3 x3) x2))))
(check-sat)
