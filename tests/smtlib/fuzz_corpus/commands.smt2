(assert (! true :pattern ((f x)) :named |a b|))
(check-sat-assuming (true false))
(set-option :produce-models true)
(echo "x")
