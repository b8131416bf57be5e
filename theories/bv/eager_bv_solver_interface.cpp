// The eager bit-vector back end: atoms into the main SAT engine through the
// clausifier, interface equalities through frozen equality constants, and
// models read back from the bits.

#include "theories/bv/eager_bv_solver_interface.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/bv_atoms.h"
#include "theories/bv/eager_model_evaluator.h"
#include "theories/bv/word_clausifier.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace bv {
namespace eager {

// Turns told atoms into clauses of the main SAT engine and keeps only what the engine cannot see
// by itself. An atom that folds to a constant becomes a unit lemma. An equality passed to assume
// is tied to a Boolean constant, which then leaves through get_next_implied with its explanation
// stored, or becomes a pending conflict that check reports and get_conflict explains and clears.
// Interface terms must be notified before assume acts on equalities. The queues, the owned
// equality copies and the conflict pair are the state these calls share.
EagerBVSolverInterface::EagerBVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm, DpllSolver* d)
    : TheorySolver(tm), config(bv), dpll(d), clausifier(nullptr), sink(d)
{
    if (bv != nullptr && bv->bit_blast_mode != 0) {
        clausifier = new AigWordClausifier(tm, bv);
    } else {
        clausifier = new WordClausifier(tm, bv);
    }
}

EagerBVSolverInterface::~EagerBVSolverInterface()
{
    // Copies never picked up by get_next_implied are still owned here, as is the copy held for a
    // pending conflict.
    for (auto& entry : eq_explainers) {
        TheoryEq::destroy(entry.second);
    }
    TheoryEq::destroy(conflict_eq);
    delete clausifier;
}

const char* EagerBVSolverInterface::get_name() const { return "bv"; }

void EagerBVSolverInterface::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    clausifier->set_logger(l);
}

void EagerBVSolverInterface::set_termination_test(TerminationTest const* test)
{
    clausifier->set_termination_test(test);
}

bool EagerBVSolverInterface::is_bv_term(Term_ const* t) const
{
    return term_manager->is_bv_type(t->get_symbol()->get_output_type(), nullptr);
}

bool EagerBVSolverInterface::is_constant_equality(Term_ const* t) const
{
    return term_manager->get_tag(t->get_symbol()) == SymbolTag::EQ &&
           term_manager->is_constant(t->get_child(0)->get_symbol()) &&
           term_manager->is_constant(t->get_child(1)->get_symbol());
}

bool EagerBVSolverInterface::should_handle(Term_ const* t) const { return is_bv_predicate(term_manager, t); }

bool EagerBVSolverInterface::is_alien(Term_ const* t)
{
    if (term_manager->get_tag(t->get_symbol()) == SymbolTag::EQ) {
        return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
    }
    return is_alien_bv_term(term_manager, t);
}

std::pair<bool, bool> EagerBVSolverInterface::tell_atom(Term_ const* t)
{
    // Every atom told counts as current, so that interface terms notified on
    // its account stay live until an atom this solver keeps is retracted.
    current_atom = t;
    if (!should_handle(t)) {
        if (logger->verbosity >= 4) {
            (*logger)("BV") << loglevel(4) << "BV:Interface - " << "don't have to handle this!: "
                            << t->get_symbol()->get_output_type() << endlog;
        }
        return {false, false};
    }
    // The top configuration sits two parents above this section; if a link is null, the two checks
    // below are skipped.
    Configuration const* top = config != nullptr && config->parent != nullptr ? config->parent->parent : nullptr;
    if (top != nullptr && top->proof_generation) {
        throw Exception("eager bv solver does not support proof generation");
    }
    // Its clauses go to the engine past the core store: a lemma-lifting core
    // would be computed from a part of the problem.
    if (top != nullptr && top->unsat_core_generation == 2) {
        throw Exception("eager bv solver does not support lemma-lifting unsat cores");
    }
    // A repeated telling keeps the existing bits and queues no second lemma.
    if (clausifier->is_cached(t)) {
        return {true, true};
    }
    BvLit r = clausifier->bit_blast(t, &sink);
    refuse_unbound_fp_terms(clausifier);
    if (r == l_true || r == l_false) {
        // The second argument negates the literal: an atom that folds to l_false yields the unit
        // lemma "not t", one that folds to l_true yields "t". The copy in constant_atoms lets
        // retract_lemma queue it again.
        TheoryLit value(t, r == l_false);
        constant_atoms[t] = value;
        lemma_queue.push_back(value);
    } else if (is_constant_equality(t)) {
        // The equality layer reasons over such an atom itself (transitivity,
        // explanations) and its bits only follow it: deciding the bits first
        // fixes values the atoms then have to work around, conflict by
        // conflict.
        dpll->lead_unbumped(std::abs(r) - 2);
    }
    return {true, true};
}

void EagerBVSolverInterface::retract_lemma(void* handle)
{
    // The lemma of a constant atom told below the popped point went with the
    // point (a ghost filter scopes it there), but the atom stays cached and
    // is never bit-blasted again: the lemma goes out anew.
    Term_ const* t = static_cast<Term_ const*>(handle);
    auto it = constant_atoms.find(t);
    if (it != constant_atoms.end() && clausifier->is_cached(t)) {
        lemma_queue.push_back(it->second);
    }
}

