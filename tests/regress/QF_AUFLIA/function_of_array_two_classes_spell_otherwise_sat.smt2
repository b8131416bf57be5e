; expect: sat
; a[k] = a[m] = 0, so (store a k 0) and (store a m 0) are both a, and g over
; each is 3. Asked of (g a), the model joined a's value to one of the two
; classes only: (g a) took a free value, and a later value that joined the
; other class failed with "Invalid model".
(set-logic QF_AUFLIA)
(declare-fun k () Int)
(declare-fun m () Int)
(declare-fun a () (Array Int Int))
(declare-fun g ((Array Int Int)) Int)
(assert (= (select a 1) 5))
(assert (> k 2))
(assert (> m 2))
(assert (distinct k m))
(assert (= (select a k) 0))
(assert (= (select a m) 0))
(assert (= (g (store a m 0)) 3))
(assert (= (select (store a k 0) 1) 5))
(check-sat)
(get-value ((g a) (g (store a k 0)) (g (store a m 0))))
