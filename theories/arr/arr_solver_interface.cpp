// The array front: atom ownership and alien terms are decided here, the
// rest goes to the engine of the mode. Mode 1 needs the lemmas-on-demand
// engine; while the build has none, array atoms are refused in that mode.
#include "theories/arr/arr_solver_interface.h"

#if BRON_LINUX_BUILD

#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/arr/array_parts.h"
#include "theories/arr/array_solver_lai.h"
#include "theories/euf/euf_solver_interface.h"
#include "theory/theory_solver_factory.h"

namespace bron {

// The mode is read with a null check because the initializers run before the body can reject a
// null config. At most one engine pointer is set: lai_ in mode 0, lod_ in mode 1. Both stay null
// in mode 1 when make_lod_engine returns null, which is why the methods below test the pointers
// rather than the mode.
ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf)
    : TheorySolver(tm), config_(config), mode_(config != nullptr ? config->mode : 0)
{
    if (config == nullptr || euf == nullptr) {
        throw error("the array solver needs its options and the EUF solver");
    }
    // Any other value would send model requests to an engine that does not exist.
    if (mode_ != 0 && mode_ != 1) {
        throw error("theory.arr.mode must be 0 or 1, not " + std::to_string(mode_));
    }
    if (mode_ == 1) {
        lod_ = arr::make_lod_engine(config, tm, euf);
        if (lod_ != nullptr) {
            lod_->set_logger(logger);
        }
    } else {
        lai_ = new arr::ArraySolverLAI(config, tm, euf->get_solver());
    }
}

ArrSolverInterface::~ArrSolverInterface()
{
    // Deleting a null pointer does nothing, so the engine that was not made needs no test.
    delete interpolator_;
    delete lai_;
    delete lod_;
}

// Callers must finish the returned stream with endlog. The prefix is written only when the level
// is active, and callers guard their own output the same way so that terms are not printed for
// nothing.
Logger& ArrSolverInterface::log(int level)
{
    Logger& l = (*logger)("ARR") << loglevel(level);
    if (l.is_active()) {
        l << "ARR - ";
    }
    return l;
}

bool ArrSolverInterface::option_on(bool Configuration::*flag) const
{
    // Climbs from the array options through the theory options to the whole configuration. A
    // missing parent on the way counts as the flag being off, so detached options work without
    // one.
    Configuration::Theory const* theory = config_->parent;
    return theory != nullptr && theory->parent != nullptr && theory->parent->*flag;
}

void ArrSolverInterface::set_model_computer(arr::ModelComputer* computer)
{
    if (lod_ != nullptr) {
        lod_->set_model_computer(computer);
    } else if (lai_ != nullptr && option_on(&Configuration::model_generation)) {
        lai_->set_model_computer(computer);
    }
}

bool ArrSolverInterface::should_own(Term_ const* t) const
{
    // The equality test must come first, since only then is there surely a first child to look at.
    // One side is enough because both sides of an equality share a type: a = b over arrays gives
    // true, i = j over integers gives false.
    return term_manager->is_equality(t->get_symbol()) &&
           term_manager->is_array_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr);
}

const char* ArrSolverInterface::get_name() const { return "arr"; }

bool ArrSolverInterface::is_euf_extension() const { return true; }

void ArrSolverInterface::set_logger(Logger* l)
{
    // The base call comes first because the mode-0 engine is handed the `logger` member rather
    // than the parameter.
    TheorySolver::set_logger(l);
    if (lod_ != nullptr) {
        lod_->set_logger(l);
    }
    if (lai_ != nullptr) {
        lai_->set_logger(logger);
    }
}

void ArrSolverInterface::set_termination_test(TerminationTest const* test)
{
    if (lod_ != nullptr) {
        lod_->set_termination_test(test);
    }
    if (lai_ != nullptr) {
        lai_->set_termination_test(test);
    }
}

void ArrSolverInterface::set_polarity_checker(AtomPolarity const* checker)
{
    TheorySolver::set_polarity_checker(checker);
    if (lai_ != nullptr) {
        lai_->set_polarity_checker(checker);
    }
}

