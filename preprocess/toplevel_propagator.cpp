// Checkers accept every candidate during the search (the occurrence test is
// off then); one depth-first walk over the candidates' dependencies per
// iteration drops the cyclic ones instead, which is cheaper than a test per
// candidate.
#include "preprocess/toplevel_propagator.h"

#include "foundation/logger.h"
#include "foundation/sort.h"
#include "foundation/termination_test.h"
#include "preprocess/substitution_checkers.h"
#include "terms/term_manager.h"

namespace bron {

// Eliminates terms that a formula's top-level conjuncts fix and remembers their replacements. The
// main call applies the replacements of earlier calls, then repeats: checkers turn conjuncts into
// candidate pairs, a depth-first walk orders them and drops cycles, and the resulting map is
// applied and added to permanent, until the formula stops changing or the limit is reached. The
// substitution passes share one cache, which must be cleared before a different map is used. The
// seen set records constants of formulas already handled, so that eliminating one of them later
// adds its equation back.
bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator*, TermManager*, const Term_*, const Term_**,
                                                     const Term_**)
{
    return false;
}

// The search calls this six-argument form. A checker that overrides only the five-argument one is
// reached through here and never keeps its fact; one that must keep it overrides this form and
// sets keep itself.
bool ToplevelPropagator::subst_check_fun::operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact,
                                                     const Term_** var, const Term_** value, bool* keep)
{
    *keep = false;
    return (*this)(p, m, fact, var, value);
}

int ToplevelPropagator::OccursCallback::visit(const Term_* s, bool before)
{
    if (before) {
        // Ranges cover the ids of the leaves below a term. With leaves 4 and 9 the range is 4 to
        // 9, so a variable with id 12 cannot occur and the subterm is skipped, while id 6 still
        // needs the walk.
        if (prune) {
            auto it = prop->id_ranges.find(s);
            if (it != prop->id_ranges.end() &&
                (var->get_id() < it->second.first || var->get_id() > it->second.second)) {
                return 1;
            }
        }
        if (s == var) {
            found = true;
            return 0;
        }
        return 2;
    }
    if (prop->id_ranges.find(s) != prop->id_ranges.end()) {
        return 1;
    }
    std::uint64_t n = s->get_arity();
    if (n == 0) {
        prop->id_ranges[s] = std::make_pair(s->get_id(), s->get_id());
        return 1;
    }
    std::uint64_t lo = UINT64_MAX;
    std::uint64_t hi = 0;
    // A range is stored only when every child has one, since a partial range could prune a subterm
    // that does contain the variable.
    for (std::uint64_t i = 0; i < n; ++i) {
        auto it = prop->id_ranges.find(s->get_child(i));
        if (it == prop->id_ranges.end()) {
            return 1;
        }
        lo = it->second.first < lo ? it->second.first : lo;
        hi = it->second.second > hi ? it->second.second : hi;
    }
    prop->id_ranges[s] = std::make_pair(lo, hi);
    return 1;
}

int ToplevelPropagator::SeenVarsCallback::visit(const Term_* s, bool before)
{
    if (before && (filter != nullptr ? filter->count(s) != 0 : prop->as_constant(s))) {
        out->insert(s);
    }
    return 2;
}

bool ToplevelPropagator::TopoSort_lt::operator()(const TermPair& a, const TermPair& b) const
{
    return order->find(a.var)->second < order->find(b.var)->second;
}

ToplevelPropagator::ToplevelPropagator(TermManager* m, RewriteStack* stack, bool model_gen, bool standard_checkers)
    : manager(m), rewrite_stack(stack), model_generation(model_gen), logger(new Logger()), owns_logger(true),
      occurs_cb{this, nullptr, false, false}, occurs_walker(&occurs_cb, true), seen_cb{this, nullptr, nullptr},
      seen_walker(&seen_cb, true)
{
    (void)model_generation;
    occurs_walker.set_marks(&m->get_scratch_marks());
    seen_walker.set_marks(&m->get_scratch_marks());
    if (standard_checkers) {
        tpsubst::register_standard_substitutions(this);
    }
}

ToplevelPropagator::~ToplevelPropagator()
{
    if (owns_logger) {
        delete logger;
    }
    for (auto& entry : checkers) {
        for (subst_check_fun* c : entry.second) {
            delete c;
        }
    }
}

// Takes ownership of the checker. Registration order is the order of trial within a tag, and an
// object may be registered only once, because the destructor deletes each entry.
void ToplevelPropagator::register_substitution(SymbolTag::tag tag, subst_check_fun* checker)
{
    checkers[tag].push_back(checker);
}

