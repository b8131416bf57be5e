; expect: unsat
; options: theory.arr.mode=1
; linked_const_arrays_unsat in mode 1: a write chain over Int indices links
; const 2 and const 0, whose elements must then be equal; the engine answered
; sat, as no read reaches an untouched cell.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun e () Int)
(assert (or (= e 1) (= a (store ((as const (Array Int Int)) 2) 5 e))))
(assert (= ((as const (Array Int Int)) 0) (store a 0 e)))
(check-sat)
