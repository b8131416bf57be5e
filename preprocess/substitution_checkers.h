#ifndef BRON_PREPROCESS_SUBSTITUTION_CHECKERS_H
#define BRON_PREPROCESS_SUBSTITUTION_CHECKERS_H

#include <string>
#include <vector>

#include "terms/fresh_symbols.h"
#include "preprocess/toplevel_propagator.h"

namespace bron {
namespace tpsubst {

typedef ToplevelPropagator::subst_check_fun subst_check_fun;

// x = t with x an uninterpreted constant: x gets t. An Int constant never
// gets a Real value.
class EqSubst : public subst_check_fun {
public:
    // With `values_only`, only values (numerals, literal arrays) are taken.
    explicit EqSubst(bool values_only = false) : values_only(values_only) {}
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var, const Term_** value,
                    bool* keep) override;
    std::string get_signature() override { return "EqSubst"; }
    // Whether t is a numeral or an array built from writes of numerals over a constant array.
    bool is_value(TermManager* m, const Term_* t);

private:
    bool try_pair(ToplevelPropagator* p, TermManager* m, const Term_* v, const Term_* w, const Term_** var,
                  const Term_** value);

    bool values_only;
    std::vector<bool> marks;
};

// A linear equation solved for a summand of coefficient 1 or -1.
class RatPolyEqSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    bool is_expensive() const override { return true; }
    std::string get_signature() override { return "RatPolyEqSubst"; }

private:
    std::vector<const Term_*> stack;
};

// b iff phi: b gets phi.
class IffSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "IffSubst"; }
};

// not (b iff phi): b gets not phi.
class NotIffSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "NotIffSubst"; }
};

// b: b gets true.
class BoolConstSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "BoolConstSubst"; }
};

// not b: b gets false.
class NegBoolConstSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "NegBoolConstSubst"; }
};

// ext(x) = n: x gets the low bits of n; the fact stays and is false when
// the high bits do not fit.
class BVExtEqSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;

protected:
    explicit BVExtEqSubst(bool sign) : sign(sign) {}

private:
    bool sign;
};

// zext(x) = n.
class BVZextEqSubst : public BVExtEqSubst {
public:
    BVZextEqSubst() : BVExtEqSubst(false) {}
    std::string get_signature() override { return "BVZextEqSubst"; }
};

// sext(x) = n.
class BVSextEqSubst : public BVExtEqSubst {
public:
    BVSextEqSubst() : BVExtEqSubst(true) {}
    std::string get_signature() override { return "BVSextEqSubst"; }
};

// x[hi:lo] = n: x gets n between fresh constants for the other bits.
class BVSelectEqSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "BVSelectEqSubst"; }

private:
    const Term_* fresh(TermManager* m, const std::string& name, std::size_t width);

    FreshSymbols symbols; // never a user's symbol, whatever its name
};

// not (x = n) over one bit: x gets the other bit.
class BVDiseqOneSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                    const Term_** value) override;
    std::string get_signature() override { return "BVDiseqOneSubst"; }
};

// read(a, n) = t with t free of reads: the read is replaced by t and the
// equation kept. Not in the standard set.
class ArrayReadEqSubst : public subst_check_fun {
public:
    using subst_check_fun::operator();
    bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var, const Term_** value,
                    bool* keep) override;
    std::string get_signature() override { return "ArrayReadEqSubst"; }
};

// Gives the propagator the ten standard checkers.
void register_standard_substitutions(ToplevelPropagator* p);

} // namespace tpsubst
} // namespace bron

#endif
