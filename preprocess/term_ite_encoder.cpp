// Term if-then-else goes to the solvers as two clauses per ite term; before
// that, simplifications remove the ite terms that the formula's own
// structure or constant leaves already decide.
#include "preprocess/term_ite_encoder.h"

#include "foundation/termination_test.h"
#include "terms/term_manager.h"

namespace bron {

namespace {

// Removes if-then-else terms from a formula and defines a remaining one by two clauses. simplify
// runs up to two passes: a walk that collapses an ite lying under its own assumed condition, then
// a bottom-up rewrite that merges directly nested ites and turns atoms over trees of constants
// into Boolean structure. The second pass uses one visitor callback for two jobs, chosen by mode,
// each with its own cache. These caches outlive a call, while path conditions, settled terms and
// the call counter start afresh in simplify. Encoding uses none of this state.
const char* const SIMPLIFICATION_OFF =
    "can't perform Term-ITE simplifications because they are not enabled in the TermManager";

} // namespace

// The left id is shifted into the high half, while the symbol and right ids are summed, so
// exchanging those two numbers gives the same hash. The equality below compares all three pointers
// and so tells such keys apart.
std::uint64_t TermIteEncoder::hash_eq::operator()(const SimpleConvKey& k) const
{
    return (k.left->get_id() << 32) + k.symbol->get_id() + k.right->get_id();
}

bool TermIteEncoder::hash_eq::operator()(const SimpleConvKey& a, const SimpleConvKey& b) const
{
    return a.symbol == b.symbol && a.left == b.left && a.right == b.right;
}

TermIteEncoder::TermIteEncoder(TermManager* m, bool ite_min, int limit, bool term_ite_simpl)
    : manager(m), termination_test(nullptr), ite_minimization(ite_min), call_limit(limit), calls(0),
      term_ite_simplification(term_ite_simpl), mode(0), walker(this, true)
{
}

// The test's result is not read, so a test can stop the work only by throwing. With no test set,
// this does nothing.
void TermIteEncoder::poll() const
{
    if (termination_test != nullptr) {
        (*termination_test)();
    }
}

bool TermIteEncoder::is_ite(const Term_* t) const
{
    return manager->is_term_ite(t->get_symbol(), nullptr);
}

bool TermIteEncoder::is_bool_atom(const Term_* t) const
{
    const Symbol* s = t->get_symbol();
    return s->get_output_type() == manager->get_bool_type() && s != manager->get_and_symbol() &&
           s != manager->get_or_symbol() && s != manager->get_not_symbol() && s != manager->get_iff_symbol() &&
           s != manager->get_true_symbol() && s != manager->get_false_symbol();
}

void TermIteEncoder::encode_ite(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints)
{
    const Term_* c = t->get_child(0);
    const Term_* not_c = m->make_not(c);
    const Term_* then_eq = m->make_equal(t, t->get_child(1));
    constraints.push_back(m->make_or(not_c, then_eq));
    const Term_* else_eq = m->make_equal(t, t->get_child(2));
    constraints.push_back(m->make_or(c, else_eq));
}

bool TermIteEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                hsh::HashSet<const Term_*>&)
{
    encode_ite(m, t, constraints);
    return true;
}

const Term_* TermIteEncoder::simplify(const Term_* f)
{
    if (ite_minimization) {
        // This state belongs to one formula: leftover path conditions would collapse terms under
        // assumptions that do not hold here, and an old count would use up the new call's limit.
        path_conditions.clear();
        settled.clear();
        calls = 0;
        int collapsed = 0;
        bool keeps_ite = false;
        f = aggressively_simplify(f, collapsed, keeps_ite);
    }
    if (term_ite_simplification) {
        if (!manager->simplification_enabled) {
            throw ConstraintEncoder::error(SIMPLIFICATION_OFF);
        }
        f = do_basic_simplifications(f);
    }
    return f;
}

