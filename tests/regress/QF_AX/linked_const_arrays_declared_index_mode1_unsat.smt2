; expect: unsat
; options: preprocessor.toplevel_propagation=false theory.arr.mode=1
; One write links const(b) with const(c) over a declared index sort of its
; own: the other cells keep b, so b = c, which the second assertion denies.
(set-logic QF_AX)
(declare-sort I 0)
(declare-sort E 0)
(declare-const a I)
(declare-const b E)
(declare-const c E)
(declare-const B (Array I E))
(assert (= B ((as const (Array I E)) b)))
(assert (not (= c b)))
(assert (= (store B a c) ((as const (Array I E)) c)))
(check-sat)
