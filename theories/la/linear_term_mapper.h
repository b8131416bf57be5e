// Arithmetic terms and atoms to linear terms over numbered LA variables, and
// back. Variables and constraint ids are dense and handed out and given back
// in stack order, so retracting an atom frees the numbers it took.
#ifndef BRON_THEORIES_LA_LINEAR_TERM_MAPPER_H
#define BRON_THEORIES_LA_LINEAR_TERM_MAPPER_H

#include <cstdint>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "theories/la/linear_term.h"
#include "theory/theory_lit.h"

namespace bron {

class TermManager;
class TheoryEq;

namespace la {

// Told when the variable numbers from some v upward go back: numbers that
// others took from the same counter (fresh variables) name new terms next.
class VarReleaseListener {
public:
    virtual ~VarReleaseListener() = default;
    // The counter dropped to v.
    virtual void vars_released(int v) = 0;
};

class LinearTermMapper {
public:
    BRON_NESTED_ERROR(error);

    // The two sides of an interface equality, as the equality holds them.
    struct TEqKey {
        Term_ const* lhs;
        Term_ const* rhs;
        bool operator==(const TEqKey& o) const { return lhs == o.lhs && rhs == o.rhs; }
    };
    // id(lhs) shifted left by 32, plus id(rhs).
    struct TEqKeyHash {
        uint64_t operator()(const TEqKey& k) const;
    };

    // Counters at 1, empty tables, a logger of its own.
    explicit LinearTermMapper(TermManager* tm);
    LinearTermMapper(const LinearTermMapper&) = delete;
    LinearTermMapper& operator=(const LinearTermMapper&) = delete;
    // Deletes the logger when it is its own.
    ~LinearTermMapper();

    // Uses l (not owned) instead of its own logger.
    void set_logger(Logger* l);
    // The logger in use.
    Logger* get_logger() { return logger_; }
    // The term manager.
    TermManager* get_term_manager() const { return term_manager_; }
    // Opens a "MAPPER" message at level.
    Logger& log(int level);

    // The relation of an atom.
    LinearTerm::op get_op(Term_ const* t) const;
    // The linear term of t (of its negation when negated).
    LinearTerm make_linear(Term_ const* t, bool negated);
    // do_map_term, and with record_lit the literal recorded for the id.
    int map_term(Term_ const* atom, bool negated, LinearTerm* out, bool record_lit);
    // The constraint id of one polarity of atom (a new one when it has none).
    int do_map_term(Term_ const* atom, bool negated, LinearTerm* out);
    // Records lit as the literal of constraint id.
    void map_constr_to_lit(int id, TheoryLit lit);
    // The constraint id of an interface equality.
    int map_teq(TheoryEq const* eq, LinearTerm* out);
    // Gives back the ids of atom.
    void unmap_term(Term_ const* atom);
    // Gives back the id of an interface equality.
    void unmap_teq(TheoryEq const* eq);
    // Gives back the latest constraint id.
    void free_constraint(int id);
    // The variable of t; a new one unless lookup_only (then 0 when none).
    int variable(Term_ const* t, bool lookup_only);
    // Links v and t both ways; the counter stays.
    void set_variable(int v, Term_ const* t);
    // The term of v, null when none.
    Term_ const* term(int v) const;
    // Forgets the variables from v upward; the counter becomes v and the
    // release listener hears of it.
    void free_vars_upto(int v);
    // The linear term of t; false (nothing kept) when it needs new variables.
    bool get_linear(Term_ const* t, LinearTerm& out);
    // Whether atom has constraint ids.
    bool is_mapped(Term_ const* atom) const;
    // The literal of constraint id, tlit_Undef when none.
    TheoryLit constraint_to_lit(int id) const;
    // The constraint id of lit, 0 when none.
    int lit_to_constraint(TheoryLit lit) const;
    // The linear term of constraint id's literal.
    LinearTerm linear_term(int id);

    TermManager* term_manager_;
    Logger* logger_;
    bool owns_logger_ = true;
    int next_constraint_ = 1;
    int next_var_ = 1;
    hsh::HashMap<Term_ const*, int> term_to_var_;
    hsh::HashMap<int, Term_ const*> var_to_term_;
    hsh::HashMap<Term_ const*, std::pair<unsigned long, unsigned long>> atom_constraints_;
    hsh::HashMap<TEqKey, int, TEqKeyHash> teq_constraints_;
    std::vector<TheoryLit> constraint_lits_;
    hsh::HashMap<TheoryLit, int> lit_constraints_;
    std::vector<int> nonlinear_vars_;
    // Not owned; null when none.
    VarReleaseListener* release_listener_ = nullptr;
};

} // namespace la
} // namespace bron

#endif
