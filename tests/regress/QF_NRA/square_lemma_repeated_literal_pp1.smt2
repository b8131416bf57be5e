; expect: sat
; options: dpll.preprocessor.mode=1
; build: linux
; Sat with x0 = -609/188, x1 = x2 = 0. The lemmas of a square x*x repeated their
; sign guard: the engine took a clause with a repeated literal (wrong unsat, heap
; corruption with the SAT preprocessor, a failed watch invariant without it).
(set-logic QF_NRA)
(declare-fun x0 () Real)
(declare-fun x1 () Real)
(declare-fun x2 () Real)
(assert (and (= x1 (* (- x0 x1) (* x2 x2))) true (= (* (- 564.0) (+ x0 2.0)) 699.0)))
(assert (or (>= (* (- 7.0) (* (- 1.0) x1)) x0) false (= x1 (* x2 x2))))
(assert (not (= (+ (* x1 x2) x0 x0) x2)))
(check-sat)
