// Proof compression by pivot recycling. The proof is binarised, safe-literal
// sets flow from the root to the leaves (a node is handled once all its
// parents are), redundant links are dropped and dead sub-proofs erased, and
// the result is rebuilt as single-step chains. Every walk keeps its own
// stack, so deep proofs do not exhaust the call stack.
#include "proof/proof_simplifier.h"

#include <iostream>

#include "dpll/dpll_proof.h"
#include "foundation/exception.h"
#include "proof/proof_walk.h"

namespace bron {
namespace proof {

namespace dp = dpll::proof;

namespace {

// Shrinks a resolution proof in three passes that simplify runs in order. First make_bin splits
// chains into binary nodes with parent counts, then do_simplify drops redundant premise links from
// the root downwards, and rebuild_proof turns what is left into chains again. The passes share
// tables keyed by raw node pointers, and visits changes its meaning between the last two: passes
// received from parents, then sub-proof sizes. The created list holds references to new nodes
// until the result of a pass has its own.
dpll::Lit positive(dpll::Lit l) { return l & ~1; }

} // namespace

void ProofSimplifier::release_created()
{
    // Newest first, so that a parent goes while the list still holds the premises created before
    // it, and its destructor does not set off a cascade through a deep proof.
    while (!created.empty()) {
        Proof* p = created.back();
        created.pop_back();
        Proof::release(p);
    }
}

void ProofSimplifier::reset()
{
    release_created();
    visits.clear();
    stack.clear();
    statuses.clear();
    lit_sets.clear();
    binary.clear();
    rebuilt.clear();
    modified = false;
}

ProofSimplifier::BinRes* ProofSimplifier::new_binres(Proof* first, dpll::Lit pivot, Proof* second)
{
    BinRes* r = new BinRes(first, pivot, second);
    // Links are counted, not distinct parents: a node used as both premises counts twice. Leaves
    // carry no count.
    for (Proof* p : {first, second}) {
        if (auto* b = dynamic_cast<BinRes*>(p)) {
            ++b->parent_count;
        }
    }
    return r;
}

// --- binarisation ------------------------------------------------------------------

ProofSimplifier::BinRes* ProofSimplifier::make_bin(Proof* root)
{
    // The image of a node is what stands for it in the binary proof: a
    // binary node, or the leaf itself.
    auto done = [this](Proof* p) { return binary.find(p) != binary.end(); };
    std::vector<Proof*> todo{root};
    while (!todo.empty()) {
        Proof* n = todo.back();
        if (n == nullptr) {
            throw Exception("missing premise in a proof");
        }
        if (done(n)) {
            todo.pop_back();
            continue;
        }
        auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(n);
        if (chain == nullptr) {
            todo.pop_back();
            binary[n] = n;
            continue;
        }
        // The chain waits on the stack until all its premises have images, so the lookups below
        // find real entries.
        if (push_unfinished_premises(chain, todo, done)) {
            continue;
        }
        todo.pop_back();
        Proof* current = binary[chain->first];
        for (auto const& step : chain->chain) {
            Proof* d = binary[step.second];
            // The binary node takes over one reference per premise, while the images in the table
            // are borrowed, so both are retained first.
            current->retain();
            d->retain();
            // The step literal is read as it occurs in d, and the negated side must come first.
            // Step literal 7 has its sign bit set, so d becomes first, the pivot is stored as 6
            // and current becomes second.
            BinRes* r = dpll::sign(step.first) != 0 ? new_binres(d, positive(step.first), current)
                                                     : new_binres(current, step.first, d);
            created.push_back(r);
            current = r;
        }
        binary[n] = current;
    }
    // A chain without steps has the image of its first premise, so the result is also null for a
    // chain that merely wraps a leaf.
    auto* out = dynamic_cast<BinRes*>(binary[root]);
    if (out != nullptr) {
        // Must precede release_created, which gives up the reference that created holds on the
        // root image.
        out->retain();
    }
    release_created();
    binary.clear();
    return out;
}

// --- compression ---------------------------------------------------------------------

void ProofSimplifier::drop(Proof*& link)
{
    // The link count falls at once, but the link's reference moves to the stack entry and is
    // released in do_erase_begin. The entry lands above the node being processed, so the dropped
    // premise is settled before that node takes its next step.
    Proof* q = link;
    if (auto* b = dynamic_cast<BinRes*>(q)) {
        --b->parent_count;
    }
    stack.push_back(q);
    statuses.push_back(ERASE);
    link = nullptr;
}

void ProofSimplifier::update_recycled(Proof* premise, ProofLitSet const& parent_set, dpll::Lit l, bool visited)
{
    ProofLitSet& s = lit_sets[premise];
    // The first parent to pass sets the premise's set, and later ones narrow it to what is safe on
    // every path. A parent set {4} with l = 6 gives {4, 6}; a second parent with {6} and l = 9
    // leaves {6}.
    if (visited) {
        s.intersect(parent_set, l);
    } else {
        s = parent_set;
        s.insert(l);
    }
}

void ProofSimplifier::do_simpl_erase_r(std::size_t entry)
{
    auto* r = static_cast<BinRes*>(stack[entry]);
    // Held as a separate set, because update_recycled adds entries to lit_sets while this one is
    // being read. The root has no entry and so starts with nothing safe.
    ProofLitSet safe;
    auto found = lit_sets.find(r);
    if (found != lit_sets.end()) {
        safe = found->second;
    }
    for (int side = 0; side < 2; ++side) {
        Proof* q = side == 0 ? r->first : r->second;
        if (q == nullptr) {
            continue;
        }
        std::uint32_t before = visits[q];
        // Each premise may also keep its own pivot literal, since this resolution removes it: the
        // negated pivot for first, the pivot for second.
        update_recycled(q, safe, side == 0 ? dpll::neg(r->pivot) : r->pivot, before > 0);
        visits[q] = before + 1;
    }
    stack.pop_back();
    statuses.pop_back();
    for (Proof* q : {r->first, r->second}) {
        auto* b = dynamic_cast<BinRes*>(q);
        // A premise is handled only when every remaining link to it has passed its set; earlier,
        // the set could still shrink and a drop based on it would be wrong.
        if (b != nullptr && visits[b] == b->parent_count) {
            stack.push_back(b);
            statuses.push_back(CHECK_PIVOT);
        }
    }
}

void ProofSimplifier::do_erase_begin(std::size_t entry)
{
    modified = true;
    Proof* q = stack[entry];
    auto* b = dynamic_cast<BinRes*>(q);
    if (b != nullptr && b->parent_count != 0) {
        // The dropped link may have been the last one awaited. With three parents of which two
        // have passed, the drop lowers the count to 2, so the node is ready and its entry is
        // reused. Otherwise a later parent will push it.
        if (visits[b] == b->parent_count) {
            statuses[entry] = CHECK_PIVOT;
        } else {
            stack.pop_back();
            statuses.pop_back();
        }
    } else {
        stack.pop_back();
        statuses.pop_back();
        if (b != nullptr) {
            // No links remain, so the node is dead and its premises lose a user each. Nulling the
            // links through drop also means that the node's destructor finds nothing to release,
            // and deep dead parts are erased by the stack instead of by recursion.
            if (b->first != nullptr) {
                drop(b->first);
            }
            if (b->second != nullptr) {
                drop(b->second);
            }
        }
    }
    Proof::release(q);
}

void ProofSimplifier::do_step(std::size_t entry)
{
    Proof* n = stack[entry];
    switch (statuses[entry]) {
    case CHECK_PIVOT: {
        auto* r = dynamic_cast<BinRes*>(n);
        if (r == nullptr) {
            stack.pop_back();
            statuses.pop_back();
            return;
        }
        // Set before drop pushes its entry, so the node resumes with the other check once the
        // erasure above it is finished.
        statuses[entry] = CHECK_NEG_PIVOT;
        auto found = lit_sets.find(r);
        // If the pivot is safe, second may stand alone, because the pivot it holds is resolved
        // away on every path below the root; first is then not needed.
        if (found != lit_sets.end() && found->second.find(r->pivot) && r->first != nullptr) {
            drop(r->first);
        }
        return;
    }
    case CHECK_NEG_PIVOT: {
        auto* r = static_cast<BinRes*>(n);
        statuses[entry] = PASS_SAFE_SETS;
        auto found = lit_sets.find(r);
        // Requiring first to be present ensures that at most one premise is dropped, so the node
        // always keeps one to be replaced by.
        if (r->first != nullptr && found != lit_sets.end() && found->second.find(dpll::neg(r->pivot)) &&
            r->second != nullptr) {
            drop(r->second);
        }
        return;
    }
    case PASS_SAFE_SETS:
        do_simpl_erase_r(entry);
        return;
    case ERASE:
        do_erase_begin(entry);
        return;
    }
}

bool ProofSimplifier::do_simplify(BinRes* root)
{
    // Expects visits and lit_sets to be empty, since leftover counts would be taken for passes
    // from parents.
    modified = false;
    stack.push_back(root);
    statuses.push_back(CHECK_PIVOT);
    while (!stack.empty()) {
        do_step(stack.size() - 1);
    }
    return modified;
}

// --- rebuild ---------------------------------------------------------------------------

void ProofSimplifier::init_lit_set(Proof* leaf)
{
    dpll::Clause const* c = nullptr;
    if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(leaf)) {
        c = hyp->clause;
    } else if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(leaf)) {
        c = lemma->clause;
    } else {
        throw Exception("unknown proof node");
    }
    ProofLitSet& s = lit_sets[leaf];
    for (dpll::Lit l : *c) {
        s.insert(l);
    }
}

