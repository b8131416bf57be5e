// The ie-local form of a resolution proof. Only chains that resolve on a
// mixed literal are binarised and raised; the rest of the proof is reused,
// and the chains above a rewritten one are rebuilt around the sub-proof,
// which may now prove a smaller clause. Every node made here is kept in the
// created list until the call ends, so the rewriters pass plain pointers.
#include "itp/ie_local_proof_builder.h"

#include <iostream>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "itp/atom_classifier.h"
#include "proof/proof_walk.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"

namespace bron {
namespace itp {

namespace dp = dpll::proof;
using proof::Proof;
using proof::ProofLitSet;

namespace {

// The resolutions on mixed literals above a proof are bounded by its depth;
// a deeper raise gives up instead of exhausting the call stack.
const int MAX_RAISE_DEPTH = 4000;

// Gives the clause of a leaf, a hypothesis or a theory lemma, and null for any other node, which
// the walks below use to tell leaves from resolutions.
dpll::Clause const* clause_of(Proof* p)
{
    if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(p)) {
        return hyp->clause;
    }
    if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(p)) {
        return lemma->clause;
    }
    return nullptr;
}

// Clears the low bit, which holds the sign: 7 becomes 6, and 6 stays 6.
dpll::Lit positive(dpll::Lit l) { return l & ~1; }

} // namespace

// The tables are keyed by bare node pointers, so they are emptied before the releases that may
// free those nodes.
void IeLocalProofBuilder::reset()
{
    lit_sets.clear();
    rewritten.clear();
    raised.clear();
    binary.clear();
    while (!created.empty()) {
        Proof* p = created.back();
        created.pop_back();
        Proof::release(p);
    }
}

// --- helpers -----------------------------------------------------------------------------

bool IeLocalProofBuilder::must_raise(dpll::Lit l) const
{
    // A variable without a term cannot be mixed, so its resolutions stay where they are.
    Term_ const* atom = classifier->term_of(dpll::var(l));
    return atom != nullptr && classifier->term_is_mixed(atom);
}

// Accepts any chain with at least one step and does not check that there is just one. The
// accessors below read the front step alone, so the raising code must work on nodes in binary
// form.
dp::BooleanResolutionChain* IeLocalProofBuilder::as_binary(Proof* p) const
{
    auto* c = dynamic_cast<dp::BooleanResolutionChain*>(p);
    return c != nullptr && !c->chain.empty() ? c : nullptr;
}

// Takes over one reference on first, which the caller must have retained, and leaves the new
// node's own reference with the created list.
dp::BooleanResolutionChain* IeLocalProofBuilder::new_res(Proof* first)
{
    auto* c = new dp::BooleanResolutionChain(first);
    created.push_back(c);
    return c;
}

// The casts in these three accessors are unchecked; call them on nodes that as_binary accepted,
// since the other two also need a front step.
Proof* IeLocalProofBuilder::get_first(Proof* chain) const
{
    return static_cast<dp::BooleanResolutionChain*>(chain)->first;
}

Proof* IeLocalProofBuilder::get_second(Proof* chain) const
{
    return static_cast<dp::BooleanResolutionChain*>(chain)->chain.front().second;
}

dpll::Lit IeLocalProofBuilder::get_pivot(Proof* chain) const
{
    return static_cast<dp::BooleanResolutionChain*>(chain)->chain.front().first;
}

// A node with no recorded set counts as holding no literal, so sets must be built before a false
// answer here can be relied on.
bool IeLocalProofBuilder::has_lit(Proof* node, dpll::Lit l) const
{
    auto found = lit_sets.find(node);
    return found != lit_sets.end() && found->second.find(l);
}

void IeLocalProofBuilder::update_lit_set(Proof* from, Proof* to)
{
    // Copied first, because set_of(to) may add an entry to the table and move the set that a
    // reference would point to.
    ProofLitSet add = set_of(from);
    set_of(to).insert(add);
}

void IeLocalProofBuilder::update_lit_set(Proof* node, dpll::Clause const& clause)
{
    ProofLitSet& s = set_of(node);
    for (dpll::Lit l : clause) {
        s.insert(l);
    }
}

void IeLocalProofBuilder::remove_pivot_from_lit_set(Proof* node, dpll::Lit l)
{
    ProofLitSet& s = set_of(node);
    s.erase(l);
    s.erase(dpll::neg(l));
}

