(set-logic QF_BV)
(declare-fun a () (_ BitVec 8))
(assert (= (bvor a (concat #b0000000 (bvredor a))) a))
