// Interpolation by equality substitution: the congruence closure of the
// positive equalities, with numerals and common terms chosen as class roots,
// tells which local constants equal a common term; substituting them may
// turn every literal of one side common. Each pass rebuilds the closure.
#include "itp/eq_subst_interpolator.h"

#include "itp/theory_atom_classifier.h"
#include "preprocess/toplevel_propagator.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace itp {

namespace {

// Roots: numerals first, then common terms, then the larger class.
class EqSubstItpRootSelector : public euf::EqRootSelector {
public:
    EqSubstItpRootSelector(TermManager* m, TheoryAtomClassifier* k) : manager(m), classifier(k) {}

    // Leaves the preferred root in first by swapping the two references; the tests run from the
    // strongest preference to the weakest.
    void operator()(euf::EqNode*& first, euf::EqNode*& second) override
    {
        // A node without a term can be neither numeral nor common, so class size alone decides.
        if (!is_term_node(first)) {
            larger_first(first, second);
            return;
        }
        if (numeral(first)) {
            return;
        }
        if (numeral(second)) {
            std::swap(first, second);
            return;
        }
        bool c1 = common(first);
        bool c2 = common(second);
        // If both or neither are common, this test says nothing and the choice falls to class
        // size.
        if (c1 != c2) {
            if (c2) {
                std::swap(first, second);
            }
            return;
        }
        larger_first(first, second);
    }

private:
    static void larger_first(euf::EqNode*& first, euf::EqNode*& second)
    {
        // The comparison is strict, so classes of equal size keep the given order.
        if (class_size(second) > class_size(first)) {
            std::swap(first, second);
        }
    }
    bool numeral(euf::EqNode const* n) const
    {
        Term_ const* t = term_of(n);
        return t != nullptr && manager->is_number(t->get_symbol(), nullptr);
    }
    bool common(euf::EqNode const* n) const
    {
        Term_ const* t = term_of(n);
        return t != nullptr && classifier->classify(t, false) == TheoryAtomClassifier::AB_COMMON;
    }

    TermManager* manager;
    TheoryAtomClassifier* classifier;
};

} // namespace

bool EqSubstInterpolator::as_constant(Term_ const* t) const
{
    return manager->is_constant(t->get_symbol()) || manager->is_term_ite(t->get_symbol(), nullptr);
}

// What follows from A in common terms and contradicts B is an interpolant. A consequence of B
// contradicts A, so its negation follows from A and can be used instead.
Term_ const* EqSubstInterpolator::get_interpolant(std::vector<TheoryLit> const& a, std::vector<TheoryLit> const& b)
{
    Term_ const* i = inline_equalities(a);
    if (i != nullptr) {
        return i;
    }
    Term_ const* j = inline_equalities(b);
    return j != nullptr ? manager->make_not(j) : nullptr;
}

// With x local and c common, the literals x = c and p(x) put x and c in one class with root c;
// substitution then turns p(x) into the common p(c). A pass succeeds when every literal becomes
// common.
Term_ const* EqSubstInterpolator::inline_equalities(std::vector<TheoryLit> const& lits)
{
    euf::Solver closure(manager);
    EqSubstItpRootSelector selector(manager, classifier);
    closure.set_root_selector(&selector);
    ToplevelPropagator occurs_test(manager, nullptr, false, true);
    auto is_common = [this](Term_ const* t) {
        return classifier->classify(t, false) == TheoryAtomClassifier::AB_COMMON;
    };

    hsh::HashSet<Term_ const*> equalities;
    std::vector<Term_ const*> order; // the set in insertion order, for stable passes
    for (TheoryLit const& l : lits) {
        if (!l.is_negated() && manager->is_equality(l.atom()->get_symbol()) && equalities.insert(l.atom()).second) {
            order.push_back(l.atom());
        }
    }
    // Gives the first pass a scope to pop, since each pass starts with a backtrack.
    closure.push_checkpoint();
    bool nothing_new = false;
    for (;;) {
        // A pass that added no equality would be repeated with the same closure and fail again.
        if (nothing_new) {
            return nullptr;
        }
        closure.backtrack(1);
        closure.push_checkpoint();
        for (Term_ const* e : order) {
            closure.tell_atom(e);
            closure.push_constraint(e, true);
        }
        // The equalities contradict each other, so false follows from this side.
        if (!closure.check()) {
            return manager->make_false();
        }
        std::vector<Term_ const*> roots;
        closure.get_all_representatives(roots);
        std::vector<Term_ const*> facts;
        std::vector<Term_ const*> from;
        std::vector<Term_ const*> to;
        for (Term_ const* r : roots) {
            // A class whose root is not common offers no common term to substitute.
            if (r->get_symbol()->get_output_type() == manager->get_bool_type() || !is_common(r)) {
                continue;
            }
            std::vector<Term_ const*> members;
            closure.get_congruence_class(r, members);
            for (Term_ const* m : members) {
                if (m == r) {
                    continue;
                }
                if (is_common(m)) {
                    // An equality of two common terms is a consequence worth keeping even when
                    // local literals gave it: c = x and x = d yield c = d.
                    facts.push_back(manager->make_equal(r, m));
                } else if ((any_term || as_constant(m)) && !occurs_test.occurs(m, r, false)) {
                    // A member that occurs inside its root is left out, because replacing it would
                    // bring it back.
                    from.push_back(m);
                    to.push_back(r);
                }
            }
        }
        Term_ const* out = manager->make_true();
        for (Term_ const* q : facts) {
            out = manager->make_and(out, q);
        }
        nothing_new = true;
        for (TheoryLit const& l : lits) {
            Term_ const* u = l.is_negated() ? manager->make_not(l.atom()) : l.atom();
            if (is_common(u)) {
                // Null is sticky: after one literal fails to become common this pass has no
                // answer, but the loop goes on to collect equalities for the next pass.
                out = out != nullptr ? manager->make_and(out, u) : nullptr;
                continue;
            }
            Term_ const* u2 = manager->substitute(u, from, to);
            // Substitution may produce an equality the closure has not been told, which can merge
            // further classes. A negated literal is not an equality and so is not asserted here.
            if (u2 != u && manager->is_equality(u2->get_symbol()) && equalities.insert(u2).second) {
                order.push_back(u2);
                nothing_new = false;
            }
            out = out != nullptr && is_common(u2) ? manager->make_and(out, u2) : nullptr;
        }
        if (out != nullptr) {
            return out;
        }
    }
}

} // namespace itp
} // namespace bron
