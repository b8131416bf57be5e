; expect: unsat
; (div x 0) and (mod x 0) are functions of x that the system made for itself;
; the printers wrote them as those functions' names (".uf.div"), which read
; back as a caller's functions, apart from (div x 0), or were unknown
; symbols in a single printed term. They are written back as the operators.
(set-logic QF_LIA)
(declare-fun x () Int)
(declare-fun y () Int)
(assert (= (div x 0) (+ (mod y 0) 1)))
(assert (= x y))
(assert (distinct (div x 0) (div y 0) (mod x 0)))
(check-sat)
