; expect: error: line 7: check-sat-assuming
; The script asks a check under an assumption that contradicts p; answering
; the assertions alone would say sat where the script's answer is unsat.
(set-logic QF_UF)
(declare-fun p () Bool)
(assert p)
(check-sat-assuming
  ((not p)))
