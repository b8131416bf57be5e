// The interval refutation runs in a solver and a configuration of its own,
// both dropped on every way out; the propagation limit keeps one bad
// constraint from stalling the refutation.

#include "theories/fp/fp_lazy_itp.h"

#include "foundation/configuration.h"
#include "itp/eq_subst_interpolator.h"
#include "itp/theory_atom_classifier.h"
#include "proof/proof.h"
#include "theories/fp/acdcl_solver.h"
#include "theories/fp/fp_lazy_solver.h"

#include <memory>
#include <vector>

namespace bron {
namespace fp {

// Turns the literals of one conflict into an interpolant, trying equality substitution first when
// the constructor's flag asks for it and falling back to a fresh interval refutation.
// get_interpolant stores the classifier that both routes read, so it has to set it before either
// of them runs. Failure of the interval route is thrown, not returned as null.
FpLazyBvInterpolator::FpLazyBvInterpolator(TermManager* m, bool eq_first, itp::Interpolator::Algorithm a)
    : manager(m), equalities_first(eq_first), algorithm(a)
{
}

const Term_* FpLazyBvInterpolator::get_interpolant(itp::TheoryAtomClassifier* c, FpBvProof* proof)
{
    classifier = c;
    if (equalities_first) {
        if (const Term_* r = get_eq_interpolant(proof)) {
            return r;
        }
    }
    return get_interval_interpolant(proof);
}

const Term_* FpLazyBvInterpolator::get_eq_interpolant(FpBvProof* proof)
{
    using K = itp::TheoryAtomClassifier;
    std::vector<TheoryLit> a, b;
    for (const TheoryLit l : proof->lits) {
        switch (classifier->classify_atom(l.atom())) {
        // Atoms common to both sides are counted with B, so a receives just the A-local literals;
        // an atom of any other class has no side here and throws.
        case K::B_LOCAL:
        case K::AB_COMMON: b.push_back(l); break;
        case K::A_LOCAL: a.push_back(l); break;
        default: throw error("bad status hyp");
        }
    }
    itp::EqSubstInterpolator eq(manager, classifier);
    return eq.get_interpolant(a, b);
}

const Term_* FpLazyBvInterpolator::get_interval_interpolant(FpBvProof* proof)
{
    std::unique_ptr<Configuration> config(new Configuration());
    config->proof_generation = true;
    config->interpolation = true;
    Configuration::Theory::Fp& fp = config->theory.fp;
    fp.mode = 2;
    fp.interpolation_mode = 2 * static_cast<int>(algorithm);
    fp.acdcl_single_propagation_limit = 100;
    // The solver holds a pointer into config, so config is declared before it and destroyed after
    // it.
    FpAcdclSolver solver(&fp, manager);
    for (const TheoryLit l : proof->lits) {
        solver.tell_atom(l.atom());
        solver.assume(l);
    }
    // A true result means the literals were not refuted, which leaves no proof to interpolate.
    if (solver.check(false)) {
        throw error("Impossible to get an unsat proof with ACDCL");
    }
    proof::Proof* p = solver.get_conflict_proof();
    if (p != nullptr) {
        const Term_* i;
        try {
            // The proof reference is owned here, so it is released when interpolation throws as
            // well as on return.
            i = solver.get_theory_interpolant(classifier, p);
        } catch (...) {
            proof::Proof::release(p);
            throw;
        }
        proof::Proof::release(p);
        if (i != nullptr) {
            return i;
        }
    }
    throw error("Impossible to get an interpolant with ACDCL");
}

} // namespace fp
} // namespace bron
