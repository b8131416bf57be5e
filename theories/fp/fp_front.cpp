// The floating-point facade: every operation goes to the back end unchanged,
// except the name, the polarity checker (kept here) and the combination
// calls, which reach only a back end that bit-blasts.
#include "theories/fp/fp_front.h"

#include "theories/fp/acdcl_solver.h"
#include "theories/fp/fp_eager_solver.h"
#include "theories/fp/fp_lazy_solver.h"

#include <string>

namespace bron {

namespace {

// Picks one floating-point solver by mode and forwards the theory solver interface to it. The
// constructor receives two pointers from the factory: the solver itself, which the front owns, and
// a view of the same object as a combination listener, which is null for mode 2. Ordinary calls go
// through the first pointer with no null test, so a factory must either return a solver or throw.
// The combination calls test the second pointer and do nothing when it is null.
class ProgramBackEnds : public FpBackEndFactory {
public:
    TheorySolver* make_back_end(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                                FpBvCombListener** listener) const override
    {
        // A null config selects mode 1, the eager solver.
        int const mode = config == nullptr ? 1 : config->mode;
        switch (mode) {
        case 0: {
            // The local keeps the concrete type because the object is handed out twice, once as a
            // FpBvCombListener and once as a TheorySolver; both conversions are implicit only from
            // the concrete class.
            fp::FpBvLazySolver* s = new fp::FpBvLazySolver(config, manager);
            *listener = s;
            return s;
        }
        case 1: {
            // Of the three back ends, this one alone is given the DPLL solver.
            fp::FpBvEagerSolver* s = new fp::FpBvEagerSolver(config, manager, dpll);
            *listener = s;
            return s;
        }
        case 2: {
            fp::FpAcdclSolver* s = new fp::FpAcdclSolver(config, manager);
            *listener = nullptr; // the combination stops at the front
            return s;
        }
        // An unknown mode throws before *listener is written, so the caller's pointer keeps the
        // value it had.
        default:
            throw missing("no floating-point back end for theory.fp.mode " + std::to_string(mode) +
                          " in this build");
        }
    }
};

} // namespace

FpBackEndFactory const& default_fp_back_end_factory()
{
    // The factory is built on the first call and lives until the program ends, so the returned
    // reference can serve as the constructor's default argument.
    static ProgramBackEnds const factory;
    return factory;
}

// Both pointers start as null and the factory is called in the body, once back_end_listener has
// its initial value and its address can be passed on. If the factory throws, the destructor of
// this class does not run, so there is no half-made back end to delete.
FPSolverInterface::FPSolverInterface(Configuration::Theory::Fp* config, TermManager* manager, DpllSolver* dpll,
                                     FpBackEndFactory const& factory)
    : TheorySolver(manager), back_end(nullptr), back_end_listener(nullptr)
{
    back_end = factory.make_back_end(config, manager, dpll, &back_end_listener);
}

// back_end_listener points into the same object and must not be deleted as well.
FPSolverInterface::~FPSolverInterface() { delete back_end; }

const char* FPSolverInterface::get_name() const { return "fp"; }
void FPSolverInterface::set_logger(Logger* l) { back_end->set_logger(l); }
void FPSolverInterface::set_termination_test(TerminationTest const* test) { back_end->set_termination_test(test); }
std::pair<bool, bool> FPSolverInterface::tell_atom(Term_ const* atom) { return back_end->tell_atom(atom); }
void FPSolverInterface::retract_atom(Term_ const* atom) { back_end->retract_atom(atom); }
void FPSolverInterface::new_decision_level() { back_end->new_decision_level(); }
void FPSolverInterface::cancel_until(int level) { back_end->cancel_until(level); }
void FPSolverInterface::push_backtrack_point() { back_end->push_backtrack_point(); }
void FPSolverInterface::pop_backtrack_point() { back_end->pop_backtrack_point(); }
bool FPSolverInterface::assume(TheoryLit lit) { return back_end->assume(lit); }
bool FPSolverInterface::assume(TheoryEq* eq) { return back_end->assume(eq); }
bool FPSolverInterface::check(bool approx) { return back_end->check(approx); }
void FPSolverInterface::get_conflict(std::vector<TheoryLit>& out) { back_end->get_conflict(out); }
proof::Proof* FPSolverInterface::get_conflict_proof() { return back_end->get_conflict_proof(); }
TheoryLit FPSolverInterface::get_next_implied() { return back_end->get_next_implied(); }
bool FPSolverInterface::get_explanation(TheoryLit lit, bool required, std::vector<TheoryLit>& out)
{
    return back_end->get_explanation(lit, required, out);
}
proof::Proof* FPSolverInterface::get_implied_proof(TheoryLit lit) { return back_end->get_implied_proof(lit); }
bool FPSolverInterface::has_lemmas() { return back_end->has_lemmas(); }
TheoryLemmaInfo FPSolverInterface::get_lemma(std::vector<TheoryLit>& out) { return back_end->get_lemma(out); }
proof::Proof* FPSolverInterface::get_lemma_proof(void* handle) { return back_end->get_lemma_proof(handle); }
void FPSolverInterface::retract_lemma(void* handle) { back_end->retract_lemma(handle); }
void FPSolverInterface::build_model() { back_end->build_model(); }
Term_ const* FPSolverInterface::get_model_value(Term_ const* t) { return back_end->get_model_value(t); }
void FPSolverInterface::build_abstract_model() { back_end->build_abstract_model(); }
int FPSolverInterface::equal_in_model(Term_ const* a, Term_ const* b) { return back_end->equal_in_model(a, b); }
bool FPSolverInterface::is_alien(Term_ const* t) { return back_end->is_alien(t); }
void FPSolverInterface::notify_interface_term(Term_ const* t) { back_end->notify_interface_term(t); }
void FPSolverInterface::retract_interface_term(Term_ const* t) { back_end->retract_interface_term(t); }
bool FPSolverInterface::is_interesting_interface_equality(Term_ const* a, Term_ const* b)
{
    return back_end->is_interesting_interface_equality(a, b);
}
TheorySolver::Stats FPSolverInterface::get_stats() const { return back_end->get_stats(); }
void FPSolverInterface::set_classifier(itp::AtomClassifier* c) { back_end->set_classifier(c); }
Term_ const* FPSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    return back_end->get_theory_interpolant(c, p);
}
std::pair<proof::Proof*, proof::Proof*> FPSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                             proof::Proof* p, itp::EqItpMap& eqs)
{
    return back_end->split_mixed_proof(c, p, eqs);
}
ExternalProof* FPSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* p)
{
    return back_end->get_external_proof(manager, p);
}

// With mode 2 the listener is null and the notification ends here.
void FPSolverInterface::fp_bv_comb_notify_tell(Term_ const* t)
{
    if (back_end_listener != nullptr) {
        back_end_listener->fp_bv_comb_notify_tell(t);
    }
}

// The pointer is only passed on: the front neither stores nor owns the combination, so whoever
// made it must keep it alive while the back end uses it.
void FPSolverInterface::set_fp_bv_combination(FpBvCombination* c)
{
    if (back_end_listener != nullptr) {
        back_end_listener->set_fp_bv_combination(c);
    }
}

// Without a listener, out is left exactly as the caller passed it. A caller that hands in an empty
// vector therefore gets an empty one back in mode 2.
void FPSolverInterface::fp_bv_comb_get_bits(Term_ const* t, std::vector<bv::BvLit>& out)
{
    if (back_end_listener != nullptr) {
        back_end_listener->fp_bv_comb_get_bits(t, out);
    }
}

} // namespace bron
