// The solver object around the interval search. Every full check builds the
// search afresh from the assumed literals; the status caches its answer until
// an assumption or a cancellation changes them. Rounding-mode equalities never
// become constraints: a positive one with a constant fixes its term for
// propagation, and the others are judged here when their terms are fixed.

#include "theories/fp/acdcl_solver.h"

#include "terms/symbol_tag.h"
#include "terms/term_output.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/fp/acdcl_search.h"
#include "theories/fp/fp_acdcl_proof.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_interval_interpolator.h"
#include "theories/fp/fp_model_eval.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace bron {
namespace fp {

namespace {

const IEEEFloat::rounding_mode mode_of[] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                            IEEEFloat::ROUND_MINUS_INF};

// Collects the rounding-mode leaves of an atom that are not constants.
class RoundingCollector {
public:
    RoundingCollector(TermManager* m, std::vector<Term_ const*>& out) : tm(m), found(out) { }

    int visit(Term_ const* t, bool pre)
    {
        if (!pre) {
            return 1;
        }
        if (t->get_symbol()->get_output_type() == tm->get_fprounding_type() && !is_concrete_rounding(tm, t)) {
            found.push_back(t);
            return 1;
        }
        return 2;
    }

private:
    TermManager* tm;
    std::vector<Term_ const*>& found;
};

} // namespace

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm)
    : TheorySolver(tm), configuration(config), dependencies(tm)
{
}

FpAcdclSolver::~FpAcdclSolver()
{
    delete interpolator;
    proof::Proof::release(conflict_proof);
}

void FpAcdclSolver::unimplemented() const { throw TheorySolver::error("unimplemented"); }

void FpAcdclSolver::set_termination_test(TerminationTest const* test) { termination_test = test; }

std::pair<bool, bool> FpAcdclSolver::tell_atom(Term_ const* atom)
{
    if (!should_handle(term_manager, atom)) {
        return {false, false};
    }
    if (symbolic_roundings.count(atom) == 0) {
        std::vector<Term_ const*>& found = symbolic_roundings[atom];
        RoundingCollector rc(term_manager, found);
        TermVisitor<RoundingCollector> walk(&rc, true);
        walk.visit(atom, true);
    }
    dependencies.tell_atom(atom);
    return {true, true};
}

void FpAcdclSolver::retract_atom(Term_ const* atom) { symbolic_roundings.erase(atom); }

void FpAcdclSolver::new_decision_level()
{
    assumptions.push_back(TheoryLit());
    ++level_count;
}

void FpAcdclSolver::cancel_until(int level)
{
    while (level_count > static_cast<std::size_t>(level) && !assumptions.empty()) {
        const TheoryLit l = assumptions.back();
        assumptions.pop_back();
        if (l == TheoryLit()) {
            --level_count;
        } else {
            status = 2;
            conflict.clear();
        }
    }
}

bool FpAcdclSolver::assume(TheoryLit lit)
{
    assumptions.push_back(lit);
    status = 2;
    return true;
}

bool FpAcdclSolver::assume(TheoryEq*) { return true; }

int FpAcdclSolver::constant_mode(Term_ const* t) const
{
    const Symbol* s = t->get_symbol();
    if (term_manager->is_fprounding_even(s)) {
        return 0;
    }
    if (term_manager->is_fprounding_zero(s)) {
        return 1;
    }
    if (term_manager->is_fprounding_plus_inf(s)) {
        return 2;
    }
    return term_manager->is_fprounding_minus_inf(s) ? 3 : -1;
}

bool FpAcdclSolver::is_rounding_eq(TheoryLit l) const
{
    Term_ const* a = l.atom();
    return term_manager->get_tag(a->get_symbol()) == SymbolTag::EQ && a->get_arity() == 2 &&
           a->get_child(0)->get_symbol()->get_output_type() == term_manager->get_fprounding_type();
}

bool FpAcdclSolver::check_rounding(std::vector<std::pair<Term_ const*, int>>& fixed)
{
    hsh::HashMap<Term_ const*, int> modes;
    std::vector<TheoryLit> others;
    for (const TheoryLit l : assumptions) {
        if (l == TheoryLit() || !is_rounding_eq(l)) {
            continue;
        }
        Term_ const* a = l.atom()->get_child(0);
        Term_ const* b = l.atom()->get_child(1);
        const int ma = constant_mode(a), mb = constant_mode(b);
        if (ma >= 0 && mb >= 0) {
            // Two constants are judged by themselves: a false one is its own conflict.
            if ((ma == mb) == l.is_negated()) {
                conflict.assign(1, l);
                return false;
            }
            continue;
        }
        if (l.is_negated() || (ma < 0 && mb < 0)) {
            others.push_back(l);
            continue;
        }
        Term_ const* t = ma >= 0 ? b : a;
        const int m = ma >= 0 ? ma : mb;
        auto known = modes.find(t);
        if (known != modes.end() && known->second != m) {
            conflict = {rounding_literals.find(t)->second, l};
            return false;
        }
        if (known == modes.end()) {
            modes[t] = m;
            fixed.push_back({t, m});
        }
        rounding_literals[t] = l;
    }
    // The rest holds or fails only by the fixed modes; without them it stays undecided here.
    for (const TheoryLit l : others) {
        Term_ const* a = l.atom()->get_child(0);
        Term_ const* b = l.atom()->get_child(1);
        auto mode = [&](Term_ const* t) {
            const int c = constant_mode(t);
            auto it = modes.find(t);
            return c >= 0 ? c : it == modes.end() ? -1 : it->second;
        };
        const int ma = mode(a), mb = mode(b);
        if (ma < 0 || mb < 0) {
            unconfirmed = true;
            continue;
        }
        if ((ma == mb) == l.is_negated()) {
            conflict.assign(1, l);
            for (Term_ const* t : {a, b}) {
                auto it = rounding_literals.find(t);
                if (it != rounding_literals.end()) {
                    conflict.push_back(it->second);
                }
            }
            return false;
        }
    }
    return true;
}