// Walks the three sets in step, passing over the pivot literals, and fails at the first literal of
// c that neither premise offers next. With l = 6, first {4, 7}, second {6, 10} and c {4, 10}: 6 is
// passed over, 4 matches first, 7 is passed over, 10 matches second. A false answer costs stitch
// no more than computing the set itself.
bool IeLocalProofBuilder::lit_set_contained(Proof* c, Proof* first, dpll::Lit l, Proof* second) const
{
    auto get = [this](Proof* p) {
        auto found = lit_sets.find(p);
        return found == lit_sets.end() ? ProofLitSet() : found->second;
    };
    ProofLitSet cs = get(c);
    // An unrecorded set is treated like an empty one.
    if (cs.empty()) {
        return true;
    }
    ProofLitSet a = get(first);
    ProofLitSet b = get(second);
    dpll::Lit const* i = a.begin();
    dpll::Lit const* j = b.begin();
    auto skip = [](dpll::Lit const*& r, dpll::Lit const* end, dpll::Lit x) {
        if (r != end && *r == x) {
            ++r;
        }
    };
    for (dpll::Lit x : cs) {
        skip(i, a.end(), dpll::neg(l));
        skip(j, b.end(), l);
        if (i != a.end() && *i == x) {
            ++i;
        } else if (j != b.end() && *j == x) {
            ++j;
        } else {
            return false;
        }
    }
    return true;
}

// A node may move from being its own form to a rewritten one, or be recorded again with the same
// form. A second, different form would let parts of the proof disagree about the node, so it is an
// error.
void IeLocalProofBuilder::set_raised(Proof* n, Proof* form)
{
    auto found = raised.find(n);
    if (found != raised.end()) {
        if (found->second != n && found->second != form) {
            throw error("set_raised on an already-raised proof");
        }
        found->second = form;
        return;
    }
    raised.insert(std::make_pair(n, form));
}

// A node with no record stands for itself.
Proof* IeLocalProofBuilder::get_raised(Proof* n) const
{
    auto found = raised.find(n);
    return found == raised.end() ? n : found->second;
}

// --- literal sets ----------------------------------------------------------------------------

void IeLocalProofBuilder::build_lit_set(Proof* root)
{
    // Null counts as not done, so a null premise is pushed and then reported instead of being
    // skipped.
    auto done = [this](Proof* p) { return p != nullptr && lit_sets.find(p) != lit_sets.end(); };
    std::vector<Proof*> stack{root};
    while (!stack.empty()) {
        Proof* n = stack.back();
        if (n == nullptr) {
            throw error("unrecognized proof step");
        }
        if (done(n)) {
            stack.pop_back();
            continue;
        }
        if (dpll::Clause const* c = clause_of(n)) {
            stack.pop_back();
            update_lit_set(n, *c);
            continue;
        }
        auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n);
        if (chain == nullptr) {
            throw error("unrecognized proof step");
        }
        // The node stays on the stack below its premises and is met again when they are done. The
        // explicit stack keeps deep proofs from using up the call stack.
        if (proof::push_unfinished_premises(chain, stack, done)) {
            continue;
        }
        stack.pop_back();
        ProofLitSet s = set_of(chain->first);
        for (auto const& step : chain->chain) {
            // The premise brings its pivot literal along, so the union comes before the two
            // erasures. From {4, 7} and {6, 10} on pivot 6 the result is {4, 10}.
            s.insert(set_of(step.second));
            s.erase(step.first);
            s.erase(dpll::neg(step.first));
        }
        set_of(n).swap(s);
    }
}

// --- binarisation ------------------------------------------------------------------------------

