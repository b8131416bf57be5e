// Free-input propagation. A queue fixpoint over the parent links of one
// formula grows the replaced regions upwards from the free inputs; an undo
// trail per backtrack point takes back what the sessions recorded. The
// replaced terms stay in the proxies' definitions for model reconstruction.
#include "preprocess/free_coder.h"

#include <memory>
#include <string>

#include "foundation/logger.h"
#include "preprocess/freeness_tests.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"

namespace bron {

FreeCoder::test_fun::~test_fun() = default;

FreeCoder::FreeCodeRewriteStep::~FreeCodeRewriteStep() = default;

void FreeCoder::FreeCodeRewriteStep::undo() {}

// The step stores only the owner and the proxy; src(), dst() and is_active() answer from the
// coder's tables as they are when asked. The coder therefore has to outlive each step that is
// still queried.
Term_ const* FreeCoder::FreeCodeRewriteStep::src() const
{
    return proxy;
}

Term_ const* FreeCoder::FreeCodeRewriteStep::dst() const
{
    // Looked up at each call, since declare_replaceable() pushes the step before
    // evaluate_according_to_replacabe_terms() writes the definition, and popping a backtrack point
    // erases it again.
    auto it = owner->definitions.find(proxy);
    return it == owner->definitions.end() ? nullptr : it->second;
}

RewriteStep* FreeCoder::FreeCodeRewriteStep::new_copy() const
{
    return new FreeCodeRewriteStep(owner, proxy);
}

// Valid only on a copy from new_copy(); a step on the stack or inside another object must not get
// this call.
void FreeCoder::FreeCodeRewriteStep::destroy()
{
    delete this;
}

bool FreeCoder::FreeCodeRewriteStep::is_adhoc() const
{
    return true;
}

bool FreeCoder::FreeCodeRewriteStep::is_active() const
{
    return owner->restored.find(proxy) == owner->restored.end();
}

// Sees the links from t down to its operands, so the root of the walk gets no entry in the parent
// table unless it is linked as an operand. Such a root fails is_free_in_this_session().
int FreeCoder::ParentFinder::visit(Term_ const* t, bool)
{
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
        coder->link(t->get_child(i), t);
    }
    ++visits;
    return 2;
}

FreeCoder::FreeCoder(TermManager* manager, RewriteStack* stack)
    : term_manager(manager), owns_logger(true), logger(nullptr), rewrite_stack(stack),
      restored_constraints(nullptr), session_calls(0), open_points(0)
{
    // The raw pointers in tests and logger are freed by the destructor, which does not run if the
    // constructor throws. Everything is held by unique_ptr until the allocations are done; after
    // the reserve, the three push_backs cannot throw, so no release() loses its object.
    std::unique_ptr<Logger> own(new Logger());
    std::unique_ptr<test_fun> bv(new BVFreeCoderTest(manager, this));
    std::unique_ptr<test_fun> boolean(new BoolFreeCoderTest(manager, this));
    std::unique_ptr<test_fun> array(new ArrayFreeCoderTest(manager, this));
    tests.reserve(3);
    tests.push_back(bv.release());
    tests.push_back(boolean.release());
    tests.push_back(array.release());
    logger = own.release();
}

FreeCoder::~FreeCoder()
{
    for (test_fun* t : tests) {
        delete t;
    }
    if (owns_logger) {
        delete logger;
    }
}

// The logger passed in must not be null, as log_on() reads it without a check, and it must stay
// alive while the coder uses it.
void FreeCoder::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    logger = l;
    owns_logger = false;
}

// The order for one assertion is open_session(), then note_mentioned() for each term substituted
// away, then operator() one or more times, then close_session(). Noting a term before the session
// opens has no effect, because the list is cleared here; noting it after the first operator() call
// is too late for its constraint to be restored.
void FreeCoder::open_session()
{
    session_calls = 0;
    restored_constraints = term_manager->make_true();
    mentioned.clear();
}

void FreeCoder::note_mentioned(Term_ const* t)
{
    mentioned.push_back(t);
}

