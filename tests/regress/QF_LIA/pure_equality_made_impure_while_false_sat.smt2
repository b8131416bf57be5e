; expect: sat
; options: model_generation=true
; The encoding atom d = (ite (<= e 0) 1 d) occurs only positively, so
; arithmetic ignores it false; a theory conflict's clause then gives it its
; negative sign while it stays false. A search that does not assign it again
; (an external engine) answered sat with the two sides equal ("invalid
; model"): the complete check now asks for the atom's split.
(set-logic QF_LIA)
(declare-fun j () Int)
(declare-fun d () Int)
(declare-fun e () Int)
(assert (= d (ite (<= 0 j) (ite (<= e 0) 1 d) d)))
(check-sat)
