; expect: sat
; options: model_generation=true dpll.branching_initial_phase=1
; After an all-SAT over q and r, the EUF solver still held a transitivity
; lemma over (= K8 ite) and (= K2 ite), queued in the enumeration's internal
; point, and handed it to the next check after the pop had taken the ITE's
; definition away: a later model gave the ITE the constant array 8 and q the
; value true. The sequence of checks is in the C interface's all-SAT tests;
; this is its last check.
(set-logic QF_ABV)
(declare-fun q () Bool)
(declare-fun b2 () (_ BitVec 4))
(assert (= q (= ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b1000)
               (ite (bvult b2 #b0110) ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b0010)
                    ((as const (Array (_ BitVec 4) (_ BitVec 4))) #b1111)))))
(check-sat)
