/*
 * Provides chained hash tables in map and set form, with default hashes for numbers, enumerations,
 * strings, pointers and terms. A key extractor takes the key from a stored value, its hash modulo
 * the bucket count selects a chain, and an equality object searches that chain. Insertion runs the
 * load test first, then links a node from the pool at the chain's head. Growth relinks nodes
 * without moving them, so references to values outlast it while iterators do not.
 */
#ifndef BRON_FOUNDATION_HASHTABLE_H
#define BRON_FOUNDATION_HASHTABLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/pool.h"

namespace bron {

class Term_;
class TheoryLit;
class TheoryEq;

namespace hsh {

// Default hash objects, one per key type. The primary template serves
// enumerations (their value as an unsigned 32-bit number).
template <typename T>
struct hash {
    static_assert(std::is_enum<T>::value, "no default hash for this key type");
    std::uint64_t operator()(T value) const { return static_cast<std::uint32_t>(value); }
};

namespace detail {
// Multiplies by 5 and adds each character, so "ab" gives 97 * 5 + 98 = 583, which falls in bucket
// 25 of 31. Overflow wraps. The pointer must not be null, since the first character is read at
// once.
inline std::uint64_t string_hash(const char* s)
{
    std::uint64_t h = 0;
    for (; *s != '\0'; ++s) {
        // The signed byte cast gives the same result whether plain char is signed or not: byte
        // 0xE4 counts as -28, sign-extended to 64 bits.
        h = h * 5 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(*s)));
    }
    return h;
}
} // namespace detail

// Without this specialization the pointer template below would hash the address instead of the
// text.
template <>
struct hash<const char*> {
    std::uint64_t operator()(const char* s) const { return detail::string_hash(s); }
};

template <>
struct hash<char*> {
    std::uint64_t operator()(const char* s) const { return detail::string_hash(s); }
};

// Through the C string: characters behind an embedded NUL do not count.
template <>
struct hash<std::string> {
    // Strings that differ only behind the NUL share a chain but stay distinct keys, since
    // std::equal_to compares their full length.
    std::uint64_t operator()(const std::string& s) const { return detail::string_hash(s.c_str()); }
};

template <>
struct hash<int> {
    std::uint64_t operator()(int v) const { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }
};

template <>
struct hash<unsigned int> {
    std::uint64_t operator()(unsigned int v) const { return v; }
};

template <>
struct hash<long> {
    std::uint64_t operator()(long v) const { return static_cast<std::uint64_t>(v); }
};

template <>
struct hash<unsigned long> {
    std::uint64_t operator()(unsigned long v) const { return v; }
};

template <>
struct hash<long long> {
    std::uint64_t operator()(long long v) const { return static_cast<std::uint64_t>(v); }
};

template <>
struct hash<unsigned long long> {
    std::uint64_t operator()(unsigned long long v) const { return v; }
};

// Any other pointer hashes by its address.
template <typename T>
struct hash<T*> {
    std::uint64_t operator()(const T* p) const { return reinterpret_cast<std::uintptr_t>(p); }
};

// Terms hash by id, so term-keyed tables iterate in an order fixed by ids.
// The call operator is a template so that Term_ need only be complete where
// a term-keyed table is used.
template <>
struct hash<const Term_*> {
    template <typename T>
    std::uint64_t operator()(const T* term) const
    {
        return term->get_id();
    }
};

template <>
struct hash<Term_*> : hash<const Term_*> {};

// Defined with the theory framework's types.
template <>
struct hash<TheoryLit>;
// Declared here so that a table keyed by this pointer cannot quietly fall back to the address
// hash; use before the definition fails to compile.
template <>
struct hash<TheoryEq*>;

// Key extractors.
template <typename Value>
struct GetKey_identity {
    const Value& operator()(const Value& v) const { return v; }
};

template <typename Pair>
struct GetKey_pair {
    const typename Pair::first_type& operator()(const Pair& p) const { return p.first; }
};

