; expect: unsat
; The constant-array lemma of this problem, (s differs from the constant
; array) or (s at 0 is 0), has its atoms on two sides when the array
; equality is B's and the read A's: interpolated with the lemma's atoms
; taken positive, the interpolant of A came out as s at 0 being 0, which A
; denies (the unit test interpolates it under each labelling).
(set-logic QF_ALIA)
(declare-fun s () (Array Int Int))
(declare-fun ib () Int)
(declare-fun xa () Int)
(assert (= (select s 0) 1))
(assert (<= xa (select s 0)))
(assert (= s ((as const (Array Int Int)) 0)))
(assert (<= 0 ib))
(check-sat)
