#ifndef BRON_TESTS_PREPROCESS_MODEL_FIXTURE_H
#define BRON_TESTS_PREPROCESS_MODEL_FIXTURE_H

// A term manager with the standard simplifier, a DPLL engine whose atoms the
// test fixes, stand-ins for the theories and the E-graph, and a model store
// over them.

#include <memory>
#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "preprocess/fake_model_egraph.h"
#include "preprocess/free_coder.h"
#include "preprocess/model_store.h"
#include "preprocess/rewrite_stack.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// Theory values the test sets; other terms have none.
struct FakeTheoryValues : ModelTheoryValues {
    hsh::HashMap<Term_ const*, Term_ const*> v;
    Term_ const* get_model_value(Term_ const* t) override
    {
        auto it = v.find(t);
        return it == v.end() ? t : it->second;
    }
};

// A rewrite as a pass would record it.
struct TestStep : RewriteStep {
    TestStep(Term_ const* s, Term_ const* d, bool a) : s(s), d(d), a(a) {}
    void undo() override {}
    Term_ const* src() const override { return s; }
    Term_ const* dst() const override { return d; }
    RewriteStep* new_copy() const override { return new TestStep(*this); }
    void destroy() override { delete this; }
    bool is_adhoc() const override { return a; }
    Term_ const* s;
    Term_ const* d;
    bool a;
};

// A coder whose free operands the test names.
struct FakeFreeCoder : FreeCoder {
    FakeFreeCoder(TermManager* tm, RewriteStack* st) : FreeCoder(tm, st) {}
    bool child_still_frees_parent_in_current_session(Term_ const* c, Term_ const*) const override
    {
        return frees.find(c) != frees.end();
    }
    hsh::HashSet<Term_ const*> frees;
};

struct StoreRelease {
    void operator()(ModelStore* s) const { s->release(); }
};
typedef std::unique_ptr<ModelStore, StoreRelease> StorePtr;

struct ModelFixture {
    TermManager tm;
    StdTermSimplifier simpl{&tm};
    Configuration conf;
    DpllSolver dpll{&conf.dpll, &tm};
    FakeTheoryValues theory;
    RewriteStack stack;

    ModelFixture()
    {
        tm.simplifier = &simpl;
        tm.simplification_enabled = true;
    }
    ~ModelFixture()
    {
        tm.simplifier = nullptr;
        tm.simplification_enabled = false;
    }
    Term_ const* var(std::string const& name, DataType const* type) { return tm.make_constant(tm.make_symbol(name, type)); }
    Term_ const* bv(long v, std::size_t w) { return tm.make_bv_number(QNumber(v), w); }
    Term_ const* num(long v) { return tm.make_number(QNumber(v)); }
    // Makes the atom a problem variable the engine must set to `value`.
    void fix(Term_ const* atom, bool value)
    {
        int v = 0;
        dpll.make_proxy(atom, &v);
        dpll.set_problem_var(v, true);
        std::vector<dpll::Lit> c{dpll::mk_lit(v, !value)};
        dpll.add_clause_inplace(c, false, false);
    }
    // A store in full-model mode (Boolean-model mode when `full` is false).
    StorePtr make_store(FreeCoder* coder = nullptr, bool full = true)
    {
        StorePtr s(new ModelStore(&tm, &stack, coder, &dpll, full ? &theory : nullptr, nullptr, nullptr));
        s->set_egraph_factory([](TermManager* m) { return new FakeModelEGraph(m); });
        return s;
    }
};

} // namespace test
} // namespace bron

#endif
