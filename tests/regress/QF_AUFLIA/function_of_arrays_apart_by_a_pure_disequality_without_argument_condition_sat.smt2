; expect: sat
; options: theory.arr.mode=0 theory.arr.enable_ext_arg=false preprocessor.toplevel_propagation=false model_generation=true
; b is kept apart from the if-then-else (which is a) only by an atom that
; occurs positively, so it had no extensionality lemma; the model made a and b
; the same array while f took two values over them (invalid model). With the
; argument condition off the pair still needs its lemma.
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun k () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun p () Bool)
(declare-fun f ((Array Int Int)) Int)
(assert (= (ite p b a) a))
(assert (= (store a (f a) k) b))
(assert (= i (f b)))
(check-sat)
