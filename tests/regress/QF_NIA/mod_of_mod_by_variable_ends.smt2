; expect: unknown-ok
; build: linux
; The factors of the products here are remainders, choices over a product
; (mod i0 i1 is i0 - i1 * quotient unless i1 = 0). With no value for such a
; factor no product could be refined nor checked, and branch and bound walked
; the quotients' floors upwards forever; their values now come from their
; arguments. The answer is sat (i0 = 1, i1 = 2).
(set-logic QF_NIA)
(set-info :status sat)
(declare-fun i0 () Int)
(declare-fun i1 () Int)
(assert (= (+ i0 (mod 5 (mod i0 i1))) 1))
(check-sat)