std::pair<bool, bool> ArrSolverInterface::tell_atom(Term_ const* atom)
{
    // Logged before anything can throw, so the atom appears in the log even when it is refused
    // below.
    Logger& l = log(4);
    if (l.is_active()) {
        l << "tell_atom: " << outterm{term_manager, atom};
    }
    l << endlog;
    if (mode_ == 1) {
        if (lod_ == nullptr) {
            // Refused like a missing theory: an answer without the engine would be wrong.
            try {
                UnavailableTheorySolver(term_manager, TheoryKind::ARR).tell_atom(atom);
            } catch (TheorySolver::error const&) {
                throw error("theory.arr.mode 1 (lemmas on demand) is not available in this build; refused atom " +
                            atom->to_shallow_str());
            }
            // Reached only if the call above did not throw; the front then neither owns nor
            // handles the atom.
            return {false, false};
        }
        return lod_->tell_atom(atom);
    }
    // Ownership and handling are separate answers. For an integer equality such as read(a, i) = 3,
    // should_own is false, yet the engine may still take the read, which gives {false, true}.
    bool owned = should_own(atom);
    bool handled = lai_->tell_atom(atom);
    Configuration::Theory const* theory = config_->parent;
    // Checked after the engine has answered, so atoms in which it took nothing still pass when EUF
    // is off.
    if (handled && theory != nullptr && !theory->euf.enabled) {
        // The engine reads everything from the E-graph, which hears nothing then.
        throw error("the array solver needs the EUF solver (theory.euf.enabled) for the atom " +
                    atom->to_shallow_str());
    }
    Logger& m = log(4);
    if (m.is_active()) {
        m << "tell_atom: " << outterm{term_manager, atom} << ": " << (owned ? "owned" : "pass")
          << (handled ? "/handled" : "");
    }
    m << endlog;
    return {owned, handled};
}

void ArrSolverInterface::retract_atom(Term_ const* atom)
{
    if (lod_ != nullptr) {
        lod_->retract_atom(atom);
    }
    if (lai_ != nullptr) {
        lai_->remove_atom(atom);
    }
}

void ArrSolverInterface::new_decision_level()
{
    // From here until the next build_abstract_model(), check() treats the abstract model as
    // absent.
    abstract_model_ = false;
    if (lod_ != nullptr) {
        lod_->new_decision_level();
    }
}

void ArrSolverInterface::cancel_until(int level)
{
    abstract_model_ = false;
    if (lod_ != nullptr) {
        lod_->cancel_until(level);
    }
    if (lai_ != nullptr) {
        // The mode-0 engine is not told the level; it only learns that its abstract model no
        // longer counts.
        lai_->set_abstract_model_ready(false);
    }
}

void ArrSolverInterface::push_backtrack_point()
{
    if (lod_ != nullptr) {
        lod_->push_backtrack_point();
    }
}

void ArrSolverInterface::pop_backtrack_point()
{
    if (lod_ != nullptr) {
        lod_->pop_backtrack_point();
    }
    if (lai_ != nullptr) {
        // Mode 0 does nothing at a push, but a pop must discard its pending lemmas so that none
        // from the abandoned scope is handed out later.
        lai_->drop_pending_lemmas();
    }
}

bool ArrSolverInterface::assume(TheoryLit lit)
{
    // Mode 0 needs no literals, because its engine reads from the E-graph.
    if (lod_ != nullptr) {
        lod_->assume(lit);
    }
    return true;
}

bool ArrSolverInterface::assume(TheoryEq* /*eq*/) { return true; }

bool ArrSolverInterface::check(bool approx)
{
    if (option_on(&Configuration::interpolation)) {
        // The partition is ignored only in a complete check after the abstract model was built:
        // approx = false with abstract_model_ = true gives false, and the other three combinations
        // give true. Without interpolation the engines' setting is left alone.
        bool respect = approx || !abstract_model_;
        if (lod_ != nullptr) {
            lod_->set_respect_partition(respect);
        }
        if (lai_ != nullptr) {
            lai_->set_respect_partition(respect);
        }
    }
    if (lod_ != nullptr) {
        return lod_->check(approx);
    }
    if (lai_ == nullptr) {
        // With no engine there is nothing to contradict, as tell_atom accepts no atom in that
        // state.
        return true;
    }
    return lai_->check(approx);
}

void ArrSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    // Mode 0 adds nothing here; its results leave through the lemmas.
    if (lod_ != nullptr) {
        lod_->get_conflict(out);
    }
}

bool ArrSolverInterface::has_lemmas()
{
    if (lod_ != nullptr) {
        return lod_->has_lemmas();
    }
    return lai_ != nullptr && lai_->has_lemmas();
}

TheoryLemmaInfo ArrSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    // Guards against a missing engine only. Whether an existing engine has a lemma ready must be
    // asked through has_lemmas() first.
    if (lod_ == nullptr && lai_ == nullptr) {
        throw error("no pending array lemma");
    }
    // `out` may already hold literals, so only the new ones are scanned. If it held 2 and the
    // lemma adds 3, the scan covers positions 2 to 4.
    std::size_t const before = out.size();
    TheoryLemmaInfo info = lod_ != nullptr ? lod_->get_lemma(out) : lai_->get_lemma(out);
    // Once this finds a read at a rounding witness, the mark stays set for the life of the front,
    // and refutation_incomplete() reports true from then on.
    note_rounding_witness(out, before);
    return info;
}

