; expect: unsat
; build: linux
; No Pythagorean triple has a hypotenuse below 5. The squares' lemmas once gave
; a clause with a repeated literal, which stopped the propagator's invariant check.
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun z () Int)
(assert (= (+ (* x x) (* y y)) (* z z)))
(assert (< 0 x y))
(assert (< 0 z 5))
(check-sat)
