; expect: sat
; Numerals beyond 64 bits: 2^32 x = 2^64 at x = 2^32.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (* 4294967296 x) 18446744073709551616))
(assert (> x 4294967295))
(check-sat)
