/*
 * Gives theory tests scripted fakes that a DpllSolver and a TheoryManager can run against. A test
 * fills public fields with literals, lemmas and refusal switches; the fakes answer from those
 * fields and append the calls they note to one shared journal, so the order of calls across
 * solvers can be compared as a list of strings. FakeFactory hands the fakes to the manager and
 * remembers them, and ManagerFixture ties the pieces together: its build() must run before the
 * engine, the manager or a fake solver is used. TheoryEngine does similar wiring without a
 * journal, over the default factory unless given another.
 */
#ifndef BRON_TESTS_THEORY_TEST_UTIL_H
#define BRON_TESTS_THEORY_TEST_UTIL_H

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "random_theory_check.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "proof/proof.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"
#include "theory/theory_solver.h"
#include "theory/theory_solver_factory.h"

namespace bron {
namespace testutil {

// A proof node that counts its destructions.
struct CountedProof : proof::Proof {
    explicit CountedProof(int* gone) : gone(gone) {}
    // A counter that starts at 0 reads 1 after a single release and stays 0 while the node is
    // still held. The counter is borrowed, so it must outlive the node.
    ~CountedProof() override { ++*gone; }
    int* gone;
};

// A scripted solver that writes every call it receives to a shared journal
// as "<name> <call>".
struct FakeSolver : TheorySolver {
    FakeSolver(TermManager* tm, std::string name, std::vector<std::string>* journal)
        : TheorySolver(tm), name(std::move(name)), journal(journal)
    {
    }

    // With the name "euf" and the call "push" the entry is "euf push"; tests match these strings
    // exactly, so changing the wording of a note changes what they must expect.
    void note(std::string const& what) { journal->push_back(name + " " + what); }
    std::string text(TheoryLit l) const
    {
        return l.is_negated() ? "~" + l.atom()->to_str() : l.atom()->to_str();
    }

    const char* get_name() const override { return name.c_str(); }
    void set_eq_propagator(TheoryEqPropagator* p) override
    {
        propagator = p;
        note("set_eq_propagator");
    }
    std::pair<bool, bool> tell_atom(Term_ const* atom) override
    {
        note("tell " + atom->to_str());
        // Each atom is claimed as owned; only the second answer is scripted, through
        // wants_assignments.
        return {true, wants_assignments};
    }
    void retract_atom(Term_ const* atom) override { note("retract " + atom->to_str()); }
    // Owns no term, so theory combination leaves it out.
    bool is_alien(Term_ const*) override { return true; }
    void build_abstract_model() override {}
    // 2 means no opinion, neither equal (0) nor different (1).
    int equal_in_model(Term_ const*, Term_ const*) override { return 2; }
    void new_decision_level() override { note("new_decision_level"); }
    void cancel_until(int level) override
    {
        note("cancel_until " + std::to_string(level));
        // The callback runs after the note, so whatever it writes to the journal lands behind the
        // cancel entry. The test is needed because calling an empty std::function throws.
        if (on_cancel) {
            on_cancel();
        }
    }
    void push_backtrack_point() override { note("push"); }
    void pop_backtrack_point() override { note("pop"); }
    bool assume(TheoryLit l) override
    {
        note("assume " + text(l));
        // The call is noted before the refusal is decided, so a refused literal still shows in the
        // journal.
        return !refuse_assume;
    }
    bool assume(TheoryEq* eq) override
    {
        note("assume_eq " + eq->to_str());
        return !refuse_eq;
    }
    bool check(bool approx) override
    {
        note(approx ? "check approx" : "check complete");
        return !refuse_check;
    }
    // Appends a copy and keeps the script, so asking twice yields the same literals twice.
    // Anything already in `out` stays.
    void get_conflict(std::vector<TheoryLit>& out) override { out.insert(out.end(), conflict.begin(), conflict.end()); }
    proof::Proof* get_conflict_proof() override { return new proof::Proof(); }
    TheoryLit get_next_implied() override
    {
        if (implied.empty()) {
            // A default-made literal tells the caller that nothing more is implied.
            return TheoryLit();
        }
        TheoryLit l = implied.front();
        implied.pop_front();
        return l;
    }
    bool get_explanation(TheoryLit l, bool required, std::vector<TheoryLit>& out) override
    {
        note(std::string("explain ") + text(l) + (required ? " required" : " lazy"));
        // Only a lazy request can be declined. With decline_lazy set, a lazy call returns false
        // and leaves `out` untouched, while a required call still appends the explanation and
        // returns true.
        if (!required && decline_lazy) {
            return false;
        }
        out.insert(out.end(), explanation.begin(), explanation.end());
        return true;
    }
    proof::Proof* get_implied_proof(TheoryLit) override { return new proof::Proof(); }
    bool has_lemmas() override { return !lemmas.empty(); }
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override
    {
        // Copied before the pop, since a reference to the front would dangle after it. The queue
        // must not be empty, so has_lemmas() has to be asked first.
        std::pair<std::vector<TheoryLit>, TheoryLemmaInfo> l = lemmas.front();
        lemmas.pop_front();
        out.insert(out.end(), l.first.begin(), l.first.end());
        return l.second;
    }
    proof::Proof* get_lemma_proof(void* h) override
    {
        // The handle is printed as a decimal number and never dereferenced, so a test may use
        // small integers as handles: 7 gives "lemma_proof 7".
        note("lemma_proof " + std::to_string(reinterpret_cast<std::uintptr_t>(h)));
        return new proof::Proof();
    }
    void retract_lemma(void* h) override
    {
        note("retract_lemma " + std::to_string(reinterpret_cast<std::uintptr_t>(h)));
    }

