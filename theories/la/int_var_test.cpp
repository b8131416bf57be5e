// The integer test of the LA theory solver: a variable is an integer one when
// its term has type Int; variables without a term are not.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/model_mutation.h"

namespace bron {
namespace la {

bool IntVarTest::operator()(int v) const
{
    Term_ const* t = mapper_->term(v);
    return t != nullptr && t->get_symbol()->get_output_type() == term_manager_->get_integer_type();
}

bool is_integer_atom(Term_ const* atom, TermManager const* term_manager)
{
    return atom->get_arity() >= 2 &&
           atom->get_child(0)->get_symbol()->get_output_type() == term_manager->get_integer_type() &&
           atom->get_child(1)->get_symbol()->get_output_type() == term_manager->get_integer_type();
}

} // namespace la
} // namespace bron
