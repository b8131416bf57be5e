// The E-graph: an incremental, backtrackable congruence closure over the
// terms of one term manager, with explanations by asserted atoms. Every
// change is recorded on an undo stack; checkpoints on it are the decision
// levels of the graph's users.
#ifndef BRON_THEORIES_EUF_EGRAPH_H
#define BRON_THEORIES_EUF_EGRAPH_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/pool.h"
#include "theories/euf/eq_node.h"
#include "theories/euf/euf_proof.h"

namespace bron {

class Term_;
class TermManager;
class QNumber;
class Symbol;

namespace euf {

// Chooses the surviving root of a merge: leaves the new root in the first argument.
class EqRootSelector {
public:
    virtual ~EqRootSelector() = default;
    // May exchange the two roots; the first becomes the new root.
    virtual void operator()(EqNode*& a, EqNode*& b) = 0;

protected:
    // What a selector may read of a root, without reaching into the node.
    static bool is_term_node(EqNode const* n) { return n->kind() == EqNode::TERM; }
    // The term of a term node; null for symbol and list cells.
    static Term_ const* term_of(EqNode const* n) { return is_term_node(n) ? n->term : nullptr; }
    // Number of nodes in the class of a root.
    static std::uint32_t class_size(EqNode const* n) { return n->class_size(); }
};

// Told of every equality between two terms that the graph derives.
class EqPropagator {
public:
    virtual ~EqPropagator() = default;
    // a and b became equal; `position` is the undo-stack size from which on it holds.
    virtual bool propagate(Term_ const* a, Term_ const* b, std::size_t position) = 0;
};

class EgraphProbe;

class Solver {
public:
    // Raised when a caller breaks a precondition (an internal error).
    BRON_NESTED_ERROR(error);

    enum UndoKind : std::uint8_t { CHECKPOINT, SYMBOL, CONS, TELL, MERGE, EQ, NEQ, PROOF, CONSTR };

    // One undo record: its kind and four words.
    struct UndoRecord {
        std::uint8_t kind;
        void* w1;
        void* w2;
        void* w3;
        void* w4;
    };

    // Chunked stack of undo records; chunks are kept and reused.
    class UndoStack {
    public:
        static constexpr int CHUNK_RECORDS = 1622;
        UndoStack();
        ~UndoStack();
        UndoStack(UndoStack const&) = delete;
        UndoStack& operator=(UndoStack const&) = delete;
        // Pushes a record; unused words are zero.
        void push(std::uint8_t kind, void* w1 = nullptr, void* w2 = nullptr, void* w3 = nullptr,
                  void* w4 = nullptr);
        // The top record (the stack is not empty).
        UndoRecord const& top() const { return current_->records[used_ - 1]; }
        // Removes the top record.
        void pop();
        // Record i, counted from the bottom.
        UndoRecord const& at(std::size_t i) const;
        // Number of records.
        std::size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        // Number of chunks allocated so far.
        std::size_t chunk_count() const;
        // Records other than checkpoints pushed or popped so far: the graph
        // changes only along with one.
        std::uint64_t changes() const { return changes_; }

    private:
        struct Chunk {
            Chunk* next;
            Chunk* prev;
            UndoRecord records[CHUNK_RECORDS];
        };
        static Chunk* new_chunk(Chunk* prev);
        Chunk* first_;
        Chunk* current_;
        std::size_t size_ = 0;
        int used_ = 0;
        std::uint64_t changes_ = 0;
    };

    // A pair of nodes to merge.
    struct pending_eq {
        EqNode* a;
        EqNode* b;
    };

    // An implied literal: its term, bit 63 of info set when false, bits
    // 0-62 the undo-stack size at the end of the assertion that produced it.
    struct Impl {
        Term_ const* term;
        std::uint64_t info;
    };

    // A told term (low bit 0), a checkpoint marker (level << 1 | 1) or 0 (dropped).
    typedef std::uintptr_t PendingTermInfo;

    typedef std::pair<std::int32_t, std::int32_t> IntPair;
    typedef std::pair<EqNode*, EqNode*> NodePair;
    typedef std::pair<Term_ const*, Term_ const*> TermPair;

    // Hashes of the graph's keys: ids rotated and combined.
    struct hasher {
        static std::uint64_t combine(std::int64_t a, std::int64_t b)
        {
            std::uint64_t x = static_cast<std::uint64_t>(a);
            return ((x << 32) | (x >> 32)) | static_cast<std::uint64_t>(b);
        }
        std::uint64_t operator()(Term_ const* t) const;
        std::uint64_t operator()(IntPair const& p) const { return combine(p.first, p.second); }
        std::uint64_t operator()(NodePair const& p) const { return combine(p.first->class_id, p.second->class_id); }
        std::uint64_t operator()(TermPair const& p) const;
    };

