// The cardinality check of finite types: the EUF model may put more classes
// into a finite type than the type has values.
#ifndef BRON_THEORY_CARDINALITY_CHECKER_H
#define BRON_THEORY_CARDINALITY_CHECKER_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/logger.h"
#include "theory/theory_lit.h"
#include "theory/theory_solver.h"
#include "theory/theory_solver_factory.h"

namespace bron {

class DataType;
class QNumber;
class Term_;
class TermManager;
namespace euf {
class Solver;
}
namespace itp {
class TheoryAtomClassifier;
}

// Repairs the EUF model of a full Boolean assignment with the values the other
// solvers give its representatives, or, when that fails, produces lemmas that
// rule the surplus classes out.
class CardinalityChecker : public TheoryLemmaSource {
public:
    BRON_NESTED_ERROR(error);

    // Hash and equality of types in the occurrence map.
    struct OccMap_hash_eq {
        std::uint64_t operator()(DataType const* t) const;
        bool operator()(DataType const* a, DataType const* b) const;
    };
    typedef hsh::HashMap<DataType const*, std::size_t, OccMap_hash_eq, OccMap_hash_eq> OccMap;

    // A checker over the engine (not owned), with a private logger.
    explicit CardinalityChecker(euf::Solver* solver);
    ~CardinalityChecker() override;
    CardinalityChecker(CardinalityChecker const&) = delete;
    CardinalityChecker& operator=(CardinalityChecker const&) = delete;

    // Appends a solver asked for model values (not owned).
    void add_theory_solver(TheorySolver* s);
    // Uses the logger (not owned) instead of the private one.
    void set_logger(Logger* logger) override;
    // The logger opened on section "CARDINALITY" at a level, prefix written.
    Logger& log(int level);
    // Examines the current EUF classes; true when lemmas were queued.
    bool check() override;
    // The first value the solvers give a term, else the term itself.
    Term_ const* get_value(Term_ const* t);
    // Values from f (null: none) instead of the solvers' own.
    void set_value_source(std::function<Term_ const*(Term_ const*)> f) { value_source = std::move(f); }
    // Whether a lemma is pending.
    bool has_lemmas() override { return !pending_lemmas.empty(); }
    // Moves the oldest pending lemma into `out`.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // A fresh empty proof node (one reference to the caller).
    proof::Proof* get_lemma_proof(void* handle) override;
    // The engine dropped the lemma: its term may need it again.
    void retract_lemma(void* handle) override;
    // Always fails: these lemmas have no interpolants.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p);
    // Puts the value equalities of the last repair into the engine for model building.
    bool repairs_model() const override { return model_fixed; }
    void begin_build_model() override;
    // Takes them out again.
    void end_build_model() override;
    // The value terms 0 to n - 1 of a finite type (the rounding modes for
    // the rounding-mode type).
    void create_numbers(DataType const* type, std::size_t n, std::vector<Term_ const*>& out);
    // The representatives of EUF and the number of classes of each finite type but Bool.
    void count_classes(std::vector<Term_ const*>& reps, OccMap& map);
    // Repairs the model with value equalities; false when that is inconsistent.
    bool do_check_fix_euf_model(std::vector<Term_ const*> const& reps, OccMap const& map);
    // Queues lemmas for the types in trouble; true when any was queued.
    bool do_check_generate_lemmas(std::vector<Term_ const*> const& reps, OccMap const& map);

    // Whether the last check repaired the model.
    bool is_model_fixed() const { return model_fixed; }
    // The equalities of the last repair.
    std::vector<Term_ const*> const& get_value_equalities() const { return value_equalities; }
    // Terms that hold their value lemma.
    hsh::HashSet<Term_ const*> const& get_instantiated() const { return instantiated; }

private:
    // A queued lemma and the term whose value lemma it is (null for an all-pairs lemma).
    struct PendingLemma {
        std::vector<TheoryLit> lits;
        Term_ const* term;
    };
    // Whether the type's values are fewer than its count; logs the type.
    bool in_trouble(DataType const* type, std::size_t count, QNumber* values);
    // Whether the engine's classes of the type outnumber its values.
    bool too_many_classes(DataType const* type, QNumber const& values) const;
    // Runs f with top-level recording off and the propagator detached.
    template <typename F>
    void quietly(bool detach, F f);

    euf::Solver* solver;
    TermManager* term_manager;
    std::vector<TheorySolver*> solvers;
    std::function<Term_ const*(Term_ const*)> value_source;
    Logger* logger;
    bool owns_logger;
    hsh::HashSet<Term_ const*> instantiated;
    std::size_t small_domain_limit;
    std::deque<PendingLemma> pending_lemmas;
    bool model_fixed = false;
    std::vector<Term_ const*> value_equalities;
    // Value lemmas handed to the engine, by handle.
    hsh::HashMap<std::uintptr_t, Term_ const*> lemma_terms;
    std::uintptr_t next_handle = 1;
};

} // namespace bron

#endif
