// The array theory solver ("arr"): a front that decides which atoms it owns
// and which terms are alien to it, and hands the rest to the engine chosen
// once by theory.arr.mode: the lazy-axiom engine (0) or the lemmas-on-demand
// engine (1). The contract with the theory manager is one for both builds;
// each build has its own engines and its own implementation file. In the
// macOS build the front turns the mode-0 engine's instance records into
// numbered lemma clauses, keeps them while the search holds them, retracts
// and proves them on request.
#ifndef BRON_THEORIES_ARR_ARR_SOLVER_INTERFACE_H
#define BRON_THEORIES_ARR_ARR_SOLVER_INTERFACE_H

#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "theories/arr/unsimplified_read.h"
#include "theory/theory_solver.h"

#if BRON_MACOS_BUILD
#include <cstdint>
#include <ostream>

#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"
#include "terms/term.h"
#include "theories/arr/macos/arr_solver_base.h"
#include "theories/arr/macos/lazy_array_engine.h"
#endif

namespace bron {

class EufSolverInterface;

namespace arr {
class ArraySolverLAI;
class ArraySolverLOD;
class Interpolator;
class InterpolatorPart;
class LodEngine;
class ModelComputer;
} // namespace arr

#if BRON_MACOS_BUILD
// A clause for the log: "[ ", each literal and a blank, "]".
struct outtlitlist {
    TermManager const* manager;
    std::vector<TheoryLit> const* lits;
};
std::ostream& operator<<(std::ostream& out, outtlitlist const& l);
#endif

class ArrSolverInterface :
#if BRON_MACOS_BUILD
    public arr::ArrSolverBase,
#endif
    public TheorySolver {
public:
    // A front over the array options and the EUF solver; refuses a mode
    // other than 0 and 1.
    ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf);
    // Deletes the interpolator and the engine.
    ~ArrSolverInterface() override;

    // Hands the engine the source of other solvers' values (mode 0: only with model_generation).
    void set_model_computer(arr::ModelComputer* computer);
    // Whether the term is an equality between arrays.
    bool should_own(Term_ const* t) const;

    // "arr".
    const char* get_name() const override;
    // True: the arrays live on the E-graph.
    bool is_euf_extension() const override;
    // Also the engine's logger.
    void set_logger(Logger* l) override;
    // The engine's test only.
    void set_termination_test(TerminationTest const* test) override;
    // (an array equality, the engine took array terms of it); logged.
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
    // The engine's check (the macOS mode 0 turns the engine's records into lemmas).
    bool check(bool approx) override;
    void get_conflict(std::vector<TheoryLit>& out) override;
    bool has_lemmas() override;
    // The macOS build: the lemma made last, first.
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // The lemma's axiom instance (one reference to the caller).
    proof::Proof* get_lemma_proof(void* handle) override;
    // The macOS mode 0 hands the instance back to the engine.
    void retract_lemma(void* handle) override;
    void build_model() override;
    Term_ const* get_model_value(Term_ const* t) override;
    // The E-graph's classes are the abstract model.
    void build_abstract_model() override;
    // Mode 1: no opinion; mode 0: whether the E-graph holds both in one class.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // Whether the term lies outside arrays.
    bool is_alien(Term_ const* t) override;
    // A witness index of the engine's extensionality lemmas, or a read at one.
    bool made_for_itself(Term_ const* t) override;
    // The engine's counters.
    Stats get_stats() const override;
    // Also the engine's classifier.
    void set_classifier(itp::AtomClassifier* c) override;
    // The interpolant of an array lemma proof, through the interpolator made on first use.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;

    // Also the lazy-axiom engine's.
    void set_polarity_checker(AtomPolarity const* checker) override;
    // Whether a lemma handed out read at a witness index over rounding modes.
    bool refutation_incomplete() const override { return read_at_rounding_witness; }

#if BRON_LINUX_BUILD
    // The lazy-axiom engine, null in mode 1.
    arr::ArraySolverLAI* get_lai() const { return lai_; }
#endif

#if BRON_MACOS_BUILD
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
#endif

private:
    // The front's log opened on "ARR" at a level, "ARR - " written.
    Logger& log(int level);
    // Notes a lemma (its literals from `from` on) that reads at a witness
    // index over rounding modes.
    void note_rounding_witness(std::vector<TheoryLit> const& lemma, std::size_t from = 0)
    {
        for (std::size_t i = from; i < lemma.size() && !read_at_rounding_witness; ++i) {
            read_at_rounding_witness = arr::reads_at_symbolic_rounding(term_manager, lemma[i].atom());
        }
    }

    bool read_at_rounding_witness = false;
    // Whether a flag of the whole configuration is on.
    bool option_on(bool Configuration::*flag) const;

#if BRON_LINUX_BUILD
    Configuration::Theory::Arr* config_;
    int mode_;
    arr::ArraySolverLAI* lai_ = nullptr;
    arr::LodEngine* lod_ = nullptr;
    arr::InterpolatorPart* interpolator_ = nullptr;
    bool abstract_model_ = false;
#endif

#if BRON_MACOS_BUILD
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
    hsh::HashSet<Term_ const*> fresh_index_terms;
#endif
};

#if BRON_MACOS_BUILD
// The kind name of a lemma, for the log.
std::ostream& operator<<(std::ostream& out, ArrSolverInterface::ArrayLemmaInfo const& info);
#endif

} // namespace bron

#endif
