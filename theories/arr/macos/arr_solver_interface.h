// The array theory solver ("arr") of the macOS build. In mode 0 it turns the
// lazy-axiom engine's instance records into numbered lemma clauses, keeps them
// while the search holds them, retracts and proves them on request; in mode 1
// it forwards the search's calls to the lemmas-on-demand engine.
#ifndef BRON_THEORIES_ARR_MACOS_ARR_SOLVER_INTERFACE_H
#define BRON_THEORIES_ARR_MACOS_ARR_SOLVER_INTERFACE_H

#if BRON_MACOS_BUILD

#include <cstdint>
#include <ostream>
#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"
#include "theories/arr/macos/arr_solver_base.h"
#include "theories/arr/macos/lazy_array_engine.h"
#include "theory/theory_solver.h"

namespace bron {

class EufSolverInterface;

namespace arr {
class ArraySolverLOD;
class Interpolator;
class ModelComputer;
} // namespace arr

// A clause for the log: "[ ", each literal and a blank, "]".
struct outtlitlist {
    TermManager const* manager;
    std::vector<TheoryLit> const* lits;
};
std::ostream& operator<<(std::ostream& out, outtlitlist const& l);

class ArrSolverInterface : public arr::ArrSolverBase, public TheorySolver {
public:
    // What the front keeps of one lemma handed to the search.
    struct ArrayLemmaInfo {
        std::uint64_t id = 0;
        std::int32_t kind = 0; // 1 write, 2 read-over-write, 4 extensionality, 8 constant array, 16 other
        std::uint64_t handle = 0;
        std::uint32_t flags = 0;
        Term_ const* dependency = nullptr;
        Term_ const* terms[2] = {nullptr, nullptr};

        ArrayLemmaInfo() = default;
        // Of a write lemma.
        ArrayLemmaInfo(arr::Solver::WriteLemma const& l, std::uint64_t id, std::uint32_t flags);
        // Of a read-over-write lemma.
        ArrayLemmaInfo(arr::Solver::RoWLemma const& l, std::uint64_t id, std::uint32_t flags);
        // Of an extensionality lemma.
        ArrayLemmaInfo(arr::Solver::ExtLemma const& l, std::uint64_t id, std::uint32_t flags);
        // Of a constant-array lemma.
        ArrayLemmaInfo(arr::Solver::ConstLemma const& l, std::uint64_t id, std::uint32_t flags);
        // Of a lemma of no known kind.
        ArrayLemmaInfo(std::uint64_t id, std::uint32_t flags);
    };
    typedef std::pair<std::vector<TheoryLit>, ArrayLemmaInfo> PendingLemma;

    // A front over the section, the manager and the EUF solver; the back end is fixed by theory.arr.mode (0 or 1).
    ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* manager, EufSolverInterface* euf);
    // Deletes the interpolator and the back end.
    ~ArrSolverInterface() override;

    // Hands the back end the source of other solvers' values (mode 0: only with model_generation).
    void set_model_computer(arr::ModelComputer* computer);
    // Whether the atom is an equality between arrays.
    bool should_own(Term_ const* t) const;
    // Whether the front took the atom.
    bool has_atom(Term_ const* t) const { return handled_atoms.count(t) != 0; }
    // The check.
    bool do_check(bool approx) { return check(approx); }
    // The mode-0 check.
    bool do_check_normal(bool approx);
    // Pending lemmas of write records; whether one was made.
    bool create_write_lemmas(std::vector<arr::Solver::WriteLemma>& v, std::uint32_t flags,
                             arr::Solver::ArrayStats* stats);
    // Pending lemmas of constant-array records; whether one was made.
    bool create_const_lemmas(std::vector<arr::Solver::ConstLemma>& v, std::uint32_t flags,
                             arr::Solver::ArrayStats* stats);
    // Pending lemmas of read-over-write records; whether one was made.
    bool create_row_lemmas(std::vector<arr::Solver::RoWLemma>& v, std::uint32_t flags,
                           arr::Solver::ArrayStats* stats);
    // Pending lemmas of extensionality records; whether one was made.
    bool create_ext_lemmas(std::vector<arr::Solver::ExtLemma>& v, std::uint32_t flags,
                           arr::Solver::ArrayStats* stats);
    // Retracts every lemma handed out.
    void retract_lemmas();