void ProofSimplifier::update_lit_set(BinRes* r, int kind)
{
    auto single_parent = [](Proof* p) {
        auto* b = dynamic_cast<BinRes*>(p);
        return b != nullptr && b->parent_count == 1;
    };
    ProofLitSet out;
    auto take = [&](Proof* p) {
        ProofLitSet& s = lit_sets[p];
        // A premise with a single parent has its set moved out, not copied, as no other node will
        // ask for it. Its table entry is empty afterwards.
        if (single_parent(p)) {
            out.swap(s);
        } else {
            out = s;
        }
    };
    if (kind < 0) {
        take(r->first);
    } else if (kind > 0) {
        take(r->second);
    } else {
        // The starting set is preferably one that can be moved; other is then the premise whose
        // set is merged in.
        Proof* other = r->second;
        if (single_parent(r->first)) {
            take(r->first);
        } else if (single_parent(r->second)) {
            take(r->second);
            other = r->first;
        } else {
            take(r->first);
        }
        out.insert(lit_sets[other]);
        // Both signs go: {3, 6} and {2, 8} with pivot 2 unite to {2, 3, 6, 8} and leave {6, 8}.
        out.erase(r->pivot);
        out.erase(dpll::neg(r->pivot));
    }
    lit_sets[r].swap(out);
}

