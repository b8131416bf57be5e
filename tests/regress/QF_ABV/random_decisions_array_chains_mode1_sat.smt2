; expect: sat
; options: theory.arr.mode=1 dpll.branching_random_frequency=1
; Under random decisions the conflicts of EUF ran through chains of array
; equalities, and each chain gave a transitivity lemma over a new equality
; of two arrays; the array solver met each with an extensionality lemma over
; a fresh index and reads there, whose chains gave more (5 s; the first
; form of this script, with a bit-vector comparison, ran over 20 s).
(set-info :status sat)
(set-logic QF_ABV)
(declare-fun a0 () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun a1 () (Array (_ BitVec 4) (_ BitVec 4)))
(declare-fun i0 () (_ BitVec 4))
(declare-fun i1 () (_ BitVec 4))
(declare-fun i2 () (_ BitVec 4))
(declare-fun e0 () (_ BitVec 4))
(declare-fun e1 () (_ BitVec 4))
(declare-fun p0 () Bool)
(declare-fun p1 () Bool)
(assert (or (not (= e0 (select (store (store a1 (_ bv1 4) e1) (select a1 i2) (select a1 i0)) i2))) (= (_ bv2 4) (select a0 i2))))
(assert (or (not (= (_ bv1 4) e0)) (= e0 (_ bv2 4)) (= (store a0 i1 e1) (store a0 i1 e0))))
(assert (= i1 (select (store a1 i0 (_ bv3 4)) (select a1 i0))))
(assert (not (= (select (store (ite p1 a1 a1) i2 (select a1 i0)) (select (store a0 (_ bv3 4) e1) (_ bv3 4))) e1)))
(assert (or (not (= (select ((as const (Array (_ BitVec 4) (_ BitVec 4))) e1) i2) (_ bv3 4))) (not (= (store a1 i0 e0) a1))))
(assert (= e0 (_ bv1 4)))
(assert (or p1 (not (= (bvadd i1 (_ bv0 4)) i2)) (= e0 (_ bv3 4))))
(assert (= (store (store a1 i2 e1) (select a1 i1) e1) (ite p0 (ite p1 a1 a0) a1)))
(assert (not (= (ite p0 a1 (store a0 i2 e0)) (store a1 (_ bv3 4) e0))))
(assert (not p1))
(check-sat)
