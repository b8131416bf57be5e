#include "dpll/clause.h"

#include <cstdlib>
#include <new>

#include "foundation/exception.h"

namespace bron {
namespace dpll {

std::ostream& operator<<(std::ostream& out, outlit const& l)
{
    if (sign(l.l)) {
        out << '~';
    }
    return out << var(l.l);
}

std::ostream& operator<<(std::ostream& out, outlits const& v)
{
    for (std::size_t i = 0; i < v.v.size(); ++i) {
        if (i != 0) {
            out << ' ';
        }
        out << outlit{v.v[i]};
    }
    return out;
}

Clause* Clause_new(bool has_extension, int id, std::vector<Lit> const& lits, bool learnt, bool theory)
{
    if (lits.size() > Clause::MAX_SIZE) {
        throw Exception("max clause size exceeded (size: ")
            << lits.size() << ", max: " << Clause::MAX_SIZE << ")";
    }
    std::size_t n = lits.size();
    std::size_t words = 1 + n + 3 + (has_extension ? 2 : 0);
    void* mem = std::malloc(words * sizeof(std::uint32_t));
    if (mem == nullptr) {
        throw std::bad_alloc();
    }
    Clause* c = new (mem) Clause();
    c->header_ = static_cast<std::uint32_t>(n);
    if (n != 0) {
        std::memcpy(c->lits(), lits.data(), n * sizeof(Lit));
    }
    c->word(0) = (static_cast<std::uint32_t>(id) << 1) | (has_extension ? 1u : 0u);
    c->word(1) = 1u | (learnt ? Clause::LEARNT_BIT : 0u) | (theory ? Clause::THEORY_BIT : 0u);
    if (has_extension) {
        c->word(3) = 0;
        c->word(4) = static_cast<std::uint32_t>(-1);
    }
    if (learnt) {
        c->word(2) = 0;
    } else {
        c->recompute_abstraction();
    }
    return c;
}

void Clause::recompute_abstraction()
{
    if (learnt()) {
        return;
    }
    int g = has_extension() ? guard() : -1;
    std::uint32_t a = 0;
    for (Lit l : *this) {
        if (var(l) != g) {
            a |= 1u << (var(l) & 31);
        }
    }
    set_abstraction(a);
}

std::ostream& operator<<(std::ostream& out, Clause const& c)
{
    out << "C" << c.id();
    if (c.learnt()) {
        out << "L";
    }
    if (c.theory()) {
        out << "T";
    }
    out << "(";
    for (std::uint32_t i = 0; i < c.size(); ++i) {
        if (i != 0) {
            out << ' ';
        }
        out << outlit{c[i]};
    }
    out << " S:";
    if (!c.has_extension()) {
        out << "A";
    } else {
        static char const letters[] = "ANILD";
        if (c.state() < 5) {
            out << letters[c.state()];
        }
    }
    out << " L:" << (c.has_extension() ? c.guard() : -1) << " lrnt:" << (c.learnt() ? 1 : 0) << ")";
    return out;
}

} // namespace dpll
} // namespace bron
