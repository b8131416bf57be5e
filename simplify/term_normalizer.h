#ifndef BRON_SIMPLIFY_TERM_NORMALIZER_H
#define BRON_SIMPLIFY_TERM_NORMALIZER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "terms/symbol_tag.h"

namespace bron {

class TermManager;
class Term_;

// Rewrites terms with registered rules. A rule knows the operator at the
// root of the terms it rewrites; equality rules are filed by the sort of the
// compared terms instead. Every real rewrite is cached.
class TermNormalizer {
public:
    // The sort class of the first argument of an equality.
    enum norm_group : std::uint32_t {
        GROUP_OTHER = 0,
        GROUP_ARITH = 1,
        GROUP_BV_FP = 2,
        GROUP_ARRAY = 3
    };

    // One rewrite rule.
    class norm_fun {
    public:
        virtual ~norm_fun() = default;
        virtual SymbolTag::tag get_applicant() = 0;
        // True when the rule fired; the result is then in *out.
        virtual bool operator()(TermManager* m, const Term_* t, const Term_** out) const = 0;
        virtual std::string get_signature() = 0;
        virtual norm_group get_group() const { return GROUP_OTHER; }
    };

    // A rule applied only at the root of a whole formula.
    class global_norm_fun : public norm_fun {
    public:
        SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
    };

    // Told when a whole-formula pass begins and ends.
    class session_fun {
    public:
        virtual ~session_fun() = default;
        virtual void begin() = 0;
        virtual void end() = 0;
    };

    explicit TermNormalizer(TermManager* m);
    ~TermNormalizer();
    TermNormalizer(const TermNormalizer&) = delete;
    TermNormalizer& operator=(const TermNormalizer&) = delete;

    void register_rule(norm_fun* r);
    void register_global_rule(global_norm_fun* r);
    // How many rules are registered (global ones counted apart).
    std::size_t rule_count() const;
    std::size_t global_rule_count() const { return global_rules.size(); }
    // Owned, and deleted with the normaliser, when owned is true.
    void register_session(session_fun* s, bool owned = false);

    // One rewrite step at the root; no cache.
    const Term_* normalize(const Term_* t);
    // One cached step.
    const Term_* norm_single(const Term_* t);
    // The normal form of a whole formula.
    const Term_* operator()(const Term_* t);
    // The end of the cache chain from t.
    const Term_* find_in_cache(const Term_* t);

    Logger& log(int level);
    void set_logger(Logger* l);

    // The group of an equality whose first argument is t.
    norm_group group_of(const Term_* t) const;

private:
    using RuleList = std::vector<norm_fun*>;

    void log_rewrite(norm_fun* r, const Term_* from, const Term_* to);
    // The global rules, then the bottom-up rewriting to a fixpoint.
    const Term_* normalize_formula(const Term_* t);
    // The end hooks of the first `begun` sessions, last first.
    void end_sessions(std::size_t begun);

    TermManager* manager;
    Logger* logger;
    bool logger_owned;
    hsh::HashMap<SymbolTag::tag, RuleList> rules;
    std::vector<global_norm_fun*> global_rules;
    hsh::HashMap<const Term_*, const Term_*> cache;
    std::vector<const Term_*> work_stack;
    std::vector<const Term_*> arg_buffer;
    hsh::HashMap<norm_group, RuleList> group_rules;
    std::vector<session_fun*> sessions;
    std::vector<session_fun*> owned_sessions;
};

} // namespace bron

#endif
