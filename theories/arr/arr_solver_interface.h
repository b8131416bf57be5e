// The array theory solver ("arr") of the Linux build: a thin front that
// decides which atoms it owns and which terms are alien to it, and forwards
// everything else to the engine chosen once by theory.arr.mode: the
// lazy-axiom engine (0) or the lemmas-on-demand engine (1).
#ifndef BRON_THEORIES_ARR_ARR_SOLVER_INTERFACE_H
#define BRON_THEORIES_ARR_ARR_SOLVER_INTERFACE_H

#if BRON_LINUX_BUILD

#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "theory/theory_solver.h"

namespace bron {

class EufSolverInterface;

namespace arr {
class ArraySolverLAI;
class LodEngine;
class InterpolatorPart;
class ModelComputer;
} // namespace arr

class ArrSolverInterface : public TheorySolver {
public:
    // A front over the array options and the EUF solver; refuses a mode
    // other than 0 and 1.
    ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf);
    // Deletes the interpolator and the engine.
    ~ArrSolverInterface() override;

    // Hands the engine the source of other solvers' values.
    void set_model_computer(arr::ModelComputer* computer);
    // Whether the term is an equality between arrays.
    bool should_own(Term_ const* t) const;
    // The lazy-axiom engine, null in mode 1.
    arr::ArraySolverLAI* get_lai() const { return lai_; }

    // "arr".
    const char* get_name() const override;
    // True: the arrays live on the E-graph.
    bool is_euf_extension() const override;
    // Also the engine's logger.
    void set_logger(Logger* l) override;
    // The engine's test only.
    void set_termination_test(TerminationTest const* test) override;
    // Also the lazy-axiom engine's.
    void set_polarity_checker(AtomPolarity const* checker) override;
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
    // Always true: refinement travels in lemmas.
    bool assume(TheoryLit lit) override;
    bool assume(TheoryEq* eq) override;
    // The engine's check, told first whether lemmas must respect the partition.
    bool check(bool approx) override;
    void get_conflict(std::vector<TheoryLit>& out) override;
    bool has_lemmas() override;
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    proof::Proof* get_lemma_proof(void* handle) override;
    void retract_lemma(void* handle) override;
    void build_model() override;
    Term_ const* get_model_value(Term_ const* t) override;
    // The E-graph's classes are the abstract model.
    void build_abstract_model() override;
    // Mode 1: no opinion; otherwise whether the E-graph holds both in one class.
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // Whether the term lies outside arrays; logged.
    bool is_alien(Term_ const* t) override;
    // The engine's counters.
    Stats get_stats() const override;
    // Also the engine's classifier.
    void set_classifier(itp::AtomClassifier* c) override;
    // The interpolant of an array lemma proof, through the interpolator made on first use.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;

private:
    Logger& log(int level);
    bool option_on(bool Configuration::*flag) const;
    // Whether the theory manager never builds abstract models.
    bool no_abstract_models() const;

    Configuration::Theory::Arr* config_;
    int mode_;
    arr::ArraySolverLAI* lai_ = nullptr;
    arr::LodEngine* lod_ = nullptr;
    arr::InterpolatorPart* interpolator_ = nullptr;
    bool abstract_model_ = false;
};

} // namespace bron

#endif

#endif