void ToplevelPropagator::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    logger = l;
    owns_logger = false;
}

Logger& ToplevelPropagator::log(int level)
{
    return (*logger)("TOPLEVELPROP") << loglevel(level) << "TOPLEVELPROP - ";
}

void ToplevelPropagator::log_terms(const char* what, const Term_* a, const Term_* b)
{
    Logger& l = log(2);
    // Printing big terms would cost more than the pass itself.
    if (!l.is_active()) {
        return;
    }
    l << what << a->to_str();
    if (b != nullptr) {
        l << " --> " << b->to_str();
    }
    l << endlog;
}

bool ToplevelPropagator::as_constant(const Term_* t) const
{
    return manager->is_constant(t->get_symbol());
}

const Term_* ToplevelPropagator::operator()(const Term_* formula, int limit)
{
    struct Restore {
        TermManager* m;
        bool typecheck;
        ~Restore() { m->typecheck_enabled = typecheck; }
    } restore{manager, manager->typecheck_enabled};
    manager->typecheck_enabled = false;

    current_consts.clear();
    formula = perform_substitutions_fixpoint(formula, permanent);
    find_consts(formula, current_consts);
    // Expensive checkers take part only in the first iteration of a call; the flag is cleared at
    // the end of it.
    allow_expensive = true;

    std::vector<TermPair> candidates;
    hsh::HashMap<const Term_*, TermSet> deps;
    std::vector<const Term_*> restore_list;
    for (int iter = 0; limit <= 0 || iter < limit; ++iter) {
        log(2) << "iter: " << iter << endlog;
        candidates.clear();
        deps.clear();
        cache.clear();
        find_candidate_substitutions(formula, candidates, deps);
        prepare_substitution_map(candidates, deps, iter_map);
        const Term_* start = formula;
        cache.clear();
        formula = perform_substitutions(formula, iter_map);
        // Equations the checker asked to keep go back in, over the other
        // substitutions, and their terms are never eliminated after.
        for (std::size_t i = keep_list.size(); i-- > 0;) {
            const Term_* x = keep_list[i].first;
            // The entry goes before x is rewritten, or x would turn into its own value and the
            // equation put back would say nothing. It also keeps x out of permanent below.
            iter_map.erase(x);
            const Term_* x1 = perform_substitutions_fixpoint(x, iter_map);
            formula = manager->make_and(formula, manager->make_equal(x1, keep_list[i].second));
            protected_set.insert(x1);
        }
        keep_list.clear();
        allow_expensive = false;
        for (auto const& entry : iter_map) {
            const Term_* x = entry.first;
            if (seen.count(x) != 0) {
                restore_list.push_back(x);
            }
            if (permanent.find(x) != permanent.end()) {
                log_terms("BAD: ", x, nullptr);
                dump_permanent_map();
            }
            permanent[x] = entry.second;
        }
        if (formula == start) {
            break;
        }
    }
    // Formulas of earlier calls still mention these constants.
    for (const Term_* x : restore_list) {
        // The stored value may mention constants that later iterations eliminated, so it is
        // resolved against the whole permanent map first.
        const Term_* v = perform_substitutions_fixpoint(permanent[x], permanent);
        bool is_bool = x->get_symbol()->get_output_type() == manager->get_bool_type();
        formula = manager->make_and(formula, is_bool ? manager->make_iff(x, v) : manager->make_equal(x, v));
    }

    iter_map.clear();
    for (const Term_* c : current_consts) {
        // Only constants new to seen go on the trail, so popping a level does not remove one that
        // an outer level had recorded.
        if (seen.insert(c).second) {
            seen_trail.push_back(c);
        }
    }
    id_ranges.clear();
    work.clear();
    scratch.clear();
    candidate_vars.clear();
    order.clear();
    return formula;
}

void ToplevelPropagator::dump_permanent_map()
{
    // Diagnostics belong to the logger: the caller's standard output may be
    // a protocol stream.
    log(2) << "PREVIOUS SUBST:" << endlog;
    for (auto const& entry : permanent) {
        log_terms("", entry.first, entry.second);
    }
}

