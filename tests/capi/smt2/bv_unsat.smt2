(set-info :status unsat)
(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(declare-fun y () (_ BitVec 8))
; Addition commutes and a sum with a non-zero addend differs from the other addend.
(assert (or (not (= (bvadd x y) (bvadd y x)))
            (and (not (= y #x00)) (= (bvadd x y) x))))
(check-sat)
