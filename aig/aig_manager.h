#ifndef BRON_AIG_AIG_MANAGER_H
#define BRON_AIG_AIG_MANAGER_H

// A hash-consed and-inverter graph. A reference is a node address whose low
// bit marks negation, so negating costs nothing; conjunctions are folded by
// local rules over two levels before a node is stored, and structurally
// equal conjunctions share one node.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"

namespace bron {

// Owns the nodes of one graph; references stay valid for its lifetime.
class AigManager {
public:
    // A node: creation number, then the two operands (a leaf has right 0 and
    // its variable number in left; the constant node is variable 0).
    struct Aig_ {
        std::uint64_t id;
        std::uint64_t left;
        std::uint64_t right;
    };

    // Hash and equality of the node store: by the two operand fields only.
    struct AigStore_HashEq {
        std::uint64_t operator()(Aig_ const& n) const { return n.left + (n.right << 32); }
        bool operator()(Aig_ const& a, Aig_ const& b) const { return a.left == b.left && a.right == b.right; }
    };

    AigManager();
    ~AigManager();
    AigManager(AigManager const&) = delete;
    AigManager& operator=(AigManager const&) = delete;

    // The constant true.
    unsigned long aig_true() const { return true_ref; }
    // The constant false.
    unsigned long aig_false() const { return false_ref; }
    // The negation of a.
    static unsigned long aig_not(unsigned long a) { return a ^ 1UL; }
    // The input node of variable n, made on first request; 0 is the constant.
    unsigned long aig_var(int n);
    // The conjunction of a and b after local rewriting.
    unsigned long aig_and(unsigned long a, unsigned long b);
    // The node of exactly a and b (ordered by id), with no rewriting.
    unsigned long aig_nosimpl_and(unsigned long a, unsigned long b);
    // The stored node equal to key (same operands), stored now when new.
    std::pair<Aig_*, bool> insert(Aig_ const& key);
    // Splits a reference into its mark and node and its two components.
    void aig_get_components(unsigned long a, bool* a_neg, Aig_** a_node, unsigned long* a0, Aig_** a0_node,
                            bool* a0_neg, unsigned long* a1, Aig_** a1_node, bool* a1_neg) const;
    // One-level folding; 0 when nothing applies.
    unsigned long simplify_1(unsigned long a, unsigned long b) const;
    // Two-level results; 0 when nothing applies.
    unsigned long simplify_2(unsigned long a, unsigned long b) const;
    // Two-level operand rewriting; true when an operand was replaced.
    bool simplify_3(unsigned long& a, unsigned long& b) const;

    // Counts, per node of the cone of root, the distinct conjunctions using it
    // (the root's own entry is keyed by the root reference); stack comes back empty.
    void find_parents(std::vector<unsigned long>& stack, unsigned long root,
                      hsh::HashMap<unsigned long, int>& counts) const;
    // The same counts into fanout by node id (it holds zeros on entry); the
    // nodes counted are appended to touched, for the caller to zero again.
    void count_fanout(std::vector<unsigned long>& stack, unsigned long root, std::vector<int>& fanout,
                      std::vector<unsigned long>& touched) const;
    // Tseitin conversion of the cone of root through an adapter sink (aig_tseitin.h).
    template <typename Sink>
    void aig2cnf_tseitin(unsigned long root, Sink& sink) const;

    // A cut of a node: up to four leaves (by decreasing id; leaf i is
    // variable i) and the node's function over them as a truth table.
    struct Cut {
        std::uint16_t truth_table;
        std::int16_t size;
        std::uint32_t signature;
        std::uint64_t leaves[4];
    };
    // The cuts of every node of a cone.
    typedef hsh::HashMap<unsigned long, std::vector<Cut>> CutLists;
    // Per truth table, a sum-of-products cover as base-3 cube codes.
    typedef std::vector<std::vector<unsigned char>> SopTable;

    // Out := the leaves of c1 and c2 when they are at most four; out's table is untouched.
    static bool merge_cuts(Cut const& c1, Cut const& c2, Cut& out);
    // Whether some cut of the list has its leaves among c's; drops the list's cuts strictly containing c.
    static bool filter_cut(Cut const& c, std::vector<Cut>& list);
    // The table over merged's leaves of (c1, complemented when neg1) and (c2, complemented when neg2).
    static std::uint16_t cut_compute_truth_table(Cut const& merged, Cut const& c1, bool neg1, Cut const& c2,
                                                 bool neg2);
    // Drops the leaves the table ignores; true when the cut changed.
    static bool cut_minimize_support(Cut& c, bool allow_empty);
    // Fills an empty table with an irredundant prime cover of every 16-bit function.
    static void cnf_init_sop_data(SopTable& table);
    // The process's cover table, built on first use.
    static SopTable const& sop_table();
    // Up to k cuts of every node of the cone of root; encoded(n) marks nodes that are inputs already.
    template <typename Encoded>
    void enumerate_cuts(std::vector<unsigned long>& stack, unsigned long root, CutLists& cuts, std::size_t k,
                        Encoded encoded) const;
    // Moves the cheapest cut of every node of the cone to the front of its list.
    void compute_best_cuts(std::vector<unsigned long>& stack, unsigned long root, CutLists& cuts,
                           hsh::HashMap<unsigned long, int> const& counts, SopTable const& table) const;
    // Appends the nodes that the selected cuts need, by decreasing id.
    void get_nodes_in_mapping(std::vector<unsigned long>& stack, unsigned long root, CutLists const& cuts,
                              hsh::HashMap<unsigned long, int> const& counts, std::vector<unsigned long>& nodes) const;
    // Cut-based conversion of the cone of root (aig_cut_cnf.h); the last two arguments are not used.
    template <typename Sink>
    void aig2cnf_ls(unsigned long root, Sink& sink, std::uint64_t unused, bool unused_flag) const;

    // The nested prefix text of a ("(and ...)", "(not ...)", "vN").
    std::string aig2str(unsigned long a) const;
    // The cone of a as an ASCII AIGER file with one output.
    void aig2aiger(unsigned long a, std::ostream& out) const;

    // The node of a reference.
    static Aig_* node(unsigned long a) { return reinterpret_cast<Aig_*>(a & ~1UL); }
    // Whether the reference carries the negation mark.
    static bool is_negated(unsigned long a) { return (a & 1UL) != 0; }
    // Whether the node is a leaf (input or constant).
    static bool is_leaf(Aig_ const* n) { return n->right == 0; }
    // The unnegated reference of a node.
    static unsigned long ref(Aig_ const* n) { return reinterpret_cast<unsigned long>(n); }
    // Number of stored nodes, the constant included.
    std::size_t node_count() const { return node_table.size(); }
    // Number of buckets of the node store.
    std::size_t bucket_count() const { return node_table.bucket_count(); }
    // The id the next new node gets.
    std::uint64_t get_next_id() const { return next_id; }
    // Whether every stored node is the one its operands find (no two nodes
    // share operands) and has an id the manager gave out. Checked builds verify it
    // whenever the store has doubled and when the graph is destroyed.
    bool nodes_unique() const;

private:
    hsh::HashSet<Aig_, AigStore_HashEq, AigStore_HashEq> node_table;
    std::uint64_t next_id = 1;
    unsigned long true_ref = 0;
    unsigned long false_ref = 0;
    std::size_t next_check = 1024; // store size of the next uniqueness check
    // Fan-out counts of the cone being converted, by node id, all zero between
    // conversions: a conversion per bit-blasted atom would otherwise build a
    // table each time.
    mutable std::vector<int> fanout_scratch;
    mutable std::vector<unsigned long> fanout_touched;
};

} // namespace bron

#endif
