#ifndef BRON_THEORIES_BV_CLAUSIFIER_COMMON_H
#define BRON_THEORIES_BV_CLAUSIFIER_COMMON_H

// What the two clausifier drivers share whatever their bit type: the logger
// with its prefix, the termination test, the floating-point hand-over, and
// the bit cache with its trail, whose vectors come from a pool.

#include <cstddef>
#include <new>
#include <ostream>
#include <vector>

#include "foundation/check.h"
#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/pool.h"
#include "terms/term_manager.h"
#include "theories/bv/word_clausifier_interface.h"
#include "theories/bv/word_walk.h"

namespace bron {
namespace bv {

// Wraps a term for a log line; the text is made only when the line is written.
struct outshallow {
    Term_ const* term;
};
std::ostream& operator<<(std::ostream& out, outshallow t);

template <typename Bit>
class BitCache;

// The base of both clausifiers.
class ClausifierCommon : public WordClausifierInterface {
public:
    void set_logger(Logger* logger) override;
    void set_termination_test(TerminationTest const* test) override { termination_test = test; }
    bool is_terminal(Term_ const* t) override;
    void set_fp_combination(FpBvCombination* c) override { fp_combination = c; }
    bool get_new_fp_terms(std::vector<Term_ const*>& out) override;

    // What the shared arithmetic circuits need of either driver: its log and
    // its settings (the bit-level primitives come from each driver's Ops).
    struct OpsBase {
        ClausifierCommon* common;

        bool logs(int level) const { return common->logs(level); }
        Logger& log(int level) { return common->log(level); }
        void trace(char const* label, Term_ const* t) { common->trace(label, t); }
        TermManager* manager() const { return common->manager; }
        int div_by_zero_mode() const { return common->config != nullptr ? common->config->div_by_zero_mode : 0; }
    };

protected:
    // Logs with the given prefix through a default logger until one is set.
    ClausifierCommon(TermManager* tm, Configuration::Theory::Bv* config, char const* prefix);
    ~ClausifierCommon() override;

    // Whether a line of the given level can be written at all.
    bool logs(int level) const { return logger->verbosity >= level; }
    // Starts a line of the driver's section at a level, with the prefix.
    Logger& log(int level);
    // Writes a hook's trace line: the label, then the term.
    void trace(char const* label, Term_ const* t);
    // Polls the termination test and logs the term about to be handled.
    void before_hook(Term_ const* u);
    // The level-1 lines of a term that has neither hook nor leaf bits.
    void log_unsupported(Term_ const* u);
    // Hands every uncached term below t to handle(u, tag), arguments first.
    // t's trail entry goes in front of everything cached on the way, so
    // retract_upto(t) undoes the whole call.
    template <typename Bit, typename Hook, typename Handle>
    void walk(BitCache<Bit>& cache, std::vector<Hook> const& hooks, Term_ const* t, Handle handle);

    TermManager* manager;              // not owned
    Configuration::Theory::Bv* config; // not owned; may be null
    Logger* logger;
    bool owns_logger = true;
    TerminationTest const* termination_test = nullptr;
    FpBvCombination* fp_combination = nullptr; // not owned
    std::vector<Term_ const*> new_fp_terms;
    std::vector<Term_ const*> work_stack;
    // Set while a walk runs: a floating-point leaf's combination may tell the
    // bit-vector side a term from inside a hook, and that walk needs a stack
    // of its own.
    bool walking = false;

private:
    char const* prefix;
};

// Term to its pooled bit vector, with the trail of the terms in the order
// they received bits (null entries are backtrack marks).
template <typename Bit>
class BitCache {
public:
    typedef std::vector<Bit> Bits;

    BitCache() : vector_pool(1024, 1.0f, 0) {}
    ~BitCache()
    {
        for (auto& entry : cache) {
            release(entry.second);
        }
        cache.clear();
    }
    BitCache(BitCache const&) = delete;
    BitCache& operator=(BitCache const&) = delete;

    // Whether t has bits.
    bool contains(Term_ const* t) const { return cache.find(t) != cache.end(); }
    // t's bits, or null.
    Bits* lookup(Term_ const* t)
    {
        auto it = cache.find(t);
        return it == cache.end() ? nullptr : it->second;
    }
    // An empty vector from the pool.
    Bits* make() { return new (vector_pool.allocate()) Bits(); }
    // Frees a vector's storage and gives it back to the pool.
    void release(Bits* v)
    {
        v->~Bits();
        vector_pool.release(v);
    }
    // Caches v under t and pushes t on the trail.
    void store(Term_ const* t, Bits* v)
    {
        cache[t] = v;
        trail.push_back(t);
    }
    // Whether t has bits and none is undefined (0 is neither a literal nor a
    // graph node), as many as the width of a bit-vector or floating-point term.
    bool word_defined(TermManager* manager, Term_ const* t) const
    {
        auto it = cache.find(t);
        if (it == cache.end() || it->second->empty()) {
            return false;
        }
        DataType const* type = t->get_symbol()->get_output_type();
        IEEEFloat::format f;
        std::size_t width = 0;
        if ((manager->is_bv_type(type, &width) || manager->is_fp_type(type, &f)) &&
            it->second->size() != numeral_width(manager, type)) {
            return false;
        }
        for (Bit b : *it->second) {
            if (b == Bit()) {
                return false;
            }
        }
        return true;
    }
    // The number of trail entries up to and including the last entry t; 0 when t is not there.
    std::size_t trail_end_of(Term_ const* t) const
    {
        std::size_t stop = trail.size();
        while (stop > 0 && trail[stop - 1] != t) {
            --stop;
        }
        return stop;
    }
    // Pops the trail down to `size` entries; popped terms lose their bits.
    void pop_to(std::size_t size)
    {
        while (trail.size() > size) {
            Term_ const* e = trail.back();
            trail.pop_back();
            if (e == nullptr) {
                continue;
            }
            auto it = cache.find(e);
            if (it != cache.end()) {
                release(it->second);
                cache.erase(e);
            }
        }
    }

    std::vector<Term_ const*> trail;

private:
    hsh::HashMap<Term_ const*, Bits*> cache;
    MemoryPool<sizeof(Bits)> vector_pool;
};

template <typename Bit, typename Hook, typename Handle>
void ClausifierCommon::walk(BitCache<Bit>& cache, std::vector<Hook> const& hooks, Term_ const* t, Handle handle)
{
    cache.trail.push_back(t);
    std::size_t const mark = cache.trail.size();
    std::vector<Term_ const*> nested;
    bool const outer = !walking;
    walking = true;
    struct Reset {
        bool& flag;
        bool value;
        ~Reset() { flag = value; }
    } reset{walking, !outer};
    walk_children_first(
        manager, outer ? work_stack : nested, t, [&](Term_ const* u) { return is_cached(u); },
        [&](Term_ const* u) {
            bool const cached = is_cached(u);
            if (logs(4)) {
                log(4) << "considering " << outshallow{u} << " s:" << (cached ? 1 : 0) << endlog;
            }
            return cached;
        },
        [&](SymbolTag::tag tag) { return tag < hooks.size() && hooks[tag] != nullptr; },
        [&](Term_ const* u, SymbolTag::tag tag) {
            handle(u, tag);
            // Every hook and leaf fallback leaves a whole word behind.
            BRON_ASSERT(cache.word_defined(manager, u));
        });
    if (cache.trail.size() > mark) {
        cache.trail.pop_back();
    }
}

} // namespace bv
} // namespace bron

#endif
