/*
 * Keeps one node per distinct term: a candidate is built first, then inserted into a hash set, and
 * freed again when an equal node is already there. Nodes with up to three children come from a
 * pool for their size and larger ones from malloc. The symbol's arity picks the same source again
 * on release, so a node's symbol must still be readable when the node is freed. Ids go only to
 * nodes that stay.
 */
#include "terms/term_bank.h"

#include <cstdlib>
#include <new>

#include "foundation/check.h"
#include "foundation/sort.h"

namespace bron {

TermBank::TermBank()
    : pool1(1024, 1.0f, 0), pool2(1024, 1.0f, 0), pool3(1024, 1.0f, 0), pool4(1024, 1.0f, 0),
      next_id(1)
{
}

TermBank::~TermBank()
{
    std::vector<Term_*> all(terms.begin(), terms.end());
    // The set drops its pointers before the nodes they lead to are released.
    terms.clear(false);
    for (Term_* t : all) {
        deallocate(t);
    }
}

Term_* TermBank::allocate(const Symbol* symbol)
{
    void* block;
    switch (symbol->get_arity()) {
    case 0: block = pool1.allocate(); break;
    case 1: block = pool2.allocate(); break;
    case 2: block = pool3.allocate(); break;
    case 3: block = pool4.allocate(); break;
    default:
        block = std::malloc(sizeof(Term_) + sizeof(Term_*) * symbol->get_arity());
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        break;
    }
    return new (block) Term_(0, symbol);
}

void TermBank::deallocate(Term_* t)
{
    switch (t->get_arity()) {
    case 0: pool1.release(t); break;
    case 1: pool2.release(t); break;
    case 2: pool3.release(t); break;
    case 3: pool4.release(t); break;
    default: std::free(t); break;
    }
}

const Term_* TermBank::make_term(const Symbol* symbol, const Term_* const* children)
{
    // Callers have checked the arity: the bank reads exactly that many children.
    BRON_ASSERT(symbol->get_arity() == 0 || children != nullptr);
    Term_* node = allocate(symbol);
    for (std::uint64_t i = 0, n = symbol->get_arity(); i < n; ++i) {
        BRON_ASSERT(children[i] != nullptr);
        node->set_child(i, children[i]);
    }
    std::pair<TermSet::iterator, bool> res;
    try {
        // The id is still 0 here, which does not disturb the lookup: hash and equality read the
        // symbol and the children's ids.
        res = terms.insert(node);
    } catch (...) {
        deallocate(node);
        throw;
    }
    if (!res.second) {
        deallocate(node);
        return *res.first;
    }
    node->id = next_id++;
    return node;
}

std::size_t TermBank::remove_unseen(const std::vector<bool>& seen)
{
    std::uint64_t max_id = 0;
    std::vector<Term_*> dead;
    for (Term_* t : terms) {
        std::uint64_t id = t->get_id();
        // An id past the end of seen counts as unseen.
        if (id < seen.size() && seen[id]) {
            if (id > max_id) {
                max_id = id;
            }
        } else {
            dead.push_back(t);
        }
    }
    // Parents before children: a freed block's first word is overwritten, and
    // unlinking a term reads its children's ids.
    sortimpl::sort(dead.data(), dead.size(),
                   [](const Term_* a, const Term_* b) { return a->get_id() > b->get_id(); });
    for (Term_* t : dead) {
        terms.erase(t);
        deallocate(t);
    }
    // With survivors 1, 2 and 7 the next id is 8; with none it is 1.
    next_id = max_id + 1;
    return dead.size();
}

} // namespace bron
