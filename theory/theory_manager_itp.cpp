// The theory manager's side of interpolation: a lemma's interpolant or the
// split of its proof comes from the solver that made it, and a lemma found
// by theory combination is interpolated here, Nelson-Oppen style, from the
// interpolants of its pieces and the colour of each interface equality.
#include <vector>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "terms/term_manager.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_combination_chain.h"
#include "theory/theory_manager.h"

namespace bron {

namespace {

// Releases the proofs it collected, the last one first.
class ProofReleaser {
public:
    // Runs on a throw as well, so proofs collected before a failing step are still released.
    ~ProofReleaser()
    {
        for (auto it = proofs.rbegin(); it != proofs.rend(); ++it) {
            proof::Proof::release(*it);
        }
    }
    // Hands over one reference; the caller must not release p itself afterwards.
    void add(proof::Proof* p) { proofs.push_back(p); }

private:
    std::vector<proof::Proof*> proofs;
};

// A lemma made without proof generation has no proof to interpolate.
void require_proof(dpll::proof::TheoryProof* p)
{
    if (p == nullptr) {
        throw TheoryManager::error("no proof of a theory lemma to interpolate");
    }
}

// The chain inside a theory proof, or null.
proof::TheoryCombinationChain* chain_of(dpll::proof::TheoryProof* p)
{
    // A null inner proof also gives null here; p itself is dereferenced, so the callers run
    // require_proof first.
    return dynamic_cast<proof::TheoryCombinationChain*>(p->proof);
}

// Puts an interface equality on its side of the lemma: by its variable
// when it has one, else by the purity of the equality or of its arguments.
void classify_equality(itp::AtomClassifier* groups, itp::TheoryAtomClassifier* tac, DpllSolver* dpll,
                       Term_ const* e)
{
    auto found = dpll->term_to_var().find(e);
    if (found != dpll->term_to_var().end() && found->second != -1) {
        tac->add_atom(found->second);
        return;
    }
    int status = groups->get_term_status(e);
    if (status == 0) {
        tac->add_A_atom(e);
    } else if (status == 1) {
        tac->add_B_atom(e);
    } else {
        // The equality is on neither side by itself, so its arguments are placed one by one. With
        // a of status 0 and b of status 1, a = b puts a in A and b in B and is itself not added;
        // other statuses add nothing.
        for (std::size_t i = 0; i < e->get_arity(); ++i) {
            int s = groups->get_term_status(e->get_child(i));
            if (s == 0) {
                tac->add_A_atom(e->get_child(i));
            } else if (s == 1) {
                tac->add_B_atom(e->get_child(i));
            }
        }
    }
}

} // namespace

Term_ const* TheoryManager::get_theory_interpolant(itp::TheoryAtomClassifier* tac, dpll::proof::TheoryProof* p)
{
    if (classifier_ == nullptr) {
        throw error("no AtomClassifier available");
    }
    require_proof(p);
    if (proof::TheoryCombinationChain* chain = chain_of(p)) {
        return get_theory_combination_interpolant(tac, chain);
    }
    if (p->solver != nullptr) {
        return p->solver->get_theory_interpolant(tac, p->proof);
    }
    throw error("interpolation not supported for cardinality constraints");
}

// Splits and interpolates each step's proof, pairs each result with the equality it belongs to,
// then folds these into the interpolant of the base. The fold starts from the base, so it waits
// until the steps and the base are done.
Term_ const* TheoryManager::get_theory_combination_interpolant(itp::TheoryAtomClassifier* tac,
                                                               proof::TheoryCombinationChain* chain)
{
    TermManager* tm = term_manager_;
    // One map serves the steps and the base, so a split recorded for one proof is visible to the
    // later ones.
    itp::EqItpMap map(tm);
    map.set_classifier(tac);
    ProofReleaser release;
    std::vector<std::pair<Term_ const*, Term_ const*>> pieces;
    for (auto const& step : chain->chain) {
        Term_ const* e = make_interface_equality(tm, step.first->first, step.first->second);
        classify_equality(classifier_, tac, dpll_, e);
        auto parts = split_mixed_proof(tac, step.second, map);
        release.add(parts.first);
        Term_ const* i1 = get_theory_interpolant(tac, parts.first);
        // Looked up after the proof was split, since the solver records the split then. The first
        // part belongs to a = c, the second below to b = c; an unsplit e stands for itself.
        auto split = map.splits.find(e);
        if (split != map.splits.end()) {
            pieces.emplace_back(make_interface_equality(tm, split->second.a, split->second.c), i1);
        } else {
            pieces.emplace_back(e, i1);
        }
        if (parts.second != nullptr) {
            release.add(parts.second);
            Term_ const* i2 = get_theory_interpolant(tac, parts.second);
            // A second part comes with the split its solver recorded.
            split = map.splits.find(e);
            if (split == map.splits.end()) {
                throw error("AB-mixed TheoryEq has not been split");
            }
            pieces.emplace_back(make_interface_equality(tm, split->second.b, split->second.c), i2);
        }
    }
    auto base = split_mixed_proof(tac, chain->base, map);
    release.add(base.first);
    if (base.second != nullptr) {
        release.add(base.second);
    }
    Term_ const* out = get_theory_interpolant(tac, base.first);
    for (auto const& piece : pieces) {
        itp::TheoryAtomClassifier::status s = tac->classify_atom(piece.first);
        // B is tested first, so an equality colourable on both sides is joined with and. From a
        // base interpolant I0, a B piece with I1 and then an A piece with I2 give (I0 and I1) or
        // I2.
        if (tac->is_B_colorable(s)) {
            out = tm->make_and(out, piece.second);
        } else if (tac->is_A_colorable(s)) {
            out = tm->make_or(out, piece.second);
        } else {
            throw error("AB-mixed TheoryEq has not been split");
        }
    }
    return out;
}

// Returns new wrappers that the caller must release or hand to a chain; they carry p's solver
// around the split inner proofs. A null half stays null, and callers take a null second half as
// not split.
std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*>
TheoryManager::split_mixed_proof(itp::TheoryAtomClassifier* tac, dpll::proof::TheoryProof* p, itp::EqItpMap& map)
{
    if (classifier_ == nullptr) {
        throw error("no AtomClassifier available");
    }
    require_proof(p);
    proof::Proof* x;
    proof::Proof* y;
    if (proof::TheoryCombinationChain* chain = chain_of(p)) {
        auto parts = split_theory_combination_mixed_proof(tac, chain, map);
        x = parts.first;
        y = parts.second;
    } else if (p->solver != nullptr) {
        auto parts = p->solver->split_mixed_proof(tac, p->proof, map);
        x = parts.first;
        y = parts.second;
    } else {
        throw error("interpolation not supported for cardinality constraints");
    }
    return {x != nullptr ? new dpll::proof::TheoryProof(p->solver, x) : nullptr,
            y != nullptr ? new dpll::proof::TheoryProof(p->solver, y) : nullptr};
}

// Rebuilds the chain with a split step replaced by two. Two steps, one of them split, become
// three, and they go into both results when the base splits too; otherwise the second result is
// null.
std::pair<proof::TheoryCombinationChain*, proof::TheoryCombinationChain*>
TheoryManager::split_theory_combination_mixed_proof(itp::TheoryAtomClassifier* tac,
                                                    proof::TheoryCombinationChain* chain, itp::EqItpMap& map)
{
    TermManager* tm = term_manager_;
    itp::EqItpMap local(tm);
    for (auto const& entry : map.splits) {
        local.insert(entry.first, entry.second);
    }
    // The chain's own equalities are dropped from the copy, so that a split found for them below
    // was recorded during this call and not taken over from the enclosing proof.
    for (auto const& step : chain->chain) {
        local.splits.erase(make_interface_equality(tm, step.first->first, step.first->second));
    }
    // Until they reach a chain, the new steps are released on every way out.
    std::vector<std::pair<TheoryEq*, dpll::proof::TheoryProof*>> steps;
    auto drop_steps = [&steps]() {
        for (auto& s : steps) {
            TheoryEq::destroy(s.first);
            proof::Proof::release(s.second);
        }
        steps.clear();
    };
    // The term with the smaller id goes first: ids 7 and 3 give the pair (3, 7).
    auto ordered_eq = [](Term_ const* x, Term_ const* y) {
        return x->get_id() <= y->get_id() ? new TheoryEq(x, y) : new TheoryEq(y, x);
    };
    std::pair<dpll::proof::TheoryProof*, dpll::proof::TheoryProof*> base{nullptr, nullptr};
    try {
        for (auto const& step : chain->chain) {
            Term_ const* e = make_interface_equality(tm, step.first->first, step.first->second);
            classify_equality(classifier_, tac, dpll_, e);
            auto parts = split_mixed_proof(tac, step.second, local);
            if (parts.second != nullptr) {
                auto split = local.splits.find(e);
                if (split == local.splits.end()) {
                    // These two are not in steps yet, so the catch below would miss them.
                    proof::Proof::release(parts.first);
                    proof::Proof::release(parts.second);
                    throw error("AB-mixed TheoryEq has not been split");
                }
                steps.emplace_back(ordered_eq(split->second.a, split->second.c), parts.first);
                steps.emplace_back(ordered_eq(split->second.b, split->second.c), parts.second);
            } else {
                steps.emplace_back(step.first->new_copy(), parts.first);
            }
        }
        // Comes after the steps so that their recorded splits are in local. Inside the try, a
        // failure here still drops the steps.
        base = split_mixed_proof(tac, chain->base, local);
    } catch (...) {
        drop_steps();
        throw;
    }
    proof::TheoryCombinationChain* second = nullptr;
    if (base.second != nullptr) {
        second = new proof::TheoryCombinationChain(base.second);
        // Both chains use the same sub-proofs, so this one takes an extra reference and its own
        // copy of each equality, leaving the originals for the first chain.
        for (auto const& s : steps) {
            if (s.second != nullptr) {
                s.second->retain();
            }
            second->add_to_chain(s.first->new_copy(), s.second);
        }
    }
    auto* first = new proof::TheoryCombinationChain(base.first);
    for (auto const& s : steps) {
        first->add_to_chain(s.first, s.second);
    }
    // The first chain holds these now; drop_steps here would release them under it.
    steps.clear();
    // Passes new splits to the enclosing proof without replacing its own: if map already splits an
    // equality, that entry stays even where local now holds a different one.
    for (auto const& entry : local.splits) {
        if (map.splits.find(entry.first) == map.splits.end()) {
            map.insert(entry.first, entry.second);
        }
    }
    return {first, second};
}

} // namespace bron
