; expect: sat
; options: theory.fp.mode=2
; x * +0 is +0 for every positive finite x; the interval search bounded the
; product by its corners while one of them (inf * 0) was NaN and said unsat.
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 5 11))
(assert (fp.isPositive (fp.mul RNE x (_ +zero 5 11))))
(check-sat)
