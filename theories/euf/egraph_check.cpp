// The graph's invariants, checked in checked builds at checkpoints and
// backtracks and at the check of every full assignment: a broken merge or
// undo shows up there, near its cause, instead of as a wrong answer much
// later.
#include "foundation/check.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace euf {

void Solver::check_invariants() const
{
    if (!checked_build) {
        return;
    }
    check_classes();
    check_signatures();
    check_uses();
    checked_changes_ = undo_stack_.changes();
}

void Solver::check_invariants_if_changed() const
{
    if (checked_build && undo_stack_.changes() != checked_changes_) {
        check_invariants();
    }
}

void Solver::check_invariants_amortised() const
{
    // A scan reads the whole graph, and checkpoints and backtracks each
    // change a few nodes of it: scanning at every one made checked builds
    // spend most of their time here on big graphs. Waiting for changes worth
    // an eighth of the graph keeps the scans to a few reads per change; the
    // check of a full assignment scans whatever changed (EUF's check).
    if (!checked_build) {
        return;
    }
    std::uint64_t const since = undo_stack_.changes() - checked_changes_;
    std::uint64_t const share = (cons_table_.size() + symbol_nodes_.size()) / 8;
    if (checked_changes_ == ~std::uint64_t(0) || (since != 0 && since >= share)) {
        check_invariants();
    }
}

void Solver::check_classes() const
{
    std::size_t nodes = 0;
    std::size_t members = 0;
    auto visit = [&](EqNode const* n) {
        ++nodes;
        EqNode const* r = n->root;
        BRON_ASSERT(r->root == r);
        if (r != n) {
            return;
        }
        // Closed ring: back at the root after exactly class_size steps, every member agreeing on it.
        std::uint32_t steps = 0;
        EqNode const* m = r;
        do {
            BRON_ASSERT(m->root == r);
            BRON_ASSERT(++steps <= r->class_size());
            m = m->next;
        } while (m != r);
        BRON_ASSERT(steps == r->class_size());
        members += steps;
    };
    for (auto const& e : cons_table_) {
        if (e.second != nullptr) {
            visit(e.second);
        }
    }
    for (auto const& e : symbol_nodes_) {
        visit(e.second);
    }
    // Every ring holds graph nodes only, each once.
    BRON_ASSERT(members == nodes);
}

void Solver::check_signatures() const
{
    for (auto const& e : signature_table_) {
        EqNode const* c = e.second;
        if (c != nullptr) {
            BRON_ASSERT(c->congruent_to == c);
            BRON_ASSERT(signature(c) == e.first);
        }
    }
    for (auto const& e : cons_table_) {
        EqNode const* c = e.second;
        if (c == nullptr) {
            continue;
        }
        // A cell off the table leads, through cells congruent to it, to the
        // table's entry for its signature.
        IntPair const sig = signature(c);
        EqNode const* m = c;
        for (std::size_t steps = 0; m->congruent_to != m; ++steps) {
            BRON_ASSERT(steps < cons_table_.size());
            m = m->congruent_to;
            BRON_ASSERT(signature(m) == sig);
        }
        auto it = signature_table_.find(sig);
        BRON_ASSERT(it != signature_table_.end() && it->second == m);
    }
}

void Solver::check_uses() const
{
    std::size_t listed = 0;
    std::size_t positions = 0;
    auto visit = [&](EqNode const* r) {
        // Bit 0 marks a node during nearest_common_ancestor only.
        BRON_ASSERT((r->use_count & 1u) == 0);
        if (r->root != r) {
            return;
        }
        bool const cdr_list = r->kind() == EqNode::CONS;
        EqNode* EqNode::*link = cdr_list ? &EqNode::next_cdr_use : &EqNode::next_car_use;
        std::uint32_t count = 0;
        if (EqNode* h = r->uses) {
            EqNode const* u = h;
            do {
                BRON_ASSERT((cdr_list ? u->cdr : u->car)->root == r);
                BRON_ASSERT(++count <= r->uses_count());
                u = u->*link;
            } while (u != h);
        }
        BRON_ASSERT(count == r->uses_count());
        listed += count;
    };
    for (auto const& e : cons_table_) {
        if (EqNode const* c = e.second) {
            visit(c);
            positions += c->cdr != &EqNode::nil_node ? 2 : 1;
        }
    }
    for (auto const& e : symbol_nodes_) {
        visit(e.second);
    }
    // Each cell is on the list of its car's class and, unless it ends a list, of its cdr's.
    BRON_ASSERT(listed == positions);
}

} // namespace euf
} // namespace bron
