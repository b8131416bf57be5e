// Real ids and variables come from the solver's term mapper; fake ones only
// from here, so the two number spaces never meet.
#include "theories/la/la_itp_mapper.h"

#include "terms/term.h"
#include "theories/euf/interface_equality.h"
#include "theories/la/la_interpolator.h"
#include "theories/la/linear_term_mapper.h"
#include "theory/theory_eq.h"

namespace bron {
namespace la {

// Lookups here ask the solver's mapper first and fall back to the tables of theory equalities or
// fake entries. The solver's mapper is kept by pointer and must outlive this object.
LaItpMapper::LaItpMapper(TermManager* tm, LinearTermMapper* term_mapper, hsh::HashMap<int, TheoryEq*>& teq_table)
    : term_manager(tm), term_mapper(term_mapper), teq_table(teq_table)
{
}

// Only positive ids have a linear term here. One without a literal in the solver's mapper may
// still be a theory equality, whose interface equality is then built and taken unnegated. Zero,
// fake and unknown ids throw.
LinearTerm LaItpMapper::linear_term(int constraint)
{
    if (constraint >= 1 && term_mapper->constraint_to_lit(constraint) != TheoryLit()) {
        return term_mapper->linear_term(constraint);
    }
    auto teq = teq_table.find(constraint);
    if (constraint >= 1 && teq != teq_table.end()) {
        return term_mapper->make_linear(make_interface_equality(term_manager, teq->second->first, teq->second->second),
                                        false);
    }
    throw Interpolator::error("unknown constraint in the ItpMapper");
}

LinearTerm LaItpMapper::make_linear(TheoryLit lit) { return term_mapper->make_linear(lit.atom(), lit.is_negated()); }

// Returns 0 when the literal has neither a real nor a fake id; a real one wins.
int LaItpMapper::to_constraint(TheoryLit lit)
{
    int c = term_mapper->lit_to_constraint(lit);
    if (c != 0) {
        return c;
    }
    auto f = lit_fake_constraints.find(lit);
    return f != lit_fake_constraints.end() ? f->second : 0;
}

// The sign picks the table: negative ids are fake, 0 is no constraint, and an id found nowhere
// gives the empty literal.
TheoryLit LaItpMapper::to_lit(int constraint)
{
    if (constraint < 0) {
        auto f = fake_constraint_lits.find(constraint);
        return f != fake_constraint_lits.end() ? f->second : TheoryLit();
    }
    if (constraint == 0) {
        return TheoryLit();
    }
    TheoryLit l = term_mapper->constraint_to_lit(constraint);
    if (l != TheoryLit()) {
        return l;
    }
    auto teq = teq_table.find(constraint);
    if (teq != teq_table.end()) {
        return TheoryLit(make_interface_equality(term_manager, teq->second->first, teq->second->second), false);
    }
    return TheoryLit();
}

// Null for a negative variable never handed out here; 0 and above go to the solver's mapper.
Term_ const* LaItpMapper::to_term(int var)
{
    if (var >= 0) {
        return term_mapper->term(var);
    }
    auto f = fake_var_terms.find(var);
    return f != fake_var_terms.end() ? f->second : nullptr;
}

int LaItpMapper::to_variable(Term_ const* t, bool fake_too)
{
    int v = term_mapper->variable(t, true);
    // 0 means no variable, and without fake_too the search ends here.
    if (v != 0 || !fake_too) {
        return v;
    }
    auto f = term_fake_vars.find(t);
    return f != term_fake_vars.end() ? f->second : 0;
}

int LaItpMapper::new_fake_constraint(TheoryLit lit)
{
    const int id = next_fake_constraint--;
    fake_constraint_lits[id] = lit;
    // Every call makes a fresh id, but the reverse entry keeps the first. If one literal gets n
    // and then n - 1, to_lit knows both while the fake lookup in to_constraint answers n.
    if (lit_fake_constraints.find(lit) == lit_fake_constraints.end()) {
        lit_fake_constraints[lit] = id;
    }
    return id;
}

// Unlike fake constraints, a term keeps one fake variable: a repeated call returns the same
// number. Both tables are filled together so that to_term and to_variable stay inverse.
int LaItpMapper::get_fake_variable(Term_ const* t)
{
    auto f = term_fake_vars.find(t);
    if (f != term_fake_vars.end()) {
        return f->second;
    }
    const int v = next_fake_var--;
    fake_var_terms[v] = t;
    term_fake_vars[t] = v;
    return v;
}

} // namespace la
} // namespace bron