bool FpAcdclSolver::check(bool approx)
{
    if (approx) {
        return true;
    }
    if (status != 2) {
        return status == 0;
    }
    unconfirmed = false;
    rounding_literals.clear();
    dependencies.active.clear();
    std::vector<std::pair<Term_ const*, int>> fixed;
    std::vector<TheoryLit> saved_conflict = conflict;
    conflict.clear();
    if (!check_rounding(fixed)) {
        if (proofs_wanted()) {
            // The proof of an earlier conflict proves nothing about this one.
            proof::Proof::release(conflict_proof);
            conflict_proof = nullptr;
        }
        return false; // the status stays: the next check searches again
    }
    conflict.swap(saved_conflict);
    std::vector<std::pair<TheoryLit, unsigned long>> literals;
    for (std::size_t pos = 0; pos < assumptions.size(); ++pos) {
        const TheoryLit l = assumptions[pos];
        if (l == TheoryLit() || is_rounding_eq(l)) {
            continue;
        }
        dependencies.active.insert(l);
        literals.push_back({l, pos});
        auto it = symbolic_roundings.find(l.atom());
        if (it != symbolic_roundings.end()) {
            for (Term_ const* t : it->second) {
                if (rounding_literals.count(t) == 0) {
                    unconfirmed = true; // propagation takes it as any mode, each literal on its own
                }
            }
        }
    }
    FpAcdclOptions options;
    options.conflict_generalization = configuration->acdcl_conflict_generalization;
    options.single_propagation_limit = configuration->acdcl_single_propagation_limit;
    options.single_generalization_limit = configuration->acdcl_single_generalization_limit;
    options.generalization_fair = configuration->acdcl_generalization_fair;
    options.proofs = proofs_wanted();
    FpAcdclSearch search(logger, term_manager, dependencies, options);
    search.set_stats(icp_stats, generalization_stats);
    search.termination = termination_test;
    rounding_terms.clear();
    rounding_values.clear();
    Term_ const* const constants[] = {term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
                                      term_manager->make_fprounding_plus_inf(),
                                      term_manager->make_fprounding_minus_inf()};
    for (const auto& f : fixed) {
        search.set_rounding_value(f.first, mode_of[f.second]);
        rounding_terms.push_back(f.first);
        rounding_values.push_back(constants[f.second]);
    }
    const bool sat = search.run(literals);
    const auto& c = search.engine.counters;
    acdcl_counters[0] = c.decisions;
    acdcl_counters[1] = c.conflicts;
    acdcl_counters[2] = c.propagations;
    acdcl_counters[3] = c.learnt;
    acdcl_counters[4] = c.restarts;
    model.clear();
    if (sat) {
        for (const auto& entry : search.model) {
            model.insert(entry);
        }
        confirm_model();
        status = 0;
        return true;
    }
    unconfirmed = false;
    conflict = search.conflict;
    std::vector<TheoryLit> roundings;
    for (const TheoryLit l : search.conflict) {
        auto it = symbolic_roundings.find(l.atom());
        if (it == symbolic_roundings.end()) {
            continue;
        }
        for (Term_ const* t : it->second) {
            auto r = rounding_literals.find(t);
            if (r != rounding_literals.end()) {
                roundings.push_back(r->second);
            }
        }
    }
    conflict.insert(conflict.end(), roundings.begin(), roundings.end());
    status = 1;
    if (options.proofs) {
        proof::Proof::release(conflict_proof);
        conflict_proof = nullptr;
        // Without conflict analysis the search records no refutation. A
        // refutation that used fixed rounding modes holds only together with
        // the literals that fixed them, so it is no proof of the conflict on
        // its own: such a conflict gives none until it is wrapped with them.
        FpIntervalProof* unsat = search.proof_manager.get_unsat_proof();
        if (unsat != nullptr && roundings.empty()) {
            unsat->retain();
            conflict_proof = unsat;
        }
    }
    return false;
}

bool FpAcdclSolver::proofs_wanted() const
{
    return configuration != nullptr && configuration->parent != nullptr && configuration->parent->parent != nullptr &&
           configuration->parent->parent->proof_generation;
}

