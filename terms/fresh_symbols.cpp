#include "terms/fresh_symbols.h"

#include "terms/term_manager.h"

namespace bron {

const Symbol* FreshSymbols::declare(TermManager* m, const std::string& name, const DataType* type)
{
    auto it = made.find(name);
    if (it != made.end() && it->second->get_type() == type) {
        return it->second;
    }
    // A fresh name of the system's own: reusing a symbol someone else declared
    // would tie the pass's constant to theirs, and a caller declaring this
    // name later moves the pass's symbol off it.
    const Symbol* s = m->make_unique_symbol(name, type);
    made[name] = s;
    return s;
}

} // namespace bron
