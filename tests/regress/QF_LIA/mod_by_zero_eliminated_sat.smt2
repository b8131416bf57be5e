; expect: sat
; (mod x1 0) is eliminated inside the internal branch and bound; theory
; combination must compare the value the model gives it (this one gave an
; invalid model: (mod x1 0) met (mod -1 0) while x1 met -1 apart).
(set-logic QF_LIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(assert (<= x0 2))
(assert (<= (- 2) x1))
(assert (<= x1 2))
(assert (or (< x1 (* 4 x0)) (<= x1 (+ (div x0 0) (- x1 x0)))))
(assert (or (<= (- 9 (+ x1 x0)) x0) (<= (- (+ x1 x0) (mod x0 0)) x0)))
(assert (<= (div 1 0) (- (mod (- 1) 0) x1)))
(assert (or (<= (mod (mod x1 0) 0) (* (- 2) x0)) (<= (mod (mod x0 2) 0) 0)))
