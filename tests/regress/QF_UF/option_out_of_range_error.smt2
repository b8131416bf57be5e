; expect: error: value: 99 (at most 2)
; options: verbosity=99
; An option value beyond its range is refused with the range, before the
; script is read.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat)
