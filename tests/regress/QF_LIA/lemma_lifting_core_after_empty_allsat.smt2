; expect: unsat
; options: unsat_core_generation=2
; Run after an all-SAT that finds no model, this check took the
; enumeration's refutation for its own: the branch-and-bound lemmas it rested
; on were made in the enumeration's internal point and went with it, and the
; lemma-lifting extractor got a satisfiable clause set ("failure in computing
; unsat core with external extractor"). The core itself is checked by the C
; interface's lemma-lifting core tests.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (and (<= 0 x) (<= x 10) (<= 0 y) (<= y 10) (= (+ (* 7 x) (* 5 y)) 36)))
(assert (not (= x 3)))
(check-sat)