// Depth-first with an explicit stack, since formulas nest far deeper than
// the call stack allows.
const Term_* TermIteEncoder::aggressively_simplify(const Term_* root, int& collapsed, bool& keeps_ite)
{
    // Each frame stands for one recursive call and is resumed by its stage. In ite(c, f(ite(c, a,
    // b)), d) the outer frame assumes c while its then-branch is walked, and the inner one finds c
    // assumed and yields a. The result is ite(c, f(a), d), with collapsed raised by one.
    struct Frame {
        const Term_* t;
        std::size_t stage; // ite: 0 condition, 1 condition done, 2 then-branch, 3 done; else: next child
        const Term_* cond;
        bool inserted;
        bool keeps;
        std::size_t base; // first slot of this frame's children in `results`
    };
    std::vector<Frame> stack;
    std::vector<const Term_*> results;
    const Term_* ret = nullptr;
    bool ret_keeps = false;
    bool ret_written = false;

    // Either pushes a frame for t or sets the return registers at once.
    auto enter = [&](const Term_* t) {
        // Limit 0 means no limit. With limit 2, the first two entries see calls at 0 and 1 and go
        // on, while the third sees 2 and gets its term back unchanged. Settled terms use up the
        // limit too, since they are looked up afterwards.
        if (call_limit != 0) {
            bool spent = calls >= static_cast<std::uint64_t>(call_limit);
            ++calls;
            if (spent) {
                ret = t;
                ret_keeps = false;
                ret_written = false;
                return;
            }
        }
        if (settled.find(t) != settled.end()) {
            ret = t;
            ret_keeps = false;
            ret_written = true;
            return;
        }
        stack.push_back(Frame{t, 0, nullptr, false, false, results.size()});
    };

    enter(root);
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Term_* t = f.t;
        if (is_ite(t)) {
            if (f.stage == 0) {
                const Term_* c = t->get_child(0);
                if (path_conditions.find(c) != path_conditions.end()) {
                    f.cond = c;
                    f.stage = 2;
                } else {
                    // The stage must change before enter runs, because enter may push onto the
                    // stack and leave the reference f dangling.
                    f.stage = 1;
                    enter(c);
                }
                continue;
            }
            if (f.stage == 1) {
                f.cond = ret;
                f.stage = 2;
                continue;
            }
            if (f.stage == 2) {
                // The condition may have been rewritten by now and can match an assumed one where
                // the original did not. Only the frame that inserted a condition erases it, or an
                // inner ite would end the outer one's assumption.
                if (path_conditions.find(f.cond) != path_conditions.end()) {
                    ++collapsed;
                } else {
                    path_conditions.insert(f.cond);
                    f.inserted = true;
                }
                f.stage = 3;
                enter(t->get_child(1));
                continue;
            }
            const Term_* then_branch = ret;
            bool flag_then = ret_keeps;
            if (f.inserted) {
                // The assumption ends with the then-branch. The else-branch enters the new term as
                // it stands, since path_conditions holds only conditions taken as true.
                path_conditions.erase(f.cond);
                const Term_* cond = f.cond;
                stack.pop_back();
                ret = manager->make_term_ite(cond, then_branch, t->get_child(2));
                ret_keeps = true;
            } else {
                // The condition holds on this path: the term is its then-branch.
                if (!flag_then) {
                    settled.insert(then_branch);
                }
                stack.pop_back();
                ret = then_branch;
                ret_keeps = flag_then;
            }
            ret_written = true;
            continue;
        }
        if (f.stage > 0) {
            results.push_back(ret);
            f.keeps = f.keeps || (ret_written && ret_keeps);
        }
        if (f.stage < t->get_arity()) {
            const Term_* child = t->get_child(f.stage);
            ++f.stage;
            enter(child);
            continue;
        }
        // The slots from base on hold this term's rewritten children in order: with base 3 and two
        // children, slots 3 and 4. Cutting back to base keeps the enclosing frames' results
        // intact.
        args.assign(results.begin() + static_cast<std::ptrdiff_t>(f.base), results.end());
        results.resize(f.base);
        const Term_* rebuilt = manager->do_make_term(t->get_symbol(), args);
        bool keeps = f.keeps;
        if (!keeps) {
            settled.insert(rebuilt);
        }
        stack.pop_back();
        ret = rebuilt;
        ret_keeps = keeps;
        ret_written = true;
    }
    if (ret_written) {
        keeps_ite = ret_keeps;
    }
    return ret;
}

const Term_* TermIteEncoder::do_basic_simplifications(const Term_* f)
{
    mode = 0;
    walker.set_marks(&manager->get_scratch_marks());
    walker.visit(f, true);
    return rewrite_cache.find(f)->second;
}

int TermIteEncoder::visit(const Term_* t, bool preorder)
{
    if (mode == 0) {
        return visit_simpl_1(t, preorder);
    }
    if (mode == 1) {
        return visit_simpl_2(t, preorder);
    }
    return 0;
}

