; expect: unsat
; options: theory.la.laz_equality_elimination=false
; r = 2a and r = 2b + 1 leave 2a - 2b = 1 over the integers, which only a cut
; through the real r refutes: splitting a or b walks along the strip.
(set-logic QF_LIRA)
(declare-fun r () Real)
(declare-fun a () Int)
(declare-fun b () Int)
(declare-fun p () Bool)
(assert (or p (= r (* 2 a))))
(assert (or p (= r (+ (* 2 b) 1))))
(assert (or (not p) (= r (* 3 a))))
(assert (or (not p) (= r (+ (* 3 b) 1))))
(check-sat)
