; expect: unsat
; build: linux
; x mod d < |d| for either sign of d: the floor's bound reaches the remainder's product (the search ran on).
(set-logic QF_NIA)
(declare-fun x () Int)
(declare-fun d () Int)
(assert (or (and (> d 0) (>= (mod x d) d)) (and (< d 0) (>= (mod x d) (- d)))))
(check-sat)
