// Products below a parent term are brought to one canonical form: numerals
// folded into a leading coefficient, the other factors sorted by id, equal
// factors squared and the rest paired into a balanced tree. Equal products
// written differently then become the same term. Every walk is iterative:
// product chains can be as deep as the input makes them.
#include "simplify/mult_chain_normalizations.h"

#include <memory>
#include <string>
#include <vector>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "foundation/sort.h"
#include "simplify/term_normalizer.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

#if BRON_LINUX_BUILD
namespace norm {

namespace {

bool is_product(TermManager* m, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    return s == m->get_rat_times_symbol() || s == m->get_int_times_symbol();
}

bool is_sum(TermManager* m, const Term_* t)
{
    const Symbol* s = t->get_symbol();
    return s == m->get_rat_plus_symbol() || s == m->get_int_plus_symbol();
}

bool by_id(const Term_* a, const Term_* b)
{
    return a->get_id() < b->get_id();
}

// The non-product leaves of the product tree p, with multiplicity.
void flatten_product(TermManager* m, const Term_* p, MultChainState& st)
{
    st.work.clear();
    st.flatten.clear();
    st.flatten.push_back(p);
    while (!st.flatten.empty()) {
        const Term_* q = st.flatten.back();
        st.flatten.pop_back();
        for (;;) {
            const Term_* first = q->get_child(0);
            const Term_* second = q->get_child(1);
            if (is_product(m, first)) {
                st.flatten.push_back(first);
            } else {
                st.work.push_back(first);
            }
            if (!is_product(m, second)) {
                st.work.push_back(second);
                break;
            }
            q = second;
        }
    }
}

// Equal neighbours of the sorted factors become squares, until no pass
// merges any more.
void merge_squares(TermManager* m, std::vector<const Term_*>& factors)
{
    bool merged = true;
    while (merged && factors.size() >= 2) {
        merged = false;
        std::size_t last = 0;
        for (std::size_t i = 1; i < factors.size(); ++i) {
            if (factors[i] == factors[last]) {
                factors[last] = m->make_times(factors[last], factors[last]);
                merged = true;
            } else {
                factors[++last] = factors[i];
            }
        }
        factors.resize(last + 1);
    }
}

// The canonical form of the product p.
const Term_* canonical_product(TermManager* m, const Term_* p, MultChainState& st)
{
    flatten_product(m, p, st);
    std::vector<const Term_*>& factors = st.work;
    QNumber c(1);
    QNumber v;
    std::size_t kept = 0;
    for (const Term_* f : factors) {
        if (m->is_number(f->get_symbol(), &v)) {
            c *= v;
        } else {
            factors[kept++] = f;
        }
    }
    factors.resize(kept);
    sortimpl::sort(factors.data(), factors.size(), by_id);
    merge_squares(m, factors);
    while (factors.size() >= 2) {
        sortimpl::sort(factors.data(), factors.size(), by_id);
        std::size_t n = 0;
        for (std::size_t i = 0; i + 1 < factors.size(); i += 2) {
            factors[n++] = m->make_times(factors[i], factors[i + 1]);
        }
        if (factors.size() % 2 != 0) {
            factors[n++] = factors.back();
        }
        factors.resize(n);
    }
    const Term_* coefficient = m->make_number(c);
    if (factors.empty()) {
        return coefficient;
    }
    if (c.is_one()) {
        return factors[0];
    }
    return m->make_times(coefficient, factors[0]);
}

} // namespace

// Canonicalises every product below the parent; the variants differ only in
// the parent operator they are filed under.
class RewriteRule_mult_chain : public TermNormalizer::norm_fun {
public:
    explicit RewriteRule_mult_chain(std::shared_ptr<MultChainState> s) : state(std::move(s)) {}
    SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
    std::string get_signature() override { return "(* (* (* c a) d) b) >> (* (* a b) (* c d))"; }
    TermNormalizer::norm_group get_group() const override { return TermNormalizer::GROUP_ARITH; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        if (t->get_symbol()->get_arity() == 0) {
            return false;
        }
        MultChainState& st = *state;
        st.products.clear();
        if (product_free(m, t, st)) {
            return false;
        }
        for (const Term_* p : st.products) {
            if (st.product_map.find(p) != st.product_map.end()) {
                continue;
            }
            const Term_* canonical = canonical_product(m, p, st);
            st.product_map[p] = canonical;
        }
        const Term_* r = m->substitute(t, st.product_map, st.scratch, false);
        *out = r;
        return r != t;
    }

private:
    // Whether no product lies below t, products taken whole. The products
    // met for the first time in this run go to st.products, in the order a
    // walk of the whole of t would meet them; the others are in the product
    // map already. What is found is kept for every term below for the rest
    // of the run, so a shared term is walked once per run and not once per
    // parent.
    static bool product_free(TermManager* m, const Term_* t, MultChainState& st)
    {
        auto& known = st.free_of_products;
        auto old = known.find(t);
        if (old != known.end()) {
            return old->second == MultChainState::FREE;
        }
        st.work.clear();
        known[t] = MultChainState::PENDING;
        st.work.push_back(t);
        while (!st.work.empty()) {
            const Term_* u = st.work.back();
            st.work.pop_back();
            if (is_product(m, u)) {
                known[u] = MultChainState::NOT_FREE;
                st.products.push_back(u);
                continue;
            }
            for (std::size_t i = 0, n = u->get_arity(); i < n; ++i) {
                const Term_* c = u->get_child(i);
                if (known.insert({c, MultChainState::PENDING}).second) {
                    st.work.push_back(c);
                }
            }
        }
        // The answers for the terms just met, children first.
        st.work.push_back(t);
        while (!st.work.empty()) {
            const Term_* u = st.work.back();
            if (known.find(u)->second != MultChainState::PENDING) {
                st.work.pop_back();
                continue;
            }
            std::size_t n = u->get_arity();
            bool pushed = false;
            for (std::size_t i = 0; i < n; ++i) {
                const Term_* c = u->get_child(i);
                if (known.find(c)->second == MultChainState::PENDING) {
                    st.work.push_back(c);
                    pushed = true;
                }
            }
            if (pushed) {
                continue;
            }
            st.work.pop_back();
            bool free = true;
            for (std::size_t i = 0; i < n && free; ++i) {
                free = known.find(u->get_child(i))->second == MultChainState::FREE;
            }
            known[u] = free ? MultChainState::FREE : MultChainState::NOT_FREE;
        }
        return known.find(t)->second == MultChainState::FREE;
    }

