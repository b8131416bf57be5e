#ifndef BRON_PROOF_PROOF_H
#define BRON_PROOF_PROOF_H

#include <cstdint>

namespace bron {
namespace proof {

// Base of every proof node: an intrusive reference count and a virtual
// destructor. Kinds are told apart by their dynamic type.
class Proof {
public:
    Proof() = default;
    Proof(Proof const&) = delete;
    Proof& operator=(Proof const&) = delete;
    virtual ~Proof() = default;

    std::int32_t refcount() const { return refcount_; }
    void retain() { ++refcount_; }
    // Drops one reference; deletes the node at zero. Null does nothing.
    static void release(Proof* p)
    {
        if (p != nullptr && --p->refcount_ == 0) {
            delete p;
        }
    }

private:
    std::int32_t refcount_ = 1;
};

} // namespace proof
} // namespace bron

#endif