void EagerBVSolverInterface::retract_atom(Term_ const* t)
{
    constant_atoms.erase(t);
    // An atom whose telling failed half-way may have no bits left to drop.
    if (clausifier->is_cached(t)) {
        clausifier->retract_upto(t);
    }
    current_atom = nullptr;
    // One atom may have brought several interface terms, so all its entries go. Once the list is
    // empty, assume accepts equalities without acting on them.
    interface_atoms.erase(std::remove(interface_atoms.begin(), interface_atoms.end(), t), interface_atoms.end());
}

// Call only while has_lemmas holds, since the queue is read without an empty test. The atom itself
// serves as the handle, which retract_lemma casts back to look it up.
TheoryLemmaInfo EagerBVSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    TheoryLit l = lemma_queue.front();
    lemma_queue.pop_front();
    out.clear();
    out.push_back(l);
    TheoryLemmaInfo info;
    info.handle = const_cast<Term_*>(l.atom());
    info.flags = TLEMMA_PROBLEM_CLAUSE;
    info.dependency = nullptr;
    return info;
}

proof::Proof* EagerBVSolverInterface::get_lemma_proof(void*)
{
    throw Exception("EagerBVSolverInterface does not support proof generation");
}

void EagerBVSolverInterface::notify_interface_term(Term_ const* t)
{
    if (!is_bv_term(t)) {
        return;
    }
    clausifier->notify_interface_term(t, &sink);
    interface_atoms.push_back(current_atom);
}

int EagerBVSolverInterface::var_of(Term_ const* q) const
{
    auto it = dpll->term_to_var().find(q);
    return it == dpll->term_to_var().end() ? -1 : it->second;
}

bool EagerBVSolverInterface::is_false(Term_ const* q) const
{
    int v = var_of(q);
    // A term without a variable counts as not false, and the test keeps -1 from reaching the
    // engine.
    return v >= 0 && dpll->value(v) == l_False;
}

// Clears both halves together: a conflict_eq without a conflict_const means a conflict that holds
// whatever the assignment, so a leftover equality would be reported for good.
void EagerBVSolverInterface::drop_conflict()
{
    TheoryEq::destroy(conflict_eq);
    conflict_eq = nullptr;
    conflict_const = nullptr;
}

bool EagerBVSolverInterface::assume(TheoryEq* e)
{
    Term_ const* a = e->first;
    Term_ const* b = e->second;
    if (interface_atoms.empty() || !is_bv_term(a)) {
        return true;
    }
    // A conflict that still holds ends the call here, while an outdated one is dropped. Past this
    // point both conflict fields are null, so the assignments below overwrite no owned copy.
    if (!check(false)) {
        return false;
    }
    Term_ const* q0 = term_manager->make_equal(a, b);
    Term_ const* i = make_interface_equality(term_manager, a, b);
    // The two sides can never be equal, so the conflict rests on e alone and conflict_const stays
    // null.
    if (q0 == term_manager->make_false() || i == term_manager->make_false()) {
        conflict_eq = e->new_copy();
        return false;
    }
    if (i == term_manager->make_true()) {
        return true;
    }
    if (q0 == term_manager->make_true()) {
        // The plain equality folds to true but the interface equality does not, so the latter is
        // stated as a unit lemma.
        lemma_queue.push_back(TheoryLit(i, false));
        return true;
    }
    // There is one constant per interface equality, reused by later calls; an equality with id 17
    // gets the base name ".bvteq17".
    Term_ const*& q = eq_constants[i];
    if (q == nullptr) {
        std::string const name = ".bvteq" + std::to_string(i->get_id());
        q = term_manager->make_constant(term_manager->make_unique_symbol(name, term_manager->get_bool_type()));
    }
    Term_ const* const eq_const = q;
    if (var_of(eq_const) < 0) {
        BvLit p = l_undef;
        sink.get_proxy(eq_const, &p);
        int const v = std::abs(p) - 2;
        // Later calls refer to this variable again, so it is frozen before the clauses that define
        // it are added, to keep simplification from eliminating it.
        dpll->set_frozen(v, true);
        bool const holds = clausifier->bit_blast_theory_eq(p, a, b, &sink);
        refuse_unbound_fp_terms(clausifier);
        if (!holds) {
            conflict_eq = e->new_copy();
            return false;
        }
        // The engine should not branch on the constant; its value comes from propagation or from
        // the implied queue.
        dpll->set_decision_var(v, false);
    }
    TheoryLit const ql(eq_const, false);
    // A newer equality for the same constant takes over the entry, and the old copy must be
    // destroyed or it would leak. The queue may then hold the constant twice for one entry, and
    // get_next_implied skips the second.
    auto old = eq_explainers.find(ql);
    if (old != eq_explainers.end()) {
        TheoryEq::destroy(old->second);
        eq_explainers.erase(ql);
    }
    TheoryEq* copy = e->new_copy();
    // The engine already holds the constant false, which contradicts e. The call still returns
    // true; the next check reports the conflict.
    if (is_false(eq_const)) {
        TheoryEq::destroy(conflict_eq);
        conflict_eq = copy;
        conflict_const = eq_const;
        return true;
    }
    eq_explainers[ql] = copy;
    implied_queue.push_back(ql);
    return true;
}

