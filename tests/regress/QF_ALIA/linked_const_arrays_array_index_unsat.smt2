; expect: unsat
; B is const(0) or some C it differs from, so const(0); one write at x links
; it with const(1), and an index sort of arrays over Int has more values than
; one write changes. Links were looked for over no array index sort: sat.
(set-logic QF_ALIA)
(declare-const x (Array Int Int))
(declare-const B (Array (Array Int Int) Int))
(declare-const C (Array (Array Int Int) Int))
(assert (or (= B ((as const (Array (Array Int Int) Int)) 0)) (= B C)))
(assert (not (= B C)))
(assert (= (store B x 1) ((as const (Array (Array Int Int) Int)) 1)))
(check-sat)
