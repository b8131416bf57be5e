; expect: unsat
; build: linux
; 2xy + 2yz > x^2 + 2y^2 + z^2 contradicts (x - y)^2 + (y - z)^2 >= 0. The
; value search found no point on its value lists only after every
; combination of candidates for three factors (ran for minutes before the
; square lemmas): its checks now have a conflict budget, and it waits while
; the cheaper lemma phases still give lemmas.
(set-logic QF_NRA)
(declare-fun x () Real)
(declare-fun y () Real)
(declare-fun z () Real)
(assert (> (+ (* 2.0 x y) (* 2.0 y z)) (+ (* x x) (* 2.0 y y) (* z z))))
(check-sat)