TheoryLit EagerBVSolverInterface::get_next_implied()
{
    while (!implied_queue.empty()) {
        TheoryLit q = implied_queue.front();
        implied_queue.pop_front();
        auto it = eq_explainers.find(q);
        if (it == eq_explainers.end()) {
            // Queued again by a later assume, which took over the entry.
            continue;
        }
        TheoryEq* te = it->second;
        eq_explainers.erase(q);
        TheoryLit result;
        // The constant may have become false since it was queued. Then a conflict is recorded,
        // unless one with a constant is already pending, and the empty literal is returned even if
        // more entries wait.
        if (is_false(q.atom())) {
            if (conflict_const == nullptr) {
                TheoryEq::destroy(conflict_eq);
                conflict_const = q.atom();
                conflict_eq = te->new_copy();
            }
        } else {
            // The reasons are collected now because te is destroyed below; get_explanation only
            // hands them over. Clearing removes reasons from an earlier round that nobody fetched.
            std::vector<TheoryLit>& x = explanations[q];
            x.clear();
            te->explain(x, nullptr);
            result = q;
        }
        TheoryEq::destroy(te);
        return result;
    }
    return TheoryLit();
}

bool EagerBVSolverInterface::get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out)
{
    // False means the reasons stay stored for a later call with now set. A null section delays
    // too.
    if (!now && (config == nullptr || config->delay_propagated_eqs)) {
        return false;
    }
    auto it = explanations.find(lit);
    if (it == explanations.end()) {
        // An empty reason would make the literal a fact.
        throw error("bv: no explanation for an implied literal");
    }
    // Each explanation is handed out once; asking again without a new implication throws.
    out.swap(it->second);
    explanations.erase(lit);
    return true;
}

bool EagerBVSolverInterface::check(bool)
{
    if (conflict_eq == nullptr) {
        return true;
    }
    // A conflict tied to a constant holds only while that constant is false; after backtracking
    // has unassigned it, the conflict is dropped instead of reported.
    if (conflict_const == nullptr || is_false(conflict_const)) {
        return false;
    }
    drop_conflict();
    return true;
}

void EagerBVSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    // The reasons are added behind whatever out already holds. The conflict is dropped afterwards,
    // so a second call adds nothing.
    std::vector<TheoryLit> reasons;
    if (conflict_eq != nullptr) {
        conflict_eq->explain(reasons, nullptr);
    }
    out.insert(out.end(), reasons.begin(), reasons.end());
    if (conflict_const != nullptr) {
        out.push_back(TheoryLit(conflict_const, true));
    }
    drop_conflict();
}

void EagerBVSolverInterface::cancel_until(int k)
{
    // Entries of eq_explainers outlive the cleared queue; a later assume of the same constant
    // replaces them, and the destructor frees the rest.
    if (level > k) {
        implied_queue.clear();
        drop_conflict();
    }
    level = k;
}

void EagerBVSolverInterface::build_model() { dpll->build_model(); }

void EagerBVSolverInterface::build_abstract_model()
{
    if (dpll->preprocessor() != nullptr) {
        dpll->build_model();
    }
}

Term_ const* EagerBVSolverInterface::do_get_model_value(Term_ const* t, bool compound, bool from_model)
{
    EagerBVModelEvaluator eval(term_manager, clausifier, &sink);
    return eval(t, compound, from_model, false);
}

Term_ const* EagerBVSolverInterface::get_model_value(Term_ const* t) { return do_get_model_value(t, true, true); }

int EagerBVSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* x = do_get_model_value(a, true, false);
    Term_ const* y = do_get_model_value(b, true, false);
    if (x == nullptr || y == nullptr) {
        return 2;
    }
    // Comparing pointers relies on equal values being the same term. The result is 0 for equal, 1
    // for different and 2 when either side has no value.
    return x == y ? 0 : 1;
}

int EagerBVSolverInterface::get_model_value_hint(Term_ const* t)
{
    std::vector<BvLit> bits;
    if (!is_bv_term(t) || !clausifier->get_bits(t, bits)) {
        return -1;
    }
    int best = 0;
    for (BvLit b : bits) {
        // Constant and undefined bits have no variable to ask about. With variables at levels 3
        // and 7 and one unassigned, the result is 7; a term with only constant bits gives 0, not
        // -1.
        if (b == l_true || b == l_false || b == l_undef) {
            continue;
        }
        int const v = std::abs(b) - 2;
        if (dpll->value(v) != l_Undef) {
            best = std::max(best, dpll->level(v));
        }
    }
    return best;
}

void EagerBVSolverInterface::fp_bv_comb_get_bits(Term_ const* t, std::vector<BvLit>& out)
{
    out.clear();
    clausifier->make_bits(t, out, &sink);
}

} // namespace eager
} // namespace bv
} // namespace bron
