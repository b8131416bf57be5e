// The seam between the LA theory solver and the integer layer: what the solver
// asks of integer reasoning over its simplex. The integer layer (laz::Solver)
// implements this interface and make_integer_layer builds it.
#ifndef BRON_THEORIES_LA_INTEGER_LAYER_H
#define BRON_THEORIES_LA_INTEGER_LAYER_H

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "foundation/qnumber.h"
#include "foundation/termination_test.h"
#include "theories/la/dnumber.h"
#include "theories/la/equation.h"
#include "theories/la/linear_term.h"
#include "theory/theory_lit.h"

namespace bron {

class Term_;
class TermManager;
class TheorySolver;
namespace proof {
class Proof;
}
namespace itp {
class AtomClassifier;
}

namespace la {

class Solver;
class LinearTermMapper;
class ConstraintMapper;

class IntegerLayer {
public:
    virtual ~IntegerLayer() = default;
    // Replaces the logger (not owned).
    virtual void set_logger(Logger* logger) = 0;
    // Installs the test polled during long work.
    virtual void set_termination_test(const TerminationTest* test) = 0;
    // The simplex pushed constraint cid.
    virtual void notify_pushed_constraint(int cid) = 0;
    // The simplex popped constraint cid.
    virtual void pop_constraint(int cid) = 0;
    // Constraint cid was retracted.
    virtual void retract_constraint(int cid) = 0;
    // The search's open backtrack points: what the layer recorded under a
    // point that pops goes with the lemmas made there.
    virtual void set_backtrack_depth(std::size_t depth) = 0;
    // Records the linear term of constraint cid.
    virtual void set_linear_term(int cid, const LinearTerm& t) = 0;
    // Whether every integer variable has an integral value in the simplex assignment.
    virtual bool model_is_integral() = 0;
    // Equality elimination; false on an integer conflict.
    virtual bool check_equalities() = 0;
    // 0 an integral model was found, 1 a conflict, anything else go on.
    virtual int check_substitute_equalities(const hsh::HashSet<TheoryLit>& split_atoms, bool complete) = 0;
    // False on a conflict; true, possibly with a branch-and-bound clause prepared.
    virtual bool branch_and_bound(const hsh::HashSet<TheoryLit>& split_atoms, itp::AtomClassifier* classifier) = 0;
    // Swaps the prepared clause (negative literals as not terms) into out; false when none.
    virtual bool get_branch_and_bound_clause(std::vector<const Term_*>& out, bool& extended) = 0;
    // Swaps the constraint ids of the last conflict into out; false when none.
    virtual bool get_conflict(std::vector<int>& out) = 0;
    // Proof of the last conflict (one reference to the caller).
    virtual proof::Proof* get_conflict_proof() = 0;
    // Proof of a branch-and-bound lemma over its first three literals (tlit_Undef when absent).
    virtual proof::Proof* make_branch_and_bound_proof(TheoryLit a, TheoryLit b, TheoryLit c) = 0;
    // Model over the interface terms for theory combination.
    virtual void build_abstract_model(const hsh::HashSet<const Term_*>& interface_terms) = 0;
    // Whether two variables are equal in the abstract model.
    virtual bool equal_in_model(int a, int b) = 0;
    // A variable's abstract value; false when none.
    virtual bool get_abstract_model_value(int v, DNumber* out) = 0;
    // The final model, keeping the given equations false.
    virtual void build_model(const std::vector<Equation>& eqs) = 0;
    // A variable's model value; false when none.
    virtual bool get_model_value(int v, QNumber* out) = 0;
    // Statistics as (name, value) pairs, appended.
    virtual void get_stats(std::vector<std::pair<std::string, std::string>>& stats) = 0;
};

// The integer layer over the solver's simplex and mappers.
IntegerLayer* make_integer_layer(Configuration::Theory::La* config, TermManager* tm, Logger* logger, Solver* simplex,
                                 LinearTermMapper* mapper, ConstraintMapper* constraint_mapper);

} // namespace la
} // namespace bron

#endif
