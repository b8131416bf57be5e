; expect: unsat
; Equal arrays, equal reads, equal images under f.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= a b))
(assert (not (= (f (select a i)) (f (select b i)))))
(check-sat)