    std::string name;
    std::vector<std::string>* journal;
    TheoryEqPropagator* propagator = nullptr;
    bool wants_assignments = true;
    bool refuse_assume = false;
    bool refuse_check = false;
    bool refuse_eq = false;
    bool decline_lazy = false;
    std::function<void()> on_cancel;
    std::vector<TheoryLit> conflict;
    std::deque<TheoryLit> implied;
    std::vector<TheoryLit> explanation;
    std::deque<std::pair<std::vector<TheoryLit>, TheoryLemmaInfo>> lemmas;
};

// Polarities given per atom (0 for an atom not listed); records told literals.
struct FakePolarity : AtomPolarity {
    int polarity(Term_ const* atom) const override
    {
        // A lookup with find keeps this const and leaves `given` unchanged, which operator[] would
        // not.
        auto it = given.find(atom);
        return it == given.end() ? 0 : it->second;
    }
    void add_literal(Term_ const* atom, bool negated) override { told.emplace_back(atom, negated); }
    std::map<Term_ const*, int> given;
    std::vector<std::pair<Term_ const*, bool>> told;
};

// A cardinality check with scripted lemmas.
struct FakeCardinality : TheoryLemmaSource {
    explicit FakeCardinality(std::vector<std::string>* journal) : journal(journal) {}
    bool has_lemmas() override { return !lemmas.empty(); }
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override
    {
        // The literals are copied out before the pop destroys them; as with the fake solver, the
        // queue must hold a lemma.
        out.insert(out.end(), lemmas.front().begin(), lemmas.front().end());
        lemmas.pop_front();
        TheoryLemmaInfo info;
        info.flags = 3;
        return info;
    }
    proof::Proof* get_lemma_proof(void*) override { return new proof::Proof(); }
    void retract_lemma(void*) override { journal->push_back("card retract_lemma"); }
    void set_logger(Logger* l) override { logger = l; }