    // The seven counters of the graph's work.
    struct Stats {
        std::uint64_t nodes_created = 0;
        std::uint64_t nodes_deleted = 0;
        std::uint64_t asserted_eqs = 0;
        std::uint64_t asserted_neqs = 0;
        std::uint64_t merges = 0;
        std::uint64_t merges_undone = 0;
        std::uint64_t atoms_retold = 0;
    };

    // Walks a class from its root through `next`; its value is a term.
    class ClassIterator {
    public:
        ClassIterator(EqNode* cur, EqNode* first) : cur_(cur), first_(first) {}
        Term_ const* operator*() const { return cur_->term; }
        ClassIterator& operator++();
        bool operator==(ClassIterator const& o) const { return cur_ == o.cur_ && first_ == o.first_; }
        bool operator!=(ClassIterator const& o) const { return !(*this == o); }

    private:
        EqNode* cur_;
        EqNode* first_;
    };

    typedef hsh::HashSet<Term_ const*, hasher> TermSet;

    // A graph over the manager's terms holding the true and false nodes.
    explicit Solver(TermManager* manager);
    Solver(Solver const&) = delete;
    Solver& operator=(Solver const&) = delete;
    ~Solver();

    // Undoes everything and forgets pending and implied work.
    void reset();
    // Stores the logger (not owned).
    void set_logger(Logger* logger) { logger_ = logger; }
    // The logger opened on section "EUF_SOLVER" at a level, line prefix written.
    Logger& log(int level);

    // The node of a term, made (with its structure) when `create`; else it must exist.
    EqNode* node_of_term(Term_ const* term, bool create);
    // The symbol node of the term's symbol (of the term itself for an if-then-else).
    EqNode* get_symbol_node(Term_ const* term, bool create);
    // The shared cell (car, cdr); a new one carries `term` when given.
    EqNode* cons(EqNode* car, EqNode* cdr, Term_ const* term);
    // Removes the cell made by the newest remaining cons of (car, cdr).
    void undo_cons(EqNode* car, EqNode* cdr);
    // Records a TELL and makes the term's node.
    EqNode* tell_atom(Term_ const* term);
    // Undoes the stack down to and including the newest TELL of the term.
    void retract_atom(Term_ const* term);
    // The symbol key of the term's symbol node, when it has one.
    bool get_node_symbol_id(Term_ const* term, long& id);
    // Whether the symbol nodes of a and b are the same (or both missing).
    bool equivalent_symbol_nodes(Term_ const* a, Term_ const* b);
    // The node of a term, null when it has none (never grows the table).
    EqNode* find_node(Term_ const* term) const;

    // Asserts an atom with a polarity; its node and arguments' nodes must exist.
    void push_constraint(Term_ const* atom, bool polarity);
    // Asserts the interface equality of two terms that have nodes.
    bool push_constraint(Term_ const* a, Term_ const* b, bool polarity);
    // Merges the classes of a and b and what follows by congruence.
    bool assert_eq(EqNode* a, EqNode* b, Term_ const* reason);
    // Records that the classes of a and b differ; false on a conflict.
    bool assert_neq(EqNode* a, EqNode* b, Term_ const* atom);
    // Joins two classes given by their roots.
    void merge(EqNode* a, EqNode* b);
    // Chooses the new root into a.
    void select_new_root(EqNode*& a, EqNode*& b);
    // Whether joining the classes of a and b is inconsistent; fills the conflict record.
    bool unmergeable(EqNode* a, EqNode* b);
    // Queues implied literals when a class meets the true or false class.
    void try_deductions(EqNode* a, EqNode* b);
    // Inverse of merge.
    void undo_merge(EqNode* root, EqNode* old_root, EqNode* rekeyed);
    // Whether the graph is consistent.
    bool check() const { return consistent_; }
    // Opens a checkpoint.
    void push_checkpoint();
    // Undoes n checkpoints.
    void backtrack(std::size_t n);
    // Undoes the stack down to `size` records.
    void backtrack_at(std::size_t size);
    // Pops and undoes the top record, saving told atoms and constraints when `keep`.
    void backtrack_one(bool keep);
    // Bounds the checkpoint levels whose told atoms are kept across backtracking.
    void set_backtrack_keep_told_checkpoint_limit(std::size_t limit);
    // Pops the oldest implied literal; false when none.
    bool get_next_implied(Term_ const** term, bool* negated, std::size_t* position);
    // Installs the callback of derived equalities (null for none).
    void set_eq_propagator(EqPropagator* p) { eq_propagator_ = p; }
    // Installs the chooser of merged roots (not owned; null for the default).
    void set_root_selector(EqRootSelector* s) { root_selector_ = s; }