    std::shared_ptr<MultChainState> state;
};

#define BRON_MULT_CHAIN_VARIANT(TAG)                                                                \
    class RewriteRule_mult_chain_##TAG : public RewriteRule_mult_chain {                            \
    public:                                                                                         \
        using RewriteRule_mult_chain::RewriteRule_mult_chain;                                       \
        SymbolTag::tag get_applicant() override { return SymbolTag::TAG; }                          \
    };

BRON_MULT_CHAIN_VARIANT(EQ)
BRON_MULT_CHAIN_VARIANT(LEQ)
BRON_MULT_CHAIN_VARIANT(ITE)
BRON_MULT_CHAIN_VARIANT(PLUS)
BRON_MULT_CHAIN_VARIANT(FLOOR)
BRON_MULT_CHAIN_VARIANT(INT_MOD_CONGR)
BRON_MULT_CHAIN_VARIANT(UNKNOWN)
BRON_MULT_CHAIN_VARIANT(ARRAY_READ)
BRON_MULT_CHAIN_VARIANT(ARRAY_WRITE)
BRON_MULT_CHAIN_VARIANT(ARRAY_CONST)

#undef BRON_MULT_CHAIN_VARIANT

// Forgets the canonical forms when a normaliser run ends: the next run may
// see a manager whose terms changed.
class MultChain_session_handler : public TermNormalizer::session_fun {
public:
    explicit MultChain_session_handler(std::shared_ptr<MultChainState> s) : state(std::move(s)) {}
    void begin() override {}
    void end() override
    {
        state->product_map.clear();
        state->free_of_products.clear();
    }

private:
    std::shared_ptr<MultChainState> state;
};

