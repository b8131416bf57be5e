// What an unsatisfiable check leaves behind: unsat cores, interpolation
// groups and interpolants, and the theory lemmas the SAT engine stored.
#include "api/environment.h"

#include <memory>

#include "smtlib/api_tracer.h"
#include "itp/atom_classifier.h"
#include "itp/ie_local_proof_builder.h"
#include "itp/interpolator.h"
#include "dpll/dpll_proof.h"
#include "proof/proof_manager.h"
#include "proof/unsat_core_store.h"
#include "simplify/term_aig_simplifier.h"
#include "terms/term_manager.h"

namespace bron {

void Environment::set_external_core_extractor(BooleanUnsatCoreExtractor* extractor)
{
    if (core_store == nullptr) {
        throw error("unsat core generation not enabled");
    }
    core_store->set_external_core_extractor(extractor);
}

namespace {

// The store to read a core from: one exists and the last check was unsat.
// Outside an unsatisfiable answer there is no core: an empty or an earlier
// one would pass for the answer.
UnsatCoreStore* readable_store(UnsatCoreStore* store, int status)
{
    if (store == nullptr) {
        throw Environment::error("unsat core generation not enabled");
    }
    if (status != 0) {
        throw Environment::error("the environment status is not UNSAT");
    }
    return store;
}

} // namespace

Environment::unsat_core_iterator Environment::unsat_core_begin()
{
    trace([](ApiTracer& t) { t.trace_get_unsat_core(); });
    return readable_store(core_store, status)->begin();
}

Environment::unsat_core_iterator Environment::unsat_core_end() { return readable_store(core_store, status)->end(); }

int Environment::new_interpolation_group()
{
    trace([](ApiTracer& t) { t.trace_new_interpolation_group(); });
    if (!config.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    return classifier->new_group_index();
}

void Environment::set_interpolation_group(int group)
{
    trace([=](ApiTracer& t) { t.trace_set_interpolation_group(group); });
    if (!config.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    if (group < 0 || group >= classifier->num_groups()) {
        throw error("Invalid interpolation group");
    }
    classifier->set_current_group(group);
}

Term_ const* Environment::get_interpolant(std::vector<int> const& a_groups)
{
    trace([&](ApiTracer& t) { t.trace_get_interpolant(a_groups); });
    if (!config.interpolation) {
        throw error("Interpolation not enabled in this environment");
    }
    if (status != 0) {
        throw error("the environment status is not UNSAT");
    }
    if (unsat_itp_group != -1) {
        for (int g : a_groups) {
            if (g == unsat_itp_group) {
                return manager->make_false();
            }
        }
        return manager->make_true();
    }
    if (answer_popped) {
        // Atoms of the proof went with the popped point: no classification
        // of them is left to interpolate over.
        throw error("the environment status is not UNSAT");
    }
    if (ie_local_proof == nullptr) {
        auto* root = dynamic_cast<dpll::proof::BooleanResolutionChain*>(dpll->get_unsat_proof());
        if (root == nullptr) {
            throw error("no unsat proof for computing the interpolant");
        }
        itp::IeLocalProofBuilder builder(classifier);
        // A rewritten proof that is no chain cannot be interpolated; it must
        // not reach the interpolator as a null root.
        ie_local_proof = builder.make_ie_local(root);
        if (ie_local_proof == nullptr) {
            throw error("no ie-local proof for computing the interpolant");
        }
    }
    classifier->set_A_groups(a_groups);
    itp::Interpolator interpolator(dpll, theory_manager, classifier);
    int mode = config.dpll.interpolation_mode;
    auto algorithm = mode >= 0 && mode <= 2 ? static_cast<itp::Interpolator::Algorithm>(mode)
                                            : itp::Interpolator::MCMILLAN;
    Term_ const* out = interpolator.get_interpolant(ie_local_proof, algorithm);
    TermAigSimplifier simplify(manager, nullptr);
    return simplify(out);
}

ProofManager* Environment::new_proof_manager()
{
    // After a pop the engine's proof names atoms that are gone; after an
    // answer other than unsat it refutes what the answer does not claim
    // (a rounding mode taken for one of four).
    if (answer_popped || status != 0) {
        return nullptr;
    }
    proof::Proof* root = dpll->get_unsat_proof();
    if (root == nullptr) {
        return nullptr;
    }
    // Converted now: the conversion reads the engine's atoms and the
    // theories' constraints, which a later pop or check takes or reuses.
    std::unique_ptr<ProofManager> pm(new ProofManager(manager, dpll, theory_manager, root));
    pm->get();
    return pm.release();
}

Environment::theory_lemmas_iterator::theory_lemmas_iterator(Environment const* e, std::size_t p)
    : env(e), position(p), current(nullptr)
{
    skip_unreadable();
}

void Environment::theory_lemmas_iterator::skip_unreadable()
{
    // A literal without a term is a label (a backtrack point's or a core's);
    // leaving it out would weaken the lemma, so such lemmas are skipped.
    std::vector<dpll::Clause*> const& lemmas = env->dpll->stored_theory_lemmas();
    std::vector<Term_ const*> const& terms = env->dpll->var_to_term();
    while (position < lemmas.size()) {
        dpll::Clause const& c = *lemmas[position];
        bool readable = true;
        for (std::size_t i = 0; i < c.size() && readable; ++i) {
            int v = dpll::var(c[i]);
            readable = static_cast<std::size_t>(v) < terms.size() && terms[v] != nullptr;
        }
        if (readable) {
            return;
        }
        ++position;
    }
}

Term_ const* const& Environment::theory_lemmas_iterator::operator*()
{
    TermManager* m = env->manager;
    dpll::Clause const& c = *env->dpll->stored_theory_lemmas()[position];
    std::vector<Term_ const*> const& terms = env->dpll->var_to_term();
    current = m->make_false();
    for (std::size_t i = 0; i < c.size(); ++i) {
        Term_ const* t = terms[dpll::var(c[i])];
        current = m->make_or(current, dpll::sign(c[i]) != 0 ? m->make_not(t) : t);
    }
    return current;
}

Environment::theory_lemmas_iterator& Environment::theory_lemmas_iterator::operator++()
{
    ++position;
    skip_unreadable();
    return *this;
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_iterator::operator++(int)
{
    theory_lemmas_iterator old = *this;
    ++*this;
    return old;
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_begin() const
{
    return theory_lemmas_iterator(this, 0);
}

Environment::theory_lemmas_iterator Environment::theory_lemmas_end() const
{
    return theory_lemmas_iterator(this, dpll->stored_theory_lemmas().size());
}

} // namespace bron