proof::Proof* FpAcdclSolver::get_conflict_proof()
{
    proof::Proof* p = conflict_proof;
    conflict_proof = nullptr;
    return p;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out)
{
    if (&out != &conflict) {
        out = conflict;
    }
    Logger& lg = (*logger)("FP") << loglevel(2);
    if (lg.is_active()) {
        lg << "FP - conflict: [ ";
        for (const TheoryLit l : conflict) {
            lg << (l.is_negated() ? "(not " : "") << outterm{term_manager, l.atom()} << (l.is_negated() ? ")" : "")
               << " ";
        }
        lg << "]";
    }
    lg << endlog;
}

Term_ const* FpAcdclSolver::evaluate(Term_ const* t)
{
    if (!rounding_terms.empty()) {
        t = term_manager->substitute(t, rounding_terms, rounding_values);
    }
    return evaluate_with_model(term_manager, model, t);
}

void FpAcdclSolver::confirm_model()
{
    // Propagation is bounded, so the search's answer is checked literal by
    // literal; one it cannot show true leaves the answer unconfirmed (unknown)
    // rather than a wrong sat.
    for (const TheoryLit l : assumptions) {
        if (l == TheoryLit() || is_rounding_eq(l)) {
            continue;
        }
        Term_ const* v = evaluate(l.atom());
        if (v != (l.is_negated() ? term_manager->make_false() : term_manager->make_true())) {
            unconfirmed = true;
            return;
        }
    }
}

Term_ const* FpAcdclSolver::get_model_value(Term_ const* t)
{
    auto it = model.find(t);
    if (it == model.end()) {
        if (status != 0 || !term_manager->is_fp_type(t->get_symbol()->get_output_type(), nullptr)) {
            return nullptr;
        }
        Term_ const* v = evaluate(t);
        return v != nullptr && term_manager->is_number(v->get_symbol(), nullptr) ? v : nullptr;
    }
    const IEEEFloat::format& f = it->second.get_format();
    return term_manager->make_fp_bits_number(it->second.get_bits(), f.exp_width, f.mant_width);
}

int FpAcdclSolver::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* va = get_model_value(a);
    Term_ const* vb = get_model_value(b);
    if (va == nullptr || vb == nullptr) {
        return 2;
    }
    return va == vb ? 0 : 1;
}

bool FpAcdclSolver::is_alien(Term_ const* t) { return fp::is_alien(term_manager, t); }

void FpAcdclSolver::notify_interface_term(Term_ const* t)
{
    if (term_manager->is_fp_type(t->get_symbol()->get_output_type(), nullptr)) {
        unimplemented();
    }
}

void FpAcdclSolver::retract_interface_term(Term_ const* t) { notify_interface_term(t); }

TheorySolver::Stats FpAcdclSolver::get_stats() const
{
    const char* names[] = {"acdcl decisions", "acdcl conflicts", "acdcl propagations", "acdcl learnts",
                           "acdcl restarts"};
    Stats out;
    for (int i = 0; i < 5; ++i) {
        out.push_back({names[i], std::to_string(acdcl_counters[i])});
    }
    out.push_back({"interval propagation calls", std::to_string(icp_stats.calls)});
    out.push_back({"interval propagation attempts", std::to_string(icp_stats.attempts)});
    out.push_back({"interval propagations", std::to_string(icp_stats.propagations)});
    out.push_back({"conflict generalization calls", std::to_string(generalization_stats.calls)});
    out.push_back({"conflict search generalization attempts", std::to_string(generalization_stats.search_attempts)});
    out.push_back({"conflict search generalizations", std::to_string(generalization_stats.search_generalizations)});
    out.push_back(
        {"conflict syntactic generalizations", std::to_string(generalization_stats.syntactic_generalizations)});
    std::ostringstream seconds;
    seconds << std::fixed << std::setprecision(3) << generalization_stats.time;
    out.push_back({"conflict generalization time", seconds.str()});
    return out;
}

Term_ const* FpAcdclSolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    FpIntervalProof* proof = dynamic_cast<FpIntervalProof*>(p);
    if (proof == nullptr) {
        throw TheorySolver::error("fp: no interval proof to interpolate");
    }
    if (interpolator == nullptr) {
        const int mode = configuration == nullptr ? 0 : configuration->interpolation_mode;
        interpolator = new FpIntervalInterpolator(term_manager, itp_mode_inlines(mode), itp_mode_algorithm(mode));
    }
    return interpolator->get_interpolant(c, proof);
}

std::pair<proof::Proof*, proof::Proof*> FpAcdclSolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*,
                                                                         itp::EqItpMap&)
{
    unimplemented();
}

ExternalProof* FpAcdclSolver::get_external_proof(ProofManager* pm, proof::Proof* p)
{
    return acdcl_external_proof(pm, term_manager, p);
}

void FpAcdclSolver::fp_bv_comb_notify_tell(Term_ const*) { unimplemented(); }

void FpAcdclSolver::fp_bv_comb_get_bits(Term_ const*, std::vector<bv::BvLit>&) { unimplemented(); }

} // namespace fp
} // namespace bron
