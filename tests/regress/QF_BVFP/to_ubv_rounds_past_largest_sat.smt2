; expect: sat
; 3.5, the largest finite value of Float(2, 3), rounds upward to 4, outside
; the 2-bit unsigned range, so the conversion is unspecified there; the range
; test was left out because 4 lies beyond every finite value, which pinned it.
(set-logic QF_BVFP)
(assert (= ((_ fp.to_ubv 2) RTP (fp #b0 #b10 #b11)) #b10))
(check-sat)
