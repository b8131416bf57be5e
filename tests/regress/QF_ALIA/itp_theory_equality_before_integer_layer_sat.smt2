; expect: sat
; options: model_generation=true theory.arr.mode=1
; With two interpolation groups and after a popped frame, theory
; combination gave the arithmetic equalities over the index ia + 1 before
; any atom needed the integer layer; the layer made later had no linear
; terms for them and read them from the atoms they lack (a null term). A script names no groups and pops nothing, so it runs here
; without interpolation; the unit test
; ArrayInterpolationRandom.ModelsOfEarlierRuns replays the frames.
(set-logic QF_ALIA)
(declare-fun s2 () (Array Int Int))
(declare-fun b2 () (Array Int Int))
(declare-fun ia () Int)
(declare-fun ys () Int)
(assert (= b2 s2))
(assert (not (= s2 (store s2 (+ ia 1) ys))))
(check-sat)
