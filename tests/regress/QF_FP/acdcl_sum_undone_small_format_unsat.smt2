; expect: unsat
; options: theory.fp.mode=2
; (x + y) - y both below and above x: the interval search refutes it only
; value by value, so each conflict must stay cheap (relaxing a bound limit
; by limit, and every learnt clause looked at on each bound of its terms,
; made it minutes in slightly larger formats).
(set-logic QF_FP)
(declare-fun x () (_ FloatingPoint 2 3))
(declare-fun y () (_ FloatingPoint 2 3))
(assert (fp.lt (fp.sub RNE (fp.add RNE x y) y) x))
(assert (fp.lt x (fp.sub RNE (fp.add RNE x y) y)))
(check-sat)
