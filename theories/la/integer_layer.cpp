// No integer layer yet: the LA solver works over the rationals and refuses
// models that are not integral where they must be.
#include "theories/la/integer_layer.h"

namespace bron {
namespace la {

IntegerLayer* make_integer_layer(Configuration::Theory::La* /*config*/, TermManager* /*tm*/, Logger* /*logger*/,
                                 Solver* /*simplex*/, LinearTermMapper* /*mapper*/,
                                 ConstraintMapper* /*constraint_mapper*/)
{
    return nullptr;
}

} // namespace la
} // namespace bron
