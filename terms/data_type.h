#ifndef BRON_TERMS_DATA_TYPE_H
#define BRON_TERMS_DATA_TYPE_H

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"

namespace bron {

class TypeUniverse;

// A type: simple (non-zero id, a name) or compound (id 0, components).
// Owned and interned by a TypeUniverse, so types compare by pointer.
class DataType {
public:
    std::uint64_t get_id() const { return id; }
    bool is_simple() const { return id != 0; }
    const std::string& get_name() const;
    const DataType* get_component(std::size_t i) const;
    std::size_t get_num_components() const { return components.size(); }
    const std::vector<const DataType*>& get_components() const { return components; }
    std::string to_str() const;
    std::uint64_t hash() const;

private:
    friend class TypeUniverse;
    DataType(std::uint64_t i, const std::string& n) : id(i), name(n) {}
    explicit DataType(std::vector<const DataType*>&& c) : id(0), components(std::move(c)) {}

    std::uint64_t id;
    std::string name;
    std::vector<const DataType*> components;
};

std::ostream& operator<<(std::ostream& out, const DataType* t);

// Owner of all types of one term manager: interns compound types by
// structure, keeps the subtype relation and frees types on collection.
class TypeUniverse {
public:
    BRON_NESTED_ERROR(error);

    struct DataType_hash {
        std::uint64_t operator()(const DataType* t) const { return t->hash(); }
    };
    struct DataType_eq {
        bool operator()(const DataType* a, const DataType* b) const
        {
            return TypeUniverse::datatype_equal(*a, *b);
        }
    };

    TypeUniverse();
    ~TypeUniverse();
    TypeUniverse(const TypeUniverse&) = delete;
    TypeUniverse& operator=(const TypeUniverse&) = delete;

    const DataType* get_application_type() const { return &application_type; }
    const DataType* make_type(const std::string& name);
    const DataType* make_type(const std::vector<const DataType*>& components);
    void set_subtype(const DataType* super, const DataType* sub);
    bool is_subtype(const DataType* a, const DataType* b) const;
    void remove_type(const DataType* t);
    std::size_t gc(const hsh::HashSet<const DataType*>& keep);
    static bool datatype_equal(const DataType& a, const DataType& b);

private:
    hsh::HashSet<const DataType*, DataType_hash, DataType_eq> types;
    hsh::HashMap<const DataType*, const DataType*> supertypes;
    std::uint64_t next_id;
    DataType application_type;
    hsh::HashSet<const DataType*> removed;
};

} // namespace bron

#endif
