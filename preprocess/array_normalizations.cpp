// The read rule records what it eliminates, so that model reconstruction
// can give the read its value. The normaliser keeps the rewrite in its cache
// for good while a pop takes the recorded step away; the rule therefore
// keeps a ledger of its rewrites and records again each one whose step a pop
// removed, at the start of the next normalisation pass (also one served
// wholly from the cache) and whenever it consults an array rule.
#include "preprocess/array_normalizations.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/rewrite_stack.h"
#include "simplify/term_normalizer.h"
#include "terms/symbol_tag.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

#if BRON_MACOS_BUILD
namespace {
#else
namespace norm {
#endif

// Every read rewrite the rule made, with the number of its steps on the stack.
class ArrayReadLedger : public std::enable_shared_from_this<ArrayReadLedger> {
public:
    explicit ArrayReadLedger(RewriteStack* s) : stack(s) {}
    // Records src -> dst on the stack.
    void record(const Term_* src, const Term_* dst);
    // A pop removed one step of entry k.
    void undone(std::size_t k)
    {
        if (--entries[k].live == 0) {
            ++unrecorded;
        }
    }
    // Records again every rewrite without a step on the stack.
    void restore();

private:
    struct Entry {
        const Term_* src;
        const Term_* dst;
        int live;
    };
    void push(std::size_t k);

    RewriteStack* stack;
    std::vector<Entry> entries;
    hsh::HashMap<const Term_*, std::size_t> index; // src -> entry
    std::size_t unrecorded = 0;                    // entries without a step
};

// One read rewrite: src was replaced by dst.
class ArrayReadRewrite : public RewriteStep {
public:
    ArrayReadRewrite(std::shared_ptr<ArrayReadLedger> l, std::size_t k, const Term_* s, const Term_* d)
        : ledger(std::move(l)), entry(k), source(s), target(d)
    {
    }
    void undo() override { ledger->undone(entry); }
    const Term_* src() const override { return source; }
    const Term_* dst() const override { return target; }
    RewriteStep* new_copy() const override { return new ArrayReadRewrite(ledger, entry, source, target); }
    void destroy() override { delete this; }
    bool is_adhoc() const override { return false; }

private:
    std::shared_ptr<ArrayReadLedger> ledger; // alive as long as a step or the rule needs it
    std::size_t entry;
    const Term_* source;
    const Term_* target;
};

void ArrayReadLedger::push(std::size_t k)
{
    stack->push_rewrite(ArrayReadRewrite(shared_from_this(), k, entries[k].src, entries[k].dst));
    ++entries[k].live;
}

void ArrayReadLedger::record(const Term_* src, const Term_* dst)
{
    if (stack == nullptr) {
        return;
    }
    auto it = index.find(src);
    if (it == index.end() || entries[it->second].dst != dst) {
        index[src] = entries.size();
        entries.push_back(Entry{src, dst, 0});
        push(entries.size() - 1);
        return;
    }
    if (entries[it->second].live == 0) {
        --unrecorded;
    }
    push(it->second);
}

void ArrayReadLedger::restore()
{
    if (unrecorded == 0) {
        return;
    }
    for (std::size_t k = 0; k < entries.size(); ++k) {
        if (entries[k].live == 0 && index.find(entries[k].src)->second == k) {
            push(k);
        }
    }
    unrecorded = 0;
}

// The equality of two indices; Boolean indices are equal when equivalent
// (the manager builds no equality of Booleans).
static const Term_* index_equality(TermManager* m, const Term_* a, const Term_* b)
{
    return a->get_symbol()->get_output_type() == m->get_bool_type() ? m->make_iff(a, b) : m->make_equal(a, b);
}

// Shared by the array rules: the write-chain normalisation and its scratch lists.
class RewriteRule_array : public TermNormalizer::norm_fun {
public:
    explicit RewriteRule_array(std::shared_ptr<ArrayReadLedger> l) : ledger(std::move(l)) {}

protected:
    // Whether t is an array write.
    static bool is_write(TermManager* m, const Term_* t) { return m->is_array_write(t->get_symbol(), nullptr, nullptr); }
    // The chain w without the writes an outer write to the same index hides.
    const Term_* normalize_write_chain(TermManager* m, const Term_* w) const;