proof::Proof* ArrSolverInterface::get_lemma_proof(void* handle)
{
    if (lod_ != nullptr) {
        return lod_->get_lemma_proof(handle);
    }
    // The mode-0 engine takes no handle here, so a particular lemma cannot be picked through it.
    // Without an engine the result is null.
    return lai_ != nullptr ? lai_->get_lemma_proof() : nullptr;
}

void ArrSolverInterface::retract_lemma(void* handle)
{
    if (lod_ != nullptr) {
        lod_->retract_lemma(handle);
    }
    if (lai_ != nullptr) {
        lai_->retract_lemma(handle);
    }
}

void ArrSolverInterface::build_model()
{
    if (lod_ != nullptr) {
        lod_->build_model();
    }
    if (lai_ != nullptr) {
        lai_->build_model();
    }
}

Term_ const* ArrSolverInterface::get_model_value(Term_ const* t)
{
    if (lod_ != nullptr) {
        return lod_->get_model_value(t);
    }
    return lai_ != nullptr ? lai_->get_model_value(t) : nullptr;
}

void ArrSolverInterface::build_abstract_model()
{
    // Set in both modes, since check() uses it for either engine; only mode 0 has an abstract
    // model to build.
    abstract_model_ = true;
    if (lai_ != nullptr) {
        lai_->set_abstract_model_ready(true);
        lai_->build_abstract_model();
    }
}

int ArrSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    if (lai_ == nullptr) {
        return 2;
    }
    // The result is a code, not a truth value: 0 for equal, 1 for different, and 2 above for no
    // opinion.
    return lai_->equal_in_model(a, b) ? 0 : 1;
}

bool ArrSolverInterface::is_alien(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    bool alien;
    // The order of cases matters. An equality has Boolean type, so the last case would call even
    // an array equality alien; it is settled here by the type of its sides.
    if (term_manager->is_equality(s)) {
        alien = !should_own(t);
    } else if (term_manager->is_term_ite(s, nullptr) || term_manager->is_constant(s)) {
        // Constants and if-then-else terms are alien only over finite-domain types, so an integer
        // constant counts as native, as it may serve as an index or element.
        alien = term_manager->is_finite_domain_type(s->get_output_type(), nullptr);
    } else if (term_manager->is_array_read(s, nullptr, nullptr) || term_manager->is_array_write(s, nullptr, nullptr) ||
               term_manager->is_array_const(s, nullptr, nullptr)) {
        // Needs its own case because a read has the element's type: read(a, i) over integers would
        // be alien under the last rule, as the sum i + 1 is.
        alien = false;
    } else {
        alien = !term_manager->is_array_type(s->get_output_type(), nullptr, nullptr);
    }
    Logger& l = log(4);
    if (l.is_active()) {
        l << (alien ? "is_alien: " : "is_native: ") << outterm{term_manager, t};
    }
    l << endlog;
    return alien;
}

bool ArrSolverInterface::made_for_itself(Term_ const* t)
{
    if (term_manager->is_array_read(t->get_symbol(), nullptr, nullptr)) {
        // A read is judged by its index: for read(a, k) the question becomes whether k is a
        // witness. Other terms are asked about directly.
        t = t->get_child(1);
    }
    return lod_ != nullptr ? lod_->is_witness(t) : lai_ != nullptr && lai_->is_witness(t);
}

TheorySolver::Stats ArrSolverInterface::get_stats() const
{
    if (lod_ != nullptr) {
        return lod_->get_stats();
    }
    return lai_ != nullptr ? lai_->get_stats() : Stats();
}

void ArrSolverInterface::set_classifier(itp::AtomClassifier* c)
{
    TheorySolver::set_classifier(c);
    if (lod_ != nullptr) {
        lod_->set_classifier(c);
    }
    if (lai_ != nullptr) {
        lai_->set_classifier(c);
    }
}

Term_ const* ArrSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p)
{
    if (interpolator_ == nullptr) {
        interpolator_ = arr::make_interpolator(term_manager);
        // A failed creation leaves the pointer null, so the next call tries again; a successful
        // one is reused until the destructor deletes it.
        if (interpolator_ == nullptr) {
            throw error("array interpolation is not available in this build");
        }
    }
    return interpolator_->get_interpolant(classifier, p);
}

} // namespace bron

#endif
