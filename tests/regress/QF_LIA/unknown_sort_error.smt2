; expect: error: cannot read the script
; A sort nobody declared is refused.
(set-logic QF_LIA)
(declare-fun x () Foo)
(assert (= x x))
(check-sat)