Proof* IeLocalProofBuilder::make_binary(Proof* root)
{
    auto done = [this](Proof* p) { return p != nullptr && binary.find(p) != binary.end(); };
    std::vector<Proof*> stack{root};
    while (!stack.empty()) {
        Proof* n = stack.back();
        if (n == nullptr) {
            throw error("unrecognized proof rule");
        }
        if (done(n)) {
            stack.pop_back();
            continue;
        }
        auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n);
        if (chain == nullptr) {
            stack.pop_back();
            if (dpll::Clause const* c = clause_of(n)) {
                // Leaves get their literal sets here, so every node of the binary form can answer
                // has_lit during raising.
                update_lit_set(n, *c);
            }
            binary[n] = n;
            continue;
        }
        if (proof::push_unfinished_premises(chain, stack, done)) {
            continue;
        }
        stack.pop_back();
        Proof* first = binary[chain->first];
        first->retain();
        auto* current = new dp::BooleanResolutionChain(first);
        ProofLitSet s = set_of(first);
        // Nests the steps from the left: first a with steps (l, b) and (m, c) becomes the
        // resolution on m of c with the resolution on l of a and b.
        for (std::size_t i = 0; i < chain->chain.size(); ++i) {
            dpll::Lit l = chain->chain[i].first;
            Proof* premise = binary[chain->chain[i].second];
            premise->retain();
            current->add_to_chain(l, premise);
            s.insert(set_of(premise));
            s.erase(l);
            s.erase(dpll::neg(l));
            // Inner nodes need their own sets too, since raising takes the resolutions apart one
            // by one.
            set_of(current) = s;
            if (i + 1 < chain->chain.size()) {
                // The outer node takes over the reference on the inner one. Hence only the
                // outermost goes into the created list, and releasing it lets go of the rest.
                current = new dp::BooleanResolutionChain(current);
            }
        }
        set_of(current) = s;
        created.push_back(current);
        binary[n] = current;
    }
    return binary[root];
}

// --- raising -------------------------------------------------------------------------------------

Proof* IeLocalProofBuilder::stitch(Proof* first, dpll::Lit l, Proof* second, Proof* replaced)
{
    // Without the pivot, first already proves a clause no larger than the resolvent would be, so
    // the resolution is dropped. This is how rewritten proofs come to prove smaller clauses; the
    // test on second is the mirror image.
    if (!has_lit(first, dpll::neg(l))) {
        return first;
    }
    if (!has_lit(second, l)) {
        return second;
    }
    // The interpolator takes a mixed pivot only in the canonical form: the
    // negated pivot in the first premise, the positive one as the step.
    dpll::Lit step = l;
    Proof* a = first;
    Proof* b = second;
    if (dpll::sign(l) != 0 && must_raise(l)) {
        // With l = 7 mixed, second holds 7 and first holds 6. The step becomes 6, second moves to
        // the front and first becomes the step's premise.
        step = dpll::neg(l);
        a = second;
        b = first;
    }
    // The new chain keeps a reference on each premise, while the callers keep theirs.
    a->retain();
    b->retain();
    dp::BooleanResolutionChain* c = new_res(a);
    c->add_to_chain(step, b);
    if (replaced != nullptr) {
        // The clause of the node being replaced is tried first as the new node's set. If the
        // premises do not account for it, the set is computed from them below.
        ProofLitSet shared = set_of(replaced);
        set_of(c).insert(shared);
        if (lit_set_contained(c, first, l, second)) {
            return c;
        }
    }
    ProofLitSet s = set_of(first);
    s.insert(set_of(second));
    s.erase(l);
    s.erase(dpll::neg(l));
    set_of(c).swap(s);
    return c;
}

Proof* IeLocalProofBuilder::raise(Proof* p)
{
    // Raising is for resolutions on mixed atoms. A premise handed back
    // unchanged is already in raised form; pushing its own pivot up would
    // put that pivot above mixed resolutions again.
    dp::BooleanResolutionChain* chain = as_binary(p);
    if (chain != nullptr && !must_raise(get_pivot(p))) {
        return p;
    }
    // A node met again (a premise handed back by a stitch) keeps the form it
    // was raised to: raising it anew would make a second, different one.
    auto known = raised.find(p);
    // Must come before the depth count, since a known form needs no further descent.
    if (known != raised.end()) {
        return known->second;
    }
    if (++raise_depth > MAX_RAISE_DEPTH) {
        // The throw skips the decrements of all enclosing calls, so the counter is cleared here.
        raise_depth = 0;
        throw error("ie-local proof too deep to raise");
    }
    Proof* out = do_raise(p);
    --raise_depth;
    return out;
}