namespace detail {
constexpr std::uint64_t primes[28] = {
    31ull,        73ull,        151ull,       313ull,        643ull,        1291ull,       2593ull,
    5233ull,      10501ull,     21013ull,     42073ull,      84181ull,      168451ull,     337219ull,
    674701ull,    1349473ull,   2699299ull,   5398891ull,    10798093ull,   21596719ull,   43193641ull,
    86387383ull,  172775299ull, 345550609ull, 691101253ull,  1382202559ull, 2764405229ull, 4294867387ull};

// The bucket count that rehash(n) moves to.
inline std::uint64_t bucket_count_for(std::uint64_t n)
{
    // Takes the first entry not below n, which relies on ascending order: 32 gives 73, and so does
    // 73. Beyond the last prime the answer stays at that prime.
    for (std::uint64_t p : primes) {
        if (p >= n) {
            return p;
        }
    }
    return primes[27];
}

constexpr std::size_t initial_buckets = 31;
constexpr std::size_t node_first_chunk = 16;
constexpr float node_growth = 2.0f;
constexpr std::size_t node_chunk_cap = 8192;
} // namespace detail

// Chained hash table. New entries go to the front of their chain; iteration
// visits buckets in index order and each chain from its head.
template <typename Value, typename GetKey, typename Key, typename Hash = hash<Key>,
          typename Eq = std::equal_to<Key>>
class Hashtable {
public:
    // A chain node. The in_place tag keeps the forwarding constructor from being chosen over the
    // copy constructor when a single argument is given.
    struct Bucket {
        template <typename... Args>
        explicit Bucket(std::in_place_t, Args&&... args) : next(nullptr), value(std::forward<Args>(args)...)
        {
        }
        Bucket* next;
        Value value;
    };

    // Holds the bucket count and index from its creation and a pointer to the table's own bucket
    // vector, so a rehash makes it stale. The end position is a null node with an index equal to
    // the bucket count.
    template <bool Const>
    class IterT {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<Const, const Value*, Value*>;
        using reference = std::conditional_t<Const, const Value&, Value&>;

        IterT() = default;
        IterT(const std::vector<Bucket*>* buckets, std::size_t count, std::size_t index, Bucket* node)
            : buckets(buckets), bucket_count(count), index(index), node(node)
        {
        }
        // A mutable iterator converts to a const one.
        template <bool C = Const, typename = std::enable_if_t<C>>
        IterT(const IterT<false>& other)
            : buckets(other.buckets), bucket_count(other.bucket_count), index(other.index), node(other.node)
        {
        }

        reference operator*() const { return node->value; }
        pointer operator->() const { return &node->value; }

        IterT& operator++()
        {
            // Follows the chain, then looks for the next occupied bucket. If there is none, node
            // stays null and index reaches bucket_count, the state that end() builds. Stepping
            // past the end would dereference null.
            node = node->next;
            if (node == nullptr) {
                for (++index; index < bucket_count; ++index) {
                    node = (*buckets)[index];
                    if (node != nullptr) {
                        break;
                    }
                }
            }
            return *this;
        }
        IterT operator++(int)
        {
            IterT old = *this;
            ++*this;
            return old;
        }

        bool operator==(const IterT& o) const { return node == o.node && index == o.index; }
        bool operator!=(const IterT& o) const { return !(*this == o); }

        Bucket* get_node() const { return node; }

    private:
        template <bool>
        friend class IterT;

        const std::vector<Bucket*>* buckets = nullptr;
        std::size_t bucket_count = 0;
        std::size_t index = 0;
        Bucket* node = nullptr;
    };

    using Iter = IterT<false>;
    using ConstIter = IterT<true>;
    using iterator = Iter;
    using const_iterator = ConstIter;
    using value_type = Value;
    using key_type = Key;

    Hashtable()
        : pool(detail::node_first_chunk, detail::node_growth, detail::node_chunk_cap),
          buckets(detail::initial_buckets, nullptr)
    {
    }

    // Goes through insert, so among elements with equal keys the first one stays.
    template <typename InputIt>
    Hashtable(InputIt first, InputIt last, const Hash& h = Hash(), const Eq& e = Eq())
        : pool(detail::node_first_chunk, detail::node_growth, detail::node_chunk_cap), hasher(h), equal(e),
          buckets(detail::initial_buckets, nullptr)
    {
        for (; first != last; ++first) {
            insert(*first);
        }
    }

