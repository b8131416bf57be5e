// The NA solver's theory-solver protocol and its final check: the trail of
// assumed literals, arming by the abstract model, the lemma queue with its
// proofs, and the check that evaluates the products in the linear model.
#include "theories/na/na_solver_interface.h"

#if BRON_LINUX_BUILD

#include <algorithm>
#include <sstream>

#include "foundation/system_utils.h"
#include "proof/proof_manager.h"
#include "simplify/preprocessing_normalizations.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/la/la_solver_interface.h"
#include "theory/nested_solver.h"

namespace bron {

NaSolverInterface::NaSolverInterface(Configuration::Theory::Na const* config, TermManager* tm,
                                     LaSolverInterface* la)
    : TheorySolver(tm), na_config(config), la_solver(la), value_cache(tm, la), lemma_builder(tm, &value_cache),
      normalizer(tm)
{
    Configuration::Theory const* theory = config != nullptr ? config->parent : nullptr;
    Configuration const* root = theory != nullptr ? theory->parent : nullptr;
    if (root != nullptr && root->proof_generation) {
        lemma_proofs = new std::vector<na::NaProof*>();
    }
    try {
        Configuration arithmetic;
        arithmetic.preprocessor.simplification = 16;
        register_preprocessing_normalizations(&arithmetic, &normalizer, nullptr);
    } catch (...) {
        delete lemma_proofs;
        throw;
    }
}

NaSolverInterface::~NaSolverInterface()
{
    drop_pending_lemmas();
    delete lemma_proofs;
    delete interpolator;
    delete nested_env;
    delete relaxed_env;
    for (TheoryEq* eq : eq_trail) {
        TheoryEq::destroy(eq);
    }
}

Logger& NaSolverInterface::log(int level)
{
    Logger& l = (*logger)("NA") << loglevel(level);
    if (l.is_active()) {
        l << "NA - ";
    }
    return l;
}

const char* NaSolverInterface::get_name() const { return "na"; }

std::pair<bool, bool> NaSolverInterface::tell_atom(Term_ const* atom)
{
    told_atoms.insert(atom);
    if (collect_multiplications(atom, true)) {
        Logger& l = log(4);
        if (l.is_active()) {
            l << "tell_atom: nonlinear multiplications found: [" << atom->get_id() << "] "
              << outterm{term_manager, atom};
        }
        l << endlog;
    }
    return {false, true};
}

void NaSolverInterface::retract_atom(Term_ const* atom)
{
    collect_multiplications(atom, false);
    told_atoms.erase(atom);
    own_atoms.erase(atom);
    atom_heights.erase(atom);
}

void NaSolverInterface::new_decision_level()
{
    armed = false;
    level_marks.push_back({trail.size(), eq_trail.size()});
}

void NaSolverInterface::cancel_until(int level)
{
    while (level_marks.size() > static_cast<std::size_t>(level < 0 ? 0 : level)) {
        LevelMark const& mark = level_marks.back();
        trail.resize(mark.trail_size);
        while (eq_trail.size() > mark.eq_trail_size) {
            TheoryEq::destroy(eq_trail.back());
            eq_trail.pop_back();
        }
        level_marks.pop_back();
    }
}

void NaSolverInterface::pop_backtrack_point()
{
    // Lemmas not yet handed out may name terms of the popped point (their
    // atoms are retracted first): they go with it, and their proofs with
    // them. Each is a valid fact; the next check makes those still needed.
    drop_pending_lemmas();
    relaxed_lemmas = false;
}

void NaSolverInterface::drop_pending_lemmas()
{
    pending_lemmas.clear();
    if (lemma_proofs != nullptr) {
        for (na::NaProof* p : *lemma_proofs) {
            proof::Proof::release(p);
        }
        lemma_proofs->clear();
    }
}

bool NaSolverInterface::assume(TheoryLit lit)
{
    trail.push_back(lit);
    return true;
}

bool NaSolverInterface::assume(TheoryEq* eq)
{
    DataType const* type = eq->first->get_symbol()->get_output_type();
    if (type == term_manager->get_rational_type() || type == term_manager->get_integer_type()) {
        eq_trail.push_back(eq->new_copy());
    }
    return true;
}

NaSolverInterface::ScopeTimer::ScopeTimer(double& total) : total(total), start(get_cpu_time_sec()) {}

NaSolverInterface::ScopeTimer::~ScopeTimer() { total += get_cpu_time_sec() - start; }

bool NaSolverInterface::check(bool approx)
{
    if (approx) {
        return true;
    }
    // An answer never rests on an older check's nested model.
    model_valid = false;
    incomplete = false;
    Configuration::Theory const* theory = na_config->parent;
    if (theory != nullptr && (!theory->euf.enabled || theory->interface_eq_policy == 3)) {
        // The manager then never builds abstract models: every full
        // assignment it accepts has to be checked here all the same.
        armed = true;
    }
    if (products.empty()) {
        return true;
    }
    // The linear solver's own lemmas come first. With an integer split
    // pending its integer layer has no model, and the search never arms this
    // solver before the split is in; the relaxed assignment still tells which
    // products are wrong, and lemmas hold whatever point chose them. Without
    // them a split that moves one bound at a time over an unbounded quotient
    // would go on forever.
    const bool waiting = la_solver->has_lemmas();
    const bool relaxed = waiting && la_solver->integer_split_pending();
    relaxed_lemmas = false;
    if (!armed && !relaxed) {
        return true;
    }
    if (waiting) {
        incomplete = true;
        if (!relaxed) {
            return true;
        }
    }
    ++num_axiom_checks;
    log(2) << "checking " << products.size() << " non-linear multiplications" << endlog;
    struct RelaxedRead {
        LaSolverInterface* la;
        ~RelaxedRead() { la->set_relaxed_model(false); }
    } relaxed_read{la_solver};
    if (relaxed) {
        la_solver->set_relaxed_model(true);
    } else {
        la_solver->build_model();
    }
    value_cache.clear();
    eval_memo.clear();
    linear_memo.clear();
    leaf_memo.clear();
    atom_polarity.clear();
    input_height = 0;
    for (TheoryLit lit : trail) {
        atom_polarity[lit.atom()] = !lit.is_negated();
        if (polarity_checker != nullptr && polarity_checker->is_input_atom(lit.atom())) {
            input_height = std::max(input_height, numeral_height(lit.atom()));
        }
    }
    std::vector<Term_ const*> conflicts;
    auto collect_conflicts = [this, &conflicts]() {
        conflicts.clear();
        for (auto const& entry : products) {
            Term_ const* p = entry.first;
            if (is_product_violated(p)) {
                Logger& l = log(3);
                if (l.is_active()) {
                    l << " conflict on [" << p->get_id() << "] " << outterm{term_manager, p};
                }
                l << endlog;
                conflicts.push_back(p);
            }
        }
    };
    collect_conflicts();
    if (conflicts.empty()) {
        log(2) << "no conflict found!" << endlog;
        return true;
    }
    // A factor over a product (a quotient, a remainder, an ite) has no value
    // from its factors; when every product's linear value is its factors'
    // product, the linear model is a model all the same.
    if (!relaxed && linear_model_exact()) {
        log(2) << "linear model exact" << endlog;
        return true;
    }
    // A nested model needs the real assignment.
    search_values.clear();
    search_extra.clear();
    if (!relaxed && check_sat()) {
        model_valid = true;
        return true;
    }
    eval_memo.clear();
    linear_memo.clear();
    cheap_lemmas = false;
    if (!generate_lemmas(true, conflicts) && !generate_lemmas(false, conflicts) && !relaxed) {
        // No lemma for these products (a factor over products has no value).
        // Products inside a leaf that are right in the linear model leave its
        // linear value true: read that way, the atoms may all hold, or other
        // products show up to refine.
        struct Trust {
            NaSolverInterface* na;
            void reset(bool on)
            {
                na->trust_exact_leaves = on;
                na->leaf_memo.clear();
                na->eval_memo.clear();
                na->linear_memo.clear();
            }
            ~Trust() { reset(false); }
        } trust{this};
        trust.reset(true);
        collect_conflicts();
        if (conflicts.empty()) {
            log(2) << "no conflict found!" << endlog;
            return true;
        }
        if (!generate_lemmas(true, conflicts)) {
            generate_lemmas(false, conflicts);
        }
    }
    // The value search after the lemmas: once a call gave no point, it
    // waits while the phases before the tangent planes still give lemmas.
    // Each of its checks may cost thousands of conflicts (2xy > x*x + y*y
    // ran two unsatisfiable searches before the square lemma ended it).
    if (!search_values.empty() && !(cheap_lemmas && relaxed_none)) {
        relaxed_none = !search_relaxed_point(search_values, search_extra);
    }
    search_values.clear();
    search_extra.clear();
    relaxed_lemmas = relaxed && !pending_lemmas.empty();
    // Lemmas normally move the search on; should it accept this assignment
    // all the same, its answer is not known to be right.
    incomplete = true;
    return true;
}

void NaSolverInterface::take_phase_hints(std::vector<TheoryLit>& out)
{
    out.insert(out.end(), phase_hints.begin(), phase_hints.end());
    phase_hints.clear();
}

bool NaSolverInterface::has_lemmas() { return (armed || relaxed_lemmas) && !pending_lemmas.empty(); }

TheoryLemmaInfo NaSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    TheoryLemmaInfo info;
    if (pending_lemmas.empty()) {
        out.clear();
        return info;
    }
    out.swap(pending_lemmas.back());
    pending_lemmas.pop_back();
    for (TheoryLit lit : out) {
        if (told_atoms.find(lit.atom()) == told_atoms.end()) {
            own_atoms.insert(lit.atom());
        }
    }
    info.flags = na_config->permanent_lemmas ? 3u : 19u;
    return info;
}

