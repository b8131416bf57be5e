; expect: sat
; options: model_generation=true theory.fp.mode=1
; x = +inf makes both conversions the unspecified value at (RTP, +inf): the
; two if-then-else terms holding it are interface terms, or the bit-vector
; side gave them different bits while EUF merged them (a model that fails).
(set-logic QF_BVFP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun r () RoundingMode)
(assert (bvult ((_ fp.to_sbv 4) RTP (fp.mul r x x)) ((_ fp.to_sbv 4) RTP x)))
(check-sat)