    Hashtable(const Hashtable& other)
        : pool(detail::node_first_chunk, detail::node_growth, detail::node_chunk_cap), hasher(other.hasher),
          equal(other.equal), get_key(other.get_key), buckets(other.buckets.size(), nullptr)
    {
        // Bucket count and hasher match the source, so each chain keeps its index; nothing is
        // rehashed and the copy iterates in the same order.
        copy_chains_from(other);
    }

    // The target is emptied first, so nothing it held is lost or leaked.
    Hashtable& operator=(const Hashtable& other)
    {
        if (this != &other) {
            clear();
            hasher = other.hasher;
            equal = other.equal;
            get_key = other.get_key;
            buckets.resize(other.buckets.size(), nullptr);
            copy_chains_from(other);
        }
        return *this;
    }

    // A moved-from table is empty with no buckets; its next insertion
    // gives it the initial bucket count again.
    Hashtable(Hashtable&& other) noexcept
        : pool(std::move(other.pool)), hasher(std::move(other.hasher)), equal(std::move(other.equal)),
          get_key(std::move(other.get_key)), buckets(std::move(other.buckets)), elem_count(other.elem_count)
    {
        other.buckets.clear();
        // The count is a plain number that the move leaves in place. Left nonzero, it would send
        // find and erase on to a modulo by an empty bucket vector.
        other.elem_count = 0;
    }

    Hashtable& operator=(Hashtable&& other) noexcept
    {
        if (this != &other) {
            // Must run while the old heads still lead to the old nodes; assigning buckets cuts the
            // only path to them.
            destroy_values();
            pool = std::move(other.pool);
            hasher = std::move(other.hasher);
            equal = std::move(other.equal);
            get_key = std::move(other.get_key);
            buckets = std::move(other.buckets);
            elem_count = other.elem_count;
            other.buckets.clear();
            other.elem_count = 0;
        }
        return *this;
    }

    ~Hashtable() { destroy_values(); }

