#ifndef BRON_TERMS_TERM_BANK_H
#define BRON_TERMS_TERM_BANK_H

#include <vector>

#include "foundation/hashtable.h"
#include "foundation/pool.h"
#include "terms/term.h"

namespace bron {

// The store that hash-conses the terms of one manager.
class TermBank {
public:
    // Hash and equality read the symbol and the children's ids only. Each
    // step multiplies by an odd constant, so that applications over nearby
    // ids (the pairs of a distinct, say) spread over the buckets instead of
    // piling up: a shift-and-add mix of small ids collides more the more
    // terms there are.
    struct Term_hash {
        std::uint64_t operator()(const Term_* t) const
        {
            std::uint64_t h = t->get_symbol()->get_id();
            const Term_* const* c = t->get_children();
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                h = h * 0x9E3779B97F4A7C15ull + c[i]->get_id();
            }
            return h ^ (h >> 32);
        }
    };
    struct Term_eq {
        bool operator()(const Term_* a, const Term_* b) const
        {
            if (a->get_symbol() != b->get_symbol()) {
                return false;
            }
            const Term_* const* ca = a->get_children();
            const Term_* const* cb = b->get_children();
            for (std::uint64_t i = 0, n = a->get_arity(); i < n; ++i) {
                if (ca[i]->get_id() != cb[i]->get_id()) {
                    return false;
                }
            }
            return true;
        }
    };
    using TermSet = hsh::HashSet<Term_*, Term_hash, Term_eq>;
    using const_iterator = TermSet::const_iterator;

    TermBank();
    ~TermBank();
    TermBank(const TermBank&) = delete;
    TermBank& operator=(const TermBank&) = delete;

    const Term_* make_term(const Symbol* symbol, const Term_* const* children);
    std::size_t size() const { return terms.size(); }
    const_iterator begin() const { return terms.begin(); }
    const_iterator end() const { return terms.end(); }
    std::size_t remove_unseen(const std::vector<bool>& seen);

private:
    Term_* allocate(const Symbol* symbol);
    void deallocate(Term_* t);

    MemoryPool<16, false> pool1;
    MemoryPool<24, false> pool2;
    MemoryPool<32, false> pool3;
    MemoryPool<40, false> pool4;
    TermSet terms;
    std::uint64_t next_id;
};

} // namespace bron

#endif
