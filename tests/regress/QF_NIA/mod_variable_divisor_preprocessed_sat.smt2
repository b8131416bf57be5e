; expect: sat
; options: dpll.preprocessor.mode=1
; build: linux
; x2 = (-2 * x2) mod (x1 + 1) in a small box, with the SAT-level preprocessor
; on: theory conflicts after preprocessing stopped a checked build of an
; earlier engine with a branch's search change (a literal assigned twice).
(set-logic QF_NIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (< (+ (- x1 x1) (- 3)) x0))
(assert (or (not (<= (- 4) 2)) (= x2 (mod (* (- 2) x2) (+ x1 1)))))
(assert (<= (- 2) x0))
(assert (<= x0 2))
(assert (<= (- 2) x1))
(assert (<= x1 2))
(assert (<= (- 2) x2))
(assert (<= x2 2))
