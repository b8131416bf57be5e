; expect: error: cannot relate a bit-vector operand of a floating-point term
; options: theory.fp.mode=0 theory.fp.bv_combination_enabled=false
; A refused atom stays refused at every later check (a second check under
; the same assertions once read its missing encoding and crashed).
(set-logic QF_BVFP)
(declare-const v (_ BitVec 4))
(declare-const f (_ FloatingPoint 3 5))
(assert (not (fp.geq ((_ to_fp_unsigned 3 5) RTZ v) f)))
(assert (fp.gt f ((_ to_fp 3 5) #b00111111)))
(check-sat)
