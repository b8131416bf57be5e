; expect: sat
; options: model_generation=true theory.arr.mode=1 theory.interface_eq_policy=1
; The last check of an incremental run: before it, a point held (= x1 4) as
; an assumption and was popped, so the arithmetic solver forgot x1's value
; and its maps of values and of bounds differed in size. Every model built
; afterwards (one at each complete check of the array engine) doubled both
; maps, and this check never ended. The C interface's incremental model
; tests replay the whole run (with an uninterpreted function where bvnot
; stands); the simplex model tests check the map sizes.
(set-logic QF_AUFBVLIA)
(declare-fun x0 () Int)
(declare-fun b0 () (_ BitVec 4))
(declare-fun A0 () (Array Int Int))
(declare-fun A1 () (Array Int Int))
(assert (or (= (bvnot b0) #b1110) (= 1 x0)))
(assert (= A1 A0))
(check-sat)
