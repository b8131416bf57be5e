// Array models are read off the checks' reads: an array's value is its base
// array overwritten at every index value a read of its class was seen at.
#include "theories/arr/array_model_builder.h"

#include <utility>

#include "foundation/qnumber.h"
#include "foundation/sort.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/bool_index_values.h"
#include "theories/euf/egraph.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace arr {

namespace {

DataType const* type_of(Term_ const* t) { return t->get_symbol()->get_output_type(); }

// Index sorts up to this width get every cell of their constant arrays.
constexpr std::size_t small_index_width = 6;

} // namespace

ModelEvaluator::ModelEvaluator(TermManager* tm, hsh::HashMap<Term_ const*, Term_ const*>& cache,
                               ModelComputer* computer)
    : tm(tm), cache(cache), computer(computer)
{
}

int ModelEvaluator::visit(Term_ const* t, bool preorder)
{
    if (cache.find(t) != cache.end()) {
        return 1;
    }
    Symbol const* s = t->get_symbol();
    bool ite = tm->is_term_ite(s, nullptr);
    if (preorder) {
        return ite ? 1 : 2;
    }
    Term_ const* value;
    if (tm->is_number(s, nullptr) || s == tm->get_true_symbol() || s == tm->get_false_symbol()) {
        value = t;
    } else {
        // The computer answers t itself for a class whose value t is; only
        // a term no model holds is evaluated from its arguments.
        value = (*computer)(t);
        if (value == nullptr) {
            if (ite) {
                value = t;
            } else {
                args.clear();
                for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                    args.push_back(cache[t->get_child(i)]);
                }
                value = t->get_arity() == 0 ? t : tm->make_term(s, args);
            }
        }
    }
    cache[t] = value;
    return 2;
}

ModelBuilder::ModelBuilder(TermManager* tm, ModelComputer* computer, euf::Solver* egraph)
    : tm(tm), computer(computer), egraph(egraph)
{
}

void ModelBuilder::add_read(Term_ const* read, Term_ const* array) { reads_at[array].push_back(read); }

void ModelBuilder::add_class(std::vector<Term_ const*> members)
{
    std::uint64_t index = classes.size();
    for (Term_ const* m : members) {
        class_of[m] = index;
    }
    base_values.push_back(get_base_value(members));
    classes.push_back(std::move(members));
}

void ModelBuilder::build_model()
{
    class_of.clear();
    classes.clear();
    base_values.clear();
    cells.clear();
    cells_collected = false;
    std::vector<Term_ const*> reps;
    egraph->get_all_representatives(reps);
    for (Term_ const* rep : reps) {
        if (tm->is_array_type(type_of(rep), nullptr, nullptr)) {
            std::vector<Term_ const*> members;
            egraph->get_congruence_class(rep, members);
            add_class(std::move(members));
        }
    }
    for (auto const& entry : reads_at) {
        if (class_of.find(entry.first) == class_of.end()) {
            add_class({entry.first});
        }
    }
    share_bases();
}

std::uint64_t ModelBuilder::component_of(std::vector<std::uint64_t>& parent, std::uint64_t c)
{
    while (parent[c] != c) {
        parent[c] = parent[parent[c]];
        c = parent[c];
    }
    return c;
}

void ModelBuilder::share_bases()
{
    // A write and the array under it differ in one cell only: every class
    // linked to another through writes has the same value outside the
    // cells written and read, so they share one base array. Without it an
    // array under a write took the default base while the write's class
    // rested on another constant array, and the two were equal nowhere else.
    std::vector<std::uint64_t> parent(classes.size());
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        parent[c] = c;
    }
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        for (Term_ const* m : classes[c]) {
            if (!tm->is_array_write(m->get_symbol(), nullptr, nullptr)) {
                continue;
            }
            auto under = class_of.find(m->get_child(0));
            if (under != class_of.end()) {
                parent[component_of(parent, c)] = component_of(parent, under->second);
            }
        }
    }
    std::vector<Term_ const*> shared(classes.size(), nullptr);
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        Term_ const*& s = shared[component_of(parent, c)];
        if (s == nullptr) {
            s = base_values[c];
        }
    }
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        if (base_values[c] == nullptr) {
            base_values[c] = shared[component_of(parent, c)];
        }
    }
}

Term_ const* ModelBuilder::index_value(Term_ const* i)
{
    // A Boolean index is a formula: its value comes from its atoms.
    return type_of(i) == tm->get_bool_type() ? BoolIndexValues(tm, computer).value(i) : (*computer)(i);
}

