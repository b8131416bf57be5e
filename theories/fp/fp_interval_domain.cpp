// Bound elements come from a pool of 1024-element chunks and are recycled
// through its free list; the trail undoes a bound by popping exactly the
// levels it pushed, found through the change log.

#include "theories/fp/fp_interval_domain.h"

#include "foundation/sort.h"
#include "terms/term_manager.h"
#include "terms/symbol_tag.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_packed.h"

#include <utility>

namespace bron {
namespace fp {

FpIntervalDomain::FpIntervalDomain(TermManager* t) : tm(t), pool(1024, 1.0f, 0) { }

FpIntervalDomain::~FpIntervalDomain()
{
    // Released blocks hold a default value, so destroying every block is right.
    for (FpBoundElement* e : carved) {
        e->~FpBoundElement();
    }
}

FpBoundElement* FpIntervalDomain::new_FpBoundElement(bool is_lower, const Term_* t, const IEEEFloat& v)
{
    if (free_blocks > 0) {
        // Released blocks sit at the head of the free list and still hold a value.
        FpBoundElement* e = static_cast<FpBoundElement*>(pool.allocate());
        --free_blocks;
        e->term_word = reinterpret_cast<std::uintptr_t>(t) | (is_lower ? 1u : 0u);
        e->value = v;
        return e;
    }
    // Room first, so that the push after the construction cannot fail; the
    // room grows geometrically (an exact reserve copied every block pointer
    // at every new element).
    if (carved.size() == carved.capacity()) {
        carved.reserve(carved.empty() ? 64 : 2 * carved.size());
    }
    void* block = pool.allocate();
    FpBoundElement* e;
    try {
        e = new (block) FpBoundElement(is_lower, t, v);
    } catch (...) {
        pool.release(block);
        throw;
    }
    carved.push_back(e);
    return e;
}

void FpIntervalDomain::release(const FpBoundElement* ce)
{
    if (ce == &top || ce == &bottom || ce == nullptr) {
        return;
    }
    FpBoundElement* e = const_cast<FpBoundElement*>(ce);
    e->value = IEEEFloat();
    pool.release(e);
    ++free_blocks;
}

bool FpIntervalDomain::leq(const FpBoundElement* const& a, const FpBoundElement* const& b) const
{
    if (a == &bottom || b == &top) {
        return true;
    }
    if (a->term_word != b->term_word) {
        return false;
    }
    if (a->is_lower()) {
        return !packed_lt(a->value, b->value);
    }
    return !packed_lt(b->value, a->value);
}

void FpIntervalDomain::remove_redundant(std::vector<const FpBoundElement*>& v, FpIntervalProofManager* pm) const
{
    // Per bounded term word (term and kind): the weakest value seen so far.
    hsh::HashMap<std::uintptr_t, std::pair<IEEEFloat, bool>> weakest;
    for (const FpBoundElement* e : v) {
        auto ins = weakest.insert({e->term_word, {e->value, false}});
        if (ins.second) {
            continue;
        }
        IEEEFloat& w = ins.first->second.first;
        const bool weaker = e->is_lower() ? packed_lt(e->value, w) : packed_lt(w, e->value);
        if (weaker) {
            if (pm != nullptr) {
                FpBoundElement dropped(e->is_lower(), e->term(), w);
                pm->notify_redundant(dropped, *e);
            }
            w = e->value;
        } else if (pm != nullptr) {
            FpBoundElement recorded(e->is_lower(), e->term(), w);
            pm->notify_redundant(*e, recorded);
        }
    }
    // Keep the first element carrying each recorded value: a later equal one
    // was reported as dropped and must not reappear in the clause.
    std::size_t out = 0;
    for (const FpBoundElement* e : v) {
        auto it = weakest.find(e->term_word);
        if (!it->second.second && packed_eq(e->value, it->second.first)) {
            it->second.second = true;
            v[out++] = e;
        }
    }
    v.resize(out);
}

FpBoundsConstraint* FpIntervalDomain::get_constraint(const std::vector<const FpBoundElement*>& v) const
{
    FpBoundsConstraint* c = new FpBoundsConstraint();
    c->reserve(v.size());
    for (const FpBoundElement* e : v) {
        c->push_back(*e);
    }
    return c;
}

FpBoundsTrail::FpBoundsTrail(FpIntervalDomain& d) : domain(d), tm(d.get_term_manager()) { }

void FpBoundsTrail::push(const FpBoundElement* e)
{
    marks.push_back(changes.size());
    std::size_t& n = newest[e->term()];
    links.push_back({e->term(), n});
    elements.push_back(e);
    n = elements.size();
    update_elem();
}

void FpBoundsTrail::pop()
{
    const FpBoundElement* e = elements.back();
    const std::size_t m = marks.back();
    elements.pop_back();
    marks.pop_back();
    newest.find(links.back().term)->second = links.back().before;
    links.pop_back();
    while (changes.size() > m) {
        values.find(changes.back())->second.pop_level();
        changes.pop_back();
    }
    conflict_term = nullptr;
    domain.release(e);
}

void FpBoundsTrail::update_elem()
{
    const FpBoundElement* e = elements.back();
    const Term_* t = e->term();
    FpValueInterval& iv = values[t];
    if (!iv.initialised()) {
        iv.init(tm, t);
    }
    if (e->is_lower()) {
        if (packed_lt(iv.lo(), e->value)) {
            iv.info.push_back(FpValueInterval::INFO_LOWER);
            iv.lower.push_back(e->value);
            changes.push_back(t);
        }
    } else if (packed_lt(e->value, iv.hi())) {
        iv.info.push_back(FpValueInterval::INFO_UPPER);
        iv.upper.push_back(e->value);
        changes.push_back(t);
    }
    if (iv.empty()) {
        conflict_term = t;
    }
}

namespace {

bool term_lt(const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); }

// A term the interval search treats as a variable: no numeral, nothing it looks into.
bool is_dump_leaf(TermManager* tm, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    if (s->get_arity() == 0) {
        return !tm->is_interpreted(s);
    }
    switch (tm->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: return true;
    default: return tm->is_uninterpreted_function(s);
    }
}

} // namespace

void FpBoundsTrail::debug_dump(std::ostream& out, bool only_terminals) const
{
    out << "BEGIN VALUE DOMAIN\n";
    std::vector<const Term_*> terms;
    for (const auto& entry : values) {
        if (!only_terminals || is_dump_leaf(tm, entry.first)) {
            terms.push_back(entry.first);
        }
    }
    sortimpl::sort(terms.begin(), terms.size(), term_lt);
    for (const Term_* t : terms) {
        out << " " << t->to_shallow_str() << " := " << values.find(t)->second.to_str() << std::endl;
    }
    out << "END VALUE DOMAIN" << std::endl;
}

} // namespace fp
} // namespace bron
