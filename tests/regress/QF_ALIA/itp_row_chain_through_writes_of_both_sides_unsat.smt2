; expect: unsat
; With the first three assertions as A and the rest as B, the read-over-write
; lemma along s1 = s1[is := xs], s1[js := xb] = b1[is + 1 := xb] and
; b1 = s1[is := 0] compares reads of A's write and of B's; equality
; substitution of constants alone found no interpolant ("uncolorable Array
; proof"; the unit test ArrayInterpolationRandom.ProblemsOfEarlierRuns
; interpolates it).
(set-logic QF_ALIA)
(declare-fun s1 () (Array Int Int))
(declare-fun b1 () (Array Int Int))
(declare-fun is () Int)
(declare-fun js () Int)
(declare-fun ia () Int)
(declare-fun xs () Int)
(declare-fun xb () Int)
(assert (= s1 (store s1 is xs)))
(assert (not (= xs 0)))
(assert (<= (select (store s1 js 1) ia) 1))
(assert (= b1 (store s1 is 0)))
(assert (= xb 1))
(assert (= (store s1 js xb) (store b1 (+ is 1) xb)))
(check-sat)
