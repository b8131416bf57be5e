; expect: unsat
; A constant array equals two writes over a: cell 3 of the writes is d and
; of the constant 0, so d = 0. The macOS build's mode 0 made no read at the
; write index reach the constant and left the cell free: it answered sat.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun d () Int)
(declare-fun e () Int)
(assert (= ((as const (Array Int Int)) 0) (store (store a 3 d) 0 e)))
(assert (not (= d 0)))
(check-sat)
