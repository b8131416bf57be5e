/*
 * Keeps a term manager's symbols by name and decides when each is freed. add_symbol declares a
 * symbol in one table; remove_symbol withdraws it to a second one, where it holds its name until
 * it is declared again, superseded or collected. Each key is the symbol's own name array, so a
 * table still in use must drop the entry before release frees that text.
 */
#include "terms/signature.h"

namespace bron {

Signature::Signature(TypeUniverse* universe) : type_universe(universe), next_id(1) {}

Signature::~Signature()
{
    gc_removed();
    for (auto& entry : symbols) {
        release(entry.second);
    }
    for (char* text : retired_names) {
        delete[] text;
    }
}

// The name text of a symbol is the array made for it at creation.
void Signature::release(Symbol* s)
{
    delete[] s->get_name();
    delete s;
}

std::uint64_t Signature::compute_arity(const DataType* type) const
{
    if (type->is_simple()) {
        return 0;
    }
    // A compound of the application type alone is no function type: n - 2
    // would wrap around and the term bank would size a node by it.
    if (type->get_num_components() >= 2 &&
        type->get_component(0) == type_universe->get_application_type()) {
        // Component 0 is the application type and the last one the result: "->", Int, Int, Bool
        // gives 4 - 2 = 2 arguments.
        return type->get_num_components() - 2;
    }
    return 0;
}

Symbol* Signature::add_symbol(const char* name, const DataType* type)
{
    std::uint64_t arity = compute_arity(type);
    char* key = const_cast<char*>(name);
    auto it = symbols.find(key);
    if (it != symbols.end()) {
        Symbol* s = it->second;
        if (s->get_type() == type && s->get_arity() == arity) {
            return s;
        }
        throw error(std::string("A symbol with name `") + name + "' already exists, with type: " +
                    s->get_type()->to_str());
    }
    auto rit = removed.find(key);
    if (rit != removed.end()) {
        Symbol* s = rit->second;
        char* text = rit->first;
        if (s->get_type() == type && s->get_arity() == arity) {
            // The same object comes back with its old id, so terms already built on it use the
            // declared symbol again. Inserting before erasing keeps it in a table if the insertion
            // throws.
            symbols.insert(std::make_pair(text, s));
            removed.erase(text);
            return s;
        }
        // Superseded: it waits with its name text until the next gc_removed.
        pending.push_back(s);
        removed.erase(text);
    }
    std::size_t len = std::strlen(name);
    char* copy = new char[len + 1];
    std::memcpy(copy, name, len + 1);
    Symbol* s = nullptr;
    try {
        s = new Symbol(next_id, copy, arity, type);
        symbols.insert(std::make_pair(copy, s));
    } catch (...) {
        // s is still null if its own allocation failed, and deleting null does nothing. next_id
        // has not moved yet, so a failed call uses up no id.
        delete s;
        delete[] copy;
        throw;
    }
    ++next_id;
    return s;
}

Symbol* Signature::get_symbol(const char* name) const
{
    auto it = symbols.find(const_cast<char*>(name));
    return it == symbols.end() ? nullptr : it->second;
}

bool Signature::is_name_taken(const char* name) const
{
    char* key = const_cast<char*>(name);
    return symbols.find(key) != symbols.end() || removed.find(key) != removed.end();
}

void Signature::remove_symbol(const char* name)
{
    auto it = symbols.find(const_cast<char*>(name));
    if (it == symbols.end()) {
        throw error(std::string("No symbol with name `") + name + "' is present");
    }
    char* text = it->first;
    Symbol* s = it->second;
    symbols.erase(text);
    // removed holds one symbol per name, so a second one waits in pending.
    if (removed.find(text) != removed.end()) {
        pending.push_back(s);
    } else {
        removed.insert(std::make_pair(text, s));
    }
}

Symbol* Signature::get_name_holder(const char* name) const
{
    char* key = const_cast<char*>(name);
    auto it = symbols.find(key);
    if (it != symbols.end()) {
        return it->second;
    }
    auto rit = removed.find(key);
    return rit == removed.end() ? nullptr : rit->second;
}

void Signature::rename_symbol(Symbol* s, const char* new_name)
{
    if (is_name_taken(new_name)) {
        throw error(std::string("A symbol with name `") + new_name + "' already exists");
    }
    char* old_text = const_cast<char*>(s->get_name());
    Table* table = &symbols;
    auto it = symbols.find(old_text);
    // The name alone does not identify s: a superseded symbol can share its text with a newer one.
    // It is in neither table, so it is refused.
    if (it == symbols.end() || it->second != s) {
        table = &removed;
        it = removed.find(old_text);
        if (it == removed.end() || it->second != s) {
            throw error(std::string("No symbol with name `") + old_text + "' is present");
        }
    }
    std::size_t len = std::strlen(new_name);
    char* copy = new char[len + 1];
    std::memcpy(copy, new_name, len + 1);
    try {
        // Reserving first keeps the final push_back from throwing once the table and the symbol
        // have changed.
        retired_names.reserve(retired_names.size() + 1);
        table->insert(std::make_pair(copy, s));
    } catch (...) {
        delete[] copy;
        throw;
    }
    table->erase(old_text);
    s->name = copy;
    retired_names.push_back(old_text);
}

std::size_t Signature::gc_removed()
{
    // Without a live set nothing counts as used, and in_use returns before it reads max_id.
    // Symbols that terms still use are freed too.
    return gc_removed(nullptr, nullptr);
}

// Deletes the withdrawn and superseded symbols, except those in `live`:
// surviving terms may still use a withdrawn symbol, and freeing it would
// leave them dangling; such a symbol stays withdrawn until a later collection.
std::size_t Signature::gc_removed(const hsh::HashSet<const Symbol*>* live, std::uint64_t* max_id)
{
    auto in_use = [&](const Symbol* s) {
        if (live == nullptr || live->find(s) == live->end()) {
            return false;
        }
        if (s->get_id() > *max_id) {
            *max_id = s->get_id();
        }
        return true;
    };
    std::size_t n = 0;
    std::vector<char*> dead;
    for (auto& entry : removed) {
        if (!in_use(entry.second)) {
            dead.push_back(entry.first);
        }
    }
    for (char* text : dead) {
        // The key is the very text that release frees, so the lookup and the erase must come
        // first.
        Symbol* s = removed.find(text)->second;
        removed.erase(text);
        release(s);
        ++n;
    }
    std::size_t kept = 0;
    for (Symbol* s : pending) {
        if (in_use(s)) {
            // Compacts in place: if only B of A, B, C is unused, C moves to slot 1 and the list
            // shrinks to two.
            pending[kept++] = s;
        } else {
            release(s);
            ++n;
        }
    }
    pending.resize(kept);
    return n;
}

std::size_t Signature::gc(const hsh::HashSet<const Symbol*>& live)
{
    std::uint64_t max_id = 0;
    std::size_t n = gc_removed(&live, &max_id);
    std::vector<char*> dead;
    for (auto& entry : symbols) {
        if (live.find(entry.second) != live.end()) {
            if (entry.second->get_id() > max_id) {
                max_id = entry.second->get_id();
            }
        } else {
            dead.push_back(entry.first);
        }
    }
    for (char* text : dead) {
        Symbol* s = symbols.find(text)->second;
        symbols.erase(text);
        release(s);
        ++n;
    }
    // If the survivors, withdrawn ones included, have ids 2 and 5, the next id is 6. With no
    // survivors, numbering restarts at 1.
    next_id = max_id + 1;
    return n;
}

} // namespace bron