void ToplevelPropagator::find_candidate_substitutions(const Term_* formula, std::vector<TermPair>& candidates,
                                                      hsh::HashMap<const Term_*, TermSet>& deps)
{
    cache.clear();
    protected_snapshot = protected_set;
    struct Flag {
        bool& f;
        bool saved;
        ~Flag() { f = saved; }
    } flag{searching, searching};
    // While this is set, occurs always answers false, which is why the map must go through the
    // cycle check in prepare_substitution_map.
    searching = true;
    scratch.clear();
    candidate_vars.clear();
    work.clear();
    const Symbol* and_sym = manager->get_and_symbol();
    work.push_back(formula);
    while (!work.empty()) {
        const Term_* t = work.back();
        work.pop_back();
        if (!scratch.insert(t).second) {
            continue;
        }
        if (t->get_symbol() == and_sym) {
            // Children are pushed in reverse so that conjuncts are examined from left to right,
            // which decides the candidate that wins below.
            for (std::uint64_t i = t->get_arity(); i-- > 0;) {
                work.push_back(t->get_child(i));
            }
            continue;
        }
        const Term_* x = nullptr;
        const Term_* v = nullptr;
        bool keep = false;
        // The first candidate for a variable wins. With x = 1 and x = 2, x gets 1, and the second
        // conjunct becomes 1 = 2 when the map is applied, so the conflict is not lost.
        if (is_substitution(t, &x, &v, &keep) && candidate_vars.insert(x).second) {
            candidates.push_back(TermPair{x, v, keep});
            log_terms("candidate: ", x, v);
        }
    }
    // Dependencies wait until the search is over, because they are filtered by the complete set of
    // candidate variables.
    for (const TermPair& c : candidates) {
        compute_subst_dependencies(c.var, c.value, candidate_vars, deps);
    }
}

bool ToplevelPropagator::is_substitution(const Term_* fact, const Term_** var, const Term_** value, bool* keep)
{
    auto it = checkers.find(manager->get_tag(fact->get_symbol()));
    if (it == checkers.end()) {
        return false;
    }
    // The first checker that accepts decides the pair, and var and value are used only after an
    // acceptance.
    for (subst_check_fun* c : it->second) {
        if (c->is_expensive() && !allow_expensive) {
            continue;
        }
        if ((*c)(this, manager, fact, var, value, keep)) {
            return true;
        }
    }
    return false;
}

void ToplevelPropagator::compute_subst_dependencies(const Term_* var, const Term_* value, const TermSet& vars,
                                                    hsh::HashMap<const Term_*, TermSet>& deps)
{
    seen_cb.out = &deps[var];
    seen_cb.filter = &vars;
    seen_walker.visit(value, true);
    seen_cb.out = nullptr;
    seen_cb.filter = nullptr;
}

// Numbers each variable after those its value depends on; 0 marks one still open on the path. For
// x = f(y) and y = g(x), the walk starts at the last candidate y, opens x, and meets y again, so y
// is erased. The map then gets x with f(y), and the other equation stays in the formula as y =
// g(f(y)).
void ToplevelPropagator::prepare_substitution_map(std::vector<TermPair>& candidates,
                                                  hsh::HashMap<const Term_*, TermSet>& deps, TermMap& map)
{
    order.clear();
    scratch.clear(); // the erased variables from here on
    work.clear();
    int counter = 1;
    for (std::size_t r = candidates.size(); r-- > 0;) {
        const Term_* root = candidates[r].var;
        if (order.find(root) != order.end()) {
            continue;
        }
        work.push_back(root);
        while (!work.empty()) {
            const Term_* u = work.back();
            auto ou = order.find(u);
            if (ou != order.end() && ou->second > 0) {
                work.pop_back();
                continue;
            }
            order[u] = 0;
            bool pushed = false;
            auto d = deps.find(u);
            if (d != deps.end()) {
                for (const Term_* y : d->second) {
                    auto oy = order.find(y);
                    if (oy == order.end()) {
                        work.push_back(y);
                        pushed = true;
                    } else if (oy->second == 0 && scratch.insert(y).second) {
                        // y lies on the current path: a cycle.
                        log_terms("erased: ", y, nullptr);
                    }
                }
            }
            if (!pushed) {
                work.pop_back();
                order[u] = counter++;
            }
        }
    }
    map.clear();
    // Sorting puts dependencies first. For x = y + 1 and y = 3, y has number 1 and x number 2, so
    // y is stored first and x is then stored with 3 in place of y.
    sortimpl::sort(candidates.begin(), candidates.size(), TopoSort_lt{&order});
    // One clearing is enough although the map grows: a value is rewritten only after its candidate
    // variables have been stored or erased, so later entries cannot change a cached result.
    cache.clear();
    for (const TermPair& c : candidates) {
        if (scratch.count(c.var) != 0) {
            continue;
        }
        const Term_* v = c.value;
        auto d = deps.find(c.var);
        if (d != deps.end() && d->second.size() != 0) {
            // The values it depends on are stored already, rewritten.
            v = perform_substitutions(v, map);
        }
        map[c.var] = v;
        log_terms("subst: ", c.var, v);
        // A kept variable stays in the formula through its equation, so it gets no rewrite step.
        if (c.keep) {
            keep_list.emplace_back(c.var, v);
        } else if (rewrite_stack != nullptr) {
            rewrite_stack->push_rewrite(ToplevelpropRewriteStep(this, c.var));
        }
    }
}