// Exchanges the mixed resolution at p with resolutions in its premises, moving it toward the
// leaves. stitch builds the pieces and raise is called again on them, so the two functions recurse
// through each other.
Proof* IeLocalProofBuilder::do_raise(Proof* p)
{
    dp::BooleanResolutionChain* chain = as_binary(p);
    if (chain == nullptr) {
        return p;
    }
    dpll::Lit b = get_pivot(p);
    dpll::Lit v = positive(b);
    // The second premise holds the pivot b and the first its complement. So n becomes the premise
    // with the negated variable and ps the one with the positive, whichever way p was written.
    Proof* n = dpll::sign(b) != 0 ? get_second(p) : get_first(p);
    Proof* ps = dpll::sign(b) != 0 ? get_first(p) : get_second(p);
    dp::BooleanResolutionChain* nchain = as_binary(n);
    dp::BooleanResolutionChain* pchain = as_binary(ps);
    // The resolution itself in canonical form.
    auto canonical = [&]() -> Proof* {
        // The negated pivot is already in the first premise, so no new node is needed.
        if (get_first(p) == n) {
            return p;
        }
        n->retain();
        ps->retain();
        dp::BooleanResolutionChain* c = new_res(n);
        c->add_to_chain(v, ps);
        // Exchanging the premises leaves the proved clause as it was, so the set carries over.
        ProofLitSet s = set_of(p);
        set_of(c) = s;
        return c;
    };
    // Moves the resolution on v above the resolution q: each of q's premises
    // that holds the literal q's side brings is resolved with `other`.
    auto push_above = [&](Proof* q, Proof* other, bool q_holds_negated) -> Proof* {
        dpll::Lit u = get_pivot(q);
        Proof* q1 = get_first(q); // holds the complement of u
        Proof* q2 = get_second(q); // holds u
        dpll::Lit brought = q_holds_negated ? dpll::neg(v) : v;
        auto resolve = [&](Proof* side) {
            return q_holds_negated ? stitch(side, v, other, nullptr) : stitch(other, v, side, nullptr);
        };
        bool h1 = has_lit(q1, brought);
        bool h2 = has_lit(q2, brought);
        if (h1 && h2) {
            // Here other brings the complement of u into p's clause anyway. Resolving q1 alone
            // leaves nothing outside that clause, and q2 is not needed. The next test is the same
            // with the sides exchanged.
            if (has_lit(other, dpll::neg(u))) {
                return raise(resolve(q1));
            }
            if (has_lit(other, u)) {
                return raise(resolve(q2));
            }
            // Both premises need the resolution on v. From q1 {~v, ~u, a}, q2 {~v, u, b} and other
            // {v, c} come {~u, a, c} and {u, b, c}, which the final stitch on u joins to {a, b,
            // c}.
            Proof* left = raise(resolve(q1));
            Proof* right = raise(resolve(q2));
            return stitch(left, u, right, p);
        }
        Proof* x = h1 ? q1 : q2;
        Proof* y = h1 ? q2 : q1;
        // xl is the literal of q's pivot that x holds, and yl its complement, held by y.
        dpll::Lit xl = h1 ? dpll::neg(u) : u;
        dpll::Lit yl = dpll::neg(xl);
        // p's clause has xl through other, so it may remain and y drops out.
        if (has_lit(other, xl)) {
            return raise(resolve(x));
        }
        if (has_lit(other, yl)) {
            // p's clause has yl through other, so y alone proves enough and the resolution on v
            // disappears altogether.
            return raise(y);
        }
        // y lacks the literal being resolved, so it joins unchanged after x has been resolved with
        // other.
        return stitch(raise(resolve(x)), yl, y, p);
    };
    Proof* result;
    if (nchain == nullptr && pchain == nullptr) {
        // Two leaves leave nothing to move past; at most the order of the premises changes.
        result = canonical();
    } else if (nchain != nullptr && !must_raise(get_pivot(n))) {
        // The premise with the negated pivot is taken apart first. The raise calls inside
        // push_above then deal with what remains on either side.
        result = push_above(n, ps, true);
    } else if (pchain == nullptr) {
        result = canonical();
    } else {
        result = push_above(ps, n, false);
    }
    set_raised(p, result);
    return result;
}

