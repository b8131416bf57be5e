; expect: sat
; options: preprocessor.free_input_propagation=true model_generation=true
; The if-then-else of an Int input and a Real input equal to 1/2 is
; free-coded; the model gave the fraction to the Int input (x = 1/2). The
; value belongs to the Real branch: p false, w = 1/2 (model checked in
; FreeInputModel.IfThenElseWithAnIntBranchGivesAFractionToTheRealOne).
(set-logic QF_LIRA)
(declare-fun p () Bool)
(declare-fun x () Int)
(declare-fun w () Real)
(assert (= (ite p (to_real x) w) 0.5))
(check-sat)
