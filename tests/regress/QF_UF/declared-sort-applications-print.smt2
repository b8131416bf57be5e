; expect: sat
; options: debug.api_call_trace=1 debug.api_call_trace_filename=/dev/null
; Sorts of arity 1 and 2 applied, one inside the other: the printers and the
; trace declared them with arity 0 (or wrote no sort at all), so their
; scripts did not read back.
(declare-sort U 0)
(declare-sort S 2)
(declare-sort |T x| 1)
(define-sort P (X) (S X X))
(declare-fun a () (S Int (|T x| U)))
(declare-fun b () (S Int (|T x| U)))
(declare-fun c () (P (Array Int (|T x| Int))))
(declare-fun f ((S Int (|T x| U))) (P Int))
(assert (and (not (= a b)) (= (f a) (f b)) (= c c)))
(check-sat)
