#ifndef BRON_TERMS_FRESH_SYMBOLS_H
#define BRON_TERMS_FRESH_SYMBOLS_H

#include <string>

#include "foundation/hashtable.h"

namespace bron {

class DataType;
class Symbol;
class TermManager;

// The symbols one pass declares for itself under names of its own making.
// Such a name always gives back the pass's own symbol, never a user symbol
// that happens to have it: when the name is taken by a symbol the pass did
// not make, the pass gets a unique variant of the name instead, and keeps
// getting that variant.
class FreshSymbols {
public:
    // The pass's symbol of that name and type, declared when it is new.
    const Symbol* declare(TermManager* m, const std::string& name, const DataType* type);

private:
    hsh::HashMap<std::string, const Symbol*> made;
};

} // namespace bron

#endif
