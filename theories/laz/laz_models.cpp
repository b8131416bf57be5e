// Models of the integer layer: the simplex's values, with the variables that
// the equality system eliminated computed from its solution.
#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/model_mutation.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

namespace {

// Integer variables for model mutation: problem integers and the system's
// fresh variables, but not what the system eliminated.
struct IntVarTest {
    TermManager* tm;
    la::LinearTermMapper* mapper;
    const DiophantineSystem* dioph;
    bool operator()(int v) const
    {
        if (dioph->has_substitution(v)) {
            return false;
        }
        const Term_* t = mapper->term(v);
        return dioph->is_artificial_var(v) ||
               (t != nullptr && t->get_symbol()->get_output_type() == tm->get_integer_type());
    }
};

// The models of the internal branch and bound are not in this build.
[[noreturn]] void no_internal_model(const char* what)
{
    throw Exception(std::string("unexpected call to laz::Solver::") + what + "()");
}

} // namespace

void Solver::build_model(const std::vector<la::Equation>& eqs)
{
    if (model_state == 2) {
        solver->build_model(eqs);
        return;
    }
    if (model_state != 1) {
        no_internal_model("build_model");
    }
    dioph.build_model();
    solver->build_model(eqs);
}

bool Solver::get_model_value(int v, QNumber* out)
{
    if (model_state == 2) {
        return solver->get_value(v, out);
    }
    if (model_state != 1) {
        no_internal_model("get_model_value");
    }
    Equation e;
    if (!dioph.get_model_value(v, &e)) {
        return solver->get_value(v, out);
    }
    if (e.constant() != nullptr) {
        *out = *e.constant();
    }
    for (const la::Equation::VarCoeff& vc : e) {
        QNumber w;
        solver->get_value(vc.var, &w);
        *out += vc.coeff * w;
    }
    if (is_int_var(v) && !out->is_integral()) {
        throw Exception("non-integer model value");
    }
    return true;
}

bool Solver::get_abstract_model_value(int v, la::DNumber* out)
{
    Equation e;
    if (model_state != 2 && dioph.get_model_value(v, &e)) {
        if (e.constant() != nullptr) {
            *out = la::DNumber(*e.constant());
        }
        for (const la::Equation::VarCoeff& vc : e) {
            la::DNumber w;
            solver->get_abstract_value(vc.var, &w);
            *out += w * vc.coeff;
        }
        return true;
    }
    return solver->get_abstract_value(v, out);
}

bool Solver::equal_in_model(int a, int b)
{
    la::DNumber x;
    la::DNumber y;
    if (!get_abstract_model_value(a, &x) || !get_abstract_model_value(b, &y)) {
        return false;
    }
    return la::full_cmp(x, y) == 0;
}

void Solver::build_abstract_model(const hsh::HashSet<const Term_*>& terms)
{
    if (model_state != 1 && model_state != 2) {
        no_internal_model("build_abstract_model");
    }
    if (model_state != 2) {
        dioph.build_model();
    }
    for (const Term_* t : terms) {
        const int v = mapper->variable(t, true);
        if (v == 0) {
            continue;
        }
        Equation e;
        if (model_state != 2 && dioph.get_model_value(v, &e)) {
            solver->interface_vars_.erase(v);
            for (const la::Equation::VarCoeff& vc : e) {
                solver->interface_vars_.insert(vc.var);
            }
        } else {
            solver->interface_vars_.insert(v);
        }
    }
    if (!solver->interface_vars_.empty()) {
        solver->do_model_mutation(IntVarTest{tm, mapper, &dioph});
        solver->adjust_model_for_disequalities();
    }
}

int Solver::internal_bb(const hsh::HashSet<TheoryLit>& /*skip*/, int /*limit*/)
{
    // The internal branch and bound on a private simplex is not built yet:
    // no answer, so the search goes on with lemmas.
    return 0;
}

} // namespace laz
} // namespace bron
