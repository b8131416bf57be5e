; expect: unsat
; get-value, set-info and annotations take any term or s-expression: the
; script was refused with a syntax error at "as", "!", a binary constant or
; a keyword inside a list, though the reader passes over these commands.
(set-logic QF_ALIA)
(set-info :source (written by hand :k #b1))
(declare-fun a () (Array Int Int))
(declare-fun x () Int)
(assert (! (= a ((as const (Array Int Int)) 0)) :named is_zero :note (as x Int)))
(assert (= (select a x) (+ x 1)))
(assert (= x (- 1 2 (- 2))))
(get-value (#b01 ((as const (Array Int Int)) 1) (! x :named y) (select a x) (:k)))
(check-sat)
