; expect: sat
; (store a k j) writes the element a already holds at k, so it is a: g there
; is (g a). The model gave that application, of no assertion, a free value.
(set-logic QF_AUFLIA)
(declare-fun k () Int)
(declare-fun j () Int)
(declare-fun a () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (= a (store (store ((as const (Array Int Int)) 0) 1 5) 2 6)))
(assert (= (g a) 3))
(assert (= k 7))
(assert (= j 0))
(check-sat)
(get-value ((g (store a k j)) (g (store (store ((as const (Array Int Int)) 0) 2 6) 1 5))))
