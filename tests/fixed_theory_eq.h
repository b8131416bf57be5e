#ifndef BRON_TESTS_FIXED_THEORY_EQ_H
#define BRON_TESTS_FIXED_THEORY_EQ_H

// An interface equality as another solver would hand it over, with a fixed
// explanation, or one that fails to explain.

#include <utility>
#include <vector>

#include "theory/theory_eq.h"

namespace bron {
namespace testutil {

struct FixedEq : TheoryEq {
    FixedEq(Term_ const* a, Term_ const* b, std::vector<TheoryLit> r, bool ok = true)
        : TheoryEq(a, b), reasons(std::move(r)), ok(ok)
    {
    }
    bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof**) override
    {
        out.insert(out.end(), reasons.begin(), reasons.end());
        return ok;
    }
    TheoryEq* new_copy() const override { return new FixedEq(*this); }
    std::vector<TheoryLit> reasons;
    bool ok;
};

} // namespace testutil
} // namespace bron

#endif
