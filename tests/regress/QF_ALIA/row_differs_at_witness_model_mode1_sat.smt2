; expect: sat
; options: theory.la.enabled=false model_generation=true theory.arr.mode=1
; bb differs from the write only at 0: the array reasoning's witness index is
; 0 by a lemma no atom of the model holds, and its values read bb's row at
; the witness. The model gave the witness a free value of its own, or gave
; bb a constant array while its row was being built (model refused).
(set-logic QF_ALIA)
(declare-fun b () (Array Int Int))
(declare-fun bb () (Array Int (Array Int Int)))
(assert (not (= bb (store bb 0 b))))
(check-sat)