// Works in three phases: link every sub-term to its parents, restore the constraints of inputs
// that turn up again, then grow the replaced regions from the new free inputs. The per-formula
// tables are rebuilt on each call, while definitions, replaceable, restored and free_child_proxy
// carry over between sessions.
Term_ const* FreeCoder::operator()(Term_ const* f)
{
    parents.clear();
    parent_links.clear();
    call_proxies.clear();
    free_children.clear();
    new_proxies.clear();
    // Left over only when an earlier call was cut short by an exception.
    queue.clear();
    queued.clear();
    // Terms replaced in earlier sessions are swapped for their proxies before the parent walk. If
    // t was replaced by q and the new formula holds t, the walk then sees q, and q counts as
    // reused when it in turn frees a larger term.
    if (session_calls == 0 && !free_child_proxy.empty()) {
        f = evaluate_according_to_replacabe_terms(f);
    }
    ParentFinder finder(this);
    {
        TermVisitor<ParentFinder> walk(&finder, true);
        walk.set_marks(&marks);
        walk.visit(f, true);
    }
    std::vector<Term_ const*> candidates;
    std::vector<Term_ const*> reused;
    // A formula that is one constant is nobody's child, yet it mentions the
    // constant as much as any other formula: later formulas must not find it
    // free, and a proxy it freed earlier gets its constraint back.
    if (is_constant(f)) {
        if (has_not_previously_appeared(f)) {
            session_terms.insert(f);
        }
        if (free_child_proxy.find(f) != free_child_proxy.end()) {
            reused.push_back(f);
        }
    }
    for (auto const& entry : parents) {
        Term_ const* k = entry.first;
        if (is_constant(k) && has_not_previously_appeared(k)) {
            session_terms.insert(k);
            Term_ const* p = nullptr;
            // The first test admits exactly one active parent, so p is not null here. The parent
            // is queued rather than the constant, since the parent is the term that may become
            // replaceable.
            if (is_free_in_this_session(k) && has_lt_two_parents_in_this_session(k, p)) {
                candidates.push_back(p);
            }
        }
        if (free_child_proxy.find(k) != free_child_proxy.end()) {
            reused.push_back(k);
        }
    }
    for (Term_ const* k : mentioned) {
        if (free_child_proxy.find(k) != free_child_proxy.end()) {
            reused.push_back(k);
        }
    }
    // Restoring belongs to the first call of a session. It runs before the candidates are queued
    // because it drains the same queue and would treat each candidate as a term whose constraint
    // must come back.
    if (session_calls == 0) {
        for (Term_ const* k : reused) {
            if (!is_in_queue(k) && !has_its_unconstraint_part_restored(k)) {
                enqueue(k);
            }
        }
        restored_constraints = calculate_constraints_that_must_be_restored();
    }
    for (Term_ const* c : candidates) {
        if (!is_in_queue(c)) {
            enqueue(c);
        }
    }
    Term_ const* result = replace_replaceable_terms(f);
    if (log_on()) {
        log(2) << "We can replace " << call_proxies.size() << " / " << finder.get_visits() << " .." << endlog;
        log(2) << "We can replace: " << endlog;
        for (Term_ const* q : new_proxies) {
            auto it = definitions.find(q);
            log(2) << q->to_str() << " <== " << (it == definitions.end() ? std::string() : it->second->to_shallow_str())
                   << endlog;
        }
    }
    ++session_calls;
    return result;
}

// Constants and proxies count as having appeared only from here on, so during the session itself
// they still pass as fresh.
void FreeCoder::close_session(Term_ const*& out)
{
    out = restored_constraints != nullptr ? restored_constraints : term_manager->make_true();
    if (log_on()) {
        log(2) << "Restoring the following constraints: " << out->to_shallow_str() << " .." << endlog;
    }
    restored_constraints = nullptr;
    for (Term_ const* s : session_terms) {
        // Only a first appearance is recorded. If x appeared before a backtrack point and again
        // after it, the insert fails, nothing goes on the trail, and popping the point leaves x
        // marked as appeared.
        if (previously_appeared.insert(s).second) {
            record(TERM_APPEARED, s);
        }
    }
    session_terms.clear();
}