proof::Proof* NaSolverInterface::get_lemma_proof(void* /*handle*/)
{
    if (lemma_proofs == nullptr || lemma_proofs->empty()) {
        return nullptr;
    }
    proof::Proof* p = lemma_proofs->back();
    lemma_proofs->pop_back();
    return p;
}

void NaSolverInterface::retract_lemma(void* /*handle*/) {}

void NaSolverInterface::build_model() {}

Term_ const* NaSolverInterface::get_model_value(Term_ const* t)
{
    if (!model_valid || nested_env == nullptr) {
        return nullptr;
    }
    // Only arithmetic values: the nested problem holds the arithmetic of the
    // assignment, the other solvers answer for the rest.
    DataType const* type = t->get_symbol()->get_output_type();
    if (type != term_manager->get_rational_type() && type != term_manager->get_integer_type()) {
        return nullptr;
    }
    Term_ const* v = nested_env->get_model_value(t);
    return v != nullptr && term_manager->is_number(v->get_symbol(), nullptr) ? v : nullptr;
}

void NaSolverInterface::build_abstract_model() { armed = true; }

int NaSolverInterface::equal_in_model(Term_ const* /*a*/, Term_ const* /*b*/) { return 2; }

bool NaSolverInterface::is_alien(Term_ const* t) { return la_solver->is_alien(t); }

