#ifndef BRON_THEORY_THEORY_SOLVER_FACTORY_H
#define BRON_THEORY_THEORY_SOLVER_FACTORY_H

#include <cstddef>
#include <vector>

#include "foundation/configuration.h"
#include "theory/theory_solver.h"

namespace bron {

class DataType;
class DpllSolver;

namespace arr {
class ModelComputer;
}

// The theories in the fixed order of the manager's solver list; a kind's
// value is its solver index.
enum class TheoryKind : std::size_t {
    EUF = 0,
    LA = 1,
    BV = 2,
    FP = 3,
    ARR = 4,
#if BRON_LINUX_BUILD
    NA = 5,
#endif
};

// Number of theories of this build.
#if BRON_LINUX_BUILD
constexpr std::size_t THEORY_KIND_COUNT = 6;
#else
constexpr std::size_t THEORY_KIND_COUNT = 5;
#endif

// Short name of a theory ("euf", "la", "bv", "fp", "arr", "na").
const char* theory_kind_name(TheoryKind kind);

// What a solver builder is given.
struct TheorySolverContext {
    Configuration::Theory* config;
    TermManager* term_manager;
    DpllSolver* dpll;
    // The solvers made so far, in order (arrays build on EUF, NA on LA).
    std::vector<TheorySolver*> const& made;
};

// A producer of theory lemmas besides the solvers: the cardinality check of
// finite types. Its lemmas are numbered and retracted like a solver's.
class TheoryLemmaSource {
public:
    virtual ~TheoryLemmaSource() = default;
    // Whether a lemma is pending.
    virtual bool has_lemmas() = 0;
    // Appends the literals of the next lemma and describes it.
    virtual TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) = 0;
    // Proof of one of its lemmas (one reference to the caller).
    virtual proof::Proof* get_lemma_proof(void* handle) = 0;
    // The engine removed the lemma's clause.
    virtual void retract_lemma(void* handle) = 0;
    // Replaces the logger (not owned).
    virtual void set_logger(Logger* logger) = 0;
    // Examines the models built for a full Boolean assignment; true when it
    // produced lemmas.
    virtual bool check() { return false; }
    // Whether begin_build_model repairs the model: it reads the solvers' values then.
    virtual bool repairs_model() const { return false; }
    // Puts its model repairs into the EUF solver before the EUF model is built.
    virtual void begin_build_model() {}
    // Takes them out again after all models are built.
    virtual void end_build_model() {}
};

// Where the theory manager gets its solvers from. Each theory's solver comes
// with its own subsystem; a test passes fakes through the same interface.
class TheorySolverFactory {
public:
    virtual ~TheorySolverFactory() = default;
    // A new solver of the theory (owned by the caller), or null when this
    // build has none yet.
    virtual TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const = 0;
    // The cardinality check over the EUF solver, covering the other enabled
    // solvers (index 1 on, in order); null when this build has none.
    virtual TheoryLemmaSource* make_cardinality_checker(TheorySolver* euf,
                                                        std::vector<TheorySolver*> const& others) const;
    // Hands the array solver it made the manager's source of other solvers'
    // values (nothing for a solver it does not know).
    virtual void connect_model_computer(TheorySolver* arrays, arr::ModelComputer* computer) const;
};

// The program's own solvers.
TheorySolverFactory const& default_theory_solver_factory();

// Stands for a theory whose solver this build lacks: exists like any other
// solver, and refuses every atom it is told while its theory is enabled, so
// that a problem using the theory gets an error rather than a wrong answer.
class UnavailableTheorySolver : public TheorySolver {
public:
    UnavailableTheorySolver(TermManager* tm, TheoryKind kind) : TheorySolver(tm), kind_(kind) {}
    const char* get_name() const override;
    bool is_euf_extension() const override;
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Owns no term: theory combination passes it by.
    bool is_alien(Term_ const* t) override;
    // No model to build.
    void build_abstract_model() override;
    // Holds no term, so equates none.
    int equal_in_model(Term_ const* a, Term_ const* b) override;

private:
    // Whether the term belongs to the missing theory: by its type, or for
    // non-linear arithmetic as a product of two non-numerals or a quotient.
    bool is_of_theory(Term_ const* t) const;

    TheoryKind kind_;
};

} // namespace bron

#endif