    std::shared_ptr<ArrayReadLedger> ledger;
    mutable std::vector<const Term_*> seen; // indices met; the read rule's work stack as well
    mutable std::vector<const Term_*> kept; // writes kept
};

const Term_* RewriteRule_array::normalize_write_chain(TermManager* m, const Term_* w) const
{
    seen.clear();
    kept.clear();
    const DataType* type = w->get_symbol()->get_output_type();
    seen.push_back(w->get_child(1));
    const Term_* cur = w->get_child(0);
    while (cur->get_symbol()->get_output_type() == type && is_write(m, cur)) {
        const Term_* j = cur->get_child(1);
        bool hidden = false;
        for (const Term_* k : seen) {
            if (index_equality(m, k, j) == m->make_true()) {
                hidden = true;
                break;
            }
        }
        if (!hidden) {
            kept.push_back(cur);
            seen.push_back(j);
        }
        cur = cur->get_child(0);
    }
    const Term_* t = cur;
    for (std::size_t n = kept.size(); n-- > 0;) {
        const Term_* k = kept[n];
        t = m->do_make_term(k->get_symbol(), {t, k->get_child(1), k->get_child(2)});
    }
    kept.clear();
    seen.clear();
    return m->make_array_write(t, w->get_child(1), w->get_child(2));
}

// write(a, i, v) = write(a, i, w) becomes v = w; shadowed writes go from both sides.
class RewriteRule_array_write_eq : public RewriteRule_array {
public:
    using RewriteRule_array::RewriteRule_array;
    SymbolTag::tag get_applicant() override { return SymbolTag::EQ; }
    std::string get_signature() override { return "(store (store a i v) ...) >> (store a i v)"; }
    TermNormalizer::norm_group get_group() const override { return TermNormalizer::GROUP_ARRAY; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        ledger->restore();
        const Term_* x = t->get_child(0);
        const Term_* y = t->get_child(1);
        bool wx = is_write(m, x);
        bool wy = is_write(m, y);
        if (wx && wy && x->get_child(0) == y->get_child(0) && x->get_child(1) == y->get_child(1)) {
            *out = m->make_equal(x->get_child(2), y->get_child(2));
            return true;
        }
        const Term_* x1 = wx ? normalize_write_chain(m, x) : x;
        const Term_* y1 = wy ? normalize_write_chain(m, y) : y;
        if (x1 == x && y1 == y) {
            return false;
        }
        *out = m->make_equal(x1, y1);
        return true;
    }
};

// Shadowed writes go from the write arguments of an uninterpreted function.
class RewriteRule_array_write_uf : public RewriteRule_array {
public:
    using RewriteRule_array::RewriteRule_array;
    SymbolTag::tag get_applicant() override { return SymbolTag::UNKNOWN; }
    std::string get_signature() override { return "(store (store a i v) ...) >> (store a i v)"; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        ledger->restore();
        if (!m->is_uninterpreted_function(t->get_symbol())) {
            return false;
        }
        args.clear();
        bool changed = false;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            const Term_* a = t->get_child(i);
            const Term_* a1 = is_write(m, a) ? normalize_write_chain(m, a) : a;
            changed = changed || a1 != a;
            args.push_back(a1);
        }
        if (changed) {
            *out = m->do_make_term(t->get_symbol(), args);
        }
        args.clear();
        return changed;
    }

private:
    mutable std::vector<const Term_*> args;
};

// Shadowed writes go from the branches of an if-then-else.
class RewriteRule_array_write_ite : public RewriteRule_array {
public:
    using RewriteRule_array::RewriteRule_array;
    SymbolTag::tag get_applicant() override { return SymbolTag::ITE; }
    std::string get_signature() override { return "(store (store a i v) ...) >> (store a i v)"; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        ledger->restore();
        const Term_* x = t->get_child(1);
        const Term_* y = t->get_child(2);
        const Term_* x1 = is_write(m, x) ? normalize_write_chain(m, x) : x;
        const Term_* y1 = is_write(m, y) ? normalize_write_chain(m, y) : y;
        if (x1 == x && y1 == y) {
            return false;
        }
        *out = m->make_term_ite(t->get_child(0), x1, y1);
        return true;
    }
};

// A read over writes at numeral indices becomes an if-then-else chain over
// the stored values; each rewrite is recorded.
class RewriteRule_array_read : public RewriteRule_array, public TermNormalizer::session_fun {
public:
    using RewriteRule_array::RewriteRule_array;
    // Records the rewrites a pop took away when a normalisation begins, also
    // when the normaliser then serves everything from its cache.
    void begin() override { ledger->restore(); }
    void end() override {}
    SymbolTag::tag get_applicant() override { return SymbolTag::ARRAY_READ; }
    std::string get_signature() override { return "(select (store a i v) ...) >> (select a i)"; }

    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        ledger->restore();
        const Term_* arr = t->get_child(0);
        const Term_* i = t->get_child(1);
        const Term_* cur = arr;
        if (is_write(m, arr)) {
            cur = normalize_write_chain(m, arr);
            while (is_write(m, cur)) {
                const Term_* e = index_equality(m, cur->get_child(1), i);
                if (e == m->make_true()) {
                    cur = cur->get_child(2);
                    break;
                }
                if (e != m->make_false()) {
                    break;
                }
                cur = cur->get_child(0);
            }
            if (cur->get_symbol()->get_output_type() != arr->get_symbol()->get_output_type()) {
                return rewrite(t, cur, out);
            }
        }
        if (cur != arr) {
            return rewrite(t, eliminate_read(m, cur, i), out);
        }
        const Term_* x = eliminate_read(m, arr, i);
        return x != t && rewrite(t, x, out);
    }

private:
    bool rewrite(const Term_* t, const Term_* x, const Term_** out) const
    {
        *out = x;
        ledger->record(t, x);
        return true;
    }
    // Whether every write in the array term m has a numeral index.
    bool numeral_writes(TermManager* m, const Term_* arr) const;
    // The read of arr at i as an if-then-else chain over the stored values.
    const Term_* eliminate_read(TermManager* m, const Term_* arr, const Term_* i) const;

