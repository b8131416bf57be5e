; expect: sat
; The bindings of a let are parallel: w is the outer v (1), not the v bound
; beside it (2). Read one after the other, w was 2 and the script unsat.
(set-logic QF_LIA)
(declare-const x Int)
(assert (let ((v 1)) (let ((v 2) (w v)) (and (= w 1) (= v 2) (= x (+ v w))))))
(assert (= x 3))
(check-sat)