// A product with a sum factor becomes the sum of the products of the
// summands, the first factor's summands outermost.
class RewriteRule_mult_distributivity : public TermNormalizer::norm_fun {
public:
    SymbolTag::tag get_applicant() override { return SymbolTag::TIMES; }
    std::string get_signature() override { return "(* (+ a b) (+ c d)) >> (+ (* a c) (* b c) (* a d) (* b d))"; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        const Term_* x = t->get_child(0);
        const Term_* y = t->get_child(1);
        if (!is_sum(m, x) && !is_sum(m, y)) {
            return false;
        }
        std::vector<const Term_*> xs;
        std::vector<const Term_*> ys;
        bool shared = false;
        if (summands(m, x, xs, shared) && summands(m, y, ys, shared) &&
            (!shared || xs.size() * ys.size() <= max_spread_of_shared)) {
            const Term_* r = m->make_number(QNumber(0));
            for (const Term_* a : xs) {
                for (const Term_* b : ys) {
                    r = m->make_plus(r, m->make_times(a, b));
                }
            }
            *out = r;
            return true;
        }
        // A sum met twice is shared (a let or a definition used twice): its
        // summands, path by path, can be exponentially many. One step over
        // the outer sum keeps the sharing; the normaliser takes the products
        // it builds, each once.
        const Term_* r;
        if (is_sum(m, x)) {
            r = m->make_plus(m->make_times(x->get_child(0), y), m->make_times(x->get_child(1), y));
        } else {
            r = m->make_plus(m->make_times(x, y->get_child(0)), m->make_times(x, y->get_child(1)));
        }
        *out = r;
        return true;
    }

private:
    // The most products a spread over a shared sum may make.
    static constexpr std::size_t max_spread_of_shared = 256;

    // The non-sum leaves of s, depth first, left to right. A sum met twice
    // sets shared; the walk then stops, with false, past the most leaves a
    // spread may take.
    static bool summands(TermManager* m, const Term_* s, std::vector<const Term_*>& out, bool& shared)
    {
        std::vector<const Term_*> stack{s};
        hsh::HashSet<const Term_*> sums;
        while (!stack.empty()) {
            const Term_* u = stack.back();
            stack.pop_back();
            if (is_sum(m, u)) {
                shared = !sums.insert(u).second || shared;
                stack.push_back(u->get_child(1));
                stack.push_back(u->get_child(0));
            } else {
                out.push_back(u);
            }
            if (shared && out.size() > max_spread_of_shared) {
                return false;
            }
        }
        return true;
    }
};

} // namespace norm

const Term_* canonical_product(TermManager* m, const Term_* p)
{
    norm::MultChainState st;
    return norm::canonical_product(m, p, st);
}

std::shared_ptr<const norm::MultChainState> register_mult_chain_normalizations(TermNormalizer* n)
{
    using namespace norm;
    auto state = std::make_shared<MultChainState>();
    std::unique_ptr<TermNormalizer::norm_fun> rules[] = {
        std::make_unique<RewriteRule_mult_chain_EQ>(state),
        std::make_unique<RewriteRule_mult_chain_LEQ>(state),
        std::make_unique<RewriteRule_mult_chain_ITE>(state),
        std::make_unique<RewriteRule_mult_chain_PLUS>(state),
        std::make_unique<RewriteRule_mult_chain_FLOOR>(state),
        std::make_unique<RewriteRule_mult_chain_INT_MOD_CONGR>(state),
        std::make_unique<RewriteRule_mult_chain_UNKNOWN>(state),
        std::make_unique<RewriteRule_mult_chain_ARRAY_READ>(state),
        std::make_unique<RewriteRule_mult_chain_ARRAY_WRITE>(state),
        std::make_unique<RewriteRule_mult_chain_ARRAY_CONST>(state)};
    for (auto& r : rules) {
        n->register_rule(r.get());
        r.release();
    }
    auto handler = std::make_unique<MultChain_session_handler>(state);
    n->register_session(handler.get(), true);
    handler.release();
    auto distributivity = std::make_unique<RewriteRule_mult_distributivity>();
    n->register_rule(distributivity.get());
    distributivity.release();
    return state;
}
#endif

} // namespace bron
