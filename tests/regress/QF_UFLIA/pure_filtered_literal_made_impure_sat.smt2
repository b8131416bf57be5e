; expect: sat
; options: model_generation=true theory.pure_literal_filtering=true
; Pure literal filtering keeps the false encoding atom y = (ite ...) from the
; theories; a theory conflict's clause then gives it its negative sign while
; it stays false. A search that does not assign it again (an external engine)
; answered sat on theories that had put the two sides together ("invalid
; model"): the complete check now tells them the literal.
(set-logic QF_UFLIA)
(declare-fun e () Int)
(declare-fun y () Int)
(declare-fun f (Int) Int)
(assert (<= (ite (= e 0) y (f y)) y))
(check-sat)
