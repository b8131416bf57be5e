// The LA(Z) method of bit-vector interpolation. The integer problem is solved
// and interpolated in a nested check over the private manager (it brings the
// encoder of floors and congruences the arithmetic solver needs); the
// bit-vector check runs in a nested check over the caller's manager. Both
// poll the caller's termination test; work budgets bound them besides.
#include "theories/bv/bv_itp_lia.h"

#include <string>

#include "foundation/logger.h"
#include "itp/theory_atom_classifier.h"
#include "simplify/std_term_simplifier.h"
#include "simplify/term_aig_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"
#include "theory/nested_solver.h"

namespace bron {
namespace bv {
namespace lazy {

namespace {

// The number of distinct Boolean subterms: the size of the problem's clause form, roughly.
std::uint64_t boolean_size(TermManager* tm, std::vector<Term_ const*> const& roots)
{
    // Walks the term graph with an explicit stack and counts a shared subterm once. A non-Boolean
    // term is dropped when popped, so an integer equality counts as one and nothing below its
    // operands is looked at.
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> stack(roots);
    std::uint64_t n = 0;
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second || t->get_symbol()->get_output_type() != tm->get_bool_type()) {
            continue;
        }
        ++n;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    return n;
}

} // namespace

LiaInterpolator::LiaInterpolator(TermManager* tm) : manager(tm) {}

LiaInterpolator::~LiaInterpolator()
{
    // The encoder and the simplifier both hold raw pointers to the private manager, so the manager
    // goes last.
    encoder.reset();
    simplifier.reset();
    private_manager.reset();
}

std::size_t LiaInterpolator::get_width(Term_ const* t) const
{
    std::size_t w = 0;
    return manager->is_bv_type(t->get_symbol()->get_output_type(), &w) ? w : 0;
}

void LiaInterpolator::init(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    // The previous conflict's state goes in the same order as in the destructor. The encodings are
    // terms of the old private manager, so their pointers must not outlive it.
    encoder.reset();
    simplifier.reset();
    private_manager.reset();
    A_encoding = B_encoding = A_definitions = B_definitions = nullptr;
    A_formula = B_formula = nullptr;
    private_manager.reset(new TermManager());
    simplifier.reset(new StdTermSimplifier(private_manager.get()));
    private_manager->simplifier = simplifier.get();
    private_manager->set_simplification(true);

    classifier = k;
    Term_ const* A = manager->make_true();
    Term_ const* B = manager->make_true();
    for (TheoryLit l : conflict) {
        Term_ const* f = literal_formula(manager, l);
        if (literal_on_B(manager, k, l)) {
            B = manager->make_and(B, f);
        } else {
            A = manager->make_and(A, f);
        }
    }
    // With A and B contradictory together, four cases need no arithmetic. An empty A gives true;
    // an empty B means A alone is contradictory, which gives false. If A already speaks B's
    // language, A is implied by itself and contradicts B, so it is the interpolant; by symmetry
    // not B serves when B speaks A's language.
    trivial = nullptr;
    if (A == manager->make_true()) {
        trivial = manager->make_true();
    } else if (B == manager->make_true()) {
        trivial = manager->make_false();
    } else if (k->is_B_colorable(k->classify(A, false))) {
        trivial = A;
    } else if (k->is_A_colorable(k->classify(B, false))) {
        trivial = manager->make_not(B);
    }
    // Returning here leaves the encoder and both stored formulas null. get_interpolant then
    // answers with the trivial term, and check_bv_interpolant returns false.
    if (trivial != nullptr) {
        return;
    }
    // Stored only for conflicts that reach the integer encoding; check_bv_interpolant needs them
    // to test the translated result.
    A_formula = A;
    B_formula = B;
    // The false flag turns definitions on, so bit-level meanings of nonlinear operators are
    // collected beside the main encoding.
    encoder.reset(new BvLiaEncoder(manager, private_manager.get(), false));
    encode_into_lia(A, B);
    // A side that simplifies to true constrains nothing, so the other side carries the
    // contradiction alone.
    if (A_encoding == private_manager->make_true()) {
        trivial = manager->make_true();
    } else if (B_encoding == private_manager->make_true()) {
        trivial = manager->make_false();
    }
}

// Encodes A, names the integer value of each compound bit-vector term that both sides may use,
// then encodes B afresh and ties its version of those terms to the same names. The two encodings
// thus meet only in integers that stand for shared terms or constants.
void LiaInterpolator::encode_into_lia(Term_ const* A, Term_ const* B)
{
    TermManager* pm = private_manager.get();
    auto a = (*encoder)(A);
    A_encoding = a.first;
    A_definitions = a.second;
    std::vector<std::pair<Term_ const*, Term_ const*>> shared;
    for (auto const& entry : encoder->get_cache()) {
        Term_ const* t = entry.first;
        // Constants are left out because they keep their integer in the cache across both
        // encodings. Boolean terms have width 0 and are skipped too.
        if (t->get_arity() > 0 && get_width(t) > 0 &&
            classifier->classify(t, false) == itp::TheoryAtomClassifier::AB_COMMON) {
            std::string name = ".shared";
            // The first name is ".shared", the second ".shared_0", the third ".shared_1";
            // make_unique_symbol settles clashes.
            if (!shared.empty()) {
                name += "_" + std::to_string(shared.size() - 1);
            }
            Term_ const* s = pm->make_constant(pm->make_unique_symbol(name, pm->get_integer_type()));
            shared.push_back({t, s});
            A_encoding = pm->make_and(A_encoding, pm->make_equal(s, entry.second));
        }
    }
    // Without this B would reuse A's variables for compound terms, and the walk would stop at them
    // without emitting their constraints into B's encoding.
    encoder->clear_nonconst_cache();
    auto b = (*encoder)(B);
    B_encoding = b.first;
    B_definitions = b.second;
    for (auto const& p : shared) {
        // A term that B's walk never reached has no entry; its shared integer then occurs in A's
        // encoding only.
        auto found = encoder->get_cache().find(p.first);
        if (found != encoder->get_cache().end()) {
            B_encoding = pm->make_and(B_encoding, pm->make_equal(p.second, found->second));
        }
    }
    // Lets the translation back replace a shared integer by the bit-vector term it stands for.
    for (auto const& p : shared) {
        encoder->get_var_map()[p.second] = p.first;
    }
}

Term_ const* LiaInterpolator::make_bv_interpolant(Term_ const* t) { return encoder->make_bv(t, true); }

Term_ const* LiaInterpolator::get_interpolant(bool with_definitions)
{
    if (trivial != nullptr) {
        return trivial;
    }
    if (encoder == nullptr) {
        return nullptr; // no conflict prepared
    }
    TermManager* pm = private_manager.get();
    Term_ const* itp = nullptr;
    {
        // Groups 0 and 1 belong to A, 2 and 3 to B; the even ones hold encodings and the odd ones
        // definitions, so the A side can be named at the end as g0 and g1.
        NestedSolver nested(NestedSolver::LIA_INTERPOLATION, pm, termination_test);
        const int g0 = nested.new_interpolation_group();
        const int g1 = nested.new_interpolation_group();
        const int g2 = nested.new_interpolation_group();
        const int g3 = nested.new_interpolation_group();
        auto put = [&](int g, Term_ const* f) {
            if (f != pm->make_true()) {
                nested.set_interpolation_group(g);
                nested.assert_formula(f);
            }
        };
        put(g0, A_encoding);
        put(g2, B_encoding);
        // The encodings alone are a weaker problem, so a refutation here (result 0) already
        // suffices and spares the bit-level definitions. Only result 1 brings those in for a
        // second, budgeted check.
        int r = nested.check();
        if (with_definitions && r == 1) {
            put(g1, A_definitions);
            put(g3, B_definitions);
            const std::uint64_t v =
                boolean_size(pm, {A_encoding, B_encoding, A_definitions, B_definitions});
            // Both limits stand for totals of the engine's counts: 100 v
            // past the conflicts so far.
            const std::uint64_t limit = 100 * v + nested.num_conflicts();
            // Also guards the unsigned subtraction below. With v = 50 and 200 conflicts so far the
            // limit is 5200; after 1200 decisions, 4000 decisions and 5000 conflicts remain.
            if (nested.num_decisions() >= limit) {
                return nullptr;
            }
            NestedSolver::Budget budget;
            budget.conflicts = 100 * v;
            budget.decisions = limit - nested.num_decisions();
            r = nested.check(budget);
        }
        if (r != 0) {
            return nullptr;
        }
        itp = nested.get_interpolant({g0, g1});
    }
    // An integer formula need not have a bit-vector counterpart; null then means this method has
    // no answer.
    Term_ const* bv = encoder->make_bv(itp, true);
    if (bv == nullptr) {
        return nullptr;
    }
    TermAigSimplifier aig(manager, nullptr);
    bv = aig(bv);
    // Only a formula over shared symbols is an interpolant, whatever the check says.
    const itp::TheoryAtomClassifier::status s = classifier->classify(bv, false);
    if (s != itp::TheoryAtomClassifier::AB_COMMON) {
        return nullptr;
    }
    return check_bv_interpolant(bv) ? bv : nullptr;
}

bool LiaInterpolator::check_bv_interpolant(Term_ const* I)
{
    if (A_formula == nullptr) {
        return false; // no conflict prepared
    }
    NestedSolver nested(NestedSolver::BV_INTERPOLANT_CHECK, manager, termination_test);
    nested.assert_formula(manager->make_or(manager->make_and(A_formula, manager->make_not(I)),
                                           manager->make_and(B_formula, I)));
    NestedSolver::Budget budget;
    budget.decisions = 10000000;
    // Only a refutation counts as proof. A model, an exhausted budget or a stopped check all
    // reject I.
    return nested.check(budget) == 0;
}

} // namespace lazy
} // namespace bv
} // namespace bron
