// Containers keyed by LA variable number (small dense integers): a sorted set
// with lazy removal, a growing vector map with optional presence flags, and a
// plain sorted vector with batch removal.
#ifndef BRON_THEORIES_LA_VAR_CONTAINERS_H
#define BRON_THEORIES_LA_VAR_CONTAINERS_H

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace bron {
namespace la {

// Sorted variable set; a removal only flags its entry until few are live.
class VarSet {
public:
    // Variable times 2, plus 1 when removed.
    using VarFlag = int32_t;

    // Position on a live entry or the end.
    class iterator {
    public:
        iterator(const VarFlag* pos, const VarFlag* end) : pos_(pos), end_(end) { skip(); }
        int operator*() const { return *pos_ / 2; }
        iterator& operator++()
        {
            ++pos_;
            skip();
            return *this;
        }
        bool operator==(const iterator& o) const { return pos_ == o.pos_; }
        bool operator!=(const iterator& o) const { return pos_ != o.pos_; }

    private:
        void skip()
        {
            while (pos_ != end_ && (*pos_ & 1)) {
                ++pos_;
            }
        }
        const VarFlag* pos_;
        const VarFlag* end_;
    };

    // Adds v; the bool tells whether v was not a member.
    std::pair<iterator, bool> insert(int v);
    // Adds every member of other; the result is compact unless other is small.
    void insert(const VarSet& other);
    // Flags v removed (nothing for a non-member) and compacts.
    void erase(int v);
    // Whether v is a live member.
    bool contains(int v) const;
    // Rebuilds the entries once fewer than a quarter are live.
    void compact();

    iterator begin() const { return iterator(entries_.data(), entries_.data() + entries_.size()); }
    iterator end() const
    {
        const VarFlag* e = entries_.data() + entries_.size();
        return iterator(e, e);
    }
    // Number of live members.
    uint64_t size() const { return live_; }
    // Whether no member is live.
    bool empty() const { return live_ == 0; }
    // All entries, removed ones included.
    const std::vector<VarFlag>& entries() const { return entries_; }

private:
    std::vector<VarFlag>::iterator lower(int v);

    std::vector<VarFlag> entries_;
    uint64_t live_ = 0;
};

// Vector indexed by variable that grows on access; with Present, slots are
// present from access until erased and iteration visits present slots only.
template <typename T, bool Grow, bool Present>
class VarMap {
public:
    // Iterator yielding (variable, copy of its value).
    class VarMapIterator {
    public:
        VarMapIterator(const std::vector<T>& values, const std::vector<uint8_t>& present, uint64_t index)
            : values_(&values), present_(&present), index_(index), current_(0, T())
        {
            skip();
        }
        std::pair<int, T>& operator*()
        {
            current_ = std::pair<int, T>(static_cast<int>(index_), (*values_)[index_]);
            return current_;
        }
        std::pair<int, T>* operator->() { return &**this; }
        VarMapIterator& operator++()
        {
            ++index_;
            skip();
            return *this;
        }
        bool operator==(const VarMapIterator& o) const { return index_ == o.index_; }
        bool operator!=(const VarMapIterator& o) const { return index_ != o.index_; }

    private:
        void skip()
        {
            if (Present) {
                while (index_ < values_->size() && !(*present_)[index_]) {
                    ++index_;
                }
            }
        }
        const std::vector<T>* values_;
        const std::vector<uint8_t>* present_;
        uint64_t index_;
        std::pair<int, T> current_;
    };

    // The slot of i, growing the map to max(i + 1, 2 * size) when needed.
    T& operator[](int i)
    {
        size_t n = values_.size();
        size_t k = static_cast<size_t>(i);
        if (k >= n) {
            size_t m = std::max(k + 1, 2 * n);
            values_.resize(m);
            if (Present) {
                present_.resize(m, 0);
            }
        }
        if (Present && !present_[k]) {
            present_[k] = 1;
            ++live_;
        }
        return values_[k];
    }
    // Resets a present slot to the default and makes it absent.
    bool erase(int i)
    {
        size_t k = static_cast<size_t>(i);
        if (!Present || k >= values_.size() || !present_[k]) {
            return false;
        }
        values_[k] = T();
        present_[k] = 0;
        --live_;
        return true;
    }
    // Whether slot i is present.
    bool contains(int i) const
    {
        size_t k = static_cast<size_t>(i);
        return k < values_.size() && (!Present || present_[k]);
    }
    // Read access to a slot below the size.
    const T& at(int i) const { return values_[static_cast<size_t>(i)]; }
    // Room for n slots.
    void reserve(size_t n)
    {
        values_.reserve(n);
        if (Present) {
            present_.reserve(n);
        }
    }
    VarMapIterator begin() const
    {
        return VarMapIterator(values_, present_, Present && live_ == 0 ? values_.size() : 0);
    }
    VarMapIterator end() const { return VarMapIterator(values_, present_, values_.size()); }
    // Number of slots.
    size_t size() const { return values_.size(); }
    // Number of present slots.
    uint64_t count() const { return Present ? live_ : values_.size(); }

private:
    std::vector<T> values_;
    std::vector<uint8_t> present_;
    uint64_t live_ = 0;
};

// Sorted vector of distinct variables.
class VarSparseSet {
public:
    // Inserts v at its place unless present.
    void insert(int v)
    {
        auto it = std::lower_bound(vars_.begin(), vars_.end(), v);
        if (it == vars_.end() || *it != v) {
            vars_.insert(it, v);
        }
    }
    // Removes every member found in the sorted range [first, last).
    void erase(const int* first, const int* last);
    std::vector<int>::const_iterator begin() const { return vars_.begin(); }
    std::vector<int>::const_iterator end() const { return vars_.end(); }
    size_t size() const { return vars_.size(); }
    const std::vector<int>& vars() const { return vars_; }

private:
    std::vector<int> vars_;
};

} // namespace la
} // namespace bron

#endif
