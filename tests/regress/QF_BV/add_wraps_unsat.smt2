; expect: unsat
; #xff + 1 is 0, not 256 truncated otherwise.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
(assert (= x #xff))
(assert (not (= (bvadd x #x01) #x00)))
(check-sat)
