; expect: sat
; The same edge for the signed conversion: 3.5 upward is 4, past 3-bit
; signed range, so any result goes (the wrapped exact value was 4).
(set-logic QF_BVFP)
(assert (= ((_ fp.to_sbv 3) RTP (fp #b0 #b10 #b11)) #b011))
(check-sat)
