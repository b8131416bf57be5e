#ifndef BRON_TERMS_DATA_TYPE_H
#define BRON_TERMS_DATA_TYPE_H

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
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
    // Writes the text of to_str to out, with the text of each simple type
    // written by simple_text(out, type) instead.
    template <typename Out, typename SimpleText>
    void write_text(Out& out, SimpleText simple_text) const;
    // A type whose tree has more nodes than this prints every compound part
    // once: a later occurrence prints as "@k", k numbering the compound parts
    // in the order they are first printed, from 1. A type built over itself
    // doubles its tree with every level; its full text could not be written.
    static constexpr std::size_t MAX_FULL_TEXT_NODES = std::size_t(1) << 16;
    std::uint64_t hash() const { return hash_value; }

private:
    friend class TypeUniverse;
    bool tree_exceeds(std::size_t nodes) const;
    DataType(std::uint64_t i, const std::string& n) : id(i), name(n), hash_value(i) {}
    explicit DataType(std::vector<const DataType*>&& c);

    std::uint64_t id;
    std::string name;
    std::vector<const DataType*> components;
    // Fixed at creation from the components' own hashes: rehashing a nested
    // type on every lookup would cost its whole tree, which can be exponential.
    std::uint64_t hash_value;
};

std::ostream& operator<<(std::ostream& out, const DataType* t);

template <typename Out, typename SimpleText>
void DataType::write_text(Out& out, SimpleText simple_text) const
{
    // Numbers of the compound parts printed so far, kept for large types only.
    std::optional<hsh::HashMap<const DataType*, std::size_t>> numbers;
    if (tree_exceeds(MAX_FULL_TEXT_NODES)) {
        numbers.emplace();
    }
    // An explicit stack: nested types can be far deeper than the call stack.
    std::vector<std::pair<const DataType*, std::size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        const DataType* t = stack.back().first;
        const std::size_t next = stack.back().second;
        if (t->is_simple()) {
            simple_text(out, t);
        } else if (next == 0 && numbers && numbers->find(t) != numbers->end()) {
            out << "@" << numbers->find(t)->second;
        } else {
            if (next == 0) {
                if (numbers) {
                    const std::size_t k = numbers->size() + 1;
                    (*numbers)[t] = k;
                }
                out << "<";
            }
            if (next < t->components.size()) {
                ++stack.back().second;
                stack.emplace_back(t->components[next], 0);
                continue;
            }
            out << ">";
        }
        stack.pop_back();
        if (!stack.empty()) {
            out << ", ";
        }
    }
}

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
    // Whether t is one of this universe's types (and not an equal one of another).
    bool owns(const DataType* t) const
    {
        auto it = types.find(t);
        return it != types.end() && *it == t;
    }

private:
    bool reaches(const DataType* a, const DataType* b, const DataType** end) const;

    hsh::HashSet<const DataType*, DataType_hash, DataType_eq> types;
    hsh::HashMap<const DataType*, const DataType*> supertypes;
    std::uint64_t next_id;
    DataType application_type;
    hsh::HashSet<const DataType*> removed;
};

} // namespace bron

#endif
