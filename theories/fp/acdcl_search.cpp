// The search loop around the engine. Literals become constraints in an
// order that propagates equalities first; restarts come after 10, 15, 22, ...
// conflicts and keep what was learnt.

#include "theories/fp/acdcl_search.h"

#include "foundation/sort.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_front.h"

namespace bron {
namespace fp {

int AcdclConstr_lt::rank(TheoryLit l) const
{
    const bool neg = l.is_negated();
    switch (tm->get_tag(l.atom()->get_symbol())) {
    case SymbolTag::EQ: return neg ? 1000 : 1;
    case SymbolTag::FP_EQ: return neg ? 1000 : 2;
    case SymbolTag::FP_ISNAN: return neg ? 3 : 4;
    case SymbolTag::FP_ISINF:
    case SymbolTag::FP_ISZERO:
    case SymbolTag::FP_ISSUBNORMAL: return neg ? 6 : 5;
    case SymbolTag::FP_LT:
    case SymbolTag::FP_LE: return neg ? 11 : 10;
    default: return 1000;
    }
}

bool AcdclConstr_lt::operator()(const std::pair<TheoryLit, unsigned long>& a,
                                const std::pair<TheoryLit, unsigned long>& b) const
{
    const int ra = rank(a.first), rb = rank(b.first);
    return ra < rb || (ra == rb && a.second < b.second);
}

FpAcdclSearch::FpAcdclSearch(Logger* logger, TermManager* t, FpDecDepManager& deps, const FpAcdclOptions& o)
    : tm(t),
      dependencies(deps),
      domain(t),
      trail(domain),
      deduction(logger, domain, o.single_propagation_limit),
      abduction(logger, domain, o.conflict_generalization >= 2 ? 1 : 0, false, o.conflict_generalization != 3,
                o.single_generalization_limit, !o.generalization_fair),
      constraint_deps(t, domain),
      decisions(domain, trail, deps),
      choice(domain, trail),
      proof_manager(t, &domain),
      engine(logger, domain, deduction, trail, constraint_deps, decisions, abduction, choice,
             o.proofs ? &proof_manager : nullptr, o.conflict_generalization == 0)
{
}

void FpAcdclSearch::set_stats(FpIcp::stats& icp, FpIntervalAbductionManager::stats& abd)
{
    deduction.set_stats(icp);
    abduction.set_stats(abd);
}

void FpAcdclSearch::set_rounding_value(const Term_* t, IEEEFloat::rounding_mode m)
{
    deduction.set_rounding_value(t, m);
    abduction.set_rounding_value(t, m);
}

bool FpAcdclSearch::propagate_from_head()
{
    while (engine.head < trail.elements.size()) {
        const FpBoundElement* x = trail.elements[engine.head++];
        Logger& lg = engine.log(4);
        if (lg.is_active()) {
            lg << "propagating: " << x->to_str();
        }
        lg << endlog;
        auto it = constraint_deps.registry.find(x->term());
        if (it == constraint_deps.registry.end()) {
            continue;
        }
        // Indexing, not iterators: nothing registers while propagating, but stay safe.
        for (std::size_t i = 0; i < it->second.size(); ++i) {
            if (!engine.propagate(it->second[i])) {
                return false;
            }
        }
    }
    return true;
}

bool FpAcdclSearch::run(std::vector<std::pair<TheoryLit, unsigned long>> literals)
{
    sortimpl::sort(literals.begin(), literals.size(), AcdclConstr_lt(tm));
    for (const auto& l : literals) {
        FpTLitConstraint* c = new FpTLitConstraint(l.first);
        Engine::InternalProof* leaf = nullptr;
        try {
            leaf = Engine::InternalProof::leaf(c);
        } catch (...) {
            delete c;
            throw;
        }
        engine.do_add_constraint(c, leaf, engine.constraints);
    }
    dependencies.compute_order();
    for (std::size_t i = 0; i < engine.constraints.size(); ++i) {
        if (!engine.propagate(engine.constraints[i])) {
            break;
        }
    }
    std::uint64_t limit = 10, since_restart = 0;
    std::vector<const FpBoundElement*> learnt;
    for (;;) {
        if (engine.conflict == nullptr) {
            if (propagate_from_head()) {
                if (termination != nullptr) {
                    (*termination)();
                }
                engine.level_starts.push_back(trail.elements.size());
                const FpBoundElement* d = decisions.decide();
                if (d == domain.get_top()) {
                    engine.log(4) << "no decision possible" << endlog;
                    engine.level_starts.pop_back();
                    finish_model();
                    return true;
                }
                Logger& lg = engine.log(2);
                if (lg.is_active()) {
                    lg << "got decision: " << d->to_str();
                }
                lg << endlog;
                engine.enqueue(d, nullptr);
                ++engine.counters.decisions;
                continue;
            }
            ++engine.counters.conflicts;
        }
        if (termination != nullptr) {
            (*termination)();
        }
        if (engine.level() == 0) {
            engine.refute_root();
            finish_conflict();
            return false;
        }
        std::size_t backjump = 0;
        Engine::InternalProof* proof = nullptr;
        if (!engine.analyze(learnt, backjump, proof)) {
            finish_conflict();
            return false;
        }
        engine.learn(learnt, backjump, proof);
        if (++since_restart < limit) {
            continue;
        }
        engine.log(2) << "restarting after " << engine.counters.conflicts << " conflicts" << endlog;
        engine.backtrack(0);
        limit = static_cast<std::uint64_t>(static_cast<double>(limit) * 1.5);
        ++engine.counters.restarts;
        since_restart = 0;
    }
}

void FpAcdclSearch::finish_model()
{
    model.clear();
    for (const auto& entry : trail.values) {
        const Term_* t = entry.first;
        if (is_terminal(tm, t) && !tm->is_number(t->get_symbol(), nullptr)) {
            model[t] = entry.second.lo();
        }
    }
}

void FpAcdclSearch::finish_conflict()
{
    model.clear();
    conflict.clear();
    if (engine.refutation != nullptr) {
        for (const FpConstraint* c : engine.refutation_leaves()) {
            conflict.push_back(static_cast<const FpTLitConstraint*>(c)->lit);
        }
        return;
    }
    for (const FpConstraint* c : engine.constraints) {
        const Engine::InternalProof* p = engine.proof_of(c);
        if (p != nullptr && p->is_leaf()) {
            conflict.push_back(static_cast<const FpTLitConstraint*>(c)->lit);
        }
    }
}

} // namespace fp
} // namespace bron
