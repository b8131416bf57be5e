#include "terms/data_type.h"

#include <sstream>

namespace bron {

const std::string& DataType::get_name() const
{
    if (!is_simple()) {
        throw TypeUniverse::error("Not a simple type!");
    }
    return name;
}

const DataType* DataType::get_component(std::size_t i) const
{
    if (is_simple()) {
        throw TypeUniverse::error(to_str() + " is a simple type");
    }
    if (i >= components.size()) {
        throw TypeUniverse::error(to_str() + " has not enough components");
    }
    return components[i];
}

DataType::DataType(std::vector<const DataType*>&& c) : id(0), components(std::move(c)), hash_value(0)
{
    for (const DataType* k : components) {
        hash_value ^= (hash_value << 6) + (hash_value >> 2) + k->hash_value;
    }
}

// Counts the nodes of the type's tree (shared parts once per occurrence),
// stopping as soon as there are more than `nodes`.
bool DataType::tree_exceeds(std::size_t nodes) const
{
    std::size_t seen = 0;
    std::vector<const DataType*> todo{this};
    while (!todo.empty()) {
        const DataType* t = todo.back();
        todo.pop_back();
        if (++seen > nodes) {
            return true;
        }
        todo.insert(todo.end(), t->components.begin(), t->components.end());
    }
    return false;
}

std::string DataType::to_str() const
{
    std::ostringstream out;
    write_text(out, [](std::ostringstream& o, const DataType* t) {
        if (t->name.empty()) {
            o << "T(" << t->id << ")";
        } else {
            o << t->name;
        }
    });
    return out.str();
}

std::ostream& operator<<(std::ostream& out, const DataType* t)
{
    return out << t->to_str();
}

TypeUniverse::TypeUniverse() : next_id(2), application_type(1, "->") {}

TypeUniverse::~TypeUniverse()
{
    for (const DataType* t : types) {
        delete t;
    }
    for (const DataType* t : removed) {
        delete t;
    }
}

const DataType* TypeUniverse::make_type(const std::string& name)
{
    DataType* t = new DataType(next_id, name);
    try {
        types.insert(t);
    } catch (...) {
        delete t;
        throw;
    }
    ++next_id;
    return t;
}

const DataType* TypeUniverse::make_type(const std::vector<const DataType*>& components)
{
    DataType* probe = new DataType(std::vector<const DataType*>(components));
    try {
        auto res = types.insert(probe);
        if (!res.second) {
            delete probe;
            return *res.first;
        }
    } catch (...) {
        delete probe;
        throw;
    }
    return probe;
}

void TypeUniverse::set_subtype(const DataType* super, const DataType* sub)
{
    if (super == &application_type || sub == &application_type) {
        throw error("the special application type can't occur in the subtype relation");
    }
    if (supertypes.find(sub) != supertypes.end()) {
        throw error(sub->to_str() + " is already a subtype of another type");
    }
    if (is_subtype(super, sub)) {
        throw error(super->to_str() + " is a subtype of " + sub->to_str());
    }
    supertypes[sub] = super;
}

// Follows a's supertype chain; true when it meets b, else the chain's end in *end.
bool TypeUniverse::reaches(const DataType* a, const DataType* b, const DataType** end) const
{
    if (a == b) {
        return true;
    }
    for (auto it = supertypes.find(a); it != supertypes.end(); it = supertypes.find(a)) {
        a = it->second;
        if (a == b) {
            return true;
        }
    }
    *end = a;
    return false;
}

namespace {

struct TypePair {
    const DataType* a;
    const DataType* b;
    bool operator==(const TypePair& o) const { return a == o.a && b == o.b; }
};

struct TypePair_hash {
    std::uint64_t operator()(const TypePair& p) const
    {
        return reinterpret_cast<std::uintptr_t>(p.a) * 31 ^ reinterpret_cast<std::uintptr_t>(p.b);
    }
};

bool componentwise(const DataType* r, const DataType* b)
{
    return !r->is_simple() && r->get_num_components() != 0 && !b->is_simple() &&
           b->get_num_components() == r->get_num_components();
}

} // namespace

bool TypeUniverse::is_subtype(const DataType* a, const DataType* b) const
{
    const DataType* r;
    if (reaches(a, b, &r)) {
        return true;
    }
    if (!componentwise(r, b)) {
        return false;
    }
    // Every component pair must hold. A worklist instead of recursion, and
    // each pair once: shared components would otherwise be compared once per
    // path through the type, which doubles with every level of nesting.
    std::vector<TypePair> todo;
    hsh::HashSet<TypePair, TypePair_hash> seen;
    auto add_components = [&](const DataType* x, const DataType* y) {
        for (std::size_t i = 0; i < x->components.size(); ++i) {
            TypePair p{x->components[i], y->components[i]};
            if (seen.insert(p).second) {
                todo.push_back(p);
            }
        }
    };
    add_components(r, b);
    while (!todo.empty()) {
        TypePair p = todo.back();
        todo.pop_back();
        if (reaches(p.a, p.b, &r)) {
            continue;
        }
        if (!componentwise(r, p.b)) {
            return false;
        }
        add_components(r, p.b);
    }
    return true;
}

void TypeUniverse::remove_type(const DataType* t)
{
    // The application type lives inside the universe and is never deleted.
    if (t == &application_type) {
        return;
    }
    // Only t itself leaves the set: once t is out, the set may hold a newer,
    // structurally equal type that must stay.
    auto it = types.find(t);
    if (it == types.end() || *it != t) {
        return;
    }
    types.erase(t);
    removed.insert(t);
    supertypes.erase(t);
}

std::size_t TypeUniverse::gc(const hsh::HashSet<const DataType*>& keep)
{
    std::uint64_t max_id = 1;
    std::vector<const DataType*> dead;
    for (const DataType* t : types) {
        if (keep.find(t) != keep.end()) {
            if (t->id > max_id) {
                max_id = t->id;
            }
        } else {
            dead.push_back(t);
        }
    }
    for (const DataType* t : dead) {
        types.erase(t);
        supertypes.erase(t);
        removed.insert(t);
    }
    // A type taken out earlier that surviving objects still use stays
    // allocated (and keeps its id reserved) until a collection finds it unused.
    std::vector<const DataType*> to_delete;
    for (const DataType* t : removed) {
        if (keep.find(t) != keep.end()) {
            if (t->id > max_id) {
                max_id = t->id;
            }
        } else {
            to_delete.push_back(t);
        }
    }
    next_id = max_id + 1;
    std::vector<const DataType*> stale;
    for (const auto& entry : supertypes) {
        if (removed.find(entry.second) != removed.end() &&
            keep.find(entry.second) == keep.end()) {
            stale.push_back(entry.first);
        }
    }
    for (const DataType* t : stale) {
        supertypes.erase(t);
    }
    for (const DataType* t : to_delete) {
        removed.erase(t);
        delete t;
    }
    return to_delete.size();
}

bool TypeUniverse::datatype_equal(const DataType& a, const DataType& b)
{
    if (a.is_simple() != b.is_simple()) {
        return false;
    }
    if (a.is_simple()) {
        return a.id == b.id;
    }
    // Components are interned, so equal components are one object.
    return a.hash_value == b.hash_value && a.components == b.components;
}

} // namespace bron
