; expect: sat
; The arithmetic gave the read index i the value of the write index 0 while
; the array reasoning kept them apart: B = (store A 0 k) came out false in
; the model (B[0] = -1, k = 0) though the library evaluated it true.
(set-logic QF_ALIA)
(declare-fun k () Int)
(declare-fun i () Int)
(declare-fun j () Int)
(declare-fun A () (Array Int Int))
(declare-fun B () (Array Int Int))
(assert (or (= 1 (select A (select B i))) (= A (store B 1 i))))
(assert (or (= A B) (= 0 k)))
(assert (or (= B (store A 0 k)) (= 0 (+ j 1))))
(check-sat)