    // The mode-0 engine, null in mode 1.
    arr::Solver* get_engine() const { return engine; }
    // The mode-1 engine, null in mode 0.
    arr::ArraySolverLOD* get_lod() const { return lod; }
    // The lemmas not yet handed out, the last first to go.
    std::vector<PendingLemma> const& get_pending_lemmas() const { return pending_lemmas; }
    // The lemmas handed out and not retracted.
    hsh::HashMap<std::uint64_t, ArrayLemmaInfo> const& get_lemma_infos() const { return lemma_infos; }

    // "arr".
    const char* get_name() const override;
    // True: the arrays live on the E-graph.
    bool is_euf_extension() const override;
    // Also the back end's logger.
    void set_logger(Logger* l) override;
    // The back end's test only.
    void set_termination_test(TerminationTest const* test) override;
    // (an array equality, the engine took it).
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // The engine forgets the atom's terms.
    void retract_atom(Term_ const* atom) override;
    // Drops the abstract model.
    void new_decision_level() override;
    // Drops the abstract model.
    void cancel_until(int level) override;
    void push_backtrack_point() override;
    void pop_backtrack_point() override;
    // Always true: array reasoning travels in lemmas.
    bool assume(TheoryLit lit) override;
    bool assume(TheoryEq* eq) override;
    // Generates lemmas (mode 0); the back end's check (mode 1).
    bool check(bool approx) override;
    void get_conflict(std::vector<TheoryLit>& out) override;
    bool has_lemmas() override;
    // The lemma made last, first.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // The lemma's axiom instance (one reference to the caller).
    proof::Proof* get_lemma_proof(void* handle) override;
    // Hands the instance back to the engine.
    void retract_lemma(void* handle) override;
    void build_model() override;
    Term_ const* get_model_value(Term_ const* t) override;
    void build_abstract_model() override;
    // Mode 0: 0 when the E-graph holds both in one class, else 1; mode 1: no opinion.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // Whether the term lies outside arrays.
    bool is_alien(Term_ const* t) override;
    // Mode 0: the engine's 18 counters; mode 1: the back end's list.
    Stats get_stats() const override;
    // Also the engine's classifier (mode 0).
    void set_classifier(itp::AtomClassifier* c) override;
    // The interpolant of an array lemma proof, through the interpolator made on first use.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;

private:
    // The front's log opened on "ARR" at a level, "ARR - " written.
    Logger& log(int level);
    // Whether a flag of the whole configuration is on.
    bool option_on(bool Configuration::*flag) const;
    // Appends a pending lemma of the record with the next id (the id counter grows by `step`).
    template <typename Record>
    PendingLemma& open_lemma(Record const& r, std::uint64_t step, std::uint32_t flags);
    // Logs and counts a finished pending lemma.
    void close_lemma(std::uint64_t& counter);
    // The fresh index constant of the extensionality lemma numbered n.
    Term_ const* fresh_index(DataType const* index, std::uint64_t n);

    int mode;
    arr::Solver* engine = nullptr;
    arr::ArraySolverLOD* lod = nullptr;
    arr::Interpolator* interpolator = nullptr;
    bool abstract_model = false;
    std::uint64_t next_lemma_id = 0;
    hsh::HashMap<std::uint64_t, ArrayLemmaInfo> lemma_infos;
    std::vector<PendingLemma> pending_lemmas;
    hsh::HashSet<Term_ const*> write_lemma_atoms;
    hsh::HashSet<Term_ const*> handled_atoms;
    // The front's own index constants: never a symbol someone else declared.
    FreshSymbols fresh_indices;
};

// The kind name of a lemma, for the log.
std::ostream& operator<<(std::ostream& out, ArrSolverInterface::ArrayLemmaInfo const& info);

} // namespace bron

#endif

#endif
