; expect: unsat
; options: theory.pure_literal_filtering=true
; All-SAT over p0..p5 reported this cube: the definition the enumeration gives
; an eliminated constant passed by the polarity records, so a pure atom's other
; value stood in the cube without any theory checking it.
(set-info :status unsat)
(set-logic QF_UFLIA)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun f (Int) Int)
(declare-fun g (Int Int) Int)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun p3 () Bool)
(declare-fun p4 () Bool)
(declare-fun p5 () Bool)
(assert (=> p1 (>= (- (+ (- 6) (- 3)) 6) (- 1))))
(assert (=> p0 (= (- (f x2) (- 1 x1)) (+ 3 4))))
(assert (= p4 (<= (- (+ x0 6)) 0)))
(assert (= p5 (= (+ x0 (mod (f x0) 2)) (+ 0 (- 3)))))
(assert (=> p2 (<= (f x2) 1)))
(assert (= p3 (> (f x2) 0)))
(assert (or p4 (>= (- (+ (- 6) (- 3)) 6) (- 1)) p2))
(assert (and p0 (not p1) p2 p3 (not p4) p5))
(check-sat)
