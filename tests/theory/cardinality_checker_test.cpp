#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "combination_test_util.h"
#include "proof/proof.h"
#include "theories/euf/egraph.h"
#include "theory/cardinality_checker.h"
#include "theory/theory_manager_probe.h"

namespace bron {
namespace {

using testutil::CombinationFixture;

// Gives scripted model values.
struct ValueSolver : TheorySolver {
    explicit ValueSolver(TermManager* tm) : TheorySolver(tm) {}
    Term_ const* get_model_value(Term_ const* t) override
    {
        auto it = values.find(t);
        return it == values.end() ? nullptr : it->second;
    }
    std::map<Term_ const*, Term_ const*> values;
};

// An EUF engine holding n pairwise-distinct constants of one type, and a
// checker over it asking a scripted value solver.
struct CardFixture {
    CardFixture(DataType const* (*type_of)(TermManager&), int n) : values(&f.tm)
    {
        f.build(2);
        type = type_of(f.tm);
        for (int i = 0; i < n; ++i) {
            terms.push_back(f.tm.make_constant(f.tm.make_symbol("t" + std::to_string(i), type)));
        }
        euf::Solver* g = egraph();
        for (int i = 0; i + 1 < n; ++i) {
            Term_ const* e = f.tm.make_equal(terms[i], terms[i + 1]);
            g->tell_atom(e);
            g->push_constraint(e, false);
        }
        checker.reset(new CardinalityChecker(g));
        checker->add_theory_solver(&values);
        checker->set_logger(&f.log);
    }
    euf::Solver* egraph() { return f.factory.euf->get_solver(); }
    Term_ const* bv(long v, std::size_t w) { return f.tm.make_bv_number(QNumber(v), w); }
    // The lemmas queued, drawn as lists of equalities.
    std::vector<std::vector<Term_ const*>> drain()
    {
        std::vector<std::vector<Term_ const*>> out;
        while (checker->has_lemmas()) {
            std::vector<TheoryLit> lits{TheoryLit(f.tm.make_true(), false)};
            TheoryLemmaInfo info = checker->get_lemma(lits);
            EXPECT_EQ(3u, info.flags);
            EXPECT_EQ(nullptr, info.dependency);
            out.emplace_back();
            for (TheoryLit l : lits) {
                EXPECT_FALSE(l.is_negated());
                out.back().push_back(l.atom());
            }
            handles.push_back(info.handle);
        }
        return out;
    }

