; expect: unsat
; The read-over-write lemma s1 = (store s2 0 xs) and is /= 0 imply
; s1[is] = s2[is] has its A atom alone name xs and its B atoms alone name
; is, though the problem's two sides share both: the lemma's interpolation
; by equality substitution, which knows only the lemma's own sides, found
; none and raised "uncolorable Array proof" (the unit test interpolates it).
(set-logic QF_ALIA)
(declare-fun s1 () (Array Int Int))
(declare-fun s2 () (Array Int Int))
(declare-fun xs () Int)
(declare-fun is () Int)
(assert (= s1 (store s2 0 xs)))
(assert (<= 0 is))
(assert (not (= (select s1 is) (select s2 is))))
(assert (not (= is 0)))
(assert (<= xs 5))
(check-sat)
