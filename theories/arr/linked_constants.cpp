#include "theories/arr/linked_constants.h"

#include <deque>

#include "foundation/hashtable.h"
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

// How the search entered a class.
struct Visit {
    Term_ const* entry;
    Term_ const* parent;
    Term_ const* left_by;
};

bool infinite_index(TermManager* tm, Term_ const* array)
{
    DataType const* index = nullptr;
    tm->is_array_type(array->get_symbol()->get_output_type(), &index, nullptr);
    return index == tm->get_integer_type() || index == tm->get_rational_type();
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
        if (start == nullptr || !infinite_index(tm, c)) {
            continue;
        }
        seen.clear();
        queue.clear();
        seen[start] = Visit{c, nullptr, nullptr};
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
                    if (cls == start || d->get_id() <= c->get_id() || !apart(c->get_child(0), d->get_child(0))) {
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
                    seen[e.next] = Visit{e.there, cls, e.here};
                    queue.push_back(e.next);
                }
            }
        }
    }
    return out;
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
