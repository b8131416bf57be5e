; expect: unknown-ok
; build: linux
; Only irrational roots: tangent planes at the model point closed in on
; sqrt(2) like Newton's steps, each point twice as long as the last, and the
; check never ended. It has to give up (unknown) or find a model.
(set-info :status sat)
(set-logic QF_NRA)
(declare-fun x () Real)
(assert (= (* x x) 2.0))
(check-sat)
