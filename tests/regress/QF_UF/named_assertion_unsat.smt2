; expect: unsat
; A named term keeps its meaning.
(set-logic QF_UF)
(declare-sort U 0)
(declare-fun a () U)
(declare-fun b () U)
(declare-fun c () U)
(assert (! (= a b) :named ab))
(assert (! (not (= b a)) :named ba))
(check-sat)
