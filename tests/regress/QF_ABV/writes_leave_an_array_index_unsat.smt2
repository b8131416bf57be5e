; expect: unsat
; options: preprocessor.toplevel_propagation=false
; Three writes leave one of the four arrays from 1-bit to 1-bit vectors at 0,
; so the result is no const(1); the link of the two constants was not looked
; for over an array index sort: sat.
(set-logic QF_ABV)
(declare-const x1 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const x2 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const x3 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const B (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2)))
(assert (distinct x1 x2 x3 ))
(assert (= B ((as const (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2))) #b00)))
(assert (= (store (store (store B x1 #b01) x2 #b01) x3 #b01) ((as const (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2))) #b01)))
(check-sat)
