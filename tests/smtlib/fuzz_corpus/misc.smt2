(declare-fun p () Bool)(assert (and p (not p) (xor p p p) (ite p p (not p))))
; comment
(push 1)