void FreeCoder::push_backtrack_point()
{
    if (log_on()) {
        log(2) << "pushing bt point " << endlog;
    }
    undo_trail.push_back(UndoStep{BACKTRACK_POINT, nullptr});
    ++open_points;
}

void FreeCoder::pop_backtrack_point()
{
    if (log_on()) {
        log(2) << "poping bt point " << endlog;
    }
    // Entries are undone newest first, down to the marker. Because record() writes only while a
    // point is open, the trail is either empty or starts with a marker, so a pop with no open
    // point changes no table.
    while (!undo_trail.empty() && undo_trail.back().kind != BACKTRACK_POINT) {
        undo(undo_trail.back());
        undo_trail.pop_back();
    }
    if (!undo_trail.empty()) {
        undo_trail.pop_back();
        --open_points;
    }
}

void FreeCoder::undo(UndoStep const& step)
{
    Term_ const* t = step.term;
    switch (step.kind) {
    case TERM_APPEARED:
        previously_appeared.erase(t);
        free_child_proxy.erase(t);
        if (log_on()) {
            log(2) << t->to_str() << " will be considered a fresh var again .." << endlog;
        }
        break;
    case CONSTRAINT_RESTORED:
        restored.erase(t);
        if (log_on()) {
            log(2) << "The constraints corresponding to " << t->to_str() << " are no longer restored .." << endlog;
        }
        break;
    case PROXY_DECLARED: {
        auto it = proxied_terms.find(t);
        if (it != proxied_terms.end()) {
            // The link from proxy to term is read before its entry is erased; it is the one way
            // back from the recorded proxy to the term in the replaceable set.
            replaceable.erase(it->second);
            proxied_terms.erase(t);
        }
        definitions.erase(t);
        free_child_proxy.erase(t);
        if (log_on()) {
            log(2) << "The term proxied by " << t->to_str() << " is no longer replacable .." << endlog;
        }
        break;
    }
    default: break;
    }
}

void FreeCoder::record(std::int32_t kind, Term_ const* t)
{
    // Without an open point no pop could reach the entry, so changes made then are permanent and
    // the trail stays empty.
    if (open_points != 0) {
        undo_trail.push_back(UndoStep{kind, t});
    }
}

bool FreeCoder::is_proxy_for_unconstrained_term(Term_ const* t) const
{
    return definitions.find(t) != definitions.end();
}

bool FreeCoder::is_constant(Term_ const* t) const
{
    return term_manager->is_constant(t->get_symbol());
}

bool FreeCoder::is_free_in_this_session(Term_ const* t)
{
    auto it = parents.find(t);
    if (it == parents.end() || it->second.active != 1 || !is_replaceable(t)) {
        return false;
    }
    // The missing-entry check keeps a proxy's real definition: a proxy is a constant too, and
    // overwriting its entry with itself would lose the term it stands for.
    if (is_constant(t) && definitions.find(t) == definitions.end()) {
        definitions.insert(std::make_pair(t, t));
    }
    return true;
}

// Compares by pointer with the stored definition, in which replaced sub-terms are already proxies.
// A caller must pass that rewritten term, not the term as it stood in the input.
bool FreeCoder::child_still_frees_parent_in_current_session(Term_ const* child, Term_ const* parent) const
{
    auto it = free_child_proxy.find(child);
    if (it == free_child_proxy.end() || restored.find(child) != restored.end()) {
        return false;
    }
    auto def = definitions.find(it->second);
    return def != definitions.end() && def->second == parent;
}

bool FreeCoder::is_replaceable(Term_ const* t) const
{
    if (is_constant(t)) {
        return has_not_previously_appeared(t);
    }
    return replaceable.find(t) != replaceable.end();
}

bool FreeCoder::can_be_declared_replaceable(Term_ const* t)
{
    if (is_constant(t)) {
        return is_free_in_this_session(t);
    }
    return apply_freerulers(tests, t, true);
}

bool FreeCoder::is_in_queue(Term_ const* t) const
{
    return queued.find(t) != queued.end();
}

