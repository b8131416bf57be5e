; expect: unsat
; The stored float and g's argument occur in no floating-point atom: the
; back end gave them no bits, the read at their index never met g's argument
; of the same value, and g told them apart (sat).
(set-logic QF_AUFBVFP)
(declare-fun y () Float32)
(declare-fun g (Float32) (_ BitVec 1))
(declare-fun a () (Array (_ BitVec 2) Float32))
(declare-fun b () (Array (_ BitVec 2) Float32))
(assert (= a (store b #b01 (fp.abs y))))
(assert (not (= (g (select a #b01)) (g (fp.neg (fp.neg (fp.abs y)))))))
(check-sat)
