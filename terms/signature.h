#ifndef BRON_TERMS_SIGNATURE_H
#define BRON_TERMS_SIGNATURE_H

#include <cstring>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "terms/data_type.h"
#include "terms/symbol.h"

namespace bron {

// The symbol table of one term manager: owns every Symbol and its name text.
class Signature {
public:
    BRON_NESTED_ERROR(error);

    struct CStr_eq {
        bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) == 0; }
    };
    using Table = hsh::HashMap<char*, Symbol*, hsh::hash<char*>, CStr_eq>;
    using const_iterator = Table::const_iterator;

    explicit Signature(TypeUniverse* universe);
    ~Signature();
    Signature(const Signature&) = delete;
    Signature& operator=(const Signature&) = delete;

    Symbol* add_symbol(const char* name, const DataType* type);
    std::uint64_t compute_arity(const DataType* type) const;
    Symbol* get_symbol(const char* name) const;
    // Whether the name is declared or held by a removed, not yet collected symbol.
    bool is_name_taken(const char* name) const;
    void remove_symbol(const char* name);
    // The symbol holding the name, declared or removed and not yet collected; null when free.
    Symbol* get_name_holder(const char* name) const;
    // Gives s, declared or removed, the free name new_name; terms on s keep it.
    void rename_symbol(Symbol* s, const char* new_name);
    std::size_t gc_removed();
    std::size_t gc(const hsh::HashSet<const Symbol*>& live);

    const_iterator begin() const { return symbols.begin(); }
    const_iterator end() const { return symbols.end(); }

private:
    std::size_t gc_removed(const hsh::HashSet<const Symbol*>* live, std::uint64_t* max_id);
    static void release(Symbol* s);

    TypeUniverse* type_universe;
    Table symbols;
    std::uint64_t next_id;
    Table removed;
    std::vector<Symbol*> pending;
    // Former names of renamed symbols: callers may still hold them.
    std::vector<char*> retired_names;
};

} // namespace bron

#endif