    // Explains a = b for two TERM nodes of one class into out.
    EqProof* explain_by_trans(EqNode* a, EqNode* b, TermSet& out);
    // Explains two congruent application cells into out.
    EqProof* explain_by_congr(EqNode* a, EqNode* b, TermSet& out);
    // The atoms of the current conflict; the first is negated when the flag says so.
    EqProof* get_conflict(std::vector<Term_ const*>& atoms, bool& first_negated);
    // The atoms that make a and b equal (both must have nodes).
    EqProof* get_congruence_reason(Term_ const* a, Term_ const* b, std::vector<Term_ const*>& atoms);
    // The reason of an implied literal, from the current state.
    EqProof* get_implied_reason(Term_ const* atom, bool negated, std::vector<Term_ const*>& atoms,
                                bool& first_negated);
    // The reason of an implied literal that held from undo-stack size `position` on.
    EqProof* get_implied_reason(Term_ const* atom, std::size_t position, bool negated,
                                std::vector<Term_ const*>& atoms, bool& first_negated);

    // Whether the last explanation used the atom as asserted false.
    bool explained_negated(Term_ const* atom) const { return negated_atoms_.find(atom) != negated_atoms_.end(); }

    // The terms of t's class, from its root (empty when t has no node).
    void get_congruence_class(Term_ const* t, std::vector<Term_ const*>& out) const;
    // Iterator at the root of t's class; the end when t has no node.
    ClassIterator congruence_class_begin(Term_ const* t) const;
    // The end iterator.
    ClassIterator congruence_class_end(Term_ const* t) const;
    // The term of the root of t's class; null when t has no node.
    Term_ const* get_representative(Term_ const* t) const;
    // The root terms of all classes that hold a term node.
    void get_all_representatives(std::vector<Term_ const*>& out) const;
    // Whether a and b can no longer be merged (false when either has no node).
    bool unmergeable_terms(Term_ const* a, Term_ const* b);
    // Appends the disequality atoms between a's and b's classes after a disequality conflict.
    bool collect_disequalities(Term_ const* a, Term_ const* b, std::vector<Term_ const*>& out);
    // Writes the undo stack and all classes to standard output.
    void debug_dump();
    // Writes the dump to a stream.
    void debug_dump(std::ostream& out);
    // Checked builds: stops on a broken class ring, root, signature table or
    // use list (a release build checks nothing).
    void check_invariants() const;
    // check_invariants unless the graph is the one checked last.
    void check_invariants_if_changed() const;

    // The manager of the graph's terms (not owned).
    TermManager* manager_;
    // Where log() writes (not owned; null for none).
    Logger* logger_ = nullptr;
    // Told of derived equalities (not owned; null for none).
    EqPropagator* eq_propagator_ = nullptr;

private:
    MemoryPool<sizeof(EqNode)> node_pool_;
    MemoryPool<sizeof(NeqEntry)> neq_pool_;
    std::int32_t last_node_id_ = 0;
    std::vector<pending_eq> pending_merges_;

public:
    // Node of each term, indexed by term id (null: none).
    std::vector<EqNode*> term_nodes_;

private:
    hsh::HashMap<IntPair, EqNode*, hasher> signature_table_;
    hsh::HashMap<IntPair, EqNode*, hasher> cons_table_;
    hsh::HashMap<TermPair, EqHyp*, hasher> hyp_proofs_;
    hsh::HashMap<TermPair, Term_ const*, hasher> asserted_eqs_;
    hsh::HashMap<long, EqNode*> symbol_nodes_;
    UndoStack undo_stack_;
    bool consistent_ = true;
    // The conflict record: written on each inconsistency found.
    EqNode* conflict_a = nullptr;
    EqNode* conflict_b = nullptr;
    Term_ const* conflict_atom = nullptr;
    bool conflict_numeric = false;
    Term_ const* conflict_numeral_a = nullptr;
    Term_ const* conflict_numeral_b = nullptr;
    TermSet explanation_;
    // Atoms of the current explanation that were asserted false.
    TermSet negated_atoms_;

public:
    // 0 no implications, 1 of truth only, 2 also of falsity.
    int deduction_level_ = 2;

private:
    std::deque<Impl> implied_;
    EqNode* true_node_ = nullptr;
    EqNode* false_node_ = nullptr;
    hsh::HashMap<NodePair, EqProof*, hasher> proof_cache_;
    hsh::HashMap<NodePair, EqProof*, hasher> expanded_congruences_;

public:
    // Records the congruences used in explanations (dynamic Ackermann input).
    bool track_congruences_ = false;
    // Whether the first congruence of the last explanation came before any atom.
    bool congruence_at_top_ = false;
    // The congruences of the last explanation, while track_congruences_ is set.
    std::vector<TermPair> used_congruences_;
    // Two asserted equalities next to each other on a path of an explanation:
    // a = b by `ab` and b = c by `bc` (transitivity lemma input).
    struct TransStep {
        Term_ const* a;
        Term_ const* b;
        Term_ const* c;
        Term_ const* ab;
        Term_ const* bc;
    };
    // Records the transitivity steps of explanations in used_transitivity_.
    bool track_transitivity_ = false;
    // The transitivity steps of the last explanation, while track_transitivity_ is set.
    std::vector<TransStep> used_transitivity_;
    // Explanations build proof nodes.
    bool proofs_enabled_ = false;

private:
    bool retracting_ = false;
    std::vector<EqNode*> trans_path_;

public:
    // Chooses merged roots (not owned; null for the default choice).
    EqRootSelector* root_selector_ = nullptr;

private:
    std::uint64_t checkpoint_depth_ = 0;

public:
    // Keep told atoms across backtracking and re-tell them.
    bool keep_told_ = false;

private:
    std::uint64_t keep_told_limit_ = 0;
    std::vector<PendingTermInfo> pending_told_;
    std::vector<std::uintptr_t> saved_constraints_;

public:
    // Counters of the graph's work.
    Stats stats;

