; expect: unsat
; Twelve swaps of array cells keep their sum. The read-over-write values EUF
; hands to arithmetic are deep terms whose full text doubles per swap: the
; arithmetic solver wrote it for a log line it did not show (20 s before).
(set-logic QF_ALIA)
(declare-fun a0 () (Array Int Int))
(declare-fun i () Int)
(declare-fun j () Int)
(assert (>= j (+ i 12)))
(define-fun a1 () (Array Int Int) (store (store a0 i (select a0 j)) j (select a0 i)))
(define-fun a2 () (Array Int Int) (store (store a1 (+ i 1) (select a1 (+ j 1))) (+ j 1) (select a1 (+ i 1))))
(define-fun a3 () (Array Int Int) (store (store a2 (+ i 2) (select a2 (+ j 2))) (+ j 2) (select a2 (+ i 2))))
(define-fun a4 () (Array Int Int) (store (store a3 (+ i 3) (select a3 (+ j 3))) (+ j 3) (select a3 (+ i 3))))
(define-fun a5 () (Array Int Int) (store (store a4 (+ i 4) (select a4 (+ j 4))) (+ j 4) (select a4 (+ i 4))))
(define-fun a6 () (Array Int Int) (store (store a5 (+ i 5) (select a5 (+ j 5))) (+ j 5) (select a5 (+ i 5))))
(define-fun a7 () (Array Int Int) (store (store a6 (+ i 6) (select a6 (+ j 6))) (+ j 6) (select a6 (+ i 6))))
(define-fun a8 () (Array Int Int) (store (store a7 (+ i 7) (select a7 (+ j 7))) (+ j 7) (select a7 (+ i 7))))
(define-fun a9 () (Array Int Int) (store (store a8 (+ i 8) (select a8 (+ j 8))) (+ j 8) (select a8 (+ i 8))))
(define-fun a10 () (Array Int Int) (store (store a9 (+ i 9) (select a9 (+ j 9))) (+ j 9) (select a9 (+ i 9))))
(define-fun a11 () (Array Int Int) (store (store a10 (+ i 10) (select a10 (+ j 10))) (+ j 10) (select a10 (+ i 10))))
(define-fun a12 () (Array Int Int) (store (store a11 (+ i 11) (select a11 (+ j 11))) (+ j 11) (select a11 (+ i 11))))
(assert (not (= (+ (select a12 i) (select a12 j) (select a12 (+ i 1)) (select a12 (+ j 1)) (select a12 (+ i 2)) (select a12 (+ j 2)) (select a12 (+ i 3)) (select a12 (+ j 3)) (select a12 (+ i 4)) (select a12 (+ j 4)) (select a12 (+ i 5)) (select a12 (+ j 5)) (select a12 (+ i 6)) (select a12 (+ j 6)) (select a12 (+ i 7)) (select a12 (+ j 7)) (select a12 (+ i 8)) (select a12 (+ j 8)) (select a12 (+ i 9)) (select a12 (+ j 9)) (select a12 (+ i 10)) (select a12 (+ j 10)) (select a12 (+ i 11)) (select a12 (+ j 11))) (+ (select a0 i) (select a0 j) (select a0 (+ i 1)) (select a0 (+ j 1)) (select a0 (+ i 2)) (select a0 (+ j 2)) (select a0 (+ i 3)) (select a0 (+ j 3)) (select a0 (+ i 4)) (select a0 (+ j 4)) (select a0 (+ i 5)) (select a0 (+ j 5)) (select a0 (+ i 6)) (select a0 (+ j 6)) (select a0 (+ i 7)) (select a0 (+ j 7)) (select a0 (+ i 8)) (select a0 (+ j 8)) (select a0 (+ i 9)) (select a0 (+ j 9)) (select a0 (+ i 10)) (select a0 (+ j 10)) (select a0 (+ i 11)) (select a0 (+ j 11))))))
(check-sat)
