; expect: sat
; fp.eq 0 holds for both signs.
(set-logic QF_BVFP)
(declare-fun s () (_ BitVec 1))
(assert (fp.eq (fp s #b00000 #b0000000000) (_ +zero 5 11)))
(assert (= s #b1))
(check-sat)
