#ifndef BRON_PROOF_PROOF_H
#define BRON_PROOF_PROOF_H

#include <cstdint>
#include <vector>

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
    // Nodes freed while another is being destroyed wait in a list, so that
    // destroying a deep proof does not nest one destructor per level.
    static void release(Proof* p)
    {
        if (p == nullptr || --p->refcount_ != 0) {
            return;
        }
        Graveyard& g = graveyard();
        g.dead.push_back(p);
        if (g.draining) {
            return;
        }
        g.draining = true;
        while (!g.dead.empty()) {
            Proof* x = g.dead.back();
            g.dead.pop_back();
            delete x;
        }
        g.draining = false;
    }

private:
    struct Graveyard {
        std::vector<Proof*> dead;
        bool draining = false;
    };
    static Graveyard& graveyard()
    {
        static thread_local Graveyard g;
        return g;
    }

    std::int32_t refcount_ = 1;
};

} // namespace proof
} // namespace bron

#endif