    // Number of checkpoints on the undo stack.
    std::uint64_t checkpoint_depth() const { return checkpoint_depth_; }
    // Number of undo records.
    std::size_t undo_stack_size() const { return undo_stack_.size(); }
    // The undo stack, read-only.
    UndoStack const& undo_stack() const { return undo_stack_; }
    // The limit set by set_backtrack_keep_told_checkpoint_limit.
    std::uint64_t keep_told_limit() const { return keep_told_limit_; }
    // Entries of the told atoms kept for re-telling.
    std::vector<PendingTermInfo> const& pending_told() const { return pending_told_; }
    // Whether an explanation expanded the congruence of two cells (during one explanation).
    std::size_t expanded_congruence_count() const { return expanded_congruences_.size(); }

private:
    EqNode*& slot(Term_ const* term);
    EqNode* must_node(Term_ const* term, const char* where);
    EqNode* true_node();
    EqNode* false_node();
    EqNode* new_node(EqNode::NodeKind kind);
    static TermPair ordered(Term_ const* a, Term_ const* b);
    static NodePair ordered(EqNode* a, EqNode* b);
    bool is_numeral(Term_ const* t, QNumber* value) const;
    bool is_leq_symbol(Symbol const* s) const;
    EqNode* nearest_common_ancestor(EqNode* a, EqNode* b);
    void add_proof_edge(EqNode* x, EqNode* y);
    void reverse_proof_path(EqNode* n);
    EqProof* explain_edge(EqNode* n, EqNode* p, TermSet& out);
    // Explains n = c for an ancestor c in n's proof tree, oriented from c when `from_ancestor`.
    EqProof* explain_to_ancestor(EqNode* n, EqNode* c, bool from_ancestor, TermSet& out);
    EqProof* explain_args(EqNode* x, EqNode* y, TermSet& out);
    // The atom of an asserted equality edge between two nodes of a sort other than Bool, or null.
    Term_ const* asserted_term_edge(EqNode* n, EqNode* p) const;
    // Records the transitivity steps on the path from a through their common ancestor c to b.
    void record_transitivity(EqNode* a, EqNode* b, EqNode* c);
    EqProof* explain_implied(Term_ const* atom, bool negated, std::vector<Term_ const*>& atoms, bool& first_negated);
    void start_explanation();
    void retell();
    void push_marker();
    void insert_use(EqNode* head_owner, EqNode* cell, bool cdr_list);
    static void relink_neqs_swap(EqNode* r, EqNode* s);
    IntPair signature(EqNode const* cell) const
    {
        return IntPair(cell->car->root->class_id, cell->cdr->root->class_id);
    }
    void check_classes() const;
    void check_signatures() const;
    void check_uses() const;
    // check_invariants once the changes since the last check are a fair
    // share of the graph (checkpoints and backtracks).
    void check_invariants_amortised() const;
    // The undo stack's changes at the last check (none yet: all ones).
    mutable std::uint64_t checked_changes_ = ~std::uint64_t(0);

    friend class EgraphProbe;
};

} // namespace euf
} // namespace bron

#endif
