#ifndef BRON_PROOF_UNSAT_CORE_STORE_H
#define BRON_PROOF_UNSAT_CORE_STORE_H

#include <vector>

#include "dpll/clause.h"
#include "dpll/lit.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"

namespace bron {

class DpllSolver;
class Term_;

namespace dpll {
namespace proof {
class BooleanResolutionChain;
}
} // namespace dpll

// A caller's Boolean core extractor: it picks an unsatisfiable subset of
// clause groups.
class BooleanUnsatCoreExtractor {
public:
    virtual ~BooleanUnsatCoreExtractor() = default;
    // Given DIMACS clauses and the group of each, fills core with the groups
    // of an unsatisfiable subset; false on failure.
    virtual bool operator()(std::vector<std::vector<int>> const& clauses, std::vector<int> const& groups,
                            std::vector<int>& core) = 0;
};

// The leaf clauses of a resolution proof, collected once on first use.
class CNFUnsatCoreStore {
public:
    // Takes a reference on the root.
    explicit CNFUnsatCoreStore(dpll::proof::BooleanResolutionChain* root);
    ~CNFUnsatCoreStore();
    CNFUnsatCoreStore(CNFUnsatCoreStore const&) = delete;
    CNFUnsatCoreStore& operator=(CNFUnsatCoreStore const&) = delete;

    // The leaf clauses, each once however often the proof uses it.
    std::vector<dpll::Clause*>::const_iterator begin();
    std::vector<dpll::Clause*>::const_iterator end();

private:
    void compute();

    dpll::proof::BooleanResolutionChain* root;
    std::vector<dpll::Clause*> clauses;
    bool computed = false;
};

// Which asserted formulas take part in the contradiction: records each
// formula with the clauses of its conversion (or, with assumption labels,
// with a label guarding it) and computes the core lazily after an
// unsatisfiable check.
class UnsatCoreStore {
public:
    BRON_NESTED_ERROR(error);

    typedef std::vector<Term_ const*>::const_iterator iterator;

    // An empty store serving the engine; the mode comes from its configuration.
    explicit UnsatCoreStore(DpllSolver* solver);
    ~UnsatCoreStore();
    UnsatCoreStore(UnsatCoreStore const&) = delete;
    UnsatCoreStore& operator=(UnsatCoreStore const&) = delete;

    // Records a formula; returns what to assert in its place.
    Term_ const* add_formula(Term_ const* formula) { return guard(record_formula(formula)); }
    // Records a formula (with its label in label mode) and returns it unchanged.
    Term_ const* record_formula(Term_ const* formula);
    // Records a definition the environment adds on its own (an assumption's
    // label, a restored constraint): its clauses hold whatever the formulas,
    // so they go to the extractor with the theory lemmas and never into a core.
    void record_definition(Term_ const* definition);
    // In label mode the formula guarded by the label of the last recorded one.
    Term_ const* guard(Term_ const* formula) const;
    // Records a clause of the conversion of the last recorded formula.
    void add_clause(dpll::Clause* clause);
    // Mirror the environment's backtrack points.
    void push_backtrack_point();
    void pop_backtrack_point();
    // The core becomes the formula just recorded (it preprocessed to false).
    void set_trivial_unsat_core();
    // Appends the label assumptions; false outside label mode.
    bool get_assumptions(std::vector<dpll::Lit>& out) const;
    // Installs an extractor (not owned), or none.
    void set_external_core_extractor(BooleanUnsatCoreExtractor* e) { extractor = e; }
    // A search begins: a computed core no longer answers for it.
    void new_check();
    // A check answered unsatisfiable from the earlier search, without one.
    void keep_last_answer() { answer_valid = true; }
    // The engine searched for something else (an enumeration): only a
    // trivial core still stands.
    void drop_answer();
    // The core formulas, computed on the first request.
    iterator begin();
    iterator end();
    // Whether the store guards formulas by labels.
    bool in_label_mode() const { return label_mode; }

    // The DIMACS form of a clause, variables in dropped left out, sorted.
    static void clause_to_dimacs(dpll::Clause const& c, hsh::HashSet<int> const& dropped, std::vector<int>& out);

private:
    Term_ const* create_label();
    void compute();
    void compute_from_labels();
    void compute_from_proof();
    void compute_external();
    void clear_core();
    void add_to_core(Term_ const* f);
    // Forgets the clauses of the formula at the last position.
    void forget_last_clauses();

    DpllSolver* solver; // not owned
    std::vector<Term_ const*> core;
    hsh::HashSet<Term_ const*> in_core;
    int trivial_index = -1;
    std::vector<Term_ const*> formulas;
    // Parallel to formulas: whether the entry is a definition.
    std::vector<bool> definitions;
    std::vector<dpll::Lit> label_lits;
    // Clauses are filed by the position of their formula, so that a formula
    // asserted twice loses nothing when one of its copies is popped.
    hsh::HashMap<dpll::Clause const*, int> clause_formula;
    // Parallel to formulas: the clauses of each, one reference held on each.
    std::vector<std::vector<dpll::Clause*>> formula_clauses;
    bool core_computed = false;
    // The engine's last answer still describes the recorded formulas (no pop since).
    bool answer_valid = false;
    bool label_mode;
    BooleanUnsatCoreExtractor* extractor = nullptr;
    FreshSymbols labels;
};

} // namespace bron

#endif