// Makes a single pass: a replacement is put in as it stands and not searched again. The map is
// asked before the children are visited, so a compound term that is a key is replaced as a whole.
// The cache must be empty or hold results that are valid for this map.
const Term_* ToplevelPropagator::perform_substitutions(const Term_* t, const TermMap& map)
{
    if (map.size() == 0) {
        return t;
    }
    std::vector<const Term_*> stack{t};
    std::vector<const Term_*> args;
    while (!stack.empty()) {
        const Term_* u = stack.back();
        if (cache.find(u) != cache.end()) {
            stack.pop_back();
            continue;
        }
        auto m = map.find(u);
        if (m != map.end()) {
            cache[u] = m->second;
            stack.pop_back();
            continue;
        }
        bool ready = true;
        for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
            if (cache.find(u->get_child(i)) == cache.end()) {
                stack.push_back(u->get_child(i));
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        stack.pop_back();
        if (termination_test != nullptr) {
            (*termination_test)();
        }
        args.clear();
        // An unchanged term is returned as the same pointer, which is what the fixpoint loop tests
        // for.
        bool changed = false;
        for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
            const Term_* a = cache.find(u->get_child(i))->second;
            changed = changed || a != u->get_child(i);
            args.push_back(a);
        }
        // The children's results stay valid: the cache's nodes never move.
        cache[u] = changed ? manager->make_term(u->get_symbol(), args) : u;
    }
    return cache.find(t)->second;
}

// Repeats because a replacement may mention other keys: with x mapped to y + 1 and y to 3, the
// passes give y + 1, then 3 + 1, then no change. The map must be free of cycles, since x mapped to
// f(x) would grow without end.
const Term_* ToplevelPropagator::perform_substitutions_fixpoint(const Term_* t, const TermMap& map)
{
    for (;;) {
        cache.clear();
        const Term_* r = perform_substitutions(t, map);
        if (r == t) {
            return r;
        }
        t = r;
    }
}

void ToplevelPropagator::find_consts(const Term_* t, TermSet& out)
{
    seen_cb.out = &out;
    seen_cb.filter = nullptr;
    seen_walker.visit(t, true);
    seen_cb.out = nullptr;
}

bool ToplevelPropagator::occurs(const Term_* v, const Term_* t, bool deep)
{
    if (searching) {
        return false;
    }
    // Relies on a term having a larger id than its subterms: a term with id 7 cannot contain one
    // with id 12. With deep set, neither this shortcut nor the range pruning is used.
    if (!deep && t->get_id() < v->get_id()) {
        return false;
    }
    occurs_cb.var = v;
    // Ranges record leaf ids only, so pruning is valid just for a variable without arguments.
    occurs_cb.prune = !deep && v->get_arity() == 0;
    occurs_cb.found = false;
    occurs_walker.visit(t, true);
    return occurs_cb.found;
}

const Term_* ToplevelPropagator::get_substitution(const Term_* t)
{
    auto it = permanent.find(t);
    if (it == permanent.end()) {
        return nullptr;
    }
    // Resolves the value completely and overwrites the shared cache, whereas get_subst_value
    // returns the stored value as it is.
    return perform_substitutions_fixpoint(it->second, permanent);
}

const Term_* ToplevelPropagator::get_subst_value(const Term_* t) const
{
    auto it = permanent.find(t);
    return it == permanent.end() ? nullptr : it->second;
}

// The constants left in the result are marked as seen, so if a later call eliminates one of them,
// its equation is added back to that call's formula.
const Term_* ToplevelPropagator::rewrite_converted(const Term_* t)
{
    t = perform_substitutions_fixpoint(t, permanent);
    TermSet consts;
    find_consts(t, consts);
    for (const Term_* c : consts) {
        if (seen.insert(c).second) {
            seen_trail.push_back(c);
        }
    }
    return t;
}

void ToplevelPropagator::pop_backtrack_point()
{
    while (!seen_trail.empty()) {
        const Term_* c = seen_trail.back();
        seen_trail.pop_back();
        // A null entry marks a backtrack point. Constants recorded after the last mark are
        // forgotten; without a mark the whole trail is undone.
        if (c == nullptr) {
            return;
        }
        seen.erase(c);
    }
}

} // namespace bron
