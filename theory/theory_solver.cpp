// The base bodies of the theory-solver interface: neutral answers, or a
// failure with a fixed message where a capability is missing.
#include "theory/theory_solver.h"

#include "terms/term.h"

namespace bron {

// Starts with a logger of its own, so there is one before set_logger is called.
TheorySolver::TheorySolver(TermManager* tm) : term_manager(tm), logger(new Logger()), owns_logger(true) {}

TheorySolver::~TheorySolver()
{
    if (owns_logger) {
        delete logger;
    }
}

const char* TheorySolver::get_name() const { return ""; }

bool TheorySolver::is_euf_extension() const { return false; }

// The first call deletes the solver's own logger; from then on the pointer is only borrowed, and
// neither a later call nor the destructor deletes it. The new logger must therefore outlive its
// use here.
void TheorySolver::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
        owns_logger = false;
    }
    logger = l;
}

// Kept as a plain pointer that the destructor does not free.
void TheorySolver::set_termination_test(TerminationTest const* test) { termination_test = test; }

void TheorySolver::set_eq_propagator(TheoryEqPropagator* /*propagator*/) {}

void TheorySolver::set_polarity_checker(AtomPolarity const* checker) { polarity_checker = checker; }

std::pair<bool, bool> TheorySolver::tell_atom(Term_ const* /*atom*/) { return {false, false}; }

void TheorySolver::retract_atom(Term_ const* atom)
{
    throw error("can't retract atom: " + atom->to_shallow_str());
}

void TheorySolver::new_decision_level() {}

void TheorySolver::cancel_until(int /*level*/) {}

void TheorySolver::push_backtrack_point() {}

void TheorySolver::pop_backtrack_point() {}

// This and check answer true without looking at anything, so these bodies report no conflict and
// get_conflict throws. A solver that overrides either to answer false needs its own get_conflict.
bool TheorySolver::assume(TheoryLit /*lit*/) { return true; }

bool TheorySolver::assume(TheoryEq* /*eq*/) { return true; }

bool TheorySolver::check(bool /*approx*/) { return true; }

void TheorySolver::get_conflict(std::vector<TheoryLit>& /*out*/) { throw error("can't be in conflict"); }

proof::Proof* TheorySolver::get_conflict_proof() { throw error("can't produce proofs"); }

// Gives a default-constructed literal. A solver that returns real implications must also override
// get_explanation, which throws here.
TheoryLit TheorySolver::get_next_implied() { return TheoryLit(); }

bool TheorySolver::get_explanation(TheoryLit /*lit*/, bool /*required*/, std::vector<TheoryLit>& /*out*/)
{
    throw error("can't explain");
}

proof::Proof* TheorySolver::get_implied_proof(TheoryLit /*lit*/) { throw error("can't produce proofs"); }

// False goes with the throwing get_lemma below; a solver that answers true must override both.
bool TheorySolver::has_lemmas() { return false; }

TheoryLemmaInfo TheorySolver::get_lemma(std::vector<TheoryLit>& /*out*/) { throw error("can't generate lemmas"); }

proof::Proof* TheorySolver::get_lemma_proof(void* /*handle*/) { throw error("can't produce proofs"); }

void TheorySolver::retract_lemma(void* /*handle*/) { throw error("can't retract lemmas"); }

void TheorySolver::build_model() {}

// Null means no answer: TheoryManager::solver_value then keeps what another solver gave.
Term_ const* TheorySolver::get_model_value(Term_ const* /*t*/) { return nullptr; }

int TheorySolver::get_model_value_hint(Term_ const* /*t*/) { return -1; }

void TheorySolver::build_abstract_model() { throw error("can't build abstract model"); }

int TheorySolver::equal_in_model(Term_ const* a, Term_ const* b)
{
    throw error("can't check equality of " + a->to_shallow_str() + " and " + b->to_shallow_str());
}

// TheoryManager::solver_value asks this of an enabled solver that is no EUF extension, for a term
// that is no interface term. As is_euf_extension defaults to false, such a solver must override
// this or the model query throws.
bool TheorySolver::is_alien(Term_ const* /*t*/) { throw error("can't detect alien terms"); }

void TheorySolver::notify_interface_term(Term_ const* /*t*/) {}

void TheorySolver::retract_interface_term(Term_ const* /*t*/) {}

bool TheorySolver::is_interesting_interface_equality(Term_ const* /*a*/, Term_ const* /*b*/) { return false; }

bool TheorySolver::made_for_itself(Term_ const* /*t*/) { return false; }

TheorySolver::Stats TheorySolver::get_stats() const { return Stats(); }

void TheorySolver::set_classifier(itp::AtomClassifier* c) { classifier = c; }

Term_ const* TheorySolver::get_theory_interpolant(itp::TheoryAtomClassifier* /*classifier*/, proof::Proof* /*p*/)
{
    // The name tells which solver in a combination lacks the capability.
    throw error(std::string(get_name()) + ": interpolation not supported");
}

std::pair<proof::Proof*, proof::Proof*> TheorySolver::split_mixed_proof(itp::TheoryAtomClassifier* /*classifier*/,
                                                                        proof::Proof* /*p*/, itp::EqItpMap& /*eqs*/)
{
    throw error(std::string(get_name()) + ": proof splitting not supported");
}

// Null instead of a throw, so a proof without an export stops only the export:
// TheoryManager::get_external_proof then gives null for the whole chain around it.
ExternalProof* TheorySolver::get_external_proof(ProofManager* /*manager*/, proof::Proof* /*p*/) { return nullptr; }

bool TheorySolver::is_incomplete() const { return false; }

bool TheorySolver::refutation_incomplete() const { return false; }

void TheorySolver::take_phase_hints(std::vector<TheoryLit>& /*out*/) {}

} // namespace bron