TheorySolver::Stats NaSolverInterface::get_stats() const
{
    Stats stats = lemma_builder.get_stats();
    stats.emplace_back("num_axiom_checks", std::to_string(num_axiom_checks));
    stats.emplace_back("num_sat_checks", std::to_string(num_sat_checks));
    std::ostringstream a;
    a << axiom_check_time;
    stats.emplace_back("axiom_check_time", a.str());
    std::ostringstream s;
    s << sat_check_time;
    stats.emplace_back("sat_check_time", s.str());
    stats.push_back(lemma_builder.get_square_stat());
    return stats;
}

Term_ const* NaSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p)
{
    na::NaProof* lemma = dynamic_cast<na::NaProof*>(p);
    if (lemma == nullptr) {
        throw error("not a proof of an NA lemma");
    }
    if (interpolator == nullptr) {
        interpolator = new na::Interpolator(term_manager);
    }
    return interpolator->get_interpolant(classifier, lemma);
}

ExternalProof* NaSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* p)
{
    na::NaProof* lemma = dynamic_cast<na::NaProof*>(p);
    if (lemma == nullptr) {
        return nullptr;
    }
    std::vector<ExternalProof*> leaves;
    for (TheoryLit l : lemma->clause) {
        Term_ const* t = l.is_negated() ? term_manager->make_not(l.atom()) : l.atom();
        leaves.push_back(manager->get_term_proof(t));
    }
    return manager->new_ExternalProof(lemma->get_rule_name(), leaves.size(), leaves.data());
}

} // namespace bron

#endif
