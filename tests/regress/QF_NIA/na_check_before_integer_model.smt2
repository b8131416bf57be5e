; expect: sat
; options: random_seed=3
; build: linux
; The non-linear check read the integer layer's model while the linear solver
; still had a branch-and-bound lemma pending ("unexpected call to
; laz::Solver::build_model()"); the answer takes long under some seeds, so the file
; pins one that answers fast.
(set-logic QF_NIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(assert (ite false (= x2 x1) (not (= x0 x1))))
(assert (and (>= x2 2) (not (<= x2 x0))))
(assert (< x1 (* x0 (+ x1 5 x0))))
(assert (= (+ (* 4294967297 x2) (* (- 7) x0) (* 609 x1)) 2))
(check-sat)
