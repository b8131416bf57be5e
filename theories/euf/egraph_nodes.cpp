// Nodes, cells and atoms of the E-graph, and its undo stack. Cells are
// hash-consed so that each (car, cdr) pair exists once.
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace euf {

// ---- nodes ----

EqNode EqNode::nil_node{EqNode::NilTag()};

// Nil has id and class_id 0 and is its own root, so cons and undo_cons can form keys and
// signatures from it as from other nodes.
EqNode::EqNode(NilTag)
    : class_id(0), id(0), flags(0), root(this), next(this), congruent_to(this), uses(nullptr), use_count(0),
      car(nullptr), cdr(nullptr), next_car_use(nullptr), next_cdr_use(nullptr), term(nullptr),
      proof_parent(nullptr), neqs(nullptr)
{
    set_kind(CONS);
    set_class_size(1);
}

EqNode::EqNode(int id) : EqNode(id, nullptr, nullptr, TERM) {}

EqNode::EqNode(int id, EqNode* car, EqNode* cdr, NodeKind kind)
    : class_id(id), id(id), flags(0), root(this), next(this), congruent_to(this), uses(nullptr), use_count(0),
      car(car), cdr(cdr), next_car_use(nullptr), next_cdr_use(nullptr), term(nullptr), proof_parent(nullptr),
      neqs(nullptr)
{
    set_kind(kind);
    set_class_size(1);
}

// Leaves root, next and the use links as they were, so a node already linked into a class stays
// linked.
void EqNode::init(int new_id, Term_ const* t, EqNode* a, EqNode* d, NodeKind k)
{
    class_id = id = new_id;
    set_kind(k);
    term = t;
    car = a;
    cdr = d;
}

std::string EqNode::to_str() const
{
    std::ostringstream s;
    s << this;
    return s.str();
}

std::ostream& operator<<(std::ostream& out, EqNode const* n)
{
    // Printing nothing for nil ends the recursion of the CONS case, which prints car and cdr
    // through this same operator.
    if (n == nullptr || n == &EqNode::nil_node) {
        return out;
    }
    out << "(" << static_cast<void const*>(n) << ")[" << n->class_id << "]";
    switch (n->kind()) {
    case EqNode::TERM:
        out << "(TERM: " << n->term->to_shallow_str();
        break;
    case EqNode::SYMB:
        out << "(SYMB: " << n->symbol_key();
        break;
    default:
        out << "(CONS:" << n->car << n->cdr;
        break;
    }
    return out << ")";
}

// ---- undo stack ----

Solver::UndoStack::Chunk* Solver::UndoStack::new_chunk(Chunk* prev)
{
    // Zeroed memory makes next start as null, which push and the destructor rely on.
    void* m = std::calloc(1, sizeof(Chunk));
    if (m == nullptr) {
        throw std::bad_alloc();
    }
    Chunk* c = static_cast<Chunk*>(m);
    c->prev = prev;
    return c;
}

// Members are initialised in declaration order, so first_ has to be declared before current_.
Solver::UndoStack::UndoStack() : first_(new_chunk(nullptr)), current_(first_) {}

Solver::UndoStack::~UndoStack()
{
    while (first_ != nullptr) {
        Chunk* n = first_->next;
        std::free(first_);
        first_ = n;
    }
}

// Chunks stay linked after pop moves back, so push allocates only at the end of the chain and
// otherwise refills the next chunk. changes_ grows on pushes and pops alike, checkpoints excepted:
// a push and its pop raise it by two although size_ is back where it was.
void Solver::UndoStack::push(std::uint8_t kind, void* w1, void* w2, void* w3, void* w4)
{
    if (used_ == CHUNK_RECORDS) {
        if (current_->next == nullptr) {
            current_->next = new_chunk(current_);
        }
        current_ = current_->next;
        used_ = 0;
    }
    UndoRecord& r = current_->records[used_++];
    r.kind = kind;
    r.w1 = w1;
    r.w2 = w2;
    r.w3 = w3;
    r.w4 = w4;
    ++size_;
    changes_ += kind != CHECKPOINT;
}

// Needs a non-empty stack. The kind is read before used_ drops, while top() still means the record
// being removed. On stepping back a chunk used_ becomes CHUNK_RECORDS, so it is 0 only when the
// stack is empty.
void Solver::UndoStack::pop()
{
    changes_ += top().kind != CHECKPOINT;
    --used_;
    if (used_ == 0 && current_->prev != nullptr) {
        current_ = current_->prev;
        used_ = CHUNK_RECORDS;
    }
    --size_;
}

// Counts i from the oldest record and needs i < size_. Chunks before the current one are full, so
// division finds the right one: with 100 records per chunk, i = 250 would follow two links and
// read record 50.
Solver::UndoRecord const& Solver::UndoStack::at(std::size_t i) const
{
    Chunk const* c = first_;
    for (std::size_t k = i / CHUNK_RECORDS; k > 0; --k) {
        c = c->next;
    }
    return c->records[i % CHUNK_RECORDS];
}

std::size_t Solver::UndoStack::chunk_count() const
{
    std::size_t n = 0;
    for (Chunk const* c = first_; c != nullptr; c = c->next) {
        ++n;
    }
    return n;
}

// ---- hashing ----

std::uint64_t Solver::hasher::operator()(Term_ const* t) const { return t->get_id(); }

std::uint64_t Solver::hasher::operator()(TermPair const& p) const
{
    return combine(static_cast<std::int64_t>(p.first->get_id()), static_cast<std::int64_t>(p.second->get_id()));
}

// ---- construction ----

Solver::Solver(TermManager* manager)
    : manager_(manager), node_pool_(9362, 1.0f, 0), neq_pool_(43690, 1.0f, 0)
{
    // These cells are recorded on the undo stack like others. When undo_cons removes one it nulls
    // the cached pointer, and true_node or false_node builds it again on demand.
    true_node_ = node_of_term(manager_->make_true(), true);
    false_node_ = node_of_term(manager_->make_false(), true);
}

Solver::~Solver()
{
    reset();
    for (auto& kv : hyp_proofs_) {
        proof::Proof::release(kv.second);
    }
}

// The loop ends only because backtrack_one takes records off the stack. The flags and lists are
// cleared after the unwinding, and hyp_proofs_ is kept until the destructor.
void Solver::reset()
{
    while (!undo_stack_.empty()) {
        backtrack_one(false);
    }
    implied_.clear();
    consistent_ = true;
    pending_told_.clear();
}

Logger& Solver::log(int level)
{
    Logger& l = (*logger_)("EUF_SOLVER");
    l << loglevel(level);
    if (l.is_active()) {
        l << "EUF_SOLVER - ";
    }
    return l;
}

// ---- node lookup ----

EqNode*& Solver::slot(Term_ const* term)
{
    std::size_t id = term->get_id();
    if (id >= term_nodes_.size()) {
        // Growing may move the vector, so a reference from an earlier slot call must not be kept
        // across another one.
        term_nodes_.resize(id + 1, nullptr);
    }
    return term_nodes_[id];
}

EqNode* Solver::find_node(Term_ const* term) const
{
    std::size_t id = term->get_id();
    return id < term_nodes_.size() ? term_nodes_[id] : nullptr;
}

EqNode* Solver::must_node(Term_ const* term, const char* where)
{
    EqNode* n = slot(term);
    if (n == nullptr) {
        throw error(std::string("internal error: ") + where + ": no E-graph node for " + term->to_shallow_str());
    }
    return n;
}

EqNode* Solver::true_node()
{
    if (true_node_ == nullptr) {
        true_node_ = node_of_term(manager_->make_true(), true);
    }
    return true_node_;
}

EqNode* Solver::false_node()
{
    if (false_node_ == nullptr) {
        false_node_ = node_of_term(manager_->make_false(), true);
    }
    return false_node_;
}

EqNode* Solver::new_node(EqNode::NodeKind kind)
{
    ++stats.nodes_created;
    EqNode* n = new (node_pool_.allocate()) EqNode(++last_node_id_);
    n->set_kind(kind);
    return n;
}

// Builds the argument list from the last argument backwards. For f(a, b) it makes (b . nil), then
// (a . (b . nil)), then the cell (f . list), and only that outermost cell carries the term.
// Recursion is as deep as the term.
EqNode* Solver::node_of_term(Term_ const* term, bool create)
{
    if (EqNode* n = slot(term)) {
        return n;
    }
    // The slot is known to be null here, so must_node throws and nothing below runs.
    if (!create) {
        must_node(term, "node_of_term");
    }
    EqNode* s = get_symbol_node(term, true);
    EqNode* list = &EqNode::nil_node;
    // A term-level ite is treated as a constant: its children are not visited, and its symbol node
    // is its own.
    if (term->get_arity() != 0 && !manager_->is_term_ite(term->get_symbol(), nullptr)) {
        for (std::size_t i = term->get_arity(); i-- > 0;) {
            list = cons(node_of_term(term->get_child(i), true), list, nullptr);
        }
    }
    EqNode* c = cons(s, list, term);
    // The slot is looked up afresh because the recursive calls may have resized term_nodes_.
    slot(term) = c;
    return c;
}

EqNode* Solver::get_symbol_node(Term_ const* term, bool create)
{
    // An ite is keyed by its negated term id, so the ite with id 7 gets key -7 and shares no
    // symbol node with another ite. Other terms share the node of their symbol.
    long key = manager_->is_term_ite(term->get_symbol(), nullptr) ? -static_cast<long>(term->get_id())
                                                                   : static_cast<long>(term->get_symbol()->get_id());
    auto it = symbol_nodes_.find(key);
    if (it != symbol_nodes_.end()) {
        return it->second;
    }
    if (!create) {
        return nullptr;
    }
    EqNode* n = new_node(EqNode::SYMB);
    // The key is stored in the pointer field, so a SYMB node's term must be read with symbol_key()
    // and never dereferenced.
    n->term = reinterpret_cast<Term_ const*>(static_cast<std::intptr_t>(key));
    symbol_nodes_[key] = n;
    undo_stack_.push(SYMBOL, nullptr, nullptr, nullptr, const_cast<Term_*>(term));
    return n;
}

// The head stays in place and a new cell goes right after it, so undo_cons can unlink the newest
// cell by copying its link into the head. The count moves by two because bit 0 is a mark.
void Solver::insert_use(EqNode* r, EqNode* cell, bool cdr_list)
{
    EqNode* EqNode::*link = cdr_list ? &EqNode::next_cdr_use : &EqNode::next_car_use;
    if (EqNode* h = r->uses) {
        cell->*link = h->*link;
        h->*link = cell;
    } else {
        r->uses = cell;
        cell->*link = cell;
    }
    r->use_count += 2;
}

EqNode* Solver::cons(EqNode* car, EqNode* cdr, Term_ const* term)
{
    // This key uses node ids and finds the identical cell; the signature below uses the roots'
    // class ids and finds a congruent one. A hit returns before anything is recorded, so the cell
    // still belongs to its first CONS record.
    IntPair key(car->id, cdr->id);
    auto it = cons_table_.find(key);
    if (it != cons_table_.end() && it->second != nullptr) {
        return it->second;
    }
    EqNode* c = new_node(term != nullptr ? EqNode::TERM : EqNode::CONS);
    c->car = car;
    c->cdr = cdr;
    c->term = term;
    EqNode* rc = car->root;
    EqNode* rd = cdr->root;
    insert_use(rc, c, false);
    if (cdr != &EqNode::nil_node) {
        insert_use(rd, c, true);
    }
    cons_table_[key] = c;
    // Recorded before assert_eq, so that whatever the merge records lies above it and is undone
    // first.
    undo_stack_.push(CONS, car, cdr);
    IntPair sig(rc->class_id, rd->class_id);
    // If a and b share class 5, (a . nil) and (b . nil) both have signature (5, 0), so the second
    // cell is merged with the first. The table keeps the earlier cell.
    EqNode*& entry = signature_table_[sig];
    if (entry != nullptr) {
        c->congruent_to = entry;
        assert_eq(c, entry, nullptr);
    } else {
        entry = c;
    }
    return c;
}

// Must run in reverse order of cons, with later merges already undone. Only then are the roots and
// class ids those the cell was entered under, and the cell is either the head of a use list or
// directly after it.
void Solver::undo_cons(EqNode* car, EqNode* cdr)
{
    IntPair key(car->id, cdr->id);
    auto it = cons_table_.find(key);
    if (it == cons_table_.end() || it->second == nullptr) {
        throw error("internal error: undo_cons of a missing cell");
    }
    EqNode* b = it->second;
    if (b == true_node_) {
        true_node_ = nullptr;
    } else if (b == false_node_) {
        false_node_ = nullptr;
    }
    EqNode* rd = cdr->root;
    EqNode* rc = car->root;
    if (cdr != &EqNode::nil_node) {
        rd->use_count -= 2;
        if (rd->uses == b) {
            rd->uses = nullptr;
        } else {
            rd->uses->next_cdr_use = b->next_cdr_use;
        }
    }
    rc->use_count -= 2;
    if (rc->uses == b) {
        rc->uses = nullptr;
    } else {
        rc->uses->next_car_use = b->next_car_use;
    }
    cons_table_.erase(key);
    IntPair sig(rc->class_id, rd->class_id);
    auto s = signature_table_.find(sig);
    // A cell that was congruent to an earlier one never owned the entry, which must stay for that
    // earlier cell.
    if (s != signature_table_.end() && s->second == b) {
        signature_table_.erase(sig);
    }
    if (b->kind() == EqNode::TERM) {
        slot(b->term) = nullptr;
    }
    node_pool_.release(b);
    ++stats.nodes_deleted;
}

// The TELL record goes below the records of the cells built for the atom, so unwinding to it
// removes those cells too.
EqNode* Solver::tell_atom(Term_ const* term)
{
    undo_stack_.push(TELL, nullptr, nullptr, nullptr, const_cast<Term_*>(term));
    return node_of_term(term, true);
}

// Unwinds through the newest TELL of this term, taking everything recorded after it along. If
// there is no such record, the whole stack is unwound.
void Solver::retract_atom(Term_ const* term)
{
    while (!undo_stack_.empty()) {
        UndoRecord const& r = undo_stack_.top();
        // Decided before backtrack_one, since r refers to the record about to be removed.
        bool found = r.kind == TELL && r.w4 == term;
        retracting_ = true;
        try {
            backtrack_one(false);
        } catch (...) {
            retracting_ = false;
            throw;
        }
        retracting_ = false;
        if (found) {
            break;
        }
    }
}

bool Solver::get_node_symbol_id(Term_ const* term, long& id)
{
    EqNode* n = get_symbol_node(term, false);
    if (n == nullptr) {
        return false;
    }
    id = n->symbol_key();
    return true;
}

// Creates no nodes. If neither term has a symbol node, both lookups give null and the answer is
// true.
bool Solver::equivalent_symbol_nodes(Term_ const* a, Term_ const* b)
{
    return get_symbol_node(a, false) == get_symbol_node(b, false);
}

} // namespace euf
} // namespace bron
