; expect: sat
; A value asked of a read over a write at its own index, an if-then-else
; that no assertion holds. The value's rewrite of the read stayed for the
; model of a later check, whose if-then-else then took a free value against
; its condition and branches (a read of (ite p i j) gave neither i nor j);
; the C interface test IteOfAnEarlierValueQueryFollowsItsCondition asks it
; again after a second check.
(set-logic QF_ALIA)
(declare-fun a () (Array Int Int))
(declare-fun p () Bool)
(declare-fun i () Int)
(declare-fun j () Int)
(assert (= (select a 0) 1))
(check-sat)
(get-value ((select (store a (ite p i j) 5) (ite p i j)) (ite p i j) p i j))
