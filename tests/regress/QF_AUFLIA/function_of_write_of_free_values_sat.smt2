; expect: sat
; (g a) and (f j) hold in no assertion and take free values; with them the
; write (store b (g a) (f j)) may be b itself, and then g over it is (g b).
; g over the write took a free value before its index and element had
; theirs, against (g b).
(set-logic QF_AUFLIA)
(declare-fun j () Int)
(declare-fun k () Int)
(declare-fun a () (Array Int Int))
(declare-fun b () (Array Int Int))
(declare-fun f (Int) Int)
(declare-fun g ((Array Int Int)) Int)
(assert (not (= (store ((as const (Array Int Int)) 2) k (g b)) b)))
(check-sat)
(get-value ((g (store b (g a) (f j))) (g a) (f j) (g b) b))
