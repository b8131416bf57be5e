// The parts of the array solver that the front reaches through a narrow
// interface: the lemmas-on-demand engine, the array model builder and the
// array interpolator. Each maker answers null while its part is missing
// from the build; the front then refuses what needs the part.
#ifndef BRON_THEORIES_ARR_ARRAY_PARTS_H
#define BRON_THEORIES_ARR_ARRAY_PARTS_H

#if BRON_LINUX_BUILD

#include <utility>
#include <vector>

#include "foundation/configuration.h"
#include "theory/theory_solver.h"

namespace bron {

class EufSolverInterface;

namespace euf {
class Solver;
}

namespace arr {

class ModelComputer;

// What the front forwards to the lemmas-on-demand engine (theory.arr.mode 1).
class LodEngine {
public:
    virtual ~LodEngine() = default;
    // Replaces the logger (not owned).
    virtual void set_logger(Logger* logger) = 0;
    // Installs the test polled during long work.
    virtual void set_termination_test(TerminationTest const* test) = 0;
    // Installs the source of other solvers' values.
    virtual void set_model_computer(ModelComputer* computer) = 0;
    // Installs the interpolation classifier.
    virtual void set_classifier(itp::AtomClassifier* classifier) = 0;
    // Whether lemmas must stay within the interpolation partition.
    virtual void set_respect_partition(bool on) = 0;
    // (owns the atom, wants its assignments).
    virtual std::pair<bool, bool> tell_atom(Term_ const* atom) = 0;
    // Forgets an atom dropped by a pop.
    virtual void retract_atom(Term_ const* atom) = 0;
    // The engine opened a decision level.
    virtual void new_decision_level() = 0;
    // Undoes the assumptions above `level`.
    virtual void cancel_until(int level) = 0;
    // The user pushed a backtrack point.
    virtual void push_backtrack_point() = 0;
    // The user popped a backtrack point.
    virtual void pop_backtrack_point() = 0;
    // The literal became true; false reports a conflict.
    virtual bool assume(TheoryLit lit) = 0;
    // Consistency check, cheap when `approx`; false reports a conflict.
    virtual bool check(bool approx) = 0;
    // Appends true literals whose conjunction is inconsistent.
    virtual void get_conflict(std::vector<TheoryLit>& out) = 0;
    // Whether a lemma is pending.
    virtual bool has_lemmas() = 0;
    // Appends the next lemma's literals and describes it.
    virtual TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) = 0;
    // Proof of the lemma last handed out (one reference to the caller).
    virtual proof::Proof* get_lemma_proof(void* handle) = 0;
    // The engine removed the lemma's clause.
    virtual void retract_lemma(void* handle) = 0;
    // Builds the array model.
    virtual void build_model() = 0;
    // A term's value in the array model, or null.
    virtual Term_ const* get_model_value(Term_ const* t) = 0;
    // The engine's statistics.
    virtual TheorySolver::Stats get_stats() const = 0;
    // Whether t is a witness index the engine made.
    virtual bool is_witness(Term_ const* t) const = 0;
};

// What the lazy-axiom engine asks of an array model builder.
class ModelBuilderPart {
public:
    virtual ~ModelBuilderPart() = default;
    // The read's value belongs to the array of that representative too.
    virtual void add_read(Term_ const* read, Term_ const* array_rep) = 0;
    // Computes the array values.
    virtual void build_model() = 0;
    // The value of a term, or null.
    virtual Term_ const* get_value(Term_ const* t) = 0;
};

// What the front asks of the array interpolator.
class InterpolatorPart {
public:
    virtual ~InterpolatorPart() = default;
    // The interpolant of one array lemma proof.
    virtual Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) = 0;
};

// A lemmas-on-demand engine (owned by the caller), or null when the build has none.
LodEngine* make_lod_engine(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf);
// An array model builder (owned by the caller), or null when the build has none.
ModelBuilderPart* make_model_builder(TermManager* tm, ModelComputer* computer, euf::Solver* euf);
// An array interpolator (owned by the caller), or null when the build has none.
InterpolatorPart* make_interpolator(TermManager* tm);

} // namespace arr
} // namespace bron

#endif

#endif
