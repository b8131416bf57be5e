// Storing and folding and-inverter graph nodes. The rules look at most two
// levels down, so every call of aig_and costs a constant number of reads and
// at most one hash lookup.

#include "aig/aig_manager.h"

#include "foundation/check.h"

namespace bron {

namespace {

typedef unsigned long Ref;

// The two components of a reference: a conjunction's operands, or the leaf
// itself and no second one (0, which matches and opposes nothing).
struct Parts {
    // The mark belongs to the whole reference: with neg set, a conjunction stands for not (c0 and
    // c1). A leaf's c0 already carries its mark.
    bool neg;
    bool leaf;
    Ref c0;
    Ref c1;
};

inline Parts parts(Ref a)
{
    AigManager::Aig_ const* n = AigManager::node(a);
    if (AigManager::is_leaf(n)) {
        return Parts{AigManager::is_negated(a), true, a, 0};
    }
    return Parts{AigManager::is_negated(a), false, n->left, n->right};
}

// Same node, different marks.
inline bool opposes(Ref c, Ref d) { return c != 0 && d != 0 && (c ^ d) == 1UL; }

// Equal words; a missing component matches nothing.
inline bool matches(Ref c, Ref d) { return c != 0 && c == d; }

// Whether some component of x opposes some component of y.
inline bool any_opposing(Parts const& x, Parts const& y)
{
    return opposes(x.c0, y.c0) || opposes(x.c0, y.c1) || opposes(x.c1, y.c0) || opposes(x.c1, y.c1);
}

} // namespace

AigManager::AigManager()
{
    // Variable 0 is taken by the constant, so aig_var(0) returns the same reference as aig_true().
    Aig_* constant = insert(Aig_{0, 0, 0}).first;
    true_ref = ref(constant);
    false_ref = aig_not(true_ref);
}

AigManager::~AigManager()
{
    BRON_ASSERT(nodes_unique());
}

bool AigManager::nodes_unique() const
{
    for (Aig_ const& n : node_table) {
        auto it = node_table.find(n);
        if (it == node_table.end() || &*it != &n || n.id == 0 || n.id >= next_id) {
            return false;
        }
    }
    return true;
}

std::pair<AigManager::Aig_*, bool> AigManager::insert(Aig_ const& key)
{
    std::size_t index;
    decltype(node_table)::Bucket* entry;
    // The id takes no part in hashing or equality, so it can be set once the node is in the table.
    // References are addresses of stored values, so the table must not move entries as it grows.
    bool added = node_table.do_insert(Aig_{0, key.left, key.right}, index, entry);
    if (added) {
        entry->value.id = next_id++;
        // A pass over the store each time it doubles: linear in total.
        if (checked_build && node_table.size() >= next_check) {
            next_check *= 2;
            BRON_ASSERT(nodes_unique());
        }
    }
    return {&entry->value, added};
}

unsigned long AigManager::aig_var(int n)
{
    // Widening through int64_t keeps the sign, so every int has its own left value. The zero on
    // the right cannot clash with a conjunction, whose operands are non-zero addresses.
    return ref(insert(Aig_{0, static_cast<std::uint64_t>(static_cast<std::int64_t>(n)), 0}).first);
}

unsigned long AigManager::aig_nosimpl_and(unsigned long a, unsigned long b)
{
    // Putting the smaller id first makes (a, b) and (b, a) find the same node.
    if (node(a)->id > node(b)->id) {
        std::swap(a, b);
    }
    return ref(insert(Aig_{0, a, b}).first);
}

void AigManager::aig_get_components(unsigned long a, bool* a_neg, Aig_** a_node, unsigned long* a0, Aig_** a0_node,
                                    bool* a0_neg, unsigned long* a1, Aig_** a1_node, bool* a1_neg) const
{
    *a_neg = is_negated(a);
    *a_node = node(a);
    if (is_leaf(*a_node)) {
        *a0 = a;
        *a0_node = *a_node;
        *a0_neg = *a_neg;
        *a1 = 0;
        *a1_node = nullptr;
        *a1_neg = false;
        return;
    }
    *a0 = (*a_node)->left;
    *a0_node = node(*a0);
    *a0_neg = is_negated(*a0);
    *a1 = (*a_node)->right;
    *a1_node = node(*a1);
    *a1_neg = is_negated(*a1);
}

unsigned long AigManager::simplify_1(unsigned long a, unsigned long b) const
{
    if (a == b) {
        return a;
    }
    if (a == false_ref || b == false_ref) {
        return false_ref;
    }
    if (a == true_ref) {
        return b;
    }
    if (b == true_ref) {
        return a;
    }
    // 0 can stand for no result because no reference is 0.
    return 0;
}

unsigned long AigManager::simplify_2(unsigned long a, unsigned long b) const
{
    Parts const x = parts(a);
    Parts const y = parts(b);
    // One conjunct contradicts the other operand, as in (p and q) and not p.
    if (!x.neg && (opposes(x.c0, b) || opposes(x.c1, b))) {
        return false_ref; // 1
    }
    if (!y.neg && (opposes(y.c0, a) || opposes(y.c1, a))) {
        return false_ref; // 2
    }
    // With p = not b, b alone makes not (p and q) true. The order matters: for not v and v this
    // test holds as well, and rule 2 must have answered false before it.
    if (x.neg && !y.neg && y.leaf && (opposes(x.c0, b) || opposes(x.c1, b))) {
        return b; // 3a
    }
    if (!x.neg && !y.neg && !x.leaf && !y.leaf && any_opposing(x, y)) {
        return false_ref; // 3b
    }
    if (y.neg && !x.neg && x.leaf && (opposes(y.c0, a) || opposes(y.c1, a))) {
        return a; // 4
    }
    // A component of b refutes one of a's, so b implies a: not (p and q) with (not p and r) is
    // just b.
    if (x.neg && !y.neg && !x.leaf && !y.leaf && any_opposing(x, y)) {
        return b; // 5
    }
    if (y.neg && !x.neg && !x.leaf && !y.leaf && any_opposing(y, x)) {
        return a; // 6
    }
    if (!x.neg && (matches(x.c0, b) || matches(x.c1, b))) {
        return a; // 7
    }
    if (!y.neg && (matches(y.c0, a) || matches(y.c1, a))) {
        return b; // 8
    }
    // The shared component decides: not (p and q) with not (p and not q) leaves not p, whatever q
    // is.
    if (x.neg && y.neg && !x.leaf && !y.leaf) { // 9
        if ((matches(x.c0, y.c0) && opposes(x.c1, y.c1)) || (matches(x.c0, y.c1) && opposes(x.c1, y.c0))) {
            return aig_not(x.c0);
        }
        if ((matches(x.c1, y.c0) && opposes(x.c0, y.c1)) || (matches(x.c1, y.c1) && opposes(x.c0, y.c0))) {
            return aig_not(x.c1);
        }
    }
    return 0;
}

bool AigManager::simplify_3(unsigned long& a, unsigned long& b) const
{
    Parts const x = parts(a);
    Parts const y = parts(b);
    // When b makes one component true, the negated conjunction shrinks to the negation of the
    // other: not (p and q) with b = q becomes not p.
    if (x.neg && !x.leaf) {
        if (x.c1 == b) {
            a = aig_not(x.c0);
            return true;
        }
        if (x.c0 == b) {
            a = aig_not(x.c1);
            return true;
        }
    }
    if (y.neg && !y.leaf) {
        if (y.c1 == a) {
            b = aig_not(y.c0);
            return true;
        }
        if (y.c0 == a) {
            b = aig_not(y.c1);
            return true;
        }
    }
    if (x.leaf || y.leaf || x.neg == y.neg) {
        return false;
    }
    // The same step with the known component taken from inside the other conjunction: not (p and
    // q) with (q and r) becomes not p with (q and r).
    if (x.neg) {
        if (x.c1 == y.c0 || x.c1 == y.c1) {
            a = aig_not(x.c0);
            return true;
        }
        if (x.c0 == y.c0 || x.c0 == y.c1) {
            a = aig_not(x.c1);
            return true;
        }
        return false;
    }
    if (y.c1 == x.c0 || y.c1 == x.c1) {
        b = aig_not(y.c0);
        return true;
    }
    if (y.c0 == x.c0 || y.c0 == x.c1) {
        b = aig_not(y.c1);
        return true;
    }
    return false;
}

unsigned long AigManager::aig_and(unsigned long a, unsigned long b)
{
    // Each rewrite replaces an operand by a component created earlier, so the loop ends, and the
    // new pair may fold further. For n = (p and q), the pair n and not n passes the first two
    // steps; simplify_3 turns not n into not p, and simplify_2 then returns false. No node is
    // stored until no rule applies.
    for (;;) {
        if (unsigned long r = simplify_1(a, b)) {
            return r;
        }
        if (unsigned long r = simplify_2(a, b)) {
            return r;
        }
        if (!simplify_3(a, b)) {
            return aig_nosimpl_and(a, b);
        }
    }
}

} // namespace bron