// Works on the way back up, when the children's results are already in rewrite_cache. Rebuilding
// over them can give a different term r that was handled before, so the cache is asked under r
// first, and the result is filed under t for the parents to find.
int TermIteEncoder::visit_simpl_1(const Term_* t, bool preorder)
{
    if (preorder) {
        return 2;
    }
    poll();
    const Term_* r = t;
    if (t->get_arity() > 0) {
        args.clear();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            args.push_back(rewrite_cache.find(t->get_child(i))->second);
        }
        r = manager->make_term(t->get_symbol(), args);
    }
    const Term_* result;
    auto hit = rewrite_cache.find(r);
    if (hit != rewrite_cache.end()) {
        result = hit->second;
    } else if (is_ite(r)) {
        result = do_trivial_ite_simplifications(r);
        rewrite_cache[r] = result;
    } else if (is_bool_atom(r)) {
        result = do_simplify_special_case(r);
    } else {
        result = r;
    }
    rewrite_cache[t] = result;
    return 2;
}

// Merges one level of nesting on each side; deeper levels rely on the children having been
// simplified first. ite(c, ite(c, x, y), b) becomes ite(c, x, b), and an inner condition not c
// picks y instead. On the else side the choice is reversed: ite(c, a, ite(c, x, y)) becomes ite(c,
// a, y).
const Term_* TermIteEncoder::do_trivial_ite_simplifications(const Term_* t)
{
    const Term_* c = t->get_child(0);
    const Term_* n = manager->make_not(c);
    const Term_* a = t->get_child(1);
    const Term_* b = t->get_child(2);
    const Term_* term = t;
    if (is_ite(a)) {
        if (a->get_child(0) == c) {
            term = manager->make_term_ite(c, a->get_child(1), b);
        } else if (a->get_child(0) == n) {
            term = manager->make_term_ite(c, a->get_child(2), b);
        }
    }
    // The make-time simplifier may have removed the if-then-else already.
    if (!is_ite(term) || term->get_child(0) != c) {
        return term;
    }
    const Term_* then_branch = term->get_child(1);
    b = term->get_child(2);
    if (is_ite(b)) {
        if (b->get_child(0) == n) {
            return manager->make_term_ite(c, then_branch, b->get_child(1));
        }
        if (b->get_child(0) == c) {
            return manager->make_term_ite(c, then_branch, b->get_child(2));
        }
    }
    return term;
}

const Term_* TermIteEncoder::do_simplify_special_case(const Term_* t)
{
    if (t->get_arity() != 2) {
        return t;
    }
    // Both arguments must be ite trees whose leaves are true, false or numerals; a single other
    // leaf returns the atom unchanged. The seen set keeps shared subtrees from being scanned
    // twice.
    hsh::HashSet<const Term_*> seen;
    std::vector<const Term_*> todo{t->get_child(1), t->get_child(0)};
    while (!todo.empty()) {
        const Term_* u = todo.back();
        todo.pop_back();
        if (!seen.insert(u).second) {
            continue;
        }
        if (is_ite(u)) {
            todo.push_back(u->get_child(2));
            todo.push_back(u->get_child(1));
        } else if (u != manager->make_true() && u != manager->make_false() &&
                   !(u->get_arity() == 0 && manager->is_number(u->get_symbol(), nullptr))) {
            return t;
        }
    }
    // Restores the mode on an exception from poll as well, or a later walk step would run the
    // wrong callback.
    struct ModeGuard {
        int& mode;
        int saved;
        ~ModeGuard() { mode = saved; }
    } guard{mode, mode};
    mode = 1;
    // The member walker may be in the middle of the very walk that led here, so the nested walk
    // gets a visitor of its own.
    TermVisitor<TermIteEncoder> local(this, true);
    local.visit(t, true);
    return conversion_cache.find(t)->second;
}

bool TermIteEncoder::can_use_simple_conversion(const Term_* t) const
{
    return is_bool_atom(t) && t->get_arity() == 2 && manager->is_interpreted(t->get_symbol());
}

