; expect: sat
; options: theory.arr.mode=1
; The internal branch and bound's problem held x0 in bounds only, with no
; tableau row: its model passed as integral with x0 = 1/2, and the array
; engine's request for values failed with "non-integer model value".
(set-logic QF_ALIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(declare-fun A () (Array Int Int))
(declare-fun B () (Array Int Int))
(assert (= 3 x3))
(assert (or (= (store A x0 x1) B) (= (<= x0 (- 585)) (= (+ x0 x2 1 x0 x0 x0 x3) 19))))
(assert (and (<= (- 3) x2) (<= x2 16)))
(check-sat)
