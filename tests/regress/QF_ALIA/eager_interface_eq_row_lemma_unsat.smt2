; expect: unsat
; options: theory.interface_eq_policy=1
; The read-over-write lemma's atoms (x0 = 0, the two reads equal) were
; equalities the eager interface generation had made and left out of the
; decisions: the search never set them, and the array engine handed out
; the same lemma at every final check without end, growing memory.
(declare-fun x0 () Int)
(declare-fun A0 () (Array Int Int))
(declare-fun x1 () Int)
(assert (< 3 (select (store A0 x0 1) 0)))
(assert (<= (select A0 0) 3))
(assert (< x0 x1))
(check-sat)
