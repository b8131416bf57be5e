#ifndef BRON_SMTLIB_PARSER_INTERFACE_H
#define BRON_SMTLIB_PARSER_INTERFACE_H

#include <cstddef>
#include <istream>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"

namespace bron {

class TermManager;
class Term_;

// The base of the SMT-LIB readers: one text stream in, one formula out.
class ParserInterface {
public:
    BRON_NESTED_ERROR(error);

    // A one-slot store for short token texts, so most tokens need no malloc.
    struct str_alloc {
        bool in_use = false;
        char buffer[256];

        // A copy of the first len bytes of text: the slot when free and short enough, else malloc'ed.
        char* str_dup(const char* text, int len);
        // Gives back a text made by str_dup.
        void release(char* text);
    };

    explicit ParserInterface(TermManager* mgr) : manager(mgr) {}
    virtual ~ParserInterface() = default;
    ParserInterface(const ParserInterface&) = delete;
    ParserInterface& operator=(const ParserInterface&) = delete;

    // Reads the whole text and returns the formula it states.
    virtual const Term_* parse(std::istream& in) = 0;
    // The logic the text declared; empty when none.
    virtual std::string get_logic() const { return std::string(); }
    // The status the text declared: 0 unknown, 1 unsat, 2 sat.
    virtual int get_status() const { return 0; }

    // The scanners' input hook: up to max bytes of in, 0 at the end.
    static std::size_t flex_get_input(std::istream& in, char* buf, std::size_t max);

protected:
    TermManager* manager;
};

// The heap values a generated parser holds during one call, so that an
// exception leaving the call (thrown by an action) frees them too.
class ParseArena {
public:
    ParseArena() = default;
    ~ParseArena() { release(); }
    ParseArena(const ParseArena&) = delete;
    ParseArena& operator=(const ParseArena&) = delete;

    // A new T owned by the arena until release.
    template <typename T, typename... Args>
    T* make(Args&&... args)
    {
        objects.emplace_back(nullptr, nullptr);  // room first, so the push below cannot throw
        objects.pop_back();
        T* p = new T(std::forward<Args>(args)...);
        objects.emplace_back(p, [](void* q) { delete static_cast<T*>(q); });
        return p;
    }
    // Takes over a malloc'ed text.
    void own_text(char* text) { texts.push_back(text); }
    // The parse stack's storage: grows the state and value stacks to n entries,
    // keeping the first used entries of each; fails with msg when memory runs out.
    void grow_stacks(void** states, std::size_t state_size, void** values, std::size_t value_size,
                     std::size_t used, std::size_t n);
    // Typed form for a generated parser's overflow hook: doubles the stack of
    // *n entries, ss_bytes of which hold states; false when memory runs out.
    template <typename S, typename V, typename N>
    bool grow_parse_stack(S** ss, std::size_t ss_bytes, V** vs, N* n)
    {
        std::size_t want = static_cast<std::size_t>(*n) * 2;
        try {
            void* s = *ss;
            void* v = *vs;
            grow_stacks(&s, sizeof(S), &v, sizeof(V), ss_bytes / sizeof(S), want);
            *ss = static_cast<S*>(s);
            *vs = static_cast<V*>(v);
        } catch (const std::bad_alloc&) {
            return false;
        }
        *n = static_cast<N>(want);
        return true;
    }
    // Frees everything held.
    void release();

private:
    std::vector<std::pair<void*, void (*)(void*)>> objects;
    std::vector<char*> texts;
    std::vector<char> state_stack;
    std::vector<char> value_stack;
};

// Objects handed out again after being given back, so that a parse over a
// deep or wide text reuses a few containers instead of allocating one per rule.
template <typename T>
class RecyclePool {
public:
    RecyclePool() = default;
    ~RecyclePool()
    {
        for (T* p : all) {
            delete p;
        }
    }
    RecyclePool(const RecyclePool&) = delete;
    RecyclePool& operator=(const RecyclePool&) = delete;

    // A cleared object of the pool.
    T* take()
    {
        if (spare.empty()) {
            // Room in both lists first: reset must not fail, and a failure here changes nothing.
            std::unique_ptr<T> fresh(new T());
            if (spare.capacity() < all.size() + 1) {
                spare.reserve(2 * (all.size() + 1));
            }
            all.push_back(fresh.get());
            return fresh.release();
        }
        T* p = spare.back();
        spare.pop_back();
        p->clear();
        return p;
    }
    // Gives an object back for reuse.
    void give(T* p) { spare.push_back(p); }
    // Every object is free again (those a failed call never gave back included);
    // costs nothing after a call that gave everything back.
    void reset()
    {
        if (spare.size() != all.size()) {
            spare.assign(all.begin(), all.end());
        }
    }

private:
    std::vector<T*> all;
    std::vector<T*> spare;
};

// Reads a decimal numeral into *out; false when it exceeds limit (no wrap-around as with atoi).
bool parse_count(const char* text, unsigned long limit, unsigned long* out);

} // namespace bron

#endif
