; expect: sat
; Arguments that differ in the high nibble may map apart.
(set-logic QF_UFBV)
(declare-fun g ((_ BitVec 8)) (_ BitVec 4))
(declare-fun x () (_ BitVec 4))
(declare-fun y () (_ BitVec 4))
(assert (not (= (g (concat x y)) (g ((_ zero_extend 4) y)))))
(check-sat)