void FreeCoder::enqueue(Term_ const* t)
{
    queue.push_back(t);
    queued.insert(t);
}

Term_ const* FreeCoder::dequeue()
{
    Term_ const* t = queue.front();
    queue.pop_front();
    queued.erase(t);
    return t;
}

void FreeCoder::link(Term_ const* c, Term_ const* p)
{
    // A new link starts inactive, so a parent that holds the same child twice is counted once: for
    // g(x, x), x has one active parent. The count alone thus does not show that an operand is
    // repeated.
    bool& active = parent_links[Link{c, p}];
    if (!active) {
        active = true;
        ParentCount& count = parents[c];
        ++count.active;
        count.active_xor ^= reinterpret_cast<std::uintptr_t>(p);
    }
}

bool FreeCoder::is_still_a_child_of_term_in_this_session(Term_ const* c, Term_ const* p) const
{
    auto it = parent_links.find(Link{c, p});
    return it != parent_links.end() && it->second;
}

void FreeCoder::remove_from_parent_list_for_this_session(Term_ const* c, Term_ const* p)
{
    auto it = parent_links.find(Link{c, p});
    if (it == parent_links.end() || !it->second) {
        return;
    }
    // The entry stays in the table as inactive, which makes a second removal a no-op. Without
    // that, the count would drop twice and the xor would bring the removed parent back in.
    it->second = false;
    ParentCount& count = parents[c];
    --count.active;
    count.active_xor ^= reinterpret_cast<std::uintptr_t>(p);
}

bool FreeCoder::has_lt_two_parents_in_this_session(Term_ const* t, Term_ const*& out) const
{
    out = nullptr;
    auto it = parents.find(t);
    if (it == parents.end() || it->second.active == 0) {
        return true;
    }
    if (it->second.active != 1) {
        return false;
    }
    // With parents a and b the xor is a ^ b; removing a gives a ^ b ^ a = b, so the remaining
    // parent is read off without a search. The value is an address only while the count is 1.
    out = reinterpret_cast<Term_ const*>(it->second.active_xor);
    return true;
}

bool FreeCoder::has_its_unconstraint_part_restored(Term_ const* t) const
{
    return restored.find(t) != restored.end();
}

bool FreeCoder::has_not_previously_appeared(Term_ const* t) const
{
    return previously_appeared.find(t) == previously_appeared.end();
}

// A term with id 42 gets the base name ".free_42_". Both declare_replaceable() and the rewriting
// walk call this for the same term and rely on receiving the same constant, since the proxy is the
// key of the undo and definition tables.
Term_ const* FreeCoder::return_proxy_for_unconstrained_term(Term_ const* t)
{
    std::string name = ".free_" + std::to_string(t->get_id()) + "_";
    return term_manager->make_constant(
        proxy_symbols.declare(term_manager, name, t->get_symbol()->get_output_type()));
}

void FreeCoder::declare_replaceable(Term_ const* t)
{
    if (log_on()) {
        log(2) << t->to_shallow_str() << " (" << t->get_id() << ") is replaceable " << endlog;
    }
    replaceable.insert(t);
    Term_ const* q = return_proxy_for_unconstrained_term(t);
    call_proxies[t] = q;
    proxied_terms[q] = t;
    // The free operands are noted now, while the parent links still show them as free; the
    // rewriting walk later turns them into free_child_proxy entries.
    std::vector<Term_ const*>& free = free_children[t];
    free.clear();
    for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
        Term_ const* c = t->get_child(i);
        if (is_free_in_this_session(c)) {
            if (log_on()) {
                log(2) << c->to_shallow_str() << " is a free child responsible for this .." << endlog;
            }
            free.push_back(c);
        }
    }
    new_proxies.push_back(q);
    if (rewrite_stack != nullptr) {
        rewrite_stack->push_rewrite(FreeCodeRewriteStep(this, q));
    }
    // Closing the session marks the proxy as appeared, so a later session cannot take it for a new
    // free input.
    session_terms.insert(q);
    record(PROXY_DECLARED, q);
}

