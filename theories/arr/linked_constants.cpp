#include "theories/arr/linked_constants.h"

#include <algorithm>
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

// The index sort of an array term.
DataType const* index_of(TermManager* tm, Term_ const* array)
{
    DataType const* index = nullptr;
    tm->is_array_type(array->get_symbol()->get_output_type(), &index, nullptr);
    return index;
}

// The number of values of an index sort, 0 when no chain of writes covers
// them all (Int, Real, bit-vectors and floats of 63 bits and more, and every
// sort the term manager gives no finite size). Arrays that k writes link differ in at
// most k cells, so they agree at some cell when k is below it.
std::uint64_t index_values(TermManager* tm, DataType const* index)
{
    std::size_t width = 0;
    if (tm->is_bv_type(index, &width)) {
        // Without building 2^width for the widest sorts.
        return width >= 63 ? 0 : std::uint64_t(1) << width;
    }
    IEEEFloat::format f;
    if (tm->is_fp_type(index, &f)) {
        // Every bit pattern but the NaNs, and one NaN: 2^(1+e+m) - 2^(1+m) + 3.
        std::uint64_t bits = f.exp_width + f.mant_width + 1;
        return bits >= 63 ? 0 : (std::uint64_t(1) << bits) - (std::uint64_t(1) << (f.mant_width + 1)) + 3;
    }
    if (index == tm->get_fprounding_type()) {
        // Five modes: the term manager counts the four constants the solvers
        // know, but an array over rounding modes also has a cell at nearest
        // with ties away, which writes at the four do not change.
        return 5;
    }
    DataType const* inner = nullptr;
    DataType const* element = nullptr;
    if (tm->is_array_type(index, &inner, &element)) {
        // Arrays as indices: element values to the power of index values.
        std::uint64_t n = index_values(tm, inner);
        std::uint64_t m = index_values(tm, element);
        std::uint64_t power = 1;
        for (std::uint64_t k = 0; n != 0 && m != 0 && k < n; ++k) {
            if (power > (std::uint64_t(1) << 62) / m) {
                return 0;
            }
            power *= m;
        }
        return n == 0 || m == 0 ? 0 : power;
    }
    QNumber size;
    return tm->is_finite_domain_type(index, &size) ? static_cast<std::uint64_t>(size.to_long()) : 0;
}

// Whether index_values knows the number of values of a sort (or that it has
// no end): Int, Real, bit-vectors, floats, rounding modes, declared sorts, and
// arrays over such sorts.
bool counted(TermManager* tm, DataType const* t)
{
    DataType const* inner = nullptr;
    DataType const* element = nullptr;
    if (tm->is_array_type(t, &inner, &element)) {
        return counted(tm, inner) && counted(tm, element);
    }
    // A simple sort is a built-in one the term manager counts, or a declared
    // sort, which has as many values as the solvers want.
    return t == tm->get_integer_type() || t == tm->get_rational_type() || tm->is_bv_type(t, nullptr) ||
           tm->is_fp_type(t, nullptr) || t == tm->get_fprounding_type() || t->is_simple();
}

// Whether k writes may change every cell of an index sort with so many values.
bool writes_may_cover(std::uint64_t values, std::uint64_t writes) { return values != 0 && writes >= values; }

// Whether the writes on the search's path to `cls` leave a cell of the index
// sort untouched once writes at one index term, or at indices of one class,
// count as one cell; `merged` gets the pairs of distinct indices of one class.
bool path_leaves_a_cell(TermManager* tm, hsh::HashMap<Term_ const*, Visit>& seen, Term_ const* cls,
                        std::uint64_t values, std::function<Term_ const*(Term_ const*)> const& rep,
                        std::vector<std::pair<Term_ const*, Term_ const*>>* merged)
{
    std::vector<Term_ const*> cells;
    for (Term_ const* at = cls; seen[at].parent != nullptr; at = seen[at].parent) {
        Visit const& v = seen[at];
        // One of the two terms of a step is a write over the other.
        bool entry_writes = tm->is_array_write(v.entry->get_symbol(), nullptr, nullptr) &&
                            v.entry->get_child(0) == v.left_by;
        Term_ const* i = (entry_writes ? v.entry : v.left_by)->get_child(1);
        Term_ const* ri = rep(i);
        auto same = std::find_if(cells.begin(), cells.end(), [&](Term_ const* x) {
            return x == i || (ri != nullptr && rep(x) == ri);
        });
        if (same == cells.end()) {
            cells.push_back(i);
        } else if (*same != i) {
            merged->emplace_back(*same, i);
        }
    }
    return !writes_may_cover(values, cells.size());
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
        DataType const* index = index_of(tm, c);
        // Links are looked for over index sorts whose values are counted.
        if (start == nullptr || index == nullptr || !counted(tm, index)) {
            continue;
        }
        std::uint64_t values = index_values(tm, index);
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
                    if (cls == start || d->get_id() <= c->get_id() || !apart(c->get_child(0), d->get_child(0))) {
                        continue;
                    }
                    std::vector<std::pair<Term_ const*, Term_ const*>> merged;
                    if (writes_may_cover(values, seen[cls].writes) &&
                        !path_leaves_a_cell(tm, seen, cls, values, rep, &merged)) {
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
                    // The link holds only while the indices written at one cell stay together.
                    link.same.insert(link.same.end(), merged.begin(), merged.end());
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
    std::vector<std::pair<Term_ const*, Term_ const*>> merged;
    return chains_may_cover(tm, x, y, [](Term_ const*, Term_ const*) { return false; }, &merged);
}

bool chains_may_cover(TermManager* tm, Term_ const* x, Term_ const* y,
                      std::function<bool(Term_ const*, Term_ const*)> const& same,
                      std::vector<std::pair<Term_ const*, Term_ const*>>* merged)
{
    merged->clear();
    std::vector<Term_ const*> indices;
    for (Term_ const* t : {x, y}) {
        while (tm->is_array_write(t->get_symbol(), nullptr, nullptr)) {
            indices.push_back(t->get_child(1));
            t = t->get_child(0);
        }
    }
    std::uint64_t values = index_values(tm, index_of(tm, x));
    if (!writes_may_cover(values, indices.size())) {
        return false;
    }
    // Counting writes alone let indices that are equal stand for as many
    // cells, and two constants that agree at an untouched cell pass as apart.
    std::vector<Term_ const*> cells;
    for (Term_ const* i : indices) {
        auto at = std::find_if(cells.begin(), cells.end(),
                               [&](Term_ const* c) { return c == i || same(c, i); });
        if (at == cells.end()) {
            cells.push_back(i);
        } else if (*at != i) {
            merged->emplace_back(*at, i);
        }
    }
    if (writes_may_cover(values, cells.size())) {
        merged->clear();
        return true;
    }
    return false;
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
