// Exact evaluation of arithmetic terms and lemma literals under a valuation
// of the leaves, and a stand-in for the linear solver's model.
#ifndef BRON_TESTS_NA_NA_TEST_SUPPORT_H
#define BRON_TESTS_NA_NA_TEST_SUPPORT_H

#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"

namespace bron {
namespace natest {

typedef hsh::HashMap<Term_ const*, QNumber> Valuation;

// The value of a sum/product/numeral term; products multiply truly, leaves
// come from the valuation. False when a leaf is missing.
inline bool eval(TermManager& tm, Term_ const* t, Valuation const& vals, QNumber& out)
{
    if (tm.is_number(t->get_symbol(), &out)) {
        return true;
    }
    auto found = vals.find(t);
    if (found != vals.end()) {
        out = found->second;
        return true;
    }
    SymbolTag::tag tag = tm.get_tag(t->get_symbol());
    if ((tag != SymbolTag::PLUS && tag != SymbolTag::TIMES) || t->get_arity() == 0) {
        return false;
    }
    QNumber r;
    if (!eval(tm, t->get_child(0), vals, r)) {
        return false;
    }
    for (std::uint64_t i = 1; i < t->get_arity(); ++i) {
        QNumber c;
        if (!eval(tm, t->get_child(i), vals, c)) {
            return false;
        }
        if (tag == SymbolTag::PLUS) {
            r += c;
        } else {
            r *= c;
        }
    }
    out = r;
    return true;
}

// Whether the literal holds; false with ok cleared when it cannot be evaluated.
inline bool lit_holds(TermManager& tm, TheoryLit l, Valuation const& vals, bool& ok)
{
    Term_ const* a = l.atom();
    bool value = false;
    if (a == tm.make_true() || a == tm.make_false()) {
        value = a == tm.make_true();
    } else {
        QNumber x;
        QNumber y;
        SymbolTag::tag tag = tm.get_tag(a->get_symbol());
        if (!eval(tm, a->get_child(0), vals, x) || !eval(tm, a->get_child(1), vals, y) ||
            (tag != SymbolTag::LEQ && tag != SymbolTag::EQ)) {
            ok = false;
            return false;
        }
        value = tag == SymbolTag::EQ ? x == y : x <= y;
    }
    return value != l.is_negated();
}

inline bool clause_holds(TermManager& tm, std::vector<TheoryLit> const& c, Valuation const& vals, bool& ok)
{
    for (TheoryLit l : c) {
        if (lit_holds(tm, l, vals, ok)) {
            return true;
        }
    }
    return false;
}

// A linear model: the given terms (products included, as opaque unknowns)
// have values; sums and numeral multiples of known terms are evaluated.
class FakeModel : public TheorySolver {
public:
    explicit FakeModel(TermManager* tm) : TheorySolver(tm) {}
    Term_ const* get_model_value(Term_ const* t) override
    {
        QNumber v;
        return value(t, v) ? term_manager->make_number(v) : nullptr;
    }
    bool value(Term_ const* t, QNumber& out)
    {
        if (term_manager->is_number(t->get_symbol(), &out)) {
            return true;
        }
        auto found = values.find(t);
        if (found != values.end()) {
            out = found->second;
            return true;
        }
        SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
        if (tag == SymbolTag::PLUS) {
            QNumber r;
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                QNumber c;
                if (!value(t->get_child(i), c)) {
                    return false;
                }
                r += c;
            }
            out = r;
            return true;
        }
        if (tag == SymbolTag::TIMES && t->get_arity() == 2) {
            QNumber k;
            for (int i = 0; i < 2; ++i) {
                if (term_manager->is_number(t->get_child(i)->get_symbol(), &k)) {
                    QNumber c;
                    if (!value(t->get_child(1 - i), c)) {
                        return false;
                    }
                    out = k * c;
                    return true;
                }
            }
        }
        return false;
    }
    Valuation values;
};

} // namespace natest
} // namespace bron

#endif
