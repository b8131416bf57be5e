; expect: sat
; options: theory.arr.mode=1 model_generation=true
; The row (select aa 2) occurs only as a constant array's element. The
; extensionality lemma of bb's equality reads that constant at its witness,
; which is the element itself: the row was taken for a witness read, skipped
; while the equality held, and never reached aa, whose value then lacked it
; (model refused).
(set-logic QF_ALIA)
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun bb () (Array Int (Array Int Int)))
(declare-fun c () (Array Int Int))
(declare-fun i () Int)
(declare-fun k () Int)
(declare-fun x () Int)
(assert (or (= i k) (= x (select c i)) (= bb ((as const (Array Int (Array Int Int))) (select aa 2)))))
(check-sat)
