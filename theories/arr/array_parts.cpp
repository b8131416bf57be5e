// The front reaches the lemmas-on-demand engine, the model builder and the
// interpolator through narrow interfaces, so that it does not depend on
// their headers; these adapters forward each call unchanged.
#include "theories/arr/array_parts.h"

#if BRON_LINUX_BUILD

#include <string>
#include <typeinfo>

#include "theories/arr/array_interpolator.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/array_model_builder.h"
#include "theories/arr/lod_engine.h"

namespace bron {
namespace arr {

namespace {

// Puts three concrete classes behind the abstract parts of the header, so callers hold only
// interface pointers. Each adapter has its object as a member by value and no other state, so a
// virtual call goes straight to that object, and deleting the part through its virtual destructor
// destroys the object too. Two calls do more than forward: the proof getter drops its handle, and
// the interpolator adapter first checks the proof's type.
class LodAdapter : public LodEngine {
public:
    LodAdapter(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf) : engine(config, tm, euf)
    {
    }

    void set_logger(Logger* logger) override { engine.set_logger(logger); }
    void set_termination_test(TerminationTest const* test) override { engine.set_termination_test(test); }
    void set_model_computer(ModelComputer* computer) override { engine.set_model_computer(computer); }
    void set_classifier(itp::AtomClassifier* classifier) override { engine.set_classifier(classifier); }
    void set_respect_partition(bool on) override { engine.set_respect_partition(on); }
    std::pair<bool, bool> tell_atom(Term_ const* atom) override { return engine.tell_atom(atom); }
    void retract_atom(Term_ const* atom) override { engine.retract_atom(atom); }
    void new_decision_level() override { engine.new_decision_level(); }
    void cancel_until(int level) override { engine.cancel_until(level); }
    void push_backtrack_point() override { engine.push_backtrack_point(); }
    void pop_backtrack_point() override { engine.pop_backtrack_point(); }
    bool assume(TheoryLit lit) override { return engine.assume(lit); }
    bool check(bool approx) override { return engine.check(approx); }
    void get_conflict(std::vector<TheoryLit>& out) override { engine.get_conflict(out); }
    bool has_lemmas() override { return engine.has_lemmas(); }
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override { return engine.get_lemma(out); }
    // The handle is dropped because the engine's call takes none: the proof belongs to the lemma
    // last handed out. Ask for it after get_lemma and before the next get_lemma, or it no longer
    // matches the clause.
    proof::Proof* get_lemma_proof(void* /*handle*/) override { return engine.take_last_proof(); }
    void retract_lemma(void* handle) override { engine.retract_lemma(handle); }
    void build_model() override { engine.build_model(); }
    Term_ const* get_model_value(Term_ const* t) override { return engine.get_model_value(t); }
    TheorySolver::Stats get_stats() const override { return engine.get_stats(); }
    bool is_witness(Term_ const* t) const override { return engine.is_witness(t); }

private:
    ArraySolverLOD engine;
};

// The model computer is fixed at construction and the interface has no setter for it, so changing
// the computer means making a new builder.
class ModelBuilderAdapter : public ModelBuilderPart {
public:
    ModelBuilderAdapter(TermManager* tm, ModelComputer* computer, euf::Solver* euf) : builder(tm, computer, euf) {}

    void add_read(Term_ const* read, Term_ const* array_rep) override { builder.add_read(read, array_rep); }
    void build_model() override { builder.build_model(); }
    Term_ const* get_value(Term_ const* t) override { return builder.get_value(t); }

private:
    ModelBuilder builder;
};

class InterpolatorAdapter : public InterpolatorPart {
public:
    explicit InterpolatorAdapter(TermManager* tm) : interpolator(tm) {}

    Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override
    {
        LemmaProof* lemma = dynamic_cast<LemmaProof*>(p);
        // The cast yields null both for a null proof and for one of another type. Testing p tells
        // them apart: a null proof goes on to the interpolator as a null lemma, while a foreign
        // type throws.
        if (lemma == nullptr && p != nullptr) {
            // typeid on the dereferenced pointer names the object's dynamic type, not the base
            // class; the spelling of that name depends on the compiler.
            throw Interpolator::error(std::string("unknown proof type: ") + typeid(*p).name());
        }
        return interpolator.get_interpolant(classifier, lemma);
    }

private:
    Interpolator interpolator;
};

} // namespace

// The caller must delete the result. This definition does not return null: plain new either gives
// an object or throws, as can the engine's constructor.
LodEngine* make_lod_engine(Configuration::Theory::Arr* config, TermManager* tm, EufSolverInterface* euf)
{
    return new LodAdapter(config, tm, euf);
}

ModelBuilderPart* make_model_builder(TermManager* tm, ModelComputer* computer, euf::Solver* euf)
{
    return new ModelBuilderAdapter(tm, computer, euf);
}

InterpolatorPart* make_interpolator(TermManager* tm) { return new InterpolatorAdapter(tm); }

} // namespace arr
} // namespace bron

#endif
