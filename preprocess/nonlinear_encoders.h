#ifndef BRON_PREPROCESS_NONLINEAR_ENCODERS_H
#define BRON_PREPROCESS_NONLINEAR_ENCODERS_H

#include "preprocess/constraint_encoder.h"
#include "terms/fresh_symbols.h"

namespace bron {

class Symbol;

#if BRON_LINUX_BUILD
// The definition of a quotient t = a / b: b = 0 or b * t = a. Where b is 0
// the quotient is an uninterpreted function of a, so that equal dividends
// over a zero divisor give equal quotients.
class DivideEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::DIVIDE; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
    // The function that gives the value of a division by zero.
    const Symbol* get_uf_div(TermManager* m);

private:
    const Symbol* by_zero = nullptr;
    FreshSymbols fresh;
};

// The zero and sign constraints of a product x * y of two non-numerals: the
// product is 0 exactly when a factor is, positive when the signs agree and,
// for different factors, negative when they differ.
class TimesZeroLineEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
};
#endif

} // namespace bron

#endif
