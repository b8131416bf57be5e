// Equalities exchanged between theory solvers.
#include "theory/theory_eq.h"

#include "terms/term.h"

namespace bron {

bool TheoryEq::explain(std::vector<TheoryLit>& /*reasons*/, dpll::proof::TheoryProof** /*proof*/) { return false; }

TheoryEq* TheoryEq::new_copy() const
{
    // Terms with ids 7 and 3 are copied as (3, 7), so both orientations of one equality yield
    // copies that the order-sensitive TheoryEq_eq and hash treat as equal.
    if (second->get_id() < first->get_id()) {
        return new TheoryEq(second, first);
    }
    return new TheoryEq(first, second);
}

void TheoryEq::destroy(TheoryEq* eq) { delete eq; }

std::string TheoryEq::to_str() const { return "Teq(= " + first->to_str() + " " + second->to_str() + ")"; }

} // namespace bron
