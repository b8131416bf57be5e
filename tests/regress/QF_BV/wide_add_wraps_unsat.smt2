; expect: unsat
; 64-bit all ones plus 1 is 0.
(set-logic QF_BV)
(declare-fun x () (_ BitVec 64))
(declare-fun y () (_ BitVec 64))
(assert (= x #xffffffffffffffff))
(assert (not (= (bvadd x #x0000000000000001) #x0000000000000000)))
(check-sat)