    Iter begin()
    {
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i] != nullptr) {
                return Iter(&buckets, buckets.size(), i, buckets[i]);
            }
        }
        return end();
    }
    Iter end() { return Iter(&buckets, buckets.size(), buckets.size(), nullptr); }
    ConstIter begin() const { return const_cast<Hashtable*>(this)->begin(); }
    ConstIter end() const { return const_cast<Hashtable*>(this)->end(); }
    ConstIter cbegin() const { return begin(); }
    ConstIter cend() const { return end(); }

    std::size_t size() const { return elem_count; }
    bool empty() const { return elem_count == 0; }
    std::size_t bucket_count() const { return buckets.size(); }

    Iter find(const Key& key)
    {
        if (elem_count == 0) {
            return end();
        }
        const std::size_t index = bucket_of(key);
        for (Bucket* b = buckets[index]; b != nullptr; b = b->next) {
            if (equal(get_key(b->value), key)) {
                return Iter(&buckets, buckets.size(), index, b);
            }
        }
        return end();
    }
    ConstIter find(const Key& key) const { return const_cast<Hashtable*>(this)->find(key); }

    std::size_t count(const Key& key) const { return find(key) == end() ? 0 : 1; }

    // An entry already stored under the key is not overwritten; the iterator then points to it and
    // the flag is false.
    std::pair<Iter, bool> insert(const Value& value)
    {
        std::size_t index;
        Bucket* node;
        const bool added = do_insert(value, index, node);
        return {Iter(&buckets, buckets.size(), index, node), added};
    }

    std::pair<Iter, bool> insert(Value&& value)
    {
        grow_if_loaded();
        // key refers into value, so it must not be used once value has moved into the node. If the
        // key is already present, value is left unmoved.
        const Key& key = get_key(value);
        const std::size_t index = bucket_of(key);
        if (Bucket* found = find_in_chain(index, key)) {
            return {Iter(&buckets, buckets.size(), index, found), false};
        }
        Bucket* node = pool.alloc(std::in_place, std::move(value));
        link_front(index, node);
        return {Iter(&buckets, buckets.size(), index, node), true};
    }

    bool do_insert(const Value& value, std::size_t& index, Bucket*& node)
    {
        // Growth precedes the index computation, because an index based on the old bucket count
        // would be wrong afterwards. It can happen even when the key proves present, so an
        // insertion that adds nothing may still invalidate iterators.
        grow_if_loaded();
        const Key& key = get_key(value);
        index = bucket_of(key);
        if (Bucket* found = find_in_chain(index, key)) {
            node = found;
            return false;
        }
        node = new_Bucket(value);
        link_front(index, node);
        return true;
    }

    bool erase(const Key& key)
    {
        if (elem_count == 0) {
            return false;
        }
        // link addresses whichever pointer leads to b, the head or the previous node's next, so
        // unlinking needs no special case for the first node.
        Bucket** link = &buckets[bucket_of(key)];
        for (Bucket* b = *link; b != nullptr; link = &b->next, b = b->next) {
            if (equal(get_key(b->value), key)) {
                *link = b->next;
                --elem_count;
                pool.free(b);
                return true;
            }
        }
        return false;
    }

    // Removes every entry; the nodes stay in the pool for later insertions.
    // With release set the bucket vector is replaced by a fresh one.
    void clear(bool release = false)
    {
        // A count of zero implies that every head is null, so the walk can be skipped.
        if (elem_count != 0) {
            free_chains();
        }
        if (release) {
            std::vector<Bucket*>(buckets.size(), nullptr).swap(buckets);
        }
        elem_count = 0;
    }

    // Makes the bucket count at least n, moving to the next prime of the table.
    void rehash(std::size_t n)
    {
        if (buckets.size() >= n) {
            return;
        }
        const std::size_t new_count = static_cast<std::size_t>(detail::bucket_count_for(n));
        std::vector<Bucket*> fresh(new_count, nullptr);
        for (Bucket* b : buckets) {
            while (b != nullptr) {
                Bucket* next = b->next;
                const std::size_t index = static_cast<std::size_t>(hasher(get_key(b->value)) % new_count);
                // Pushing to the front reverses entries that shared an old chain and meet again in
                // a new one, so growth can change the iteration order.
                b->next = fresh[index];
                fresh[index] = b;
                b = next;
            }
        }
        buckets.swap(fresh);
    }

    Bucket* new_Bucket(const Value& value) { return pool.alloc(std::in_place, value); }

    // A node-by-node copy of a chain, in the same order.
    Bucket* copy_buckets(const Bucket* head)
    {
        Bucket* first = nullptr;
        Bucket** tail = &first;
        try {
            for (; head != nullptr; head = head->next) {
                *tail = new_Bucket(head->value);
                // The node constructor nulls next, so the partial chain is properly ended if the
                // next allocation throws, and the cleanup below can walk it.
                tail = &(*tail)->next;
            }
        } catch (...) {
            while (first != nullptr) {
                Bucket* next = first->next;
                pool.free(first);
                first = next;
            }
            throw;
        }
        return first;
    }

    std::size_t next_chunk_objects() const { return pool.next_chunk_objects(); }

protected:
    // The load test, made before every insertion attempt. The quotient is
    // taken in single precision; the negated test also grows a table that has
    // no buckets (moved from), whose quotient is not a number.
    void grow_if_loaded()
    {
        // With 31 buckets, 21 entries give 0.677 and the table stays; 22 give 0.710, so the next
        // attempt calls rehash(32) and moves to 73 buckets. A moved-from table computes 0/0 and
        // calls rehash(1), which gives 31.
        const float load = static_cast<float>(elem_count) / static_cast<float>(buckets.size());
        if (!(static_cast<double>(load) <= 0.7)) {
            rehash(buckets.size() + 1);
        }
    }

    std::size_t bucket_of(const Key& key) const
    {
        return static_cast<std::size_t>(static_cast<std::uint64_t>(hasher(key)) % buckets.size());
    }

    Bucket* find_in_chain(std::size_t index, const Key& key) const
    {
        for (Bucket* b = buckets[index]; b != nullptr; b = b->next) {
            if (equal(get_key(b->value), key)) {
                return b;
            }
        }
        return nullptr;
    }

    // Does not look for duplicates: the caller must have searched the chain and taken index from
    // the current bucket count.
    void link_front(std::size_t index, Bucket* node)
    {
        node->next = buckets[index];
        buckets[index] = node;
        ++elem_count;
    }

    template <typename... Args>
    Bucket* new_node(Args&&... args)
    {
        return pool.alloc(std::in_place, std::forward<Args>(args)...);
    }

