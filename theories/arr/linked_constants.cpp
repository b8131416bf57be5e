#include "theories/arr/linked_constants.h"

#include <cstdint>
#include <deque>

#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace arr {

namespace {

// A step between two classes: from a term of one to a term of the other.
struct Edge {
    Term_ const* here;
    Term_ const* there;
    Term_ const* next;
};

// How the search entered a class, and over how many writes.
struct Visit {
    Term_ const* entry;
    Term_ const* parent;
    Term_ const* left_by;
    std::uint64_t writes;
};

// The number of index values, 0 when no chain of writes covers them all (Int,
// Real, wide bit-vectors), 1 for the other sorts, which are not looked at.
// Arrays that k writes link differ in at most k cells, so constant arrays so
// linked have equal elements when k is below it.
std::uint64_t index_values(TermManager* tm, Term_ const* array)
{
    DataType const* index = nullptr;
    tm->is_array_type(array->get_symbol()->get_output_type(), &index, nullptr);
    if (index == tm->get_integer_type() || index == tm->get_rational_type()) {
        return 0;
    }
    std::size_t width = 0;
    if (tm->is_bv_type(index, &width)) {
        return width >= 63 ? 0 : std::uint64_t(1) << width;
    }
    return 1;
}

} // namespace

std::vector<ConstLink> linked_constants(TermManager* tm, std::vector<Term_ const*> const& writes,
                                        std::vector<Term_ const*> const& consts,
                                        std::function<Term_ const*(Term_ const*)> const& rep,
                                        std::function<bool(Term_ const*, Term_ const*)> const& apart)
{
    std::vector<ConstLink> out;
    hsh::HashMap<Term_ const*, std::vector<Edge>> edges;
    for (Term_ const* w : writes) {
        Term_ const* a = w->get_child(0);
        Term_ const* rw = rep(w);
        Term_ const* ra = rep(a);
        if (rw != nullptr && ra != nullptr && rw != ra) {
            edges[rw].push_back(Edge{w, a, ra});
            edges[ra].push_back(Edge{a, w, rw});
        }
    }
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> consts_in;
    for (Term_ const* c : consts) {
        if (Term_ const* r = rep(c)) {
            consts_in[r].push_back(c);
        }
    }
    hsh::HashMap<Term_ const*, Visit> seen;
    std::deque<Term_ const*> queue;
    for (Term_ const* c : consts) {
        Term_ const* start = rep(c);
        std::uint64_t values = index_values(tm, c);
        if (start == nullptr || values == 1) {
            continue;
        }
        seen.clear();
        queue.clear();
        seen[start] = Visit{c, nullptr, nullptr, 0};
        queue.push_back(start);
        bool found = false;
        while (!queue.empty() && !found) {
            Term_ const* cls = queue.front();
            queue.pop_front();
            auto here = consts_in.find(cls);
            if (here != consts_in.end()) {
                for (Term_ const* d : here->second) {
                    // Each pair once, from the constant with the smaller id;
                    // two constants of one class are the engines' own case.
                    if (cls == start || d->get_id() <= c->get_id() || !apart(c->get_child(0), d->get_child(0)) ||
                        (values != 0 && seen[cls].writes >= values)) {
                        continue;
                    }
                    ConstLink link{c, d, {}};
                    Term_ const* last = d;
                    for (Term_ const* at = cls; at != nullptr;) {
                        Visit const& v = seen[at];
                        link.same.emplace_back(v.entry, last);
                        last = v.left_by;
                        at = v.parent;
                    }
                    out.push_back(std::move(link));
                    found = true;
                    break;
                }
            }
            auto step = edges.find(cls);
            if (step == edges.end() || found) {
                continue;
            }
            for (Edge const& e : step->second) {
                if (seen.find(e.next) == seen.end()) {
                    seen[e.next] = Visit{e.there, cls, e.here, seen[cls].writes + 1};
                    queue.push_back(e.next);
                }
            }
        }
    }
    return out;
}

bool chains_may_cover(TermManager* tm, Term_ const* x, Term_ const* y)
{
    DataType const* index = nullptr;
    tm->is_array_type(x->get_symbol()->get_output_type(), &index, nullptr);
    QNumber size;
    if (!tm->is_finite_domain_type(index, &size)) {
        return false;
    }
    std::uint64_t writes = 0;
    for (Term_ const* t : {x, y}) {
        while (tm->is_array_write(t->get_symbol(), nullptr, nullptr)) {
            ++writes;
            t = t->get_child(0);
        }
    }
    return QNumber(static_cast<long>(writes)) >= size;
}

std::function<bool(Term_ const*, Term_ const*)> apart_classes(std::function<Term_ const*(Term_ const*)> const& rep)
{
    return [rep](Term_ const* u, Term_ const* v) {
        Term_ const* ru = rep(u);
        Term_ const* rv = rep(v);
        return ru == nullptr || rv == nullptr ? u != v : ru != rv;
    };
}

} // namespace arr
} // namespace bron
