; expect: sat
; options: theory.arr.mode=1 model_generation=true
; EUF keeps a and the row (select aa y) apart, but no equality names them:
; the model made both the default array while g took two values over them
; (model refused). Their equality is now decided by the search.
(set-logic QF_AUFLIA)
(declare-fun i () Int)
(declare-fun y () Int)
(declare-fun a () (Array Int Int))
(declare-fun aa () (Array Int (Array Int Int)))
(declare-fun g ((Array Int Int)) Int)
(assert (<= (g (select aa y)) i))
(assert (= (g a) 0))
(check-sat)