private:
    // Every node back to the pool, every head null.
    void free_chains() noexcept
    {
        for (Bucket*& head : buckets) {
            Bucket* b = head;
            while (b != nullptr) {
                Bucket* next = b->next;
                pool.free(b);
                b = next;
            }
            head = nullptr;
        }
        elem_count = 0;
    }

    // Returns no node to the pool and leaves heads and count stale, so it fits only where the
    // table is about to be destroyed or overwritten.
    void destroy_values() noexcept
    {
        if constexpr (std::is_trivially_destructible<Value>::value) {
            return; // the pool's chunks go back whole; no node needs a visit
        }
        for (Bucket* b : buckets) {
            while (b != nullptr) {
                Bucket* next = b->next;
                b->~Bucket();
                b = next;
            }
        }
    }

    // Copies every chain of a table with the same bucket count; all or nothing.
    void copy_chains_from(const Hashtable& other)
    {
        // Heads must be null on entry. When a chain fails, copy_buckets has released its partial
        // nodes and free_chains releases the finished chains; in the copy constructor no
        // destructor would run to do that.
        try {
            for (std::size_t i = 0; i < buckets.size(); ++i) {
                buckets[i] = copy_buckets(other.buckets[i]);
            }
        } catch (...) {
            free_chains();
            throw;
        }
        elem_count = other.elem_count;
    }

    ObjectPool<Bucket> pool;
    Hash hasher;
    Eq equal;
    GetKey get_key;
    // Chain heads, null for an empty chain. The vector's size is the modulus for every index, and
    // zero only in a moved-from table or a copy of one.
    std::vector<Bucket*> buckets;
    std::size_t elem_count = 0;
};

// The stored pair's first member is not const. Writing to it through an iterator would leave the
// entry in the chain of its old key, so change only second.
template <typename Key, typename Value, typename Hash = hash<Key>, typename Eq = std::equal_to<Key>>
class HashMap : public Hashtable<std::pair<Key, Value>, GetKey_pair<std::pair<Key, Value>>, Key, Hash, Eq> {
    using Base = Hashtable<std::pair<Key, Value>, GetKey_pair<std::pair<Key, Value>>, Key, Hash, Eq>;

public:
    using mapped_type = Value;
    using Base::Base;

    // Inserts (key, Value()) when the key is absent; the stored value either way.
    Value& operator[](const Key& key)
    {
        // The load test also runs for a key that is present, so even a lookup through this
        // operator may rehash.
        this->grow_if_loaded();
        const std::size_t index = this->bucket_of(key);
        if (typename Base::Bucket* found = this->find_in_chain(index, key)) {
            return found->value.second;
        }
        // Builds the pair in place: the empty tuple value-initializes the mapped value, so an int
        // starts at 0 and no copy or move of Value is needed.
        typename Base::Bucket* node =
            this->new_node(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple());
        this->link_front(index, node);
        return node->value.second;
    }
};

// The element is its own key, so it must not be modified through an iterator in a way that changes
// its hash or equality.
template <typename Key, typename Hash = hash<Key>, typename Eq = std::equal_to<Key>>
class HashSet : public Hashtable<Key, GetKey_identity<Key>, Key, Hash, Eq> {
    using Base = Hashtable<Key, GetKey_identity<Key>, Key, Hash, Eq>;

public:
    using Base::Base;
};

} // namespace hsh
} // namespace bron

#endif
