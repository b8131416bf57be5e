// The bit-vector facade: every operation goes to the back end unchanged.

#include "theories/bv/bv_solver_interface.h"

#include "theories/bv/bv_lazy_solver.h"
#include "theories/bv/eager_bv_solver_interface.h"

namespace bron {

// Forwards theory-solver calls to one of two back ends chosen at construction, so callers need not
// know which is at work. The configuration section decides: with eager set, or with no section,
// the eager solver is built and receives the caller's DPLL engine; otherwise the lazy solver is
// built, which uses an engine of its own. Theory calls travel through back_end and the
// floating-point combination calls through comb_part, two pointers to the same object. The facade
// adds no checks or solving state, so the order of calls is whatever the back end demands.
BVSolverInterface::BVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm, DpllSolver* dpll)
    : TheorySolver(tm), back_end(nullptr), comb_part(nullptr)
{
    if (bv != nullptr && !bv->eager) {
        auto* lazy = new bv::lazy::LazyBVSolverInterface(bv, tm);
        back_end = lazy;
        comb_part = lazy;
    } else {
        auto* eager = new bv::eager::EagerBVSolverInterface(bv, tm, dpll);
        back_end = eager;
        comb_part = eager;
    }
}

// comb_part points at the same object, so deleting back_end frees both; deleting comb_part as well
// would free it twice.
BVSolverInterface::~BVSolverInterface() { delete back_end; }

const char* BVSolverInterface::get_name() const { return back_end->get_name(); }
// The logger goes to the back end only; the facade's own base class is not told.
void BVSolverInterface::set_logger(Logger* l) { back_end->set_logger(l); }
void BVSolverInterface::set_termination_test(TerminationTest const* test) { back_end->set_termination_test(test); }
std::pair<bool, bool> BVSolverInterface::tell_atom(Term_ const* atom) { return back_end->tell_atom(atom); }
void BVSolverInterface::retract_atom(Term_ const* atom) { back_end->retract_atom(atom); }
void BVSolverInterface::new_decision_level() { back_end->new_decision_level(); }
void BVSolverInterface::cancel_until(int level) { back_end->cancel_until(level); }
void BVSolverInterface::push_backtrack_point() { back_end->push_backtrack_point(); }
void BVSolverInterface::pop_backtrack_point() { back_end->pop_backtrack_point(); }
bool BVSolverInterface::assume(TheoryLit lit) { return back_end->assume(lit); }
// With the lazy back end, false means the equality is false outright, and get_conflict can explain
// it without a check in between.
bool BVSolverInterface::assume(TheoryEq* eq) { return back_end->assume(eq); }
bool BVSolverInterface::check(bool approx) { return back_end->check(approx); }
void BVSolverInterface::get_conflict(std::vector<TheoryLit>& out) { back_end->get_conflict(out); }
// The lazy back end gives the proof away, so it can be fetched once per conflict, and only after
// get_conflict has built it.
proof::Proof* BVSolverInterface::get_conflict_proof() { return back_end->get_conflict_proof(); }
// The lazy back end does not override this call or the explanation, implied-proof and lemma calls
// below, so for it the TheorySolver defaults answer.
TheoryLit BVSolverInterface::get_next_implied() { return back_end->get_next_implied(); }
bool BVSolverInterface::get_explanation(TheoryLit lit, bool now, std::vector<TheoryLit>& out)
{
    return back_end->get_explanation(lit, now, out);
}
proof::Proof* BVSolverInterface::get_implied_proof(TheoryLit lit) { return back_end->get_implied_proof(lit); }
bool BVSolverInterface::has_lemmas() { return back_end->has_lemmas(); }
TheoryLemmaInfo BVSolverInterface::get_lemma(std::vector<TheoryLit>& out) { return back_end->get_lemma(out); }
proof::Proof* BVSolverInterface::get_lemma_proof(void* handle) { return back_end->get_lemma_proof(handle); }
void BVSolverInterface::retract_lemma(void* handle) { back_end->retract_lemma(handle); }
void BVSolverInterface::build_model() { back_end->build_model(); }
Term_ const* BVSolverInterface::get_model_value(Term_ const* t) { return back_end->get_model_value(t); }
int BVSolverInterface::get_model_value_hint(Term_ const* t) { return back_end->get_model_value_hint(t); }
void BVSolverInterface::build_abstract_model() { back_end->build_abstract_model(); }
int BVSolverInterface::equal_in_model(Term_ const* a, Term_ const* b) { return back_end->equal_in_model(a, b); }
bool BVSolverInterface::is_alien(Term_ const* t) { return back_end->is_alien(t); }
void BVSolverInterface::notify_interface_term(Term_ const* t) { back_end->notify_interface_term(t); }
void BVSolverInterface::retract_interface_term(Term_ const* t) { back_end->retract_interface_term(t); }
bool BVSolverInterface::is_interesting_interface_equality(Term_ const* a, Term_ const* b)
{
    return back_end->is_interesting_interface_equality(a, b);
}
TheorySolver::Stats BVSolverInterface::get_stats() const { return back_end->get_stats(); }
void BVSolverInterface::set_classifier(itp::AtomClassifier* c) { back_end->set_classifier(c); }
Term_ const* BVSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    return back_end->get_theory_interpolant(c, p);
}
std::pair<proof::Proof*, proof::Proof*> BVSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                             proof::Proof* p, itp::EqItpMap& eqs)
{
    return back_end->split_mixed_proof(c, p, eqs);
}
ExternalProof* BVSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* p)
{
    return back_end->get_external_proof(manager, p);
}

void BVSolverInterface::set_fp_bv_combination(FpBvCombination* c) { comb_part->set_fp_bv_combination(c); }
// The lazy back end accepts set_fp_bv_combination but throws on this call and on
// fp_bv_comb_get_bits.
void BVSolverInterface::fp_bv_comb_notify_tell(Term_ const* t) { comb_part->fp_bv_comb_notify_tell(t); }
void BVSolverInterface::fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out)
{
    comb_part->fp_bv_comb_get_bits(t, out);
}

} // namespace bron