Proof* ProofSimplifier::rebuild_proof(BinRes* root)
{
    // The safe sets must go first, because init_lit_set adds to whatever entry it finds and from
    // here on the table holds actual clauses.
    clear_lit_sets();
    visits.clear(); // sub-proof sizes from here on
    auto done = [this](Proof* p) { return p == nullptr || rebuilt.find(p) != rebuilt.end(); };
    std::vector<Proof*> todo{root};
    while (!todo.empty()) {
        Proof* n = todo.back();
        if (done(n)) {
            todo.pop_back();
            continue;
        }
        auto* r = dynamic_cast<BinRes*>(n);
        if (r == nullptr) {
            todo.pop_back();
            init_lit_set(n);
            visits[n] = 1;
            rebuilt[n] = n;
            continue;
        }
        bool pushed = false;
        // Pushing second before first puts first on top, so it is finished first. A null link
        // counts as done.
        for (Proof* q : {r->second, r->first}) {
            if (!done(q)) {
                todo.push_back(q);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        todo.pop_back();
        // Sizes are tree sizes: a shared sub-proof is counted once per use.
        std::uint32_t size = 1;
        for (Proof* q : {r->first, r->second}) {
            if (q != nullptr) {
                size += visits[q];
            }
        }
        visits[r] = size;
        int kind;
        if (r->first == nullptr) {
            kind = 1;
        } else if (r->second == nullptr) {
            kind = -1;
        } else {
            // Earlier drops may have removed the pivot from a premise's clause. A premise that
            // lacks its pivot literal can replace the resolution by itself, so a real step remains
            // only if both still have theirs. If neither does, the smaller sub-proof wins and a
            // tie goes to second: sizes 3 and 5 pick first, 4 and 4 pick second.
            bool a = lit_sets[r->first].find(dpll::neg(r->pivot));
            bool b = lit_sets[r->second].find(r->pivot);
            if (a && b) {
                kind = 0;
            } else if (b) {
                kind = -1;
            } else if (a) {
                kind = 1;
            } else {
                kind = visits[r->first] < visits[r->second] ? -1 : 1;
            }
        }
        Proof* image;
        if (kind == 0) {
            Proof* first = rebuilt[r->first];
            Proof* second = rebuilt[r->second];
            first->retain();
            second->retain();
            auto* chain = new dp::BooleanResolutionChain(first);
            chain->add_to_chain(r->pivot, second);
            created.push_back(chain);
            image = chain;
        } else {
            // No new node is made: the resolution vanishes and its parents link straight to the
            // premise's image, which is borrowed.
            image = rebuilt[kind < 0 ? r->first : r->second];
        }
        // Comes after the choice of kind, because it may empty the premises' sets that the choice
        // reads.
        update_lit_set(r, kind);
        rebuilt[r] = image;
    }
    Proof* out = rebuilt[root];
    // Retained before release_created, which frees the new chains that the result does not reach.
    out->retain();
    release_created();
    rebuilt.clear();
    return out;
}

Proof* ProofSimplifier::simplify(Proof* root)
{
    struct Reset {
        ProofSimplifier* s;
        // Runs on every exit, including an exception from one of the passes, so no pointer of this
        // proof is left in the tables for the next call. It is declared before release_bin and
        // therefore runs after it.
        ~Reset() { s->reset(); }
    } at_exit{this};
    BinRes* bin = make_bin(root);
    if (bin == nullptr) {
        root->retain();
        return root;
    }
    struct Release {
        BinRes* p;
        ~Release() { Proof::release(p); }
    } release_bin{bin};
    Proof* out;
    if (do_simplify(bin)) {
        out = rebuild_proof(bin);
    } else {
        // With nothing dropped, the original is returned with its multi-step chains intact,
        // retained so that the caller owns one reference in either case.
        root->retain();
        out = root;
    }
    return out;
}

// --- debug print ---------------------------------------------------------------------------

void ProofSimplifier::debug_dump(Proof* p) const
{
    debug_dump_rec(p, 0);
    std::cout << std::endl;
}

// Recurses once per proof level and prints a shared sub-proof again at each use, so it suits small
// proofs.
void ProofSimplifier::debug_dump_rec(Proof* p, int indent) const
{
    // Variables are shifted by one because 0 cannot carry a sign: variable 0 prints as 1 or -1.
    auto dimacs = [](dpll::Lit l) { return dpll::sign(l) != 0 ? -(dpll::var(l) + 1) : dpll::var(l) + 1; };
    std::cout << std::string(static_cast<std::size_t>(indent), ' ');
    if (p == nullptr) {
        std::cout << "<NULL>";
    } else if (auto* r = dynamic_cast<BinRes*>(p)) {
        std::cout << "(res\n";
        debug_dump_rec(r->first, indent + 2);
        std::cout << " " << dimacs(r->pivot) << "\n";
        debug_dump_rec(r->second, indent + 2);
        std::cout << ")";
    } else if (auto* chain = dynamic_cast<dp::BooleanResolutionChain*>(p)) {
        std::cout << "(res\n";
        debug_dump_rec(chain->first, indent + 2);
        for (auto const& step : chain->chain) {
            std::cout << " " << dimacs(step.first) << "\n";
            debug_dump_rec(step.second, indent + 2);
        }
        std::cout << ")";
    } else {
        std::cout << "(leaf";
        dpll::Clause const* c = nullptr;
        if (auto* hyp = dynamic_cast<dp::ClauseHyp*>(p)) {
            c = hyp->clause;
        } else if (auto* lemma = dynamic_cast<dp::TheoryLemma*>(p)) {
            c = lemma->clause;
        }
        if (c != nullptr) {
            for (dpll::Lit l : *c) {
                std::cout << " " << dimacs(l);
            }
        }
        std::cout << ")";
    }
}

} // namespace proof
} // namespace bron
