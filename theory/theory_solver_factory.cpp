// The program's theory solvers, built in the manager's fixed order. Each
// theory's subsystem adds its solver here as it arrives.
#include "theory/theory_solver_factory.h"

#include "terms/term.h"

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

namespace {

// No theory solver is part of this build yet.
class ProgramSolverFactory : public TheorySolverFactory {
public:
    TheorySolver* make_solver(TheoryKind /*kind*/, TheorySolverContext const& /*ctx*/) const override
    {
        return nullptr;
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

std::pair<bool, bool> UnavailableTheorySolver::tell_atom(Term_ const* atom)
{
    throw error(std::string("no ") + get_name() + " solver in this build for the atom " + atom->to_shallow_str());
}

} // namespace bron