    CombinationFixture f;
    ValueSolver values;
    DataType const* type;
    std::vector<Term_ const*> terms;
    std::unique_ptr<CardinalityChecker> checker;
    std::vector<void*> handles;
};

DataType const* bv1(TermManager& tm) { return tm.get_bv_type(1); }
DataType const* bv8(TermManager& tm) { return tm.get_bv_type(8); }
DataType const* rounding(TermManager& tm) { return tm.get_fprounding_type(); }

TEST(CardinalityChecker, NoTypeInTroubleRepairsNothing)
{
    CardFixture c(bv1, 2);
    EXPECT_FALSE(c.checker->check());
    EXPECT_TRUE(c.checker->is_model_fixed());
    EXPECT_TRUE(c.checker->get_value_equalities().empty());
    EXPECT_TRUE(c.f.has_line("CARDINALITY - MAXCARD[" + c.type->to_str() + "] = 2"));
    EXPECT_FALSE(c.f.has_line("CARDINALITY -    Spells trouble"));
}

// Values from another solver merge the surplus classes: the engine is left
// as it was, and the equalities wait for model building.
TEST(CardinalityChecker, RepairWithValuesOfAnotherSolver)
{
    CardFixture c(bv1, 3);
    c.values.values = {{c.terms[0], c.bv(0, 1)}, {c.terms[1], c.bv(1, 1)}, {c.terms[2], c.bv(0, 1)}};
    std::size_t undo = c.egraph()->undo_stack_size();
    EXPECT_FALSE(c.checker->check());
    EXPECT_TRUE(c.f.has_line("CARDINALITY -    Spells trouble"));
    EXPECT_EQ(undo, c.egraph()->undo_stack_size());
    EXPECT_TRUE(c.checker->is_model_fixed());
    EXPECT_EQ(3u, c.checker->get_value_equalities().size());
    EXPECT_FALSE(c.checker->has_lemmas());
    c.checker->begin_build_model();
    EXPECT_EQ(c.egraph()->get_representative(c.terms[0]), c.egraph()->get_representative(c.terms[2]));
    c.checker->end_build_model();
    EXPECT_NE(c.egraph()->get_representative(c.terms[0]), c.egraph()->get_representative(c.terms[2]));
    EXPECT_EQ(undo, c.egraph()->undo_stack_size());
    EXPECT_FALSE(c.checker->is_model_fixed());
}

// Without values for every class (or with values EUF refuses) the repair
// fails: each term gets the lemma t = 0 or t = 1, once.
TEST(CardinalityChecker, FailedRepairGivesValueLemmasOnce)
{
    for (bool refused : {false, true}) {
        CardFixture c(bv1, 3);
        if (refused) {
            // t0 != t1 is asserted, yet both would be 0.
            c.values.values = {{c.terms[0], c.bv(0, 1)}, {c.terms[1], c.bv(0, 1)}, {c.terms[2], c.bv(1, 1)}};
        }
        std::size_t undo = c.egraph()->undo_stack_size();
        EXPECT_TRUE(c.checker->check());
        EXPECT_EQ(undo, c.egraph()->undo_stack_size());
        EXPECT_TRUE(c.f.has_line("CARDINALITY - Special case"));
        EXPECT_TRUE(c.f.has_line("CARDINALITY - forcing instantiation of t0"));
        std::vector<std::vector<Term_ const*>> lemmas = c.drain();
        ASSERT_EQ(3u, lemmas.size()) << refused;
        for (std::vector<Term_ const*> const& l : lemmas) {
            ASSERT_EQ(2u, l.size());
            // Valid: a width-1 term is 0 or 1.
            for (int v = 0; v < 2; ++v) {
                Term_ const* number = c.bv(v, 1);
                EXPECT_EQ(number, l[v]->get_child(0) == number ? l[v]->get_child(0) : l[v]->get_child(1));
                Term_ const* t = l[v]->get_child(0) == number ? l[v]->get_child(1) : l[v]->get_child(0);
                EXPECT_NE(c.terms.end(), std::find(c.terms.begin(), c.terms.end(), t));
            }
        }
        c.f.text.str("");
        EXPECT_FALSE(c.checker->check());
        EXPECT_TRUE(c.f.has_line("CARDINALITY - Added 0 clauses"));
        proof::Proof* p = c.checker->get_lemma_proof(c.handles[0]);
        EXPECT_EQ(1, p->refcount());
        proof::Proof::release(p);
        try {
            c.checker->get_theory_interpolant(nullptr, nullptr);
            ADD_FAILURE() << "a cardinality lemma was interpolated";
        } catch (CardinalityChecker::error const& e) {
            EXPECT_STREQ("interpolation not supported for cardinality constraints", e.what());
        }
    }
}

// A value lemma the engine dropped (a pop) is produced again when needed.
TEST(CardinalityChecker, DroppedValueLemmaComesBack)
{
    CardFixture c(bv1, 3);
    ASSERT_TRUE(c.checker->check());
    c.drain();
    ASSERT_EQ(3u, c.handles.size());
    c.checker->retract_lemma(c.handles[1]);
    EXPECT_EQ(2u, c.checker->get_instantiated().size());
    ASSERT_TRUE(c.checker->check());
    std::vector<std::vector<Term_ const*>> again = c.drain();
    ASSERT_EQ(1u, again.size());
    EXPECT_EQ(2u, again[0].size());
}

TEST(CardinalityChecker, NumeralRepresentativeGetsNoValueLemma)
{
    CardFixture c(bv1, 2);
    Term_ const* one = c.bv(1, 1);
    Term_ const* e = c.f.tm.make_equal(c.terms[1], one);
    c.egraph()->tell_atom(e);
    c.egraph()->push_constraint(e, false);
    ASSERT_TRUE(c.checker->check());
    std::vector<std::vector<Term_ const*>> lemmas = c.drain();
    EXPECT_EQ(2u, lemmas.size()); // t0 and t1, not the number
}

// The rounding-mode type has four values: its value lemma names them, so it
// is not the empty clause.
TEST(CardinalityChecker, RoundingModeValueLemmaListsTheFourModes)
{
    CardFixture c(rounding, 5);
    ASSERT_TRUE(c.checker->check());
    std::vector<std::vector<Term_ const*>> lemmas = c.drain();
    ASSERT_EQ(5u, lemmas.size());
    TermManager& tm = c.f.tm;
    std::vector<Term_ const*> modes{tm.make_fprounding_even(), tm.make_fprounding_zero(),
                                    tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()};
    for (std::vector<Term_ const*> const& l : lemmas) {
        ASSERT_EQ(4u, l.size());
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_TRUE(l[i]->get_child(0) == modes[i] || l[i]->get_child(1) == modes[i]);
        }
    }
}

TEST(CardinalityChecker, LargeTypeGetsOneAllPairsLemma)
{
    CardFixture c(bv8, 257);
    ASSERT_TRUE(c.checker->check());
    std::vector<std::vector<Term_ const*>> lemmas = c.drain();
    ASSERT_EQ(1u, lemmas.size());
    EXPECT_EQ(257u * 256u / 2u, lemmas[0].size());
    EXPECT_EQ(nullptr, c.handles[0]);
    // Every check in trouble queues it again.
    ASSERT_TRUE(c.checker->check());
    EXPECT_EQ(1u, c.drain().size());
}

// End to end: more pairwise-distinct constants than the type has values are
// unsatisfiable once the check's lemmas reach the engine; as many are not
// (four rounding modes included: their value lemmas are not empty clauses).
TEST(CardinalityChecker, EngineRefusesMoreClassesThanValues)
{
    struct Case {
        DataType const* (*type_of)(TermManager&);
        int n;
        bool sat;
    } cases[] = {{bv1, 2, true}, {bv1, 3, false}, {rounding, 4, true}};
    for (Case const& k : cases) {
        CombinationFixture f;
        f.conf.model_generation = true;
        f.build();
        ASSERT_NE(nullptr, dynamic_cast<CardinalityChecker*>(TheoryManagerProbe::cardinality_checker(*f.mgr)));
        std::vector<Term_ const*> t;
        for (int i = 0; i < k.n; ++i) {
            t.push_back(f.tm.make_constant(f.tm.make_symbol("t" + std::to_string(i), k.type_of(f.tm))));
        }
        for (int i = 0; i < k.n; ++i) {
            for (int j = i + 1; j < k.n; ++j) {
                std::vector<dpll::Lit> c{dpll::mk_lit(f.var(f.eq(t[i], t[j])), true)};
                f.engine->add_clause_inplace(c, false, false);
            }
        }
        EXPECT_EQ(k.sat, f.engine->solve()) << k.n;
    }
}

// The repair takes a term's value as the model does: a solver keeps a term
// an older atom made an interface term, but once it is none, the term is
// alien there and its old value binds nothing (a class took that value and
// with it the class of another term holding it).
TEST(CardinalityChecker, ValueOfATermNoSolverConstrainsAnyMore)
{
    CombinationFixture f;
    f.conf.model_generation = true;
    f.build();
    CardinalityChecker* checker = dynamic_cast<CardinalityChecker*>(TheoryManagerProbe::cardinality_checker(*f.mgr));
    ASSERT_NE(nullptr, checker);
    Term_ const* x = f.c("x");
    Term_ const* y = f.c("y");
    Term_ const* fx = f.F(x);
    Term_ const* fy = f.F(y);
    f.var(f.leq(fx, y));
    f.engine->push_backtrack_point();
    f.var(f.leq(fy, x));
    f.engine->pop_backtrack_point();
    ASSERT_FALSE(TheoryManagerProbe::interface_terms(*f.mgr).count(fy));
    f.factory.order->build_model();
    ASSERT_NE(nullptr, f.factory.order->get_model_value(fy));
    struct Case {
        Term_ const* term;
        bool valued;
    } cases[] = {{fx, true}, {y, true}, {fy, false}};
    for (Case const& k : cases) {
        EXPECT_EQ(k.valued, checker->get_value(k.term) != k.term) << k.term->to_str();
    }
}

} // namespace
} // namespace bron
