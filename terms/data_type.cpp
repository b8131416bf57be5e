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

std::string DataType::to_str() const
{
    if (is_simple()) {
        if (!name.empty()) {
            return name;
        }
        return "T(" + std::to_string(id) + ")";
    }
    std::string out = "<";
    for (const DataType* c : components) {
        out += c->to_str();
        out += ", ";
    }
    out += ">";
    return out;
}

std::uint64_t DataType::hash() const
{
    if (is_simple()) {
        return id;
    }
    std::uint64_t h = 0;
    for (const DataType* c : components) {
        h ^= (h << 6) + (h >> 2) + c->hash();
    }
    return h;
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

bool TypeUniverse::is_subtype(const DataType* a, const DataType* b) const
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
    if (a->is_simple() || a->components.empty()) {
        return false;
    }
    if (b->is_simple() || b->components.size() != a->components.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a->components.size(); ++i) {
        if (!is_subtype(a->components[i], b->components[i])) {
            return false;
        }
    }
    return true;
}

void TypeUniverse::remove_type(const DataType* t)
{
    removed.insert(t);
    types.erase(t);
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
    if (a.components.size() != b.components.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.components.size(); ++i) {
        if (!datatype_equal(*a.components[i], *b.components[i])) {
            return false;
        }
    }
    return true;
}

} // namespace bron