    std::vector<std::string>* journal;
    std::deque<std::vector<TheoryLit>> lemmas;
    std::vector<TheorySolver*> covered;
    Logger* logger = nullptr;
};

// Makes fake solvers (and a fake cardinality check) and keeps pointers to them.
struct FakeFactory : TheorySolverFactory {
    // Solvers are recorded in the order they are requested, and the kind's name becomes the prefix
    // of their journal entries. The factory never deletes what it makes: `made` only borrows the
    // pointers, so they are good only while the solvers live.
    TheorySolver* make_solver(TheoryKind kind, TheorySolverContext const& ctx) const override
    {
        FakeSolver* s = new FakeSolver(ctx.term_manager, theory_kind_name(kind), journal);
        made.push_back(s);
        return s;
    }
    TheoryLemmaSource* make_cardinality_checker(TheorySolver* euf,
                                                std::vector<TheorySolver*> const& others) const override
    {
        journal->push_back(std::string("card over ") + euf->get_name());
        card = new FakeCardinality(journal);
        // Keeps the list of solvers the check was made over, so a test can inspect it later.
        card->covered = others;
        return card;
    }

    std::vector<std::string>* journal;
    // Mutable because the factory's methods are const but must still record what they made.
    mutable std::vector<FakeSolver*> made;
    mutable FakeCardinality* card = nullptr;
};

// A term manager, an engine and a manager over fake solvers, wired as the
// environment wires them.
struct ManagerFixture {
    // The factory's journal pointer has no default, so it is set here, before build() can make a
    // solver that writes through it.
    ManagerFixture() { factory.journal = &journal; }
    void build()
    {
        // The engine comes first because the manager's constructor takes its address; the engine
        // learns of the manager only afterwards, which closes the loop between them.
        engine.reset(new DpllSolver(&conf.dpll, &tm));
        mgr.reset(new TheoryManager(&conf.theory, &tm, engine.get(), factory));
        engine->set_theory_manager(mgr.get());
        // Drops the entries written during construction, such as "set_eq_propagator" or "card
        // over", so a test's journal starts with its own calls.
        journal.clear();
    }
    // Indexes solvers in the order they were made; at() throws on an index past the end instead of
    // reading beyond the list.
    FakeSolver& solver(std::size_t i) { return *factory.made.at(i); }
    Term_ const* int_const(std::string const& name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_integer_type()));
    }
    Term_ const* bool_const(std::string const& name)
    {
        return tm.make_constant(tm.make_symbol(name, tm.get_bool_type()));
    }
    // The theory atom x_name <= y_name.
    Term_ const* atom(std::string const& name) { return tm.make_leq(int_const("x" + name), int_const("y" + name)); }
    // The atom's variable, made (and told) when new.
    int var(Term_ const* a)
    {
        // The -1 stays visible if make_proxy writes no variable.
        int v = -1;
        engine->make_proxy(a, &v);
        return v;
    }
    TheoryLit lit(Term_ const* a, bool negated = false) { return TheoryLit(a, negated); }

    // Declaration order matters: members are destroyed in reverse, so the manager goes before the
    // engine, and both go before the factory, journal, terms and options they were given.
    Configuration conf;
    TermManager tm;
    std::vector<std::string> journal;
    FakeFactory factory;
    std::unique_ptr<DpllSolver> engine;
    std::unique_ptr<TheoryManager> mgr;
};

// Switches off every theory family but EUF (when `euf`) or LA.
inline void keep_one_theory(Configuration& conf, bool euf)
{
    // Must precede the two assignments below, or it would switch the chosen theory off again.
    disable_all_theories(conf.theory);
    conf.theory.euf.enabled = euf;
    conf.theory.la.enabled = !euf;
}

// The SAT engine with a theory manager over the configuration's solvers.
struct TheoryEngine {
    TheoryEngine(Configuration& conf, TermManager& tm,
                 TheorySolverFactory const& factory = default_theory_solver_factory())
        : engine(&conf.dpll, &tm), mgr(&conf.theory, &tm, &engine, factory)
    {
        engine.set_theory_manager(&mgr);
    }
    // Declared before `mgr`, whose constructor takes its address; the manager is then also
    // destroyed first.
    DpllSolver engine;
    TheoryManager mgr;
};

} // namespace testutil
} // namespace bron

#endif
