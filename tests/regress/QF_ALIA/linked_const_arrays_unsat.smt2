; expect: unsat
; Over Int indices, a write chain differs from the array under it in finitely
; many cells, so two constant arrays it links have equal elements. With e = 1
; false, a = (store const2 5 e) and (store a 0 e) = const0 would need 2 = 0;
; no read reaches an untouched cell, and both engines answered sat.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun e () Int)
(assert (or (= e 1) (= a (store ((as const (Array Int Int)) 2) 5 e))))
(assert (= ((as const (Array Int Int)) 0) (store a 0 e)))
(check-sat)