// Works from the leaves down to c: when a node is taken, both premises have their raised forms
// recorded, and the node is rebuilt from those. The tables are shared between calls, so a
// sub-proof common to several chains is rewritten once.
void IeLocalProofBuilder::do_make_ie_local(Proof* c)
{
    Proof* bin = make_binary(c);
    auto done = [this](Proof* p) { return raised.find(p) != raised.end(); };
    std::vector<Proof*> stack{bin};
    while (!stack.empty()) {
        Proof* n = stack.back();
        if (done(n)) {
            stack.pop_back();
            continue;
        }
        dp::BooleanResolutionChain* chain = as_binary(n);
        if (chain == nullptr) {
            stack.pop_back();
            raised[n] = n;
            continue;
        }
        Proof* f = chain->first;
        Proof* s = chain->chain.front().second;
        if (proof::push_unfinished_premises(chain, stack, done)) {
            continue;
        }
        stack.pop_back();
        Proof* f2 = get_raised(f);
        Proof* s2 = get_raised(s);
        dpll::Lit g = chain->chain.front().first;
        Proof* m;
        if (must_raise(g)) {
            m = stitch(f2, g, s2, n);
            // If stitch handed back a premise, the resolution was not needed and that premise is
            // already in raised form.
            if (m != f2 && m != s2) {
                m = raise(m);
            }
        } else {
            // An unmixed resolution keeps its node unless a premise changed.
            m = f2 == f && s2 == s ? n : stitch(f2, g, s2, n);
        }
        set_raised(n, m);
    }
    // Filed under the original chain, not its binary form, because the final rebuild looks up
    // original nodes.
    rewritten[c] = get_raised(bin);
}

// --- the whole proof ------------------------------------------------------------------------------

void IeLocalProofBuilder::find_subproofs_to_rewrite(Proof* root, std::vector<Proof*>& out)
{
    // Null counts as done here and is passed over; the walks that rebuild the proof throw on it.
    auto done = [this](Proof* p) { return p == nullptr || rewritten.find(p) != rewritten.end(); };
    std::vector<Proof*> stack{root};
    while (!stack.empty()) {
        Proof* n = stack.back();
        if (done(n)) {
            stack.pop_back();
            continue;
        }
        auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n);
        if (chain != nullptr && proof::push_unfinished_premises(chain, stack, done)) {
            continue;
        }
        stack.pop_back();
        // Serves merely as a visited mark during this search. The entries are cleared at the end,
        // so that later lookups find real rewrites.
        rewritten[n] = n;
        if (chain == nullptr) {
            continue;
        }
        for (auto it = chain->chain.rbegin(); it != chain->chain.rend(); ++it) {
            if (must_raise(it->first)) {
                // Chains are listed after their premises, and one mixed step is enough to list a
                // chain.
                out.push_back(n);
                break;
            }
        }
    }
    rewritten.clear();
}

// The caller receives one reference on the result. A proof without mixed resolutions comes back as
// the same root, and the result is null when the rewritten root is no longer a resolution chain.
dp::BooleanResolutionChain* IeLocalProofBuilder::make_ie_local(dp::BooleanResolutionChain* root)
{
    reset();
    struct Reset {
        IeLocalProofBuilder* b;
        // Runs on a throw as well, so nodes made before a failure are released.
        ~Reset() { b->reset(); }
    } at_exit{this};
    raise_depth = 0;
    std::vector<Proof*> listed;
    find_subproofs_to_rewrite(root, listed);
    if (listed.empty()) {
        root->retain();
        return root;
    }
    for (Proof* c : listed) {
        do_make_ie_local(c);
    }
    auto done = [this](Proof* p) { return p != nullptr && rewritten.find(p) != rewritten.end(); };
    std::vector<Proof*> stack{root};
    while (!stack.empty()) {
        Proof* n = stack.back();
        if (n == nullptr) {
            throw error("unrecognized proof rule");
        }
        if (done(n)) {
            stack.pop_back();
            continue;
        }
        if (clause_of(n) != nullptr) {
            stack.pop_back();
            rewritten[n] = n;
            continue;
        }
        auto* h = dynamic_cast<dp::BooleanResolutionChain*>(n);
        if (h == nullptr) {
            throw error("unrecognized proof rule");
        }
        if (proof::push_unfinished_premises(h, stack, done)) {
            continue;
        }
        stack.pop_back();
        Proof* first = rewritten[h->first];
        // A chain whose premises all kept their nodes is reused as it is.
        bool same = first == h->first;
        bool tracking = lit_sets.find(first) != lit_sets.end();
        for (auto const& step : h->chain) {
            Proof* q = rewritten[step.second];
            same = same && q == step.second;
            tracking = tracking || lit_sets.find(q) != lit_sets.end();
        }
        if (same) {
            rewritten[n] = n;
            continue;
        }
        // A premise with a recorded set may prove less than before, so each step has to be
        // checked. That needs sets for all premises, including those that were not rewritten.
        if (tracking) {
            build_lit_set(first);
            for (auto const& step : h->chain) {
                build_lit_set(rewritten[step.second]);
            }
        }
        first->retain();
        dp::BooleanResolutionChain* cur = new_res(first);
        if (tracking) {
            ProofLitSet s = set_of(first);
            set_of(cur) = s;
        }
        for (auto const& step : h->chain) {
            dpll::Lit l = step.first;
            Proof* q = rewritten[step.second];
            if (!tracking) {
                // No premise has a recorded set, so the steps are copied without checking their
                // pivots.
                q->retain();
                cur->add_to_chain(l, q);
                continue;
            }
            // The literal to be resolved away is already gone, so this step would add nothing but
            // extra literals.
            if (!has_lit(cur, dpll::neg(l))) {
                continue;
            }
            if (has_lit(q, l)) {
                q->retain();
                cur->add_to_chain(l, q);
                update_lit_set(q, cur);
                remove_pivot_from_lit_set(cur, l);
            } else {
                // q proves its part without the pivot, so what was built so far is dropped and the
                // chain restarts from q. With cur {4, 7}, l = 6 and q {10}, the full resolvent {4,
                // 10} gives way to {10}.
                q->retain();
                cur = new_res(q);
                ProofLitSet s = set_of(q);
                set_of(cur) = s;
            }
        }
        // A chain left without steps proves just what its first premise proves.
        rewritten[n] = cur->chain.empty() ? cur->first : cur;
    }
    auto* out = dynamic_cast<dp::BooleanResolutionChain*>(rewritten[root]);
    if (out != nullptr) {
        // Retained before the guard releases the created list, which may hold the other reference
        // on this node.
        out->retain();
    }
    return out;
}

