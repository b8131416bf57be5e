; expect: sat
; build: linux
; A divisor of the dividend: the product model check must not be bound by the
; negation of an equality that only gives the quotient's if-then-else its value.
(set-logic ALL)
(declare-fun x0 () Int)
(assert (= (to_real (div 15241578753238836750437433565526596567801 (- (- 9223372036854775808) x0)))
           (/ 15241578753238836750437433565526596567801 (- (- 9223372036854775808) x0))))
(check-sat)
