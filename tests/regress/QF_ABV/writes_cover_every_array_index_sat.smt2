; expect: sat
; Arrays from 1-bit to 1-bit vectors are four values: writes at four distinct
; ones change every cell of const(0). Counted as an index sort without end,
; the constants of one class were made equal: unsat.
(set-logic QF_ABV)
(declare-const x1 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const x2 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const x3 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const x4 (Array (_ BitVec 1) (_ BitVec 1)))
(declare-const B (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2)))
(assert (distinct x1 x2 x3 x4 ))
(assert (= B ((as const (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2))) #b00)))
(assert (= (store (store (store (store B x1 #b01) x2 #b01) x3 #b01) x4 #b01) ((as const (Array (Array (_ BitVec 1) (_ BitVec 1)) (_ BitVec 2))) #b01)))
(check-sat)
