/*
 * Keeps elements in one malloc-family block whose first size_ of cap_ slots are in use. Appends
 * and grow_to enlarge the block by about half through set_capacity, the one place that calls
 * realloc, while shrinking only lowers size_. Growth may move the block, so pointers, references
 * and iterators taken earlier must not be used after it.
 */
#ifndef BRON_FOUNDATION_REALLOC_VECTOR_H
#define BRON_FOUNDATION_REALLOC_VECTOR_H

#include <cstddef>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>

namespace bron {

// A vector of plain values kept with realloc, so growing an often resized
// list (watch lists) can extend the block in place.
template <typename T>
class ReallocVector {
    // realloc moves raw bytes and no element destructor is run, which is valid only for trivially
    // copyable types.
    static_assert(std::is_trivially_copyable<T>::value, "ReallocVector holds plain values only");

public:
    ReallocVector() = default;
    ~ReallocVector() { std::free(data_); }
    // The member initialisers below make this an empty vector first, so the assignment can start
    // from a null block.
    ReallocVector(ReallocVector const& other) { *this = other; }
    ReallocVector(ReallocVector&& other) noexcept
        : data_(other.data_), size_(other.size_), cap_(other.cap_)
    {
        other.data_ = nullptr;
        other.size_ = other.cap_ = 0;
    }
    ReallocVector& operator=(ReallocVector const& other)
    {
        // Without this test, self-assignment would zero the shared size_ and lose the contents.
        if (this != &other) {
            size_ = 0;
            reserve_exact(other.size_);
            for (std::size_t i = 0; i < other.size_; ++i) {
                data_[i] = other.data_[i];
            }
            size_ = other.size_;
        }
        return *this;
    }
    // The old block passes to other, which frees it or reuses it later.
    ReallocVector& operator=(ReallocVector&& other) noexcept
    {
        std::swap(data_, other.data_);
        std::swap(size_, other.size_);
        std::swap(cap_, other.cap_);
        return *this;
    }

    std::size_t size() const { return size_; }
    std::size_t capacity() const { return cap_; }
    bool empty() const { return size_ == 0; }
    T* data() { return data_; }
    T const* data() const { return data_; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    T const* begin() const { return data_; }
    T const* end() const { return data_ + size_; }
    T& operator[](std::size_t i) { return data_[i]; }
    T const& operator[](std::size_t i) const { return data_[i]; }
    T& back() { return data_[size_ - 1]; }

    void push_back(T const& x)
    {
        if (size_ == cap_) {
            // From empty the capacity runs 2, 3, 5, 8, 12; the floor of 2 is needed because the
            // formula gives 0 for 0.
            std::size_t c = (3 * cap_ + 1) / 2;
            set_capacity(c < 2 ? 2 : c);
        }
        data_[size_++] = x;
    }
    // Must not be called when empty: the unsigned size_ would wrap around.
    void pop_back() { --size_; }
    // Drops elements from the end; never grows.
    void shrink(std::size_t n) { size_ = n < size_ ? n : size_; }
    void clear() { size_ = 0; }

    void grow_to(std::size_t n, T const& fill = T())
    {
        if (size_ >= n) {
            return;
        }
        raise_capacity(n);
        for (std::size_t i = size_; i < n; ++i) {
            data_[i] = fill;
        }
        size_ = n;
    }
    void resize(std::size_t n, T const& fill = T())
    {
        if (n <= size_) {
            size_ = n;
        } else {
            grow_to(n, fill);
        }
    }
    // Gives the storage back.
    void release()
    {
        std::free(data_);
        data_ = nullptr;
        size_ = cap_ = 0;
    }

private:
    void raise_capacity(std::size_t n)
    {
        if (cap_ >= n) {
            return;
        }
        std::size_t c = cap_;
        // Starting from 0 the loop below would never advance. From 5 with n = 10 it goes 5, 8, 12.
        if (c == 0) {
            c = n < 2 ? 2 : n;
        }
        while (c < n) {
            c = (3 * c + 1) / 2;
        }
        set_capacity(c);
    }
    void reserve_exact(std::size_t n)
    {
        if (cap_ < n) {
            set_capacity(n);
        }
    }
    void set_capacity(std::size_t c)
    {
        void* p = std::realloc(static_cast<void*>(data_), c * sizeof(T));
        // On failure realloc leaves the old block intact, and data_ and cap_ still describe it.
        if (p == nullptr) {
            throw std::bad_alloc();
        }
        data_ = static_cast<T*>(p);
        cap_ = c;
    }

    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t cap_ = 0;
};

} // namespace bron

#endif
