; expect: sat
; options: model_generation=true random_seed=1
; The read past the write needs i /= -3 (an even element); the array lemma
; names (= i -3) only positively, so arithmetic ignored it when false and
; put i at -3: the model read 1 there and was refused ("Invalid model").
(set-logic QF_ALIA)
(declare-fun i () Int)
(declare-fun x () Int)
(assert (= (* 2 x) (select (store ((as const (Array Int Int)) 2) i 1) (- 3))))
(check-sat)
