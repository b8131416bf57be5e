; expect: unsat
; A function from 8 bits to 4 bits over extracted and concatenated arguments.
(set-logic QF_UFBV)
(declare-fun g ((_ BitVec 8)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (not (= (g (concat x y)) (g (bvor (bvshl ((_ zero_extend 4) x) #x04) ((_ zero_extend 4) y))))))
(check-sat)
