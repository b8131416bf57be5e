/*
 * Rewrites terms with registered rules until no rule applies, remembering each step in a cache
 * from a term to its replacement. A full run brackets the work with session hooks, applies the
 * global rules at the root, and then normalises bottom-up with an explicit stack. The single-step
 * entry tries the rules only at the root of a term and shares the same cache. Rules and global
 * rules are owned here once registered.
 */
#include "simplify/term_normalizer.h"

#include "terms/term_manager.h"
#include "terms/term_output.h"

namespace bron {

TermNormalizer::TermNormalizer(TermManager* m)
    : manager(m), logger(new Logger()), logger_owned(true)
{
}

TermNormalizer::~TermNormalizer()
{
    if (logger_owned) {
        delete logger;
    }
    // group_rules holds second pointers to the equality rules, so only rules is walked for
    // deletion.
    for (auto& entry : rules) {
        for (norm_fun* r : entry.second) {
            delete r;
        }
    }
    for (global_norm_fun* r : global_rules) {
        delete r;
    }
    for (session_fun* s : owned_sessions) {
        delete s;
    }
}

void TermNormalizer::register_session(session_fun* s, bool owned)
{
    if (owned) {
        // Reserving first means the later push_back cannot throw. Any failure therefore happens
        // before ownership is taken, and the caller still owns s.
        owned_sessions.reserve(owned_sessions.size() + 1);
    }
    sessions.push_back(s);
    if (owned) {
        owned_sessions.push_back(s);
    }
}

void TermNormalizer::register_rule(norm_fun* r)
{
    SymbolTag::tag t = r->get_applicant();
    rules[t].push_back(r);
    // Equality rules are filed a second time by group, so that normalize tries only those meant
    // for the sort of the arguments.
    if (t == SymbolTag::EQ) {
        group_rules[r->get_group()].push_back(r);
    }
}

void TermNormalizer::register_global_rule(global_norm_fun* r)
{
    global_rules.push_back(r);
}

std::size_t TermNormalizer::rule_count() const
{
    std::size_t n = 0;
    for (const auto& entry : rules) {
        n += entry.second.size();
    }
    return n;
}

TermNormalizer::norm_group TermNormalizer::group_of(const Term_* t) const
{
    const DataType* type = t->get_symbol()->get_output_type();
    if (type == manager->get_rational_type() || type == manager->get_integer_type()) {
        return GROUP_ARITH;
    }
    if (manager->is_bv_type(type, nullptr) || manager->is_fp_type(type, nullptr)) {
        return GROUP_BV_FP;
    }
    if (manager->is_array_type(type, nullptr, nullptr)) {
        return GROUP_ARRAY;
    }
    return GROUP_OTHER;
}

// Performs at most one rewrite at the root. Rules are tried in registration order and the first
// that changes t wins; a rule that returns t itself counts as not having fired.
const Term_* TermNormalizer::normalize(const Term_* t)
{
    if (t->get_arity() == 0) {
        return t;
    }
    SymbolTag::tag g = manager->get_tag(t->get_symbol());
    const RuleList* list;
    if (g == SymbolTag::EQ) {
        auto it = group_rules.find(group_of(t->get_child(0)));
        if (it == group_rules.end()) {
            return t;
        }
        list = &it->second;
    } else {
        auto it = rules.find(g);
        if (it == rules.end()) {
            return t;
        }
        list = &it->second;
    }
    for (norm_fun* r : *list) {
        const Term_* out = nullptr;
        if ((*r)(manager, t, &out) && out != t) {
            log_rewrite(r, t, out);
            return out;
        }
    }
    return t;
}

// Follows replacements to the end of the chain: with a -> b, b -> c and c -> c, a gives c. The
// rules must not rewrite in a circle, or this loop would not end.
const Term_* TermNormalizer::find_in_cache(const Term_* t)
{
    for (;;) {
        auto it = cache.find(t);
        if (it == cache.end() || it->second == t) {
            return t;
        }
        t = it->second;
    }
}

const Term_* TermNormalizer::norm_single(const Term_* t)
{
    if (cache.find(t) != cache.end()) {
        return find_in_cache(t);
    }
    const Term_* r = normalize(t);
    // An unchanged term is not recorded here. In normalize_formula an entry makes the walk skip
    // the term, so a self-entry would leave its arguments unvisited.
    if (r != t) {
        cache[t] = r;
    }
    return r;
}

const Term_* TermNormalizer::operator()(const Term_* t)
{
    log(4) << "normalizing ..." << endlog;
    std::size_t begun = 0;
    const Term_* result = nullptr;
    try {
        for (session_fun* s : sessions) {
            s->begin();
            // Counted only after begin returns, so a hook whose begin throws is not ended, while
            // the ones before it are.
            ++begun;
        }
        result = normalize_formula(t);
    } catch (...) {
        // The hooks that began hear the end also when the run fails, so no
        // run's state outlives it.
        end_sessions(begun);
        throw;
    }
    end_sessions(begun);
    log(4) << "done normalizing" << endlog;
    return result;
}

void TermNormalizer::end_sessions(std::size_t begun)
{
    // Hooks end in the reverse of the order in which they began.
    while (begun > 0) {
        sessions[--begun]->end();
    }
}

const Term_* TermNormalizer::normalize_formula(const Term_* t)
{
    const Term_* root = t;
    // Each global rule gets one try, at the root only, and sees the result of the rules before it.
    for (global_norm_fun* r : global_rules) {
        const Term_* out = nullptr;
        if (manager->get_tag(root->get_symbol()) == r->get_applicant() && (*r)(manager, root, &out)) {
            log(3) << "normalizing with " << r->get_signature() << endlog;
            log(4) << " :=\n" << outshallowterm{manager, root} << " ===> " << outshallowterm{manager, out} << endlog;
            root = out;
        }
    }

    // The stack is a member, and a run that threw may have left entries on it.
    work_stack.clear();
    work_stack.push_back(root);
    while (!work_stack.empty()) {
        const Term_* a = work_stack.back();
        if (cache.find(a) != cache.end()) {
            work_stack.pop_back();
            continue;
        }
        std::size_t n = a->get_arity();
        bool pushed = false;
        for (std::size_t i = 0; i < n; ++i) {
            const Term_* c = a->get_child(i);
            if (cache.find(c) == cache.end()) {
                work_stack.push_back(c);
                pushed = true;
            }
        }
        // The term stays on the stack below its arguments and is looked at again once they are all
        // cached.
        if (pushed) {
            continue;
        }
        const Term_* rebuilt = a;
        if (n > 0) {
            arg_buffer.clear();
            bool changed = false;
            for (std::size_t i = 0; i < n; ++i) {
                const Term_* c = a->get_child(i);
                const Term_* nc = find_in_cache(c);
                changed = changed || nc != c;
                arg_buffer.push_back(nc);
            }
            // Without a changed argument the existing term is kept and the manager is not called.
            if (changed) {
                rebuilt = manager->make_term(a->get_symbol(), arg_buffer);
            }
        }
        const Term_* r = normalize(rebuilt);
        cache[a] = r;
        // The result may itself be reducible, so it is walked too. If r is a, the entry just made
        // maps a to itself, which marks a normal form, and the next pass pops it.
        work_stack.push_back(r);
    }
    return find_in_cache(root);
}

Logger& TermNormalizer::log(int level)
{
    Logger& l = (*logger)("NORM");
    l << loglevel(level);
    if (l.is_active()) {
        l << "TermNormalizer - ";
    }
    return l;
}

// The new logger stays the caller's and must remain valid while the normaliser uses it.
void TermNormalizer::set_logger(Logger* l)
{
    if (logger_owned) {
        delete logger;
    }
    logger = l;
    logger_owned = false;
}

void TermNormalizer::log_rewrite(norm_fun* r, const Term_* from, const Term_* to)
{
    Logger& l = log(3);
    // Returning early avoids printing both terms when nobody reads the message.
    if (!l.is_active()) {
        return;
    }
    l << "normalizing with " << r->get_signature() << "\n"
      << outshallowterm{manager, from} << " ===> " << outshallowterm{manager, to} << "\n";
    // The message ends with its own line break; flush it without another.
    l << flushlog;
}

} // namespace bron
