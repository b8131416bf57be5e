; expect: sat
; options: theory.la.laz_equality_elimination=false model_generation=true
; The last check of an incremental run: a first check assumed (= x (- 1))
; and split the interface equality (= (f y) 2) into two inequalities, which
; the integer layer leaves out as split atoms. The second check assumed one
; of them, (>= (f y) 2): the layer's model still left it out and gave
; (f y) = 1 (invalid model). The C interface's incremental model tests
; replay the run; here the assumption is asserted.
(set-logic QF_UFLIA)
(declare-fun x () Int)
(declare-fun y () Int)
(declare-fun f (Int) Int)
(declare-fun g (Int Int) Int)
(assert (or (= (mod x 3) y) (= (g x 2) 0) (>= x (f y))))
(assert (>= (f y) 2))
(check-sat)
