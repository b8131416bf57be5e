; expect: unsat
; options: theory.pure_literal_filtering=true
; All-SAT over p0..p6 reported this cube: the definition the enumeration gives
; an eliminated constant passed by the polarity records, so a pure atom's other
; value stood in the cube without any theory checking it.
(set-info :status unsat)
(set-logic QF_IDL)
(declare-fun x0 () Int)
(declare-fun x1 () Int)
(declare-fun x2 () Int)
(declare-fun x3 () Int)
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(declare-fun p2 () Bool)
(declare-fun p3 () Bool)
(declare-fun p4 () Bool)
(declare-fun p5 () Bool)
(declare-fun p6 () Bool)
(assert (=> p4 (>= (- x0 x3) (- 5))))
(assert (= p0 (<= (- x0 x2) 4)))
(assert (=> p6 (<= (- x2 x3) 6)))
(assert (= p1 (<= (- x2 x1) 4)))
(assert (=> p2 (= (- x3 x2) 0)))
(assert (=> p3 (< (- x3 x1) 6)))
(assert (= p5 (>= (- x2 x1) 3)))
(assert (or (not (<= (- x0 x2) 4)) p4 (>= (- x2 x1) 3)))
(assert (and (not p0) (not p1) p2 (not p3) p4 (not p5) p6))
(check-sat)
