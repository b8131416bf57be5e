; expect: sat
; build: linux
; A remainder by a remainder equal to a square: the products whose factor holds
; a product had no value from their factors, so the check found no nested
; model and no tangent plane and gave up (unknown); an integer product now
; gets its tangent planes at its factors' linear values.
(set-logic QF_NIA)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= (mod (- 5) (mod (- 3) i1)) (* i0 i0)))
(check-sat)
