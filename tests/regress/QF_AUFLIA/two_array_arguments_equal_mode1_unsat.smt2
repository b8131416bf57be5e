; expect: unsat
; options: theory.arr.mode=1
; a and b are equal by extensionality, and so are c and d. With the
; applications apart in EUF and no equality of the arrays to decide, the
; answer was sat.
(set-logic QF_AUFLIA)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun c () (Array Int Int))
(declare-fun d () (Array Int Int))
(declare-fun g ((Array Int Int) (Array Int Int)) Int)
(assert (not (= (g a c) (g b d))))
(assert (= a (store b 0 (select b 0))))
(assert (= (store c 1 5) (store d 1 5)))
(assert (= (select c 1) (select d 1)))
(check-sat)
