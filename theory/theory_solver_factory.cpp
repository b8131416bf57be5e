// The program's theory solvers, built in the manager's fixed order. Each
// theory's subsystem adds its solver here as it arrives.
#include "theory/theory_solver_factory.h"

#include <vector>

#include "foundation/hashtable.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/arr_solver_interface.h"
#include "theories/bv/bv_solver_interface.h"
#include "theories/euf/euf_solver_interface.h"
#include "theories/fp/fp_front_registration.h"
#include "theories/la/la_solver_interface.h"
#if BRON_LINUX_BUILD
#include "theories/na/na_solver_interface.h"
#endif
#include "theory/cardinality_checker.h"

namespace bron {

const char* theory_kind_name(TheoryKind kind)
{
    switch (kind) {
    case TheoryKind::EUF:
        return "euf";
    case TheoryKind::LA:
        return "la";
    case TheoryKind::BV:
        return "bv";
    case TheoryKind::FP:
        return "fp";
    case TheoryKind::ARR:
        return "arr";
#if BRON_LINUX_BUILD
    case TheoryKind::NA:
        return "na";
#endif
    }
    return "";
}

TheoryLemmaSource* TheorySolverFactory::make_cardinality_checker(TheorySolver* /*euf*/,
                                                                 std::vector<TheorySolver*> const& /*others*/) const
{
    return nullptr;
}

void TheorySolverFactory::connect_model_computer(TheorySolver* /*arrays*/, arr::ModelComputer* /*computer*/) const {}

namespace {

// The solvers built so far; the manager stands in for the others.
class ProgramSolverFactory : public TheorySolverFactory {
public:
    TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
    {
        switch (kind) {
        case TheoryKind::EUF:
            return new EufSolverInterface(&ctx.config->euf, ctx.term_manager);
        case TheoryKind::BV:
            return new BVSolverInterface(&ctx.config->bv, ctx.term_manager, ctx.dpll);
        case TheoryKind::LA:
            return new LaSolverInterface(&ctx.config->la, ctx.term_manager);
        case TheoryKind::FP:
            return make_fp_front(ctx.config, ctx.term_manager, ctx.dpll,
                                 ctx.made.size() > 2 ? ctx.made[2] : nullptr);
        case TheoryKind::ARR: {
            // The arrays live on the EUF solver's E-graph.
            EufSolverInterface* euf =
                ctx.made.empty() ? nullptr : dynamic_cast<EufSolverInterface*>(ctx.made[0]);
            return euf == nullptr ? nullptr : new ArrSolverInterface(&ctx.config->arr, ctx.term_manager, euf);
        }
#if BRON_LINUX_BUILD
        case TheoryKind::NA: {
            // The products live in the linear solver's model.
            LaSolverInterface* la =
                ctx.made.size() < 2 ? nullptr : dynamic_cast<LaSolverInterface*>(ctx.made[1]);
            return la == nullptr ? nullptr : new NaSolverInterface(&ctx.config->na, ctx.term_manager, la);
        }
#endif
        default:
            return nullptr;
        }
    }
    void connect_model_computer(TheorySolver* arrays, arr::ModelComputer* computer) const override
    {
        if (ArrSolverInterface* front = dynamic_cast<ArrSolverInterface*>(arrays)) {
            front->set_model_computer(computer);
        }
    }
    TheoryLemmaSource* make_cardinality_checker(TheorySolver* euf,
                                                std::vector<TheorySolver*> const& others) const override
    {
        EufSolverInterface* front = dynamic_cast<EufSolverInterface*>(euf);
        if (front == nullptr) {
            return nullptr;
        }
        CardinalityChecker* checker = new CardinalityChecker(front->get_solver());
        for (TheorySolver* s : others) {
            checker->add_theory_solver(s);
        }
        return checker;
    }
};

} // namespace

TheorySolverFactory const& default_theory_solver_factory()
{
    static ProgramSolverFactory const factory;
    return factory;
}

const char* UnavailableTheorySolver::get_name() const { return theory_kind_name(kind_); }

bool UnavailableTheorySolver::is_euf_extension() const
{
    return kind_ == TheoryKind::EUF || kind_ == TheoryKind::ARR;
}

bool UnavailableTheorySolver::is_of_theory(Term_ const* t) const
{
    DataType const* type = t->get_symbol()->get_output_type();
    switch (kind_) {
    case TheoryKind::LA:
        return type == term_manager->get_integer_type() || type == term_manager->get_rational_type();
    case TheoryKind::BV:
        return term_manager->is_bv_type(type, nullptr);
    case TheoryKind::FP:
        return term_manager->is_fp_type(type, nullptr) || type == term_manager->get_fprounding_type();
    case TheoryKind::ARR:
        return term_manager->is_array_type(type, nullptr, nullptr);
#if BRON_LINUX_BUILD
    case TheoryKind::NA: {
        // The linear solver takes a product of unknowns, or any quotient, as
        // an unknown of its own: sound for its unsatisfiable answers only, so
        // without this theory's solver the atom is refused.
        SymbolTag::tag tag = term_manager->get_tag(t->get_symbol());
        if (tag == SymbolTag::DIVIDE) {
            return true;
        }
        return tag == SymbolTag::TIMES && !term_manager->is_number(t->get_child(0)->get_symbol(), nullptr) &&
               !term_manager->is_number(t->get_child(1)->get_symbol(), nullptr);
    }
#endif
    default:
        // EUF's own sorts are every sort.
        return false;
    }
}

std::pair<bool, bool> UnavailableTheorySolver::tell_atom(Term_ const* atom)
{
    // Every solver hears every theory atom: refuse only those that reach this
    // theory's sorts, so the atoms of the solvers that exist still go through.
    std::vector<Term_ const*> todo{atom};
    hsh::HashSet<Term_ const*> seen;
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        if (is_of_theory(t)) {
            throw error(std::string("no ") + get_name() + " solver in this build for the atom " +
                        atom->to_shallow_str());
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
    return {false, false};
}

bool UnavailableTheorySolver::is_alien(Term_ const* /*t*/) { return true; }

void UnavailableTheorySolver::build_abstract_model() {}

int UnavailableTheorySolver::equal_in_model(Term_ const* /*a*/, Term_ const* /*b*/) { return 2; }

} // namespace bron
