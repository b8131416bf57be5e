// Translation between the interpolator's numbers (constraint ids, LA
// variables) and literals and terms. Splitting AB-mixed proofs needs
// constraints and variables the solver never had: those are "fake", numbered
// downwards from -2, and live as long as the mapper.
#ifndef BRON_THEORIES_LA_LA_ITP_MAPPER_H
#define BRON_THEORIES_LA_LA_ITP_MAPPER_H

#include "foundation/hashtable.h"
#include "theories/la/linear_term.h"
#include "theory/theory_lit.h"

namespace bron {

class TermManager;
class TheoryEq;

namespace la {

class LinearTermMapper;

// What the LA interpolator needs to read constraint ids and variables back.
class ItpLinearTermMapper {
public:
    virtual ~ItpLinearTermMapper() = default;
    // The linear term of a real constraint or told interface equality; throws otherwise.
    virtual LinearTerm linear_term(int constraint) = 0;
    // The linear term of a literal.
    virtual LinearTerm make_linear(TheoryLit lit) = 0;
    // The constraint of a literal (real first, then its first fake one), 0 when none.
    virtual int to_constraint(TheoryLit lit) = 0;
    // The literal of a constraint, the empty literal when none.
    virtual TheoryLit to_lit(int constraint) = 0;
    // The term of a variable, null when none.
    virtual Term_ const* to_term(int var) = 0;
    // The variable of a term (never a new one); fake ones too when asked; 0 when none.
    virtual int to_variable(Term_ const* t, bool fake_too) = 0;
    // A new fake constraint standing for lit.
    virtual int new_fake_constraint(TheoryLit lit) = 0;
    // The fake variable of a term, made on first use.
    virtual int get_fake_variable(Term_ const* t) = 0;
    // The variable standing for an infinitesimal positive quantity.
    virtual int get_epsilon_var() const = 0;
    // The constraint id of 0 >= 0.
    virtual int get_zero_constraint() const = 0;
};

// The mapper over an LA solver's term mapper and its told interface equalities.
class LaItpMapper : public ItpLinearTermMapper {
public:
    // Neither argument is owned; teq_table is the solver's, by constraint id.
    LaItpMapper(TermManager* tm, LinearTermMapper* term_mapper, hsh::HashMap<int, TheoryEq*>& teq_table);

    LinearTerm linear_term(int constraint) override;
    LinearTerm make_linear(TheoryLit lit) override;
    int to_constraint(TheoryLit lit) override;
    TheoryLit to_lit(int constraint) override;
    Term_ const* to_term(int var) override;
    int to_variable(Term_ const* t, bool fake_too) override;
    int new_fake_constraint(TheoryLit lit) override;
    int get_fake_variable(Term_ const* t) override;
    int get_epsilon_var() const override { return -1; }
    int get_zero_constraint() const override { return -1; }

private:
    TermManager* term_manager;
    LinearTermMapper* term_mapper;
    hsh::HashMap<int, TheoryEq*>& teq_table;
    int next_fake_constraint = -2;
    int next_fake_var = -2;
    hsh::HashMap<int, Term_ const*> fake_var_terms;
    hsh::HashMap<Term_ const*, int> term_fake_vars;
    hsh::HashMap<int, TheoryLit> fake_constraint_lits;
    hsh::HashMap<TheoryLit, int> lit_fake_constraints;
};

} // namespace la
} // namespace bron

#endif