void ModelBuilder::collect_cells()
{
    // The engines send a read through the writes of the terms it reached,
    // while a class may hold it at another member: a write over an array
    // whose class got the read at a row read's term kept the base there,
    // and the write's value disagreed with its array's outside the index
    // written. Every cell goes to each class linked to its own through
    // writes at other indices, as far as a class that knows that index.
    cells_collected = true;
    cells.assign(classes.size(), {});
    std::vector<hsh::HashSet<Term_ const*>> known(classes.size());
    // The classes a write links, with the value of the index it writes.
    std::vector<std::vector<std::pair<std::uint64_t, Term_ const*>>> links(classes.size());
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        std::vector<Term_ const*> const members = classes[c];
        for (Term_ const* m : members) {
            auto reads = reads_at.find(m);
            if (reads != reads_at.end()) {
                std::vector<Term_ const*> const rs = reads->second;
                for (Term_ const* r : rs) {
                    Term_ const* x = index_value(r->get_child(1));
                    if (x != nullptr && known[c].insert(x).second) {
                        cells[c].emplace_back(x, r);
                    }
                }
            }
        }
        for (Term_ const* m : members) {
            if (!tm->is_array_write(m->get_symbol(), nullptr, nullptr)) {
                continue;
            }
            Term_ const* x = index_value(m->get_child(1));
            if (x == nullptr) {
                continue;
            }
            if (known[c].insert(x).second) {
                cells[c].emplace_back(x, m->get_child(2));
            }
            auto under = class_of.find(m->get_child(0));
            if (under != class_of.end() && under->second != c) {
                links[c].emplace_back(under->second, x);
                links[under->second].emplace_back(c, x);
            }
        }
    }
    // Over a small bit-vector index sort, writes may cover every cell, and
    // classes that writes link may then rest on different constant arrays:
    // a class holding const(v) has v in each cell it does not know, which
    // goes along the links as any cell. A single base of the linked classes
    // would give one of them the other's constant.
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        for (Term_ const* m : classes[c]) {
            DataType const* index = nullptr;
            std::size_t width = 0;
            if (!tm->is_array_const(m->get_symbol(), nullptr, nullptr) ||
                !tm->is_array_type(type_of(m), &index, nullptr) || !tm->is_bv_type(index, &width) ||
                width > small_index_width) {
                continue;
            }
            for (std::uint64_t k = 0; k < (std::uint64_t(1) << width); ++k) {
                Term_ const* x = tm->make_bv_number(QNumber(static_cast<long>(k)), width);
                if (known[c].insert(x).second) {
                    cells[c].emplace_back(x, m->get_child(0));
                }
            }
            break;
        }
    }
    std::vector<std::uint64_t> todo;
    for (std::uint64_t c = 0; c < classes.size(); ++c) {
        std::vector<std::pair<Term_ const*, Term_ const*>> const own = cells[c];
        for (auto const& cell : own) {
            todo.assign(1, c);
            while (!todo.empty()) {
                std::uint64_t at = todo.back();
                todo.pop_back();
                for (auto const& link : links[at]) {
                    if (link.second != cell.first && known[link.first].insert(cell.first).second) {
                        cells[link.first].push_back(cell);
                        todo.push_back(link.first);
                    }
                }
            }
        }
    }
}

Term_ const* ModelBuilder::get_base_value(std::vector<Term_ const*> const& cls) const
{
    for (Term_ const* m : cls) {
        Term_ const* bottom = m;
        while (tm->is_array_write(bottom->get_symbol(), nullptr, nullptr)) {
            bottom = bottom->get_child(0);
        }
        if (tm->is_array_const(bottom->get_symbol(), nullptr, nullptr)) {
            return bottom;
        }
    }
    return nullptr;
}

Term_ const* ModelBuilder::get_value(Term_ const* t)
{
    if (computer == nullptr || !tm->is_array_type(type_of(t), nullptr, nullptr)) {
        return nullptr;
    }
    auto found = class_of.find(t);
    if (found == class_of.end()) {
        return nullptr;
    }
    std::uint64_t index = found->second;
    Term_ const* base = base_values[index];
    if (base == nullptr) {
        base = computer->get_base_array_value(type_of(t));
    }
    if (base == nullptr) {
        return nullptr;
    }
    Term_ const* default_element = nullptr;
    if (tm->is_array_const(base->get_symbol(), nullptr, nullptr)) {
        default_element = base->get_child(0);
    }
    if (!cells_collected) {
        collect_cells();
    }
    typedef std::pair<Term_ const*, Term_ const*> IndexValue;
    std::vector<IndexValue> pairs;
    // A copy: get_value of nested reads may grow the tables.
    std::vector<IndexValue> const known = cells[index];
    for (IndexValue const& cell : known) {
        Term_ const* e = cell.second;
        Term_ const* elem = tm->is_array_type(type_of(e), nullptr, nullptr) ? get_value(e) : (*computer)(e);
        if (elem != nullptr && elem != default_element) {
            pairs.emplace_back(cell.first, elem);
        }
    }
    sortimpl::sort(pairs.begin(), pairs.size(), [](IndexValue const& a, IndexValue const& b) {
        return a.first->get_symbol()->get_id() < b.first->get_symbol()->get_id();
    });
    Term_ const* value = base;
    Term_ const* last_index = nullptr;
    for (std::size_t k = pairs.size(); k-- > 0;) {
        if (pairs[k].first == last_index) {
            continue;
        }
        value = tm->make_array_write(value, pairs[k].first, pairs[k].second);
        last_index = pairs[k].first;
    }
    return value;
}

} // namespace arr
} // namespace bron