// A post-order walk on an explicit stack, so deep terms do not exhaust the call stack. A term
// stays on the stack until all its children are in rewrite_cache; a shared term may be pushed more
// than once, and the extra copies are dropped by the cache test.
Term_ const* FreeCoder::evaluate_according_to_replacabe_terms(Term_ const* t)
{
    rewrite_cache.clear();
    walk_stack.clear();
    walk_stack.push_back(t);
    while (!walk_stack.empty()) {
        Term_ const* s = walk_stack.back();
        if (rewrite_cache.find(s) != rewrite_cache.end()) {
            walk_stack.pop_back();
            continue;
        }
        bool waiting = false;
        for (std::uint64_t i = 0, n = s->get_arity(); i < n; ++i) {
            Term_ const* c = s->get_child(i);
            if (rewrite_cache.find(c) == rewrite_cache.end()) {
                walk_stack.push_back(c);
                waiting = true;
            }
        }
        if (waiting) {
            continue;
        }
        walk_stack.pop_back();
        arg_buffer.clear();
        bool changed = false;
        for (std::uint64_t i = 0, n = s->get_arity(); i < n; ++i) {
            Term_ const* c = s->get_child(i);
            Term_ const* r = rewrite_cache.find(c)->second;
            changed = changed || r != c;
            arg_buffer.push_back(r);
        }
        // An unchanged term is reused as it is, so its pointer stays the same and the changed test
        // of its parents stays exact.
        Term_ const* rewritten = changed ? term_manager->make_term(s->get_symbol(), arg_buffer) : s;
        // Constants are excluded first because is_replaceable() also accepts a fresh constant,
        // which would otherwise get a proxy of its own.
        if (is_constant(s) || !is_replaceable(s)) {
            rewrite_cache[s] = rewritten;
            continue;
        }
        Term_ const* q = return_proxy_for_unconstrained_term(s);
        rewrite_cache[s] = q;
        // Definitions nest through proxies. If x frees t and t frees u, with proxies q and r, then
        // q is defined by t, r by u with q in place of t, and free_child_proxy holds x to q and q
        // to r. Restoring follows this chain upwards.
        definitions[q] = rewritten;
        auto fc = free_children.find(s);
        if (fc != free_children.end()) {
            for (Term_ const* c : fc->second) {
                free_child_proxy[rewrite_cache.find(c)->second] = q;
            }
        }
    }
    return rewrite_cache.find(t)->second;
}

Term_ const* FreeCoder::replace_replaceable_terms(Term_ const* root)
{
    while (!queue.empty()) {
        Term_ const* t = dequeue();
        // A constant taken from the queue is not declared replaceable itself; it can still pass
        // its freedom on to its parent at the end of the loop body.
        if (!is_replaceable(t) && !is_constant(t) && apply_freerulers(tests, t, true)) {
            declare_replaceable(t);
            // The constrained children no longer occur through t; the free
            // ones keep their links, they are what frees t.
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                Term_ const* c = t->get_child(i);
                if (!is_free_in_this_session(c) && is_still_a_child_of_term_in_this_session(c, t)) {
                    remove_from_parent_list_for_this_session(c, t);
                    Term_ const* p = nullptr;
                    // With one parent left, the child may now be free under it; with none left, it
                    // has dropped out of the formula and its own links have to go too. Both cases
                    // are settled when it is dequeued.
                    if (has_lt_two_parents_in_this_session(c, p) && !is_in_queue(c)) {
                        enqueue(c);
                    }
                }
            }
        } else {
            Term_ const* p = nullptr;
            // The root has no parents either but is still in use, so it must not be taken for a
            // dropped term.
            if (t != root && has_lt_two_parents_in_this_session(t, p) && p == nullptr) {
                // Everything above t is replaced: t no longer occurs.
                for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                    Term_ const* c = t->get_child(i);
                    if (is_still_a_child_of_term_in_this_session(c, t)) {
                        remove_from_parent_list_for_this_session(c, t);
                        if (!is_in_queue(c)) {
                            enqueue(c);
                        }
                    }
                }
            }
        }
        // This is how a region grows: once t is replaced and has a single parent p, t is a free
        // operand of p, so p gets tested. If x frees t and t frees u, the queue goes from t to u
        // and only u's proxy is left in the result.
        Term_ const* p = nullptr;
        if (is_free_in_this_session(t) && has_lt_two_parents_in_this_session(t, p) && p != nullptr &&
            !is_replaceable(p) && !is_in_queue(p)) {
            enqueue(p);
        }
    }
    return evaluate_according_to_replacabe_terms(root);
}

