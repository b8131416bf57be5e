// One node of the E-graph. Applications are curried into binary cells so
// that congruence closure only ever compares (car, cdr) pairs.
#ifndef BRON_THEORIES_EUF_EQ_NODE_H
#define BRON_THEORIES_EUF_EQ_NODE_H

#include <cstdint>
#include <ostream>
#include <string>

namespace bron {

class Term_;

namespace euf {

struct NeqEntry;

// A term cell, a symbol or an inner argument-list cell; fields public, as
// the graph's users read them directly.
struct EqNode {
    enum NodeKind : std::uint32_t { TERM = 0, SYMB = 1, CONS = 2 };

    // A fresh TERM node that is its own class.
    explicit EqNode(int id);
    // A fresh node of the given kind over car and cdr.
    EqNode(int id, EqNode* car, EqNode* cdr, NodeKind kind);
    // Re-initialises number, term, components and kind (other flag bits kept).
    void init(int id, Term_ const* term, EqNode* car, EqNode* cdr, NodeKind kind);

    // The node's kind (flag bits 1-2).
    NodeKind kind() const { return static_cast<NodeKind>((flags >> 1) & 3u); }
    // Replaces the kind bits.
    void set_kind(NodeKind k) { flags = (flags & ~6u) | (static_cast<std::uint32_t>(k) << 1); }
    // Number of nodes in the class (meaningful at a root).
    std::uint32_t class_size() const { return flags >> 3; }
    // Sets the class size, keeping the kind.
    void set_class_size(std::uint32_t n) { flags = (flags & 7u) | (n << 3); }
    // Number of cells that use the class (meaningful at a root).
    std::uint32_t uses_count() const { return use_count >> 1; }
    // The symbol key of a SYMB node.
    long symbol_key() const { return static_cast<long>(reinterpret_cast<std::intptr_t>(term)); }
    // The node's text, as operator<< prints it.
    std::string to_str() const;

    std::int32_t class_id;
    std::int32_t id;
    std::uint32_t flags;
    EqNode* root;
    EqNode* next;
    EqNode* congruent_to;
    EqNode* uses;
    // Twice the number of cells on `uses` (at a root). Bit 0 is a scratch mark:
    // nearest_common_ancestor sets it on one side's proof path and clears it
    // before returning, so outside that call it is always 0.
    std::uint32_t use_count;
    EqNode* car;
    EqNode* cdr;
    EqNode* next_car_use;
    EqNode* next_cdr_use;
    // The term of a TERM node; the symbol key (as a word) of a SYMB node.
    Term_ const* term;
    EqNode* proof_parent;
    NeqEntry* neqs;

    // Ends every argument list; never merged nor entered in a table.
    static EqNode nil_node;

private:
    struct NilTag {};
    explicit EqNode(NilTag);
};

// One side of a disequality between two classes, held in a root's circular list.
struct NeqEntry {
    EqNode* other;
    Term_ const* atom;
    NeqEntry* next_neq;
};

// Prints "(address)[class_id]" and the node's kind and contents; nothing for null or nil.
std::ostream& operator<<(std::ostream& out, EqNode const* n);

} // namespace euf
} // namespace bron

#endif
