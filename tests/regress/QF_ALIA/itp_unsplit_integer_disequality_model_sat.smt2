; expect: sat
; options: model_generation=true theory.arr.mode=0
; The extensionality witness k of s1 against the constant array belongs to
; no interpolation group, so with two groups the integer equality s1[k] = 0
; is not split and the simplex keeps its negation as a disequality. The
; integral assignment sat on its excluded value, and the internal branch and
; bound then gave a model that theory combination never saw: s1[ib] and
; s1[k] apart but ib and k equal, a model the store refused. A script names
; no groups, so it runs here without interpolation; the unit test
; ArrayInterpolationRandom.ModelsOfEarlierRuns puts these into two.
(set-logic QF_ALIA)
(declare-fun s1 () (Array Int Int))
(declare-fun ib () Int)
(declare-fun xb () Int)
(assert (<= xb (select s1 ib)))
(assert (<= 0 xb))
(assert (not (= s1 ((as const (Array Int Int)) 0))))
(check-sat)
