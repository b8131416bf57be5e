#include "simplify/preprocessing_normalizations.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/array_normalizations.h"
#include "simplify/bv_rewrite_rules.h"
#include "simplify/mult_chain_normalizations.h"
#include "simplify/term_normalizer.h"
#include "terms/symbol_tag.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

#if BRON_MACOS_BUILD
namespace {
#else
namespace norm {
#endif

// (and ... t ... (not t)) is false. Literals are kept as a term address with
// its sign in the low bit.
class GlobalRewriteRule_contradiction_and : public TermNormalizer::global_norm_fun {
public:
    SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
    std::string get_signature() override { return "(and ... t ... (not t)) >> false"; }

    bool operator()(TermManager* m, const Term_* root, const Term_** out) const override
    {
        stack.clear();
        seen.clear();
        stack.push_back(root);
        bool found = false;
        while (!stack.empty() && !found) {
            const Term_* t = stack.back();
            stack.pop_back();
            if (m->get_tag(t->get_symbol()) == SymbolTag::AND) {
                // A conjunction enters as a positive literal without testing
                // for its negation; its arguments are walked once.
                if (seen.insert(literal(t, false)).second) {
                    for (std::size_t i = 0; i < t->get_arity(); ++i) {
                        stack.push_back(t->get_child(i));
                    }
                }
                continue;
            }
            bool negative = false;
            while (m->get_tag(t->get_symbol()) == SymbolTag::NOT) {
                negative = !negative;
                t = t->get_child(0);
            }
            if (seen.count(literal(t, !negative)) != 0) {
                found = true;
            } else {
                seen.insert(literal(t, negative));
            }
        }
        stack.clear();
        seen.clear();
        if (found) {
            *out = m->make_false();
        }
        return found;
    }

private:
    static std::uintptr_t literal(const Term_* t, bool negative)
    {
        return reinterpret_cast<std::uintptr_t>(t) | (negative ? 1u : 0u);
    }

    mutable std::vector<const Term_*> stack;
    mutable hsh::HashSet<std::uintptr_t> seen;
};

// x <= y and y <= x in one conjunction become x = y.
class GlobalRewriteRule_leq_geq_eq : public TermNormalizer::global_norm_fun {
public:
    SymbolTag::tag get_applicant() override { return SymbolTag::AND; }
    std::string get_signature() override { return "(and (>= t) (<= t)) >> (= t)"; }

    bool operator()(TermManager* m, const Term_* root, const Term_** out) const override
    {
        hsh::HashMap<const Term_*, std::vector<const Term_*>> bounds;  // x -> every y of a kept x <= y
        hsh::HashSet<const Term_*> visited;
        std::vector<const Term_*> stack{root};
        const Term_* r = m->make_true();
        bool changed = false;
        while (!stack.empty()) {
            const Term_* t = stack.back();
            stack.pop_back();
            if (!visited.insert(t).second) {
                continue;
            }
            if (m->get_tag(t->get_symbol()) == SymbolTag::AND) {
                for (std::size_t i = 0; i < t->get_arity(); ++i) {
                    stack.push_back(t->get_child(i));
                }
                continue;
            }
            // "<=_rat" and "<=_int" are the two symbols of this tag.
            if (m->get_tag(t->get_symbol()) != SymbolTag::LEQ) {
                r = m->make_and(r, t);
                continue;
            }
            const Term_* x = t->get_child(0);
            const Term_* y = t->get_child(1);
            auto it = bounds.find(y);
            bool paired = false;
            if (it != bounds.end()) {
                std::vector<const Term_*>& ys = it->second;
                for (std::size_t i = 0; i < ys.size(); ++i) {
                    if (ys[i] == x) {
                        ys.erase(ys.begin() + static_cast<std::ptrdiff_t>(i));
                        paired = true;
                        break;
                    }
                }
            }
            if (paired) {
                r = m->make_and(r, m->make_equal(x, y));
                changed = true;
            } else {
                bounds[x].push_back(y);
            }
        }
        if (!changed) {
            return false;
        }
        // The unpaired bounds are appended as they are, without a second
        // round of simplification; the settings come back even on an error.
        struct Restore {
            TermManager* m;
            bool typecheck;
            bool simplification;
            ~Restore()
            {
                m->typecheck_enabled = typecheck;
                m->simplification_enabled = simplification;
            }
        } restore{m, m->typecheck_enabled, m->simplification_enabled};
        m->typecheck_enabled = false;
        m->simplification_enabled = false;
        for (const auto& entry : bounds) {
            for (const Term_* y : entry.second) {
                r = m->make_and(r, m->make_leq(entry.first, y));
            }
        }
        *out = r;
        return true;
    }
};

}  // namespace norm / file-local

void register_preprocessing_normalizations(Configuration* config, TermNormalizer* n, RewriteStack* stack)
{
    const int v = config->preprocessor.simplification;
    if (v & 2) {
        // The division rules read the mode from the section at every call,
        // so later changes to the configuration reach them.
        register_generated_preprocessing_rules(n, &config->theory.bv);
    }
    if (v & 4) {
        register_array_normalizations(n, stack);
    }
#if BRON_LINUX_BUILD
    if (v & 16) {
        register_mult_chain_normalizations(n);
    }
#endif
#if BRON_LINUX_BUILD
    using norm::GlobalRewriteRule_contradiction_and;
    using norm::GlobalRewriteRule_leq_geq_eq;
#endif
    auto contradiction = std::make_unique<GlobalRewriteRule_contradiction_and>();
    n->register_global_rule(contradiction.get());
    contradiction.release();
    auto bounds = std::make_unique<GlobalRewriteRule_leq_geq_eq>();
    n->register_global_rule(bounds.get());
    bounds.release();
}

}  // namespace bron
