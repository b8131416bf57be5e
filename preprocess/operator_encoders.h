#ifndef BRON_PREPROCESS_OPERATOR_ENCODERS_H
#define BRON_PREPROCESS_OPERATOR_ENCODERS_H

#include <sstream>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "foundation/qnumber.h"
#include "preprocess/constraint_encoder.h"
#include "terms/fresh_symbols.h"

namespace bron {

class Symbol;

// x ≡ y (mod n): x = y + n·X when it holds, x = Y + y + n·X with 1 <= Y < n
// when it does not.
class IntModCongrEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::INT_MOD_CONGR; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;

private:
    QNumber modulus;
    std::ostringstream names;
    FreshSymbols fresh;
};

// floor(x) = t: t <= x and not (t + 1 <= x).
class FloorEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::FLOOR; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
};

// A product with an if-then-else factor whose leaves are numerals: one
// linear case per leaf.
class TimesIteEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::TIMES; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
    // The path condition and numeral of each leaf of the tree, else-sides
    // first; false when a leaf is no numeral or an inner ite repeats.
    static bool collect_terminals(TermManager* m, const Term_* ite, std::vector<const Term_*>& paths,
                                  std::vector<const Term_*>& leaves);
    // (not path) or t = leaf · factor, per leaf.
    static void add_axioms(TermManager* m, const Term_* t, const Term_* factor, const std::vector<const Term_*>& paths,
                           const std::vector<const Term_*>& leaves, std::vector<const Term_*>& constraints);
};

// int_to_bv of width w: the bits of the result against x split into its
// residue and a multiple of 2^w, on each side of zero.
class IntToBvEncoder : public ConstraintEncoder::enc_fun {
public:
    SymbolTag::tag get_tag() const override { return SymbolTag::INT_TO_BV; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;

private:
    std::ostringstream names;
    FreshSymbols fresh;
};

// The unsigned or signed integer value of a bit-vector, as a sum of its bits.
class IntFromBvEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit IntFromBvEncoder(SymbolTag::tag t) : tag(t) {}
    SymbolTag::tag get_tag() const override { return tag; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;

private:
    SymbolTag::tag tag;
};

// Division or remainder by zero: an uninterpreted function of the dividend,
// one per operator and width.
class BvDivEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit BvDivEncoder(SymbolTag::tag t) : tag(t) {}
    SymbolTag::tag get_tag() const override { return tag; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
    // The function that gives the result of a division by zero at width w.
    const Symbol* get_uf_div(TermManager* m, unsigned long w);

private:
    SymbolTag::tag tag;
    hsh::HashMap<unsigned long, const Symbol*> functions;
    FreshSymbols fresh;
};

// Minimum or maximum of two zeros of opposite sign: an uninterpreted zero,
// one function per operator and format.
class FpMinMaxEncoder : public ConstraintEncoder::enc_fun {
public:
    explicit FpMinMaxEncoder(SymbolTag::tag t) : tag(t) {}
    SymbolTag::tag get_tag() const override { return tag; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
    // The function that chooses the zero for format (e, m).
    const Symbol* get_uf_minmax(TermManager* m, unsigned long e, unsigned long s);

private:
    SymbolTag::tag tag;
    hsh::HashMap<IEEEFloat::format, const Symbol*, Hasher<IEEEFloat::format>> functions;
    FreshSymbols fresh;
};

} // namespace bron

#endif