// --- debug print -----------------------------------------------------------------------------------

void IeLocalProofBuilder::print_lit(std::ostream& out, dpll::Lit l) const
{
    // A literal whose variable has no term is shown by number, as <5> or <~5>.
    Term_ const* atom = classifier->term_of(dpll::var(l));
    if (atom != nullptr) {
        out << (dpll::sign(l) != 0 ? "!" : "") << outshallowterm{classifier->get_solver()->term_manager(), atom};
    } else {
        out << "<" << (dpll::sign(l) != 0 ? "~" : "") << dpll::var(l) << ">";
    }
}

void IeLocalProofBuilder::log_proof(Proof* p, int indent)
{
    hsh::HashMap<Proof*, int> numbers;
    // Numbers are raised before use, so the first node printed is @2.
    int counter = 1;
    do_log_proof(p, indent, numbers, counter);
    std::cout << std::endl;
}

void IeLocalProofBuilder::do_log_proof(Proof* p, int indent, hsh::HashMap<Proof*, int>& numbers, int& counter)
{
    std::cout << std::string(static_cast<std::size_t>(indent < 0 ? 0 : indent), ' ');
    auto found = numbers.find(p);
    if (found != numbers.end()) {
        std::cout << "#" << found->second << std::flush;
        return;
    }
    // Numbered before its premises are printed; a shared node appears in full once as @n and
    // afterwards as #n.
    numbers[p] = ++counter;
    std::cout << "@" << counter;
    if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(p)) {
        std::cout << "(HYP: ";
        for (dpll::Lit l : *hyp->clause) {
            print_lit(std::cout, l);
            std::cout << " ";
        }
        std::cout << ")";
    } else if (auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(p)) {
        std::cout << "(RES:\n";
        do_log_proof(chain->first, indent + 1, numbers, counter);
        for (auto const& step : chain->chain) {
            Term_ const* atom = classifier->term_of(dpll::var(step.first));
            if (atom != nullptr) {
                std::cout << " [" << outshallowterm{classifier->get_solver()->term_manager(), atom} << "]\n";
            } else {
                std::cout << " [<" << (dpll::sign(step.first) != 0 ? "~" : "") << dpll::var(step.first) << ">]\n";
            }
            do_log_proof(step.second, indent + 1, numbers, counter);
        }
        std::cout << ")";
    } else if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(p)) {
        std::cout << "(TLEMMA: ";
        for (dpll::Lit l : *lemma->clause) {
            print_lit(std::cout, l);
            std::cout << " ";
        }
        std::cout << ")";
    } else {
        std::cout << "(PROOF: " << static_cast<void const*>(p) << ")";
    }
    std::cout << std::flush;
}

} // namespace itp
} // namespace bron
