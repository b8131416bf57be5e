; expect: sat
; An array-valued function of different arguments.
(set-logic QF_AUFLIA)
(declare-fun h (Int) (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= j (+ i 1)))
(assert (not (= (select (h i) 3) (select (h j) 3))))
(check-sat)