int TermIteEncoder::visit_simpl_2(const Term_* t, bool preorder)
{
    auto hit = conversion_cache.find(t);
    if (hit != conversion_cache.end() && hit->second != nullptr) {
        return 1;
    }
    if (preorder) {
        if (can_use_simple_conversion(t)) {
            const Term_* r = do_simple_conversion(t);
            conversion_cache[t] = r;
            return 1;
        }
        return 2;
    }
    poll();
    const Term_* r = t;
    if (t->get_arity() > 0) {
        std::vector<const Term_*> children;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            children.push_back(conversion_cache.find(t->get_child(i))->second);
        }
        r = manager->make_term(t->get_symbol(), children);
    }
    conversion_cache[t] = r;
    return 2;
}

const Term_* TermIteEncoder::do_simple_conversion(const Term_* t)
{
    if (t->get_arity() != 2) {
        return t;
    }
    auto hit = conversion_cache.find(t);
    if (hit != conversion_cache.end() && hit->second != nullptr) {
        return hit->second;
    }
    return do_simple_conversion(t, t->get_child(0), t->get_child(1));
}

// Splits the left argument first. An explicit stack, since if-then-else
// chains over numerals (lookup tables) run far deeper than the call stack.
const Term_* TermIteEncoder::do_simple_conversion(const Term_* atom, const Term_* x, const Term_* y)
{
    // Pushes the symbol down to the leaves and rebuilds the conditions above it as Boolean
    // structure. For ite(p, 1, 2) = 1 the parts are 1 = 1 and 2 = 1; where the manager reduces
    // these to true and false, make_bool_ite returns just p.
    struct Frame {
        const Term_* x;
        const Term_* y;
        int stage; // 0 new, 1 then-part pending, 2 else-part pending
        const Term_* then_part;
    };
    const Symbol* s = atom->get_symbol();
    std::vector<Frame> stack{Frame{x, y, 0, nullptr}};
    const Term_* ret = nullptr;
    while (!stack.empty()) {
        Frame& f = stack.back();
        const Term_* split = is_ite(f.x) ? f.x : f.y;
        if (f.stage == 0) {
            // Shared subtrees make the same pair come up repeatedly, and this memo lets each be
            // split once. It is kept across atoms and calls.
            auto hit = simple_conversions.find(SimpleConvKey{s, f.x, f.y});
            if (hit != simple_conversions.end()) {
                ret = hit->second;
                stack.pop_back();
                continue;
            }
            poll();
            if (!is_ite(split)) {
                std::vector<const Term_*> pair{f.x, f.y};
                ret = manager->make_term(s, pair);
                simple_conversions[SimpleConvKey{s, f.x, f.y}] = ret;
                stack.pop_back();
                continue;
            }
            f.stage = 1;
            Frame then_frame = split == f.x ? Frame{f.x->get_child(1), f.y, 0, nullptr}
                                            : Frame{f.x, f.y->get_child(1), 0, nullptr};
            stack.push_back(then_frame);
            continue;
        }
        if (f.stage == 1) {
            f.then_part = ret;
            f.stage = 2;
            Frame else_frame = split == f.x ? Frame{f.x->get_child(2), f.y, 0, nullptr}
                                            : Frame{f.x, f.y->get_child(2), 0, nullptr};
            stack.push_back(else_frame);
            continue;
        }
        ret = make_bool_ite(split->get_child(0), f.then_part, ret);
        simple_conversions[SimpleConvKey{s, f.x, f.y}] = ret;
        stack.pop_back();
    }
    return ret;
}

// Tries the short forms before (c and t) or (not c and e). If e is not t, the value is t under c
// and not t otherwise, which is c iff t; if t is not e, it is not (c iff e). The tests compare
// pointers, so a missed match costs only a longer formula.
const Term_* TermIteEncoder::make_bool_ite(const Term_* c, const Term_* t, const Term_* e)
{
    const Symbol* not_symbol = manager->get_not_symbol();
    if (t == e) {
        return t;
    }
    if (t == manager->make_true() && e == manager->make_false()) {
        return c;
    }
    if (t == manager->make_false() && e == manager->make_true()) {
        return manager->make_not(c);
    }
    if (e->get_symbol() == not_symbol && e->get_child(0) == t) {
        return manager->make_iff(c, t);
    }
    if (t->get_symbol() == not_symbol && t->get_child(0) == e) {
        return manager->make_not(manager->make_iff(c, e));
    }
    const Term_* then_part = manager->make_and(c, t);
    const Term_* not_c = manager->make_not(c);
    const Term_* else_part = manager->make_and(not_c, e);
    return manager->make_or(then_part, else_part);
}

} // namespace bron
