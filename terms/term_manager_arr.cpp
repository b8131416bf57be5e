/*
 * Builds and recognises the read, write and constant-array operators. A builder splits an array
 * type into index and element, fetches the symbol for that pair from its operator's cache or
 * declares it, and passes it with the operands to apply_to, which creates the term. The
 * recognisers go the other way: they match the symbol's tag in symbol_tags, then recover the pair
 * from the symbol's own type.
 */
#include "terms/term_manager.h"

namespace bron {

// An array type is a compound of exactly three components: the array_type constructor, the index
// and the element. The outputs are optional and stay untouched when the answer is false.
bool TermManager::is_array_type(const DataType* t, const DataType** index, const DataType** element) const
{
    if (t->is_simple() || t->get_num_components() != 3 || t->get_component(0) != array_type) {
        return false;
    }
    if (index != nullptr) {
        *index = t->get_component(1);
    }
    if (element != nullptr) {
        *element = t->get_component(2);
    }
    return true;
}

const Symbol* TermManager::make_array_symbol(const DataType* index, const DataType* element, const char* base,
                                             SymbolTag::tag tag,
                                             hsh::HashMap<ArrIndex, const Symbol*, ArrIndex::Hash>& cache)
{
    ArrIndex key{index, element};
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second;
    }
    const DataType* a = get_array_type(index, element);
    const DataType* ft;
    switch (tag) {
    case SymbolTag::ARRAY_READ: ft = intern_function_type({a, index, element}); break;
    case SymbolTag::ARRAY_WRITE: ft = intern_function_type({a, index, element, a}); break;
    default: ft = intern_function_type({element, a}); break;
    }
    // The stream is shared by the symbol makers, so it is emptied before each name. Both types go
    // into the name, which keeps the symbols of different pairs apart.
    name_stream.str("");
    name_stream << base;
    write_type_abbrev(index);
    name_stream << "_";
    write_type_abbrev(element);
    std::string text = name_stream.str();
    const Symbol* s = add_interpreted_symbol(text.c_str(), ft, tag);
    // Stored only once the declaration has returned, so a throw there leaves no entry behind.
    cache[key] = s;
    return s;
}

const Symbol* TermManager::make_array_read_symbol(const DataType* index, const DataType* element)
{
    return make_array_symbol(index, element, "read_", SymbolTag::ARRAY_READ, array_read_symbol_cache);
}

const Symbol* TermManager::make_array_write_symbol(const DataType* index, const DataType* element)
{
    return make_array_symbol(index, element, "write_", SymbolTag::ARRAY_WRITE, array_write_symbol_cache);
}

const Symbol* TermManager::make_array_const_symbol(const DataType* index, const DataType* element)
{
    return make_array_symbol(index, element, "const_", SymbolTag::ARRAY_CONST, array_const_symbol_cache);
}

namespace {

[[noreturn]] void not_an_array(const Term_* a)
{
    throw TermManager::error("type error. term " + a->to_shallow_str() + " is not an array");
}

} // namespace

const Term_* TermManager::make_array_read(const Term_* a, const Term_* i)
{
    const DataType *index, *element;
    if (!is_array_type(a->get_symbol()->get_output_type(), &index, &element)) {
        not_an_array(a);
    }
    return apply_to(make_array_read_symbol(index, element), {a, i}, "make_array_read");
}

const Term_* TermManager::make_array_write(const Term_* a, const Term_* i, const Term_* v)
{
    const DataType *index, *element;
    if (!is_array_type(a->get_symbol()->get_output_type(), &index, &element)) {
        not_an_array(a);
    }
    return apply_to(make_array_write_symbol(index, element), {a, i, v}, "make_array_write");
}

// The array type is passed in because v can only tell the element type; the index type could not
// be derived from it.
const Term_* TermManager::make_array_const(const DataType* array, const Term_* v)
{
    const DataType *index, *element;
    if (!is_array_type(array, &index, &element)) {
        throw error("type error. type " + array->to_str() + " is not an array");
    }
    return apply_to(make_array_const_symbol(index, element), {v}, "make_array_const");
}

bool TermManager::is_array_symbol(const Symbol* sym, SymbolTag::tag tag, const DataType** index,
                                  const DataType** element) const
{
    auto it = symbol_tags.find(sym);
    if (it == symbol_tags.end() || it->second != tag) {
        return false;
    }
    // Component 1 of a function type is its first argument. That is the array for reads and
    // writes, but the element for a constant array, whose array type is found in the result
    // instead.
    const DataType* a = tag == SymbolTag::ARRAY_CONST ? sym->get_output_type() : sym->get_type()->get_component(1);
    return is_array_type(a, index, element);
}

bool TermManager::is_array_read(const Symbol* s, const DataType** index, const DataType** element) const
{
    return is_array_symbol(s, SymbolTag::ARRAY_READ, index, element);
}

bool TermManager::is_array_write(const Symbol* s, const DataType** index, const DataType** element) const
{
    return is_array_symbol(s, SymbolTag::ARRAY_WRITE, index, element);
}

bool TermManager::is_array_const(const Symbol* s, const DataType** index, const DataType** element) const
{
    return is_array_symbol(s, SymbolTag::ARRAY_CONST, index, element);
}

} // namespace bron