    mutable hsh::HashMap<const Term_*, const Term_*> cache;
    mutable hsh::HashMap<const Term_*, bool> checked; // array term -> numeral_writes
};

bool RewriteRule_array_read::numeral_writes(TermManager* m, const Term_* arr) const
{
    // Post-order over the array-typed subterms, each once per eliminate_read.
    std::vector<const Term_*> stack{arr};
    while (!stack.empty()) {
        const Term_* u = stack.back();
        if (checked.find(u) != checked.end()) {
            stack.pop_back();
            continue;
        }
        bool ok = !is_write(m, u) || m->is_number(u->get_child(1)->get_symbol(), nullptr);
        std::size_t top = stack.size();
        for (std::size_t k = 0; ok && k < u->get_arity(); ++k) {
            const Term_* c = u->get_child(k);
            if (!m->is_array_type(c->get_symbol()->get_output_type(), nullptr, nullptr)) {
                continue;
            }
            auto it = checked.find(c);
            if (it == checked.end()) {
                stack.push_back(c);
            } else {
                ok = it->second;
            }
        }
        if (!ok) {
            stack.resize(top);
        } else if (stack.size() > top) {
            continue;
        }
        checked[u] = ok;
        stack.pop_back();
    }
    return checked.find(arr)->second;
}

const Term_* RewriteRule_array_read::eliminate_read(TermManager* m, const Term_* arr, const Term_* i) const
{
    cache.clear();
    checked.clear();
    seen.clear();
    const DataType* element = nullptr;
    m->is_array_type(arr->get_symbol()->get_output_type(), nullptr, &element);
    // The term manager has no Boolean if-then-else terms.
    bool chains = element != m->get_bool_type();
    seen.push_back(arr);
    while (!seen.empty()) {
        const Term_* a = seen.back();
        seen.pop_back();
        const Term_* r = m->make_array_read(a, i);
        if (cache.find(r) != cache.end()) {
            continue;
        }
        const DataType* ite_type = nullptr;
        if (!chains || !numeral_writes(m, a)) {
            cache[r] = r;
        } else if (is_write(m, a)) {
            auto g = cache.find(m->make_array_read(a->get_child(0), i));
            if (g != cache.end()) {
                cache[r] = m->make_term_ite(index_equality(m, i, a->get_child(1)), a->get_child(2), g->second);
            } else {
                seen.push_back(a);
                seen.push_back(a->get_child(0));
            }
        } else if (m->is_term_ite(a->get_symbol(), &ite_type)) {
            auto g1 = cache.find(m->make_array_read(a->get_child(1), i));
            auto g2 = cache.find(m->make_array_read(a->get_child(2), i));
            if (g1 != cache.end() && g2 != cache.end()) {
                cache[r] = m->make_term_ite(a->get_child(0), g1->second, g2->second);
            } else {
                seen.push_back(a);
                if (g1 == cache.end()) {
                    seen.push_back(a->get_child(1));
                }
                if (g2 == cache.end()) {
                    seen.push_back(a->get_child(2));
                }
            }
        } else {
            cache[r] = r;
        }
    }
    const Term_* result = cache.find(m->make_array_read(arr, i))->second;
    cache.clear();
    checked.clear();
    return result;
}


} // namespace norm / file-local

void register_array_normalizations(TermNormalizer* n, RewriteStack* stack)
{
#if BRON_LINUX_BUILD
    using norm::ArrayReadLedger;
    using norm::RewriteRule_array_read;
    using norm::RewriteRule_array_write_eq;
    using norm::RewriteRule_array_write_ite;
    using norm::RewriteRule_array_write_uf;
#endif
    auto ledger = std::make_shared<ArrayReadLedger>(stack);
    auto read = std::make_unique<RewriteRule_array_read>(ledger);
    RewriteRule_array_read* read_rule = read.get();
    std::unique_ptr<TermNormalizer::norm_fun> rules[] = {
        std::make_unique<RewriteRule_array_write_eq>(ledger), std::make_unique<RewriteRule_array_write_uf>(ledger),
        std::make_unique<RewriteRule_array_write_ite>(ledger), std::move(read)};
    for (auto& r : rules) {
        n->register_rule(r.get());
        r.release();
    }
    // The normaliser owns the rule, which ends with it.
    n->register_session(read_rule);
}

} // namespace bron