// Expects the queue to hold exactly the reused terms. A term is queued only if it is neither
// waiting nor restored, so each is handled at most once and the loop ends.
Term_ const* FreeCoder::calculate_constraints_that_must_be_restored()
{
    Term_ const* conj = term_manager->make_true();
    std::vector<Term_ const*> constants;
    hsh::HashSet<Term_ const*> seen;
    while (!queue.empty()) {
        Term_ const* p = dequeue();
        restore_unconstraint_formula_for_proxy(p, conj);
        auto fc = free_child_proxy.find(p);
        if (fc != free_child_proxy.end()) {
            Term_ const* q = fc->second;
            auto d = definitions.find(q);
            // A proxy may have several free operands. If another one still satisfies a test, the
            // proxy remains unconstrained and its definition stays out of the conjunction;
            // otherwise it is queued and the check moves on to the term it frees.
            if ((d == definitions.end() || !apply_freerulers(tests, d->second, false)) && !is_in_queue(q) &&
                !has_its_unconstraint_part_restored(q)) {
                enqueue(q);
            }
        }
        // The constants of p's definition are constrained by it now; those
        // that free another proxy no longer do.
        auto def = definitions.find(p);
        if (def == definitions.end()) {
            continue;
        }
        constants.clear();
        seen.clear();
        walk_stack.clear();
        walk_stack.push_back(def->second);
        while (!walk_stack.empty()) {
            Term_ const* s = walk_stack.back();
            walk_stack.pop_back();
            if (!seen.insert(s).second) {
                continue;
            }
            if (is_constant(s)) {
                constants.push_back(s);
            }
            for (std::uint64_t i = 0, n = s->get_arity(); i < n; ++i) {
                walk_stack.push_back(s->get_child(i));
            }
        }
        for (Term_ const* k : constants) {
            auto kp = free_child_proxy.find(k);
            // Replacing a term cuts the links of its constrained operands, so such an operand may
            // have become free elsewhere and now free another proxy. With p's definition back in
            // force that no longer holds. Constants that free p itself are skipped, as p's
            // constraint is already restored.
            if (kp != free_child_proxy.end() && kp->second != p && !is_in_queue(k) &&
                !has_its_unconstraint_part_restored(k)) {
                enqueue(k);
            }
        }
    }
    return conj;
}

void FreeCoder::restore_unconstraint_formula_for_proxy(Term_ const* p, Term_ const*& conj)
{
    // Must come before the caller tests the proxy that p frees:
    // child_still_frees_parent_in_current_session() reads this set and would otherwise still count
    // p as free.
    restored.insert(p);
    auto def = definitions.find(p);
    // A free input is its own definition, so it is marked restored but adds no constraint, which
    // would only say p = p.
    if (def != definitions.end() && def->second != p) {
        Term_ const* d = def->second;
        Term_ const* c = p->get_symbol()->get_output_type() == term_manager->get_bool_type()
                             ? term_manager->make_iff(d, p)
                             : term_manager->make_equal(d, p);
        if (log_on()) {
            log(2) << "restoring the constraint for " << p->to_str() << " <== " << c->to_shallow_str() << endlog;
        }
        conj = term_manager->make_and(conj, c);
    }
    record(CONSTRAINT_RESTORED, p);
}

// Callers check this before building a line, which spares them turning terms into strings when
// nothing is written.
bool FreeCoder::log_on() const
{
    return logger->verbosity >= 2 && logger->section_enabled("FREECODER");
}

Logger& FreeCoder::log(int level)
{
    return (*logger)("FREECODER") << loglevel(level) << "FREECODER - ";
}

} // namespace bron
