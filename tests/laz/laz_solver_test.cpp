// The integer layer over a real LA solver's simplex: hand-over of conflicts
// and lemmas, equality elimination, substitution with tightening, the lemma
// builders, the proof rewrite and the repairs of their corner cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <iostream>
#include <sstream>

#include "foundation/configuration.h"
#include "foundation/logger.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "tests/la/simplex_probe.h"
#include "theories/la/la_solver_interface.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"
#include "tests/laz/laz_fixture.h"

namespace bron {
namespace {

using laz_test::LazFixture;

// The tightening nodes among the combinations of a conflict proof.
std::vector<laz::LaZTighteningProof*> tightening_nodes(proof::Proof* p)
{
    // Walks the proof with an explicit stack. It descends through combinations and nothing else,
    // so nodes below another rule are not found, and a node shared by two combinations is listed
    // once per path. A null proof gives an empty list.
    std::vector<laz::LaZTighteningProof*> out;
    std::vector<proof::Proof*> todo{p};
    while (!todo.empty()) {
        proof::Proof* n = todo.back();
        todo.pop_back();
        if (auto* comb = dynamic_cast<la::LaComb*>(n)) {
            todo.push_back(comb->premise1);
            todo.push_back(comb->premise2);
        } else if (auto* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
            out.push_back(t);
        }
    }
    return out;
}

// The order matters as much as the names: another test reads the equational conflict counter by
// its position, stats[0].
TEST_F(LazFixture, NewLayerReportsEightZeroCounters)
{
    make();
    std::vector<std::pair<std::string, std::string>> stats;
    z->get_stats(stats);
    const char* names[] = {"num equational conflicts",
                           "num equality elimination + tightening conflicts",
                           "num internal branch and bound calls",
                           "num internal branch and bound timeouts",
                           "num internal branch and bound conflicts",
                           "num internal branch and bound branches",
                           "num normal branch and bound lemmas",
                           "num extended branch and bound lemmas"};
    ASSERT_EQ(8u, stats.size());
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(names[i], stats[i].first);
        EXPECT_EQ("0", stats[i].second);
    }
}

// Plants a conflict and a split in the layer by hand and checks how they leave it: the first
// request gets them, the second gets false.
TEST_F(LazFixture, ConflictsAndLemmasAreHandedOverOnce)
{
    struct Case {
        bool proofs;
        bool own_proof;
    } cases[] = {{false, false}, {true, false}, {true, true}};
    for (Case const& c : cases) {
        make(c.proofs);
        // Written straight into the layer's state, so no constraints with these ids need to exist.
        z->conflict = {3, 1};
        laz::LaZEqSubProof* own = nullptr;
        if (c.own_proof) {
            own = new laz::LaZEqSubProof({3, 1}, {QNumber(1), QNumber(2)});
            z->conflict_proof = own;
            // Tells the layer that a proof of its own goes with the conflict. In the case without
            // one it wraps the constraints in a LaZConflict instead.
            z->conflict_proof_set = true;
        }
        // The 9 shows that get_conflict replaces the vector's content and does not append to it.
        std::vector<int> out{9};
        ASSERT_TRUE(z->get_conflict(out));
        EXPECT_EQ((std::vector<int>{3, 1}), out);
        EXPECT_FALSE(z->get_conflict(out));
        proof::Proof* p = z->get_conflict_proof();
        if (!c.proofs) {
            EXPECT_EQ(nullptr, p);
        } else if (c.own_proof) {
            // The same pointer comes back, not a copy; the release below gives up that one
            // reference.
            EXPECT_EQ(own, p);
        } else {
            auto* wrapped = dynamic_cast<laz::LaZConflict*>(p);
            ASSERT_NE(nullptr, wrapped);
            EXPECT_EQ((std::vector<int>{3, 1}), wrapped->constraints);
        }
        proof::Proof::release(p);
        // Any term serves as the clause, since this checks the hand-over and not the lemma.
        z->bb_clause = {tm.make_true()};
        z->bb_clause_extended = true;
        std::vector<Term_ const*> lemma;
        bool extended = false;
        ASSERT_TRUE(z->get_branch_and_bound_clause(lemma, extended));
        EXPECT_TRUE(extended);
        EXPECT_EQ(1u, lemma.size());
        EXPECT_FALSE(z->get_branch_and_bound_clause(lemma, extended));
    }
}

// 3 <= x puts x at an integral value, so the layer remembers state 2. A newly pushed constraint
// may move the point, so the remembered answer must go back to 0, not known.
TEST_F(LazFixture, PushMakesAnIntegralAnswerStale)
{
    make();
    Term_ const* x = var("x");
    ASSERT_TRUE(assume_all({tm.make_leq(num(3), x)}));
    EXPECT_TRUE(z->model_is_integral());
    EXPECT_EQ(2, z->model_state);
    z->notify_pushed_constraint(1);
    EXPECT_EQ(0, z->model_state);
}

// x = 2y makes x even and x = 2w + 1 makes it odd. The rationals satisfy both, so assume_all
// succeeds and check_equalities has to find the conflict.
TEST_F(LazFixture, EqualitiesWithoutIntegerSolutionAreAnEquationalConflict)
{
    for (bool proofs : {false, true}) {
        make(proofs);
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        Term_ const* w = var("w");
        Term_ const* e1 = tm.make_equal(x, times(2, y));
        Term_ const* e2 = tm.make_equal(x, tm.make_plus(times(2, w), num(1)));
        ASSERT_TRUE(assume_all({e1, e2}));
        EXPECT_FALSE(z->check_equalities());
        // Compared as sorted lists because the order of the two equalities is not part of the
        // contract.
        EXPECT_EQ(sorted({id(e1), id(e2)}), sorted(z->conflict));
        // Copied before get_conflict hands the conflict over, so that the check for the case
        // without proofs sees the values as they were found.
        std::vector<QNumber> coeffs = z->conflict_coeffs;
        std::vector<int> ids;
        ASSERT_TRUE(z->get_conflict(ids));
        proof::Proof* p = z->get_conflict_proof();
        if (proofs) {
            auto* sub = dynamic_cast<laz::LaZEqSubProof*>(p);
            ASSERT_NE(nullptr, sub);
            ASSERT_EQ(sub->constraints.size(), sub->coeffs.size());
            laz::Equation sum;
            for (std::size_t i = 0; i < sub->constraints.size(); ++i) {
                // Replays the proof: the equations weighted by its coefficients must add up to one
                // such as 2y - 2w - 1 = 0, whose gcd 2 does not divide the constant.
                sum.comb_with(*z->get_equation(sub->constraints[i]), sub->coeffs[i]);
            }
            EXPECT_TRUE(laz::DiophantineSystem::infeasible(sum)) << sum;
        } else {
            EXPECT_EQ(nullptr, p);
            // Without proofs no multipliers are collected.
            EXPECT_TRUE(coeffs.empty());
        }
        proof::Proof::release(p);
        std::vector<std::pair<std::string, std::string>> stats;
        z->get_stats(stats);
        // Position 0 is the counter of equational conflicts, and make() has given each case a new
        // layer.
        EXPECT_EQ("1", stats[0].second);
    }
}

// With x = 2y, x <= 5 becomes 2y <= 5 and so y <= 2, and 3 <= x becomes 2y >= 3 and so y >= 2. The
// return value 2 goes with no conflict being found, 1 with a conflict.
TEST_F(LazFixture, SubstitutedBoundsAreTightenedByTheGcd)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* eq = tm.make_equal(x, times(2, y));
    Term_ const* le = tm.make_leq(x, num(5));
    Term_ const* ge = tm.make_leq(num(3), x);
    ASSERT_TRUE(assume_all({eq, le, ge}));
    ASSERT_TRUE(z->check_equalities());
    EXPECT_EQ(2, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
    const int vy = la->get_mapper().variable(y, true);
    struct Case {
        Term_ const* source;
        la::LinearTerm::op op;
        long bound;
    } cases[] = {{le, la::LinearTerm::LE, 2}, {ge, la::LinearTerm::GE, 2}};
    for (Case const& c : cases) {
        // subst_constraints leads from a source constraint to the bound derived from it, whose
        // term is in linear_terms. The count is checked first because operator[] would insert a
        // missing entry.
        ASSERT_EQ(1u, z->subst_constraints.count(id(c.source)));
        const int derived = z->subst_constraints[id(c.source)];
        la::LinearTerm const& t = z->linear_terms[derived];
        SCOPED_TRACE(t.to_str());
        ASSERT_EQ(1u, t.sum.size());
        EXPECT_EQ(vy, t.sum.begin()->var);
        // Read as a bound on y whatever sign the polynomial carries.
        const bool flip = t.sum.begin()->coeff.sign() < 0;
        EXPECT_EQ(c.op, flip ? la::LinearTerm::flip_op(t.relation) : t.relation);
        // Normalises to coefficient 1 on y: -y >= -2 flips to y <= 2, so either form of the
        // derived bound passes.
        EXPECT_EQ(QNumber(c.bound), (flip ? t.constant.neg() : t.constant) / abs(t.sum.begin()->coeff));
        // The sources name the equality used as well as the bound, because a conflict on the
        // derived bound has to be explained by both.
        EXPECT_EQ(sorted({id(eq), id(c.source)}), sorted(z->subst_sources[derived]));
    }
    // The derived bounds came off the simplex again.
    EXPECT_EQ(3u, la->get_simplex()->num_active_constraints_);
    // A second call takes them from the cache.
    EXPECT_EQ(2, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
}

// The rationals allow x = 1, y = 1/2. Through x = 2y the bounds become 2y <= 1 and 2y >= 1,
// tightened to y <= 0 and y >= 1, which contradict each other.
TEST_F(LazFixture, TightenedBoundsThatContradictAreAConflictOfTheirSources)
{
    for (bool proofs : {false, true}) {
        make(proofs);
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        Term_ const* eq = tm.make_equal(x, times(2, y));
        Term_ const* le = tm.make_leq(x, num(1));
        Term_ const* ge = tm.make_leq(num(1), x);
        ASSERT_TRUE(assume_all({eq, le, ge}));
        ASSERT_TRUE(z->check_equalities());
        EXPECT_EQ(1, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
        std::vector<int> ids;
        ASSERT_TRUE(z->get_conflict(ids));
        // Both derived bounds rest on the same equality, so its id may occur twice in the
        // explanation. Sorting and removing duplicates leaves the set to compare.
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        EXPECT_EQ(sorted({id(eq), id(le), id(ge)}), ids);
        proof::Proof* p = z->get_conflict_proof();
        if (proofs) {
            // A derived bound stands in the proof as a tightening node.
            const std::vector<laz::LaZTighteningProof*> nodes = tightening_nodes(p);
            for (laz::LaZTighteningProof* t : nodes) {
                // The last constraint is the bound itself, whose weight 1 is implied, so there is
                // one coefficient fewer than constraints.
                EXPECT_EQ(t->coeffs.size() + 1, t->constraints.size());
                // The divisor is the gcd of 2y, the polynomial left after the substitution.
                EXPECT_EQ(QNumber(2), t->divisor);
            }
            EXPECT_GE(nodes.size(), 1u);
        }
        proof::Proof::release(p);
        // The derived bounds are off the simplex again after a conflict too.
        EXPECT_EQ(3u, la->get_simplex()->num_active_constraints_);
    }
}

// A tightening node combines its constraints' linear terms, the bound's at
// weight 1: the non-integer variables of the mixed equalities must cancel,
// the divisor must divide what is left, and the rounded quotient must give
// the derived bound the simplex used.
// Whether one of a split's integer bounds holds at x = vx, y = vy: the
// bounds are over x, y and numbers only (anything else fails the test).
bool split_holds_at(TermManager& tm, std::vector<Term_ const*> const& clause, Term_ const* x, Term_ const* y,
                    QNumber const& vx, QNumber const& vy)
{
    // Evaluates a term exactly: a number, x, y, or a sum or product of two such terms. Another
    // leaf or symbol is reported by the EXPECTs, which keeps an unexpected lemma from being
    // evaluated as something else.
    std::function<QNumber(Term_ const*)> value = [&](Term_ const* t) {
        QNumber k;
        if (tm.is_number(t->get_symbol(), &k)) {
            return k;
        }
        if (t == x || t == y) {
            return t == x ? vx : vy;
        }
        EXPECT_EQ(2u, t->get_arity()) << t->to_str();
        QNumber a = value(t->get_child(0));
        QNumber b = value(t->get_child(1));
        EXPECT_TRUE(t->get_symbol() == tm.get_int_plus_symbol() || t->get_symbol() == tm.get_int_times_symbol())
            << t->to_str();
        return t->get_symbol() == tm.get_int_plus_symbol() ? a + b : a * b;
    };
    bool any = false;
    for (Term_ const* l : clause) {
        EXPECT_EQ(tm.get_int_leq_symbol(), l->get_symbol());
        // l is a <= b and holds unless b < a. The clause is a disjunction, so one such literal is
        // enough.
        any = any || !(value(l->get_child(1)) < value(l->get_child(0)));
    }
    return any;
}

// Rechecks each tightening node by hand in two stages: first the weighted sum of its constraints
// and its divisor, then the substitution and rounding that lead to the derived bound.
TEST_F(LazFixture, TighteningThroughMixedEqualitiesCarriesItsMultipliers)
{
    struct Case {
        const char* name;
        // A function, so that a case's terms are made when its turn comes.
        std::function<std::vector<TheoryLit>(LazFixture&)> lits;
    };
    auto real = [](LazFixture& f, const char* name) {
        return f.tm.make_constant(f.tm.make_symbol(name, f.tm.get_rational_type()));
    };
    auto q = [](LazFixture& f, long n, long d) { return f.tm.make_number(QNumber(n, d)); };
    const Case cases[] = {
        {"a bounded real whose two is_int rows fix opposite parities",
         [&](LazFixture& f) {
             // Row 1 gives 3*r0 = 6*f1 + 9*x0 - 2 and row 2 gives 3*r0 = 6*x1 - 2*f2 - 4, which is
             // even. So x0 is even and 3*r0 leaves remainder 4 modulo 6: r0 is 4/3 or 10/3, and
             // nothing lies in 2..3.
             Term_ const* r0 = real(f, "r0");
             Term_ const* x0 = f.var("x0");
             Term_ const* x1 = f.var("x1");
             Term_ const* f1 = f.var("f1");
             Term_ const* f2 = f.var("f2");
             TermManager& m = f.tm;
             Term_ const* row1 = m.make_plus(m.make_plus(m.make_times(q(f, -3, 2), x0), m.make_times(q(f, 1, 2), r0)),
                                             q(f, 1, 3));
             Term_ const* row2 = m.make_plus(m.make_plus(m.make_times(q(f, -3, 2), r0), f.times(3, x1)), f.num(-2));
             return std::vector<TheoryLit>{TheoryLit(m.make_equal(row1, f1), false),
                                           TheoryLit(m.make_equal(row2, f2), false),
                                           TheoryLit(m.make_leq(f.num(2), r0), false),
                                           TheoryLit(m.make_leq(r0, f.num(3)), false)};
         }},
        {"a real strictly between its floor and the next integer, equal to an integer",
         [&](LazFixture& f) {
             // The two negated bounds say fl < q < fl + 1. The equality q = -i0 makes q an
             // integer, and there is none strictly between two neighbours.
             Term_ const* r = real(f, "q");
             Term_ const* i0 = f.var("i0");
             Term_ const* fl = f.var("fl");
             TermManager& m = f.tm;
             return std::vector<TheoryLit>{TheoryLit(m.make_leq(r, fl), true),
                                           TheoryLit(m.make_leq(m.make_plus(fl, f.num(1)), r), true),
                                           TheoryLit(m.make_equal(m.make_plus(r, i0), f.num(0)), false)};
         }},
        {"an integer-only bound between two multiples of 3 that two is_int rows make x",
         [&](LazFixture& f) {
             // The rows give x3 = 3*k3, so 1 <= x3 <= 2 becomes 1 <= 3*k3 <= 2, which tightens to
             // k3 >= 1 and k3 <= 0.
             Term_ const* r = real(f, "r3");
             Term_ const* x = f.var("x3");
             Term_ const* k = f.var("k3");
             TermManager& m = f.tm;
             return std::vector<TheoryLit>{TheoryLit(m.make_equal(m.make_times(q(f, 1, 3), x), r), false),
                                           TheoryLit(m.make_equal(r, k), false),
                                           TheoryLit(m.make_leq(f.num(1), x), false),
                                           TheoryLit(m.make_leq(x, f.num(2)), false)};
         }},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make(true);
        ASSERT_TRUE(assume_lits(c.lits(*this)));
        // The equalities alone have integer solutions; the conflict appears once the bounds are
        // substituted and rounded.
        ASSERT_TRUE(z->check_equalities());
        ASSERT_EQ(1, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
        proof::Proof* p = z->get_conflict_proof();
        ASSERT_NE(nullptr, p);
        const std::vector<laz::LaZTighteningProof*> nodes = tightening_nodes(p);
        for (laz::LaZTighteningProof* t : nodes) {
            // Fatal on failure, because the loop below takes the last constraint as the bound by
            // counting coefficients.
            ASSERT_EQ(t->coeffs.size() + 1, t->constraints.size());
            // sum - constant of each linear term, weighted.
            std::map<int, QNumber> sum;
            QNumber k;
            for (std::size_t i = 0; i < t->constraints.size(); ++i) {
                la::LinearTerm const& lt = z->linear_terms[t->constraints[i]];
                // Past the end of coeffs stands the bound, at its implied weight 1.
                const QNumber w = i < t->coeffs.size() ? t->coeffs[i] : QNumber(1);
                for (auto const& vc : lt.sum) {
                    sum[vc.var] += w * vc.coeff;
                }
                // Moves each constant to the left side, so the combination reads sum + k related
                // to 0.
                k -= w * lt.constant;
            }
            la::LinearTerm const& bound = z->linear_terms[t->constraints.back()];
            ASSERT_TRUE(bound.relation == la::LinearTerm::LE || bound.relation == la::LinearTerm::LT ||
                        bound.relation == la::LinearTerm::GE || bound.relation == la::LinearTerm::GT)
                << bound;
            // As sum <= -k (or <) with a positive divisor.
            const bool lower = bound.relation == la::LinearTerm::GE || bound.relation == la::LinearTerm::GT;
            // A lower bound is multiplied by -1, which turns sum + k >= 0 into -sum - k <= 0. From
            // here on there is a single direction to check.
            const QNumber sign(lower ? -1L : 1L);
            ASSERT_GT(t->divisor.sign(), 0);
            laz::Equation tight;
            for (auto const& s : sum) {
                // A variable that cancelled stays in the map with value 0. The real variables of
                // the rows have to end up here.
                if (s.second.is_zero()) {
                    continue;
                }
                Term_ const* v = z->get_term_for_var(s.first);
                // Rounding is justified only when what remains takes integer values, so a leftover
                // real variable would make the tightening wrong.
                EXPECT_EQ(tm.get_integer_type(), v->get_symbol()->get_output_type())
                    << v->to_str() << " is left in the combination";
                const QNumber a = s.second * sign / t->divisor;
                // With an integral coefficient on each integer variable the quotient's variable
                // part is an integer, which is what allows its bound to be rounded.
                EXPECT_TRUE(a.is_integral()) << v->to_str() << " has " << a;
                tight.add_var(a, s.first);
            }
            tight.add_const(k * sign / t->divisor);
            // The derived bound whose hypothesis the node replaced is that
            // quotient through the equality system, rounded.
            int derived = 0;
            // Finds the derived bound by its source list, which must match the node's constraints
            // in order as well as in content.
            for (auto const& kv : z->subst_sources) {
                if (kv.first != 0 && kv.second == t->constraints) {
                    derived = kv.first;
                }
            }
            // 0 stands for no match; linear_terms would otherwise be read with an id that means
            // nothing.
            ASSERT_NE(0, derived);
            laz::Equation through;
            std::vector<int> used;
            (z->mixed_derived.count(derived) != 0 ? z->mixed_dioph : z->dioph)
                .apply_substitution(tight, &through, &used, nullptr, nullptr);
            // through + c <= 0 means the variable part is at most -c. A missing constant counts as
            // 0.
            QNumber limit = through.constant() != nullptr ? through.constant()->neg() : QNumber();
            const bool strict = bound.relation == la::LinearTerm::LT || bound.relation == la::LinearTerm::GT;
            // A strict bound at an integer moves down by one, otherwise rounding down is enough: <
            // 2 gives 1, < 5/2 gives 2 and <= 5/2 gives 2.
            limit = strict && limit.is_integral() ? limit - QNumber(1) : limit.floor();
            la::LinearTerm const& d = z->linear_terms[derived];
            // The stored bound may be kept as >=. Multiplying it by -1 makes it comparable with
            // the <= form computed above.
            const QNumber dsign(d.relation == la::LinearTerm::GE ? -1L : 1L);
            // Equal sizes together with equal coefficients below rule out an extra variable on
            // either side.
            EXPECT_EQ(through.size(), d.sum.size()) << d;
            for (auto const& vc : d.sum) {
                EXPECT_EQ(vc.coeff * dsign, through.coeff(vc.var)) << d;
            }
            EXPECT_EQ(d.constant * dsign, limit) << d;
        }
        // Without this a proof that held no tightening node would pass the loop unexamined.
        EXPECT_GE(nodes.size(), 1u);
        proof::Proof::release(p);
    }
}

// The stack holds the equality at position 0 and the bound at position 1. The checks follow the
// layer's marks and caches as the two are popped in reverse order.
TEST_F(LazFixture, PopsFollowTheStackAndRetractionsForgetOnlyWhatIsCached)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* eq = tm.make_equal(x, times(2, y));
    Term_ const* le = tm.make_leq(x, num(5));
    ASSERT_TRUE(assume_all({eq, le}));
    ASSERT_TRUE(z->check_equalities());
    EXPECT_EQ(2, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
    // The mark is the highest stack position already substituted, here that of x <= 5.
    ASSERT_EQ(1, z->subst_mark);
    z->retract_constraint(12345); // nothing cached: no effect
    EXPECT_EQ(1u, z->subst_constraints.count(id(le)));
    la::Solver* s = la->get_simplex();
    // The bound is not dioph's last equation: dioph stays, the mark comes down.
    z->pop_constraint(s->pop_constraint());
    EXPECT_EQ(0, z->subst_mark);
    EXPECT_EQ(id(eq), z->dioph.get_last_added_equation());
    // The derived bound was made from the popped constraint, so its cache entry goes with it.
    EXPECT_EQ(0u, z->subst_constraints.count(id(le)));
    z->pop_constraint(s->pop_constraint());
    // -1 means that no stack position is covered any more.
    EXPECT_EQ(-1, z->subst_mark);
    EXPECT_EQ(0, z->dioph.get_last_added_equation());
    // Popping the equality changes the system, and this flag records that for later calls.
    EXPECT_TRUE(z->equalities_changed);
}

// With x = 2y the bound 1 <= 2y - x becomes 1 <= 0. No variable is left to push a bound on, so the
// false constant itself has to be the conflict.
TEST_F(LazFixture, SubstitutionLeavingAFalseConstantIsAConflictAlsoFromTheCache)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* eq = tm.make_equal(x, times(2, y));
    Term_ const* bad = tm.make_leq(num(1), tm.make_plus(times(2, y), times(-1, x)));
    assume_all({eq, bad}); // the simplex refutes it too; the layer walks the stack regardless
    ASSERT_TRUE(z->check_equalities());
    // The first round computes the substitution and the second meets its stored result; both must
    // give the same conflict and leave the simplex as it was.
    for (int round = 0; round < 2; ++round) {
        const std::size_t active = la->get_simplex()->num_active_constraints_;
        EXPECT_EQ(1, z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true));
        EXPECT_EQ(sorted({id(eq), id(bad)}), sorted(z->conflict));
        EXPECT_EQ(active, la->get_simplex()->num_active_constraints_);
        // Emptied so that the second round has to set the conflict again.
        z->conflict.clear();
    }
}

// x <= 5 is skipped on request. w <= 5 mentions nothing that x = 2y replaces, so substitution
// would derive nothing new from it.
TEST_F(LazFixture, SkippedAndUntouchedConstraintsGetNoDerivedBound)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* w = var("w");
    Term_ const* eq = tm.make_equal(x, times(2, y));
    Term_ const* le = tm.make_leq(x, num(5));
    Term_ const* other = tm.make_leq(w, num(5));
    ASSERT_TRUE(assume_all({eq, le, other}));
    ASSERT_TRUE(z->check_equalities());
    hsh::HashSet<TheoryLit> skip;
    skip.insert(TheoryLit(le, false));
    EXPECT_EQ(2, z->check_substitute_equalities(skip, true));
    EXPECT_EQ(0u, z->subst_constraints.count(id(le)));
    EXPECT_EQ(0u, z->subst_constraints.count(id(other)));
}

// Covers when a constraint can be read as an integer equation at its boundary, how that equation
// is scaled, and what retraction forgets.
TEST_F(LazFixture, IntegerEquationsOfConstraints)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
    Term_ const* mixed = tm.make_leq(tm.make_plus(x, r), num(2));
    la->tell_atom(tm.make_leq(x, num(2)));
    la->tell_atom(mixed);
    la->tell_atom(tm.make_leq(y, num(0)));
    la::LinearTerm ne;
    ne.relation = la::LinearTerm::NE;
    ne.sum.add_var(QNumber(1), la->get_mapper().variable(x, true));
    // Stored by hand under an id of its own, so get_equation finds a disequality without an atom
    // behind it.
    z->set_linear_term(99, ne);
    EXPECT_EQ(nullptr, z->get_equation(99));
    EXPECT_EQ(nullptr, z->get_equation(id(mixed)));
    // The failure is remembered as well, so a mixed constraint is not analysed again on the next
    // request.
    EXPECT_EQ(1u, z->equation_cache.count(id(mixed)));
    // Scaled by every denominator, then a strict relation moved by one.
    const int vx = la->get_mapper().variable(x, true);
    const int vy = la->get_mapper().variable(y, true);
    struct Case {
        la::LinearTerm::op op;
        long constant;
    } cases[] = {{la::LinearTerm::LT, -5}, {la::LinearTerm::GT, -7}, {la::LinearTerm::LE, -6}};
    int next = 100;
    for (Case const& c : cases) {
        la::LinearTerm t;
        t.relation = c.op;
        t.sum.add_var(QNumber(1, 2), vx);
        t.sum.add_var(QNumber(1, 3), vy);
        t.constant = QNumber(1);
        z->set_linear_term(next, t);
        laz::Equation const* e = z->get_equation(next);
        ASSERT_NE(nullptr, e);
        EXPECT_EQ(QNumber(3), e->coeff(vx));
        EXPECT_EQ(QNumber(2), e->coeff(vy));
        // The constant is held by pointer and may be null, so it is checked before being read.
        ASSERT_NE(nullptr, e->constant());
        EXPECT_EQ(QNumber(c.constant), *e->constant());
        ++next;
    }
    // Retraction has to drop the term and the equation made from it together, or an id used again
    // would meet the old equation.
    z->retract_constraint(100);
    EXPECT_EQ(0u, z->equation_cache.count(100));
    EXPECT_EQ(0u, z->linear_terms.count(100));
}

// An option value of 1 stands for the number of variables, held between 100 and 1000: 50 gives
// 100, 5000 gives 1000 and 300 stays 300. The value 7 is taken as it is.
TEST_F(LazFixture, InternalLimitScalesWithTheProblem)
{
    make();
    struct Case {
        int option;
        int vars;
        int limit;
    } cases[] = {{1, 50, 100}, {1, 5000, 1000}, {1, 300, 300}, {7, 300, 7}};
    for (Case const& c : cases) {
        conf.theory.la.laz_internal_branch_and_bound_limit = c.option;
        la::ConstraintMapper& cm = la->get_constraint_mapper();
        // Clears the variables of the case before, since the limit depends on how many are
        // registered.
        cm.remove_vars_upto(0);
        for (int v = 1; v <= c.vars; ++v) {
            cm.insert_var(v);
        }
        EXPECT_EQ(c.limit, z->internal_bb_limit());
    }
    la->get_constraint_mapper().remove_vars_upto(0);
}

// Both equations are 2*v1 - 3*v4 + 5, but b is put together in another order and in pieces. Equal
// equations must hash alike, or a lookup would miss them.
TEST_F(LazFixture, EquationHashIgnoresHowTheEquationWasBuilt)
{
    laz::Equation a;
    a.add_var(QNumber(2), 1);
    a.add_var(QNumber(-3), 4);
    a.add_const(QNumber(5));
    laz::Equation b;
    b.add_const(QNumber(2));
    b.add_var(QNumber(-3), 4);
    b.add_var(QNumber(1), 1);
    b.add_var(QNumber(1), 1);
    b.add_const(QNumber(3));
    laz::Solver::Equation_hash_eq h;
    EXPECT_EQ(h(a), h(b));
    EXPECT_TRUE(h(a, b));
    // Shows that the constant takes part in the comparison. The hashes are not compared here, as
    // unequal equations may share one.
    b.add_const(QNumber(1));
    EXPECT_FALSE(h(a, b));
}

// Branch and bound over a non-integral model; its lemma, which must be a
// split of two literals, goes to lemma.
void take_normal_split(laz::Solver& z, std::vector<Term_ const*>* lemma)
{
    // Also finds the non-integral variables for branch_and_bound. A failed ASSERT returns from
    // this helper alone, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
    ASSERT_FALSE(z.model_is_integral());
    ASSERT_TRUE(z.branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr));
    // Starts as true so that the false checked below must have been written by the call.
    bool extended = true;
    ASSERT_TRUE(z.get_branch_and_bound_clause(*lemma, extended));
    EXPECT_FALSE(extended);
    ASSERT_EQ(2u, lemma->size());
}

// The two bounds pin x at 5/2, so the split has to be x <= 2 or 3 <= x.
TEST_F(LazFixture, SplitOnANonIntegralVariable)
{
    conf.theory.la.laz_cuts_from_proofs_mode = 0;
    make();
    Term_ const* x = var("x");
    ASSERT_TRUE(assume_all({tm.make_leq(times(2, x), num(5)), tm.make_leq(num(5), times(2, x))}));
    std::vector<Term_ const*> lemma;
    ASSERT_NO_FATAL_FAILURE(take_normal_split(*z, &lemma));
    Term_ const* down = tm.make_leq(x, num(2));
    Term_ const* up = tm.make_leq(num(3), x);
    // The order of the two sides is left open. Terms are compared by pointer, as building the same
    // term again gives the same one.
    EXPECT_TRUE((lemma[0] == down && lemma[1] == up) || (lemma[0] == up && lemma[1] == down))
        << lemma[0]->to_str() << " | " << lemma[1]->to_str() << " vs " << down->to_str() << " | " << up->to_str();
    EXPECT_EQ(4u, z->bb_atom_constraints.size());
    EXPECT_EQ(1, z->cut_countdown); // mode 0 never counts down
}

TEST_F(LazFixture, AWalkingSplitTurnsToAFormBoundedOnBothSides)
{
    // 1 <= 3x - 12q <= 2 puts x - 4q at 1/3 or 2/3 while x and q may climb
    // together: splits of x or q walk that way for ever. Once they have
    // walked, the split is of the non-integral form x - 4q when bounds hold it
    // on both sides, as the window 0 <= x - 4q <= 3 of x mod 4 does; else of
    // a variable as before.
    struct Case {
        const char* name;
        // walked sets both split counters to the threshold, upper_window adds the bounds 0 and 3
        // on the form, and form_split is the outcome expected.
        bool walked;
        bool upper_window;
        bool form_split;
    } cases[] = {
        {"walked, the form bounded on both sides", true, true, true},
        {"not walked yet", false, true, false},
        {"walked, no bound over the form", true, false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        conf.theory.la.laz_cuts_from_proofs_mode = 0;
        make();
        Term_ const* x = var("x");
        Term_ const* q = var("q");
        Term_ const* form = tm.make_plus(x, times(-4, q));
        // Dividing by 3 puts x - 4q between 1/3 and 2/3, so the form is non-integral whatever
        // point the simplex picks.
        std::vector<Term_ const*> atoms = {tm.make_leq(num(1), tm.make_plus(times(3, x), times(-12, q))),
                                           tm.make_leq(tm.make_plus(times(3, x), times(-12, q)), num(2))};
        if (c.upper_window) {
            atoms.push_back(tm.make_leq(num(0), form));
            atoms.push_back(tm.make_leq(form, num(3)));
        }
        ASSERT_TRUE(assume_all(atoms));
        const int xv = la->get_mapper().variable(x, true);
        const int qv = la->get_mapper().variable(q, true);
        if (c.walked) {
            // Stands in for a long run of splits: both variables are put right at the threshold
            // that counts as walking.
            z->var_split_counts[xv] = z->var_split_counts[qv] = laz::Solver::walk_split_count;
        }
        std::vector<Term_ const*> lemma;
        ASSERT_NO_FATAL_FAILURE(take_normal_split(*z, &lemma));
        // Each side as the form's bound: x - 4q <= 0 and x - 4q >= 1 for the
        // form's split, a bound on x or q alone for a variable's.
        std::vector<std::pair<la::LinearTerm::op, QNumber>> sides;
        for (Term_ const* side : lemma) {
            // Reads the side back as a linear term, so the check does not depend on how the
            // literal was written.
            la::LinearTerm lt = la->get_mapper().make_linear(side, false);
            if (!c.form_split) {
                EXPECT_EQ(1u, lt.sum.size()) << side->to_str();
                continue;
            }
            ASSERT_EQ(2u, lt.sum.size()) << side->to_str();
            // Scales the coefficient of x to 1. A side stored as -x + 4q >= 0 has scale -1, flips
            // its relation and becomes x - 4q <= 0.
            const QNumber scale = lt.sum.coeff(xv).inv();
            EXPECT_EQ(QNumber(-4L), lt.sum.coeff(qv) * scale) << side->to_str();
            la::LinearTerm::op rel = lt.relation;
            if (scale.sign() < 0) {
                rel = la::LinearTerm::flip_op(rel);
            }
            sides.emplace_back(rel, lt.constant * scale);
        }
        if (c.form_split) {
            // Puts the sides in a fixed order, as the lemma may list them either way round.
            // Between 1/3 and 2/3 they must be <= 0 and >= 1.
            std::sort(sides.begin(), sides.end());
            EXPECT_EQ((std::vector<std::pair<la::LinearTerm::op, QNumber>>{{la::LinearTerm::LE, QNumber(0L)},
                                                                            {la::LinearTerm::GE, QNumber(1L)}}),
                      sides);
        }
    }
}

// The candidate line appears from verbosity 3 and the lemma lines from 4, so at 2 neither may
// appear.
TEST_F(LazFixture, LogLinesAndTheirLevels)
{
    struct Case {
        int verbosity;
        bool candidate;
        bool lemma_lines;
    } cases[] = {{3, true, false}, {4, true, true}, {2, false, false}};
    for (Case const& c : cases) {
        std::ostringstream out;
        // The logger now points at a stream that lives for one pass of the loop, so it is set back
        // before the pass ends.
        logger.out = &out;
        logger.verbosity = c.verbosity;
        logger.enable_section("LAZ");
        conf.theory.la.laz_cuts_from_proofs_mode = 0;
        make();
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        // x = 3/2 and y = 0: the slack of x + y is an integer polynomial with a non-integral value.
        ASSERT_TRUE(assume_all({tm.make_leq(times(2, x), num(3)), tm.make_leq(num(3), times(2, x)),
                                tm.make_leq(y, num(0)), tm.make_leq(num(0), y),
                                tm.make_leq(tm.make_plus(x, y), num(5))}));
        // The slack is no integer variable: only x counts as non-integral.
        EXPECT_FALSE(z->model_is_integral(true));
        EXPECT_EQ(std::vector<int>{la->get_mapper().variable(x, true)}, z->nonint_vars);
        // Back to not known, so that branch_and_bound does not rely on the answer just computed.
        z->model_state = 0;
        z->branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr);
        // Copied before the layer is destroyed and the stream is detached.
        const std::string text = out.str();
        SCOPED_TRACE(text);
        EXPECT_EQ(c.candidate, text.find("LAZ - CANDIDATE EQUATION: ") != std::string::npos);
        EXPECT_EQ(c.lemma_lines,
                  text.find("LAZ - non-integral solution found, determining constraints for B&B") != std::string::npos);
        EXPECT_EQ(c.lemma_lines, text.find("LAZ - B&B clause is: ") != std::string::npos);
        // The layer goes while the stream it logs to still exists.
        z.reset();
        logger.out = &std::cout;
    }
}

// Adding x + y - 1 = 0 and x - y = 0 gives 2x - 1 = 0, whose gcd 2 does not divide 1. The cut is
// therefore x <= 0 or 1 <= x.
TEST_F(LazFixture, CutFromTheProofOfTightConstraints)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    la->tell_atom(tm.make_leq(tm.make_plus(x, y), num(1)));
    la->tell_atom(tm.make_leq(x, y));
    const int vx = la->get_mapper().variable(x, true);
    const int vy = la->get_mapper().variable(y, true);
    laz::Equation sum;
    sum.add_var(QNumber(1), vx);
    sum.add_var(QNumber(1), vy);
    sum.add_const(QNumber(-1));
    laz::Equation diff;
    diff.add_var(QNumber(1), vx);
    diff.add_var(QNumber(-1), vy);
    diff.add_const(QNumber(0));
    // The tight constraints are planted by hand. defining keeps plain pointers to these two
    // locals, which is why it is cleared before the test returns.
    z->defining[1] = &sum;
    z->defining[2] = &diff;
    z->alpha = QNumber(200);
    ASSERT_TRUE(z->defining_constraints_infeasible());
    ASSERT_TRUE(z->good_unsat_proof());
    // The gcd of 2x, by which the cut divides to get its integer polynomial x.
    EXPECT_EQ(QNumber(2), z->cut_gcd);
    z->build_branch_and_bound_clause_from_unsat_proof();
    ASSERT_EQ(2u, z->bb_clause.size());
    // The expected terms carry the explicit factor 1, as the comparison is by pointer and the
    // literal must be built in the same way.
    EXPECT_EQ(tm.make_leq(times(1, x), num(0)), z->bb_clause[0]);
    EXPECT_EQ(tm.make_leq(num(1), times(1, x)), z->bb_clause[1]);
    EXPECT_TRUE(z->bb_clause_extended);
    z->defining.clear();
}

// Throws at the very first poll, so a single poll anywhere in the code under test is enough to be
// noticed.
struct StopAlways : TerminationTest {
    int operator()() const override { throw terminated("stop"); }
};

// The cut system's equality elimination polls the layer's termination test
// as the main one does: inside a nested check it once ran for minutes.
TEST_F(LazFixture, CutSystemPollsTheTerminationTest)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    la->tell_atom(tm.make_leq(tm.make_plus(x, y), num(1)));
    laz::Equation sum;
    // 2x + 3y = 1 has the integer solution x = 2, y = -1, so the call cannot end early by finding
    // the system infeasible.
    sum.add_var(QNumber(2), la->get_mapper().variable(x, true));
    sum.add_var(QNumber(3), la->get_mapper().variable(y, true));
    sum.add_const(QNumber(-1));
    z->defining[1] = &sum;
    StopAlways stop;
    z->set_termination_test(&stop);
    EXPECT_THROW(z->defining_constraints_infeasible(), TerminationTest::terminated);
    // stop and sum are locals of this test, so the layer must let go of both before they end.
    z->set_termination_test(nullptr);
    z->defining.clear();
}

// Compare the test with cuts off, where the countdown stays at 1. Here a call that finds 1 sets it
// to 2 and the next one takes it down again, which gives 2, 1, 2, 1.
TEST_F(LazFixture, CutsAreTriedEveryOtherCall)
{
    make();
    Term_ const* x = var("x");
    ASSERT_TRUE(assume_all({tm.make_leq(times(2, x), num(5)), tm.make_leq(num(5), times(2, x))}));
    std::vector<int> countdown;
    for (int call = 0; call < 4; ++call) {
        // Repeated on each pass, as the split works from the non-integral variables this call
        // finds.
        ASSERT_FALSE(z->model_is_integral());
        z->branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr);
        countdown.push_back(z->cut_countdown);
    }
    EXPECT_EQ((std::vector<int>{2, 1, 2, 1}), countdown);
}

// The builder must decline when no inequality is tight, and branch_and_bound must then still come
// up with a split.
TEST_F(LazFixture, SplitOfATightInequalityFallsBackWhenOnlyEqualitiesAreTight)
{
    conf.theory.la.laz_cuts_from_proofs_mode = 3;
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    // 2x + 2y = 3 alone: only an equality is tight, so the variable split is made.
    ASSERT_TRUE(assume_all({tm.make_equal(tm.make_plus(times(2, x), times(2, y)), num(3))}));
    // Called by hand to fill the tight constraints, so that the builder can be tried on its own
    // before the full branch_and_bound.
    z->identify_defining_constraints(la->get_simplex());
    EXPECT_FALSE(z->build_branch_and_bound_clause_from_defining_constraint());
    ASSERT_FALSE(z->model_is_integral());
    z->branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr);
    // The flag and the two literals together identify the ordinary split x <= k or k + 1 <= x on a
    // variable.
    EXPECT_FALSE(z->bb_clause_extended);
    EXPECT_EQ(2u, z->bb_clause.size());
}

TEST_F(LazFixture, WithoutEqualityEliminationATightConstraintWithoutIntegerPointsIsItsOwnCut)
{
    // 2x + 2y >= 1 and 2x + 2y <= 1 tight at the rationals' point: nothing
    // tightens them by their gcd when equality elimination is off, and a
    // split of x or y moved the point along the line 2x + 2y = 1 for ever.
    struct Case {
        const char* name;
        // Mode 3 splits the tight inequality itself into three literals; mode 1 makes a two-sided
        // cut from the proof.
        int mode;
        std::size_t literals;
    } cases[] = {
        {"the tight inequality is split", 3, 3},
        {"the proof's own cut", 1, 2},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // make() does not reset these options, so both cases set them. Each test gets a new
        // fixture, so they do not reach other tests.
        conf.theory.la.laz_equality_elimination = false;
        conf.theory.la.laz_cuts_from_proofs_mode = c.mode;
        make();
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        Term_ const* sum = tm.make_plus(times(2, x), times(2, y));
        ASSERT_TRUE(assume_all({tm.make_leq(num(1), sum), tm.make_leq(sum, num(1))}));
        ASSERT_FALSE(z->model_is_integral());
        z->branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr);
        EXPECT_TRUE(z->bb_clause_extended);
        ASSERT_EQ(c.literals, z->bb_clause.size());
        // The three-literal clause holds a negated equality and an equality, which split_holds_at
        // does not accept, so the point checks are left to the two-sided cut.
        if (c.mode != 1) {
            continue;
        }
        // The cut holds at every integer point and at no point of the line.
        auto cut_holds = [&](QNumber const& vx, QNumber const& vy) {
            return split_holds_at(tm, z->bb_clause, x, y, vx, vy);
        };
        for (long px = -2; px <= 2; ++px) {
            for (long py = -2; py <= 2; ++py) {
                EXPECT_TRUE(cut_holds(QNumber(px), QNumber(py))) << px << " " << py;
            }
            // The points (k, 1/2 - k) lie on 2x + 2y = 1. A cut such as x + y <= 0 or 1 <= x + y
            // excludes them, as x + y is 1/2 there.
            EXPECT_FALSE(cut_holds(QNumber(px), QNumber(1, 2) - QNumber(px)));
        }
    }
}

TEST_F(LazFixture, AStrictBoundOverRealsTightByDeltaGivesItsBoundaryToTheCut)
{
    // r = 2x and r - 2y > 1 (or 1 > 2y - r): the rationals' point sits on
    // the strict bound by delta alone, where its integral unit inside is not
    // tight, so the cuts never saw it and the splits of x and y walked along
    // 2x - 2y = 1 for ever. Its boundary has no integer point, and the cut
    // the proof makes keeps every integer point and none of the boundary.
    struct Case {
        const char* name;
        bool elimination;
        // Chooses which way round the strict bound is written, so that both directions of the
        // delta are covered.
        bool upper;
    } cases[] = {
        {"a lower bound, equality elimination on", true, false},
        {"an upper bound, equality elimination on", true, true},
        {"a lower bound, equality elimination off", false, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        conf.theory.la.laz_equality_elimination = c.elimination;
        // Mode 1 uses the proof's own cut, the one whose two sides are evaluated below.
        conf.theory.la.laz_cuts_from_proofs_mode = 1;
        make();
        Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        Term_ const* diff = tm.make_plus(r, times(-2, y));
        // not (r - 2y <= 1), or its mirror not (-1 <= 2y - r).
        Term_ const* bound = c.upper ? tm.make_leq(num(-1), tm.make_plus(times(2, y), tm.make_times(num(-1), r)))
                                     : tm.make_leq(diff, num(1));
        // y pinned at 0 keeps the rationals' point on the strict bound.
        ASSERT_TRUE(assume_lits({TheoryLit(tm.make_equal(r, times(2, x)), false), TheoryLit(bound, true),
                                 TheoryLit(tm.make_leq(y, num(0)), false), TheoryLit(tm.make_leq(num(0), y), false)}));
        // The rows alone, before any bound derived through them is told.
        ASSERT_TRUE(z->check_mixed_equalities());
        // From here the steps of a cut are called one at a time and in order: collect the tight
        // constraints, refute them over the integers, accept the proof, build the clause.
        z->identify_defining_constraints(la->get_simplex());
        ASSERT_TRUE(z->defining_constraints_infeasible());
        ASSERT_TRUE(z->good_unsat_proof());
        z->build_branch_and_bound_clause_from_unsat_proof();
        ASSERT_EQ(2u, z->bb_clause.size());
        auto cut_holds = [&](QNumber const& vx, QNumber const& vy) {
            return split_holds_at(tm, z->bb_clause, x, y, vx, vy);
        };
        // Forty-nine integer points, all of which the cut must keep.
        for (long px = -3; px <= 3; ++px) {
            for (long py = -3; py <= 3; ++py) {
                EXPECT_TRUE(cut_holds(QNumber(px), QNumber(py))) << px << " " << py;
            }
            // At (k, k - 1/2) the value of 2x - 2y is 1, so these points lie on the boundary of
            // the strict bound, and the cut must remove them.
            EXPECT_FALSE(cut_holds(QNumber(px), QNumber(px) - QNumber(1, 2)));
        }
        z->defining.clear();
    }
}

// Both bounds are tight at x = 3/2. The split adds the case where the chosen inequality holds with
// equality, and as 2x = 3 has no integer solution that case can then be refuted.
TEST_F(LazFixture, TightInequalitySplit)
{
    make();
    Term_ const* x = var("x");
    Term_ const* le = tm.make_leq(times(2, x), num(3));
    ASSERT_TRUE(assume_all({le, tm.make_leq(num(3), times(2, x))}));
    z->identify_defining_constraints(la->get_simplex());
    ASSERT_EQ(2u, z->defining.size());
    ASSERT_TRUE(z->build_branch_and_bound_clause_from_defining_constraint());
    // Three literals, of which the first is a negation and the second an equality. These are the
    // shapes that set this clause apart from a two-sided cut.
    ASSERT_EQ(3u, z->bb_clause.size());
    EXPECT_EQ(tm.get_not_symbol(), z->bb_clause[0]->get_symbol());
    EXPECT_TRUE(tm.is_equality(z->bb_clause[1]->get_symbol()));
    EXPECT_TRUE(z->bb_clause_extended);
    // The atoms of the split are recorded as the layer's own.
    EXPECT_FALSE(z->cut_atom_constraints.empty());
}

TEST_F(LazFixture, TightBoundsOverRealsCombineIntoACut)
{
    // r and s pinned at 1/2 with r <= 2y <= s put y at 1/4. Neither bound
    // over reals is an integer equation, and no equality reduces them; their
    // combination 4y = 1 is, and has no integer point (the splits of y alone
    // once walked such strips for ever). Its cut keeps every integer y.
    conf.theory.la.laz_cuts_from_proofs_mode = 1;
    make();
    Term_ const* half = tm.make_number(QNumber(1, 2));
    Term_ const* r = tm.make_constant(tm.make_symbol("r", tm.get_rational_type()));
    Term_ const* s = tm.make_constant(tm.make_symbol("s", tm.get_rational_type()));
    // Not part of the problem; split_holds_at merely wants two variables, and the value given for
    // this one is 0.
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    ASSERT_TRUE(assume_all({tm.make_leq(r, half), tm.make_leq(half, r), tm.make_leq(s, half), tm.make_leq(half, s),
                            tm.make_leq(r, times(2, y)), tm.make_leq(times(2, y), s)}));
    // The four pins and both bounds on 2y hold with equality at this point. Adding 2y = r and 2y =
    // s gives 4y = r + s = 1.
    z->identify_defining_constraints(la->get_simplex());
    ASSERT_TRUE(z->defining_constraints_infeasible());
    ASSERT_TRUE(z->good_unsat_proof());
    z->build_branch_and_bound_clause_from_unsat_proof();
    ASSERT_EQ(2u, z->bb_clause.size());
    for (long py = -3; py <= 3; ++py) {
        // Integer values of y must satisfy one side of the cut.
        EXPECT_TRUE(split_holds_at(tm, z->bb_clause, x, y, QNumber(), QNumber(py))) << py;
    }
    // y = 1/4 is the one value the constraints allow, so a cut that kept it would make no
    // progress.
    EXPECT_FALSE(split_holds_at(tm, z->bb_clause, x, y, QNumber(), QNumber(1, 4)));
    z->defining.clear();
}

// With x = 1 the equality reads 2y - 2w = 1, which the gcd 2 refutes. Without x = 1 it has
// solutions such as x = 0, y = w.
TEST_F(LazFixture, SplitBoundsPinningAnIntegerTakePartInCutsAsItsEquality)
{
    // 2y - 2w = x with x at 1 leaves a strip without integer points, which a
    // cut shows only with x = 1 among the defining constraints. A split bound
    // counts there only together with the split bound on its other side.
    struct Case {
        const char* name;
        bool both_split;
    } cases[] = {{"both bounds from splits", true}, {"the lower bound asserted, the upper one from a split", false}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        make();
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        Term_ const* w = var("w");
        Term_ const* le = tm.make_leq(x, num(1));
        Term_ const* ge = tm.make_leq(num(1), x);
        ASSERT_TRUE(assume_all({tm.make_equal(tm.make_plus(times(2, y), times(-2, w)), x), le, ge}));
        std::vector<Term_ const*> splits{le};
        if (c.both_split) {
            splits.push_back(ge);
        }
        for (Term_ const* a : splits) {
            // Marks the atom as one made by a split without running a split: the constraints of
            // both its polarities are entered.
            z->bb_atom_constraints.insert(la->get_mapper().map_term(a, false, nullptr, false));
            z->bb_atom_constraints.insert(la->get_mapper().map_term(a, true, nullptr, false));
        }
        z->identify_defining_constraints(la->get_simplex());
        // A lone split bound is left out. In the second case x <= 1 comes from a split but 1 <= x
        // was asserted, so there is no split bound on the other side.
        EXPECT_EQ(c.both_split, z->defining.count(id(le)) != 0);
        EXPECT_EQ(1u, z->defining.count(id(ge)));
        // Holds in both cases, since the bound that stays is tight and supplies x = 1 either way.
        EXPECT_TRUE(z->defining_constraints_infeasible());
        z->defining.clear();
    }
}

// Each case has the same parity conflict. What differs is whether an inequality is tight and
// whether the proof makes use of it.
TEST_F(LazFixture, ModeThreeCutsByTheProofWhenTheProofSplitsNoInequality)
{
    // x = 2y and x = 2z + 1 have no common integer solution. Splitting a tight
    // inequality helps only when the proof uses one; else (only equalities, or
    // a tight w the proof does not use) the proof's own cut is made, as the
    // variable split would move x, y, z along their line for ever.
    struct Case {
        const char* name;
        bool x_2y_as_bounds;
        bool tight_w;
        std::size_t literals;
    } cases[] = {
        {"equalities only", false, false, 2},
        {"an unused tight inequality", false, true, 2},
        {"the proof uses an inequality", true, false, 3},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        conf.theory.la.laz_cuts_from_proofs_mode = 3;
        make();
        Term_ const* x = var("x");
        Term_ const* y = var("y");
        // Named z2 in the code because z is the fixture's layer.
        Term_ const* z2 = var("z");
        Term_ const* w = var("w");
        Term_ const* x_2y = tm.make_plus(x, times(-2, y));
        std::vector<Term_ const*> atoms{tm.make_equal(tm.make_plus(x, times(-2, z2)), num(1))};
        // Two bounds in place of the equality x = 2y make the proof rest on an inequality, and
        // then the three-literal split is expected.
        if (c.x_2y_as_bounds) {
            atoms.push_back(tm.make_leq(x_2y, num(0)));
            atoms.push_back(tm.make_leq(num(0), x_2y));
        } else {
            atoms.push_back(tm.make_equal(x_2y, num(0)));
        }
        // Pins w at 4, which makes two inequalities tight that have nothing to do with the parity
        // conflict.
        if (c.tight_w) {
            atoms.push_back(tm.make_leq(w, num(4)));
            atoms.push_back(tm.make_leq(num(4), w));
        }
        ASSERT_TRUE(assume_all(atoms));
        ASSERT_FALSE(z->model_is_integral());
        z->branch_and_bound(hsh::HashSet<TheoryLit>(), nullptr);
        EXPECT_TRUE(z->bb_clause_extended);
        // The literal count tells the outcomes apart: two for the proof's cut, three for the split
        // of a tight inequality.
        EXPECT_EQ(c.literals, z->bb_clause.size());
    }
}

// Builds a small proof by hand over a made-up derived bound and checks the image node by node:
// hypotheses on the derived bound become tightening nodes, and the rest keeps its shape.
TEST_F(LazFixture, TighteningProofRewritesHypothesesOnDerivedBounds)
{
    make(true);
    for (int v = 0; v < 3; ++v) {
        la->get_mapper().variable(var(("v" + std::to_string(v)).c_str()), false);
    }
    const int derived = 40;
    // The derived bound 40 comes from equality 5 at weight 1 and from bound 7 at its implied
    // weight 1, divided by 2.
    z->subst_sources[derived] = {5, 7};
    z->tightening_data[derived] = std::make_pair(QNumber(2), std::vector<QNumber>{QNumber(1)});
    auto hyp = [](int c) {
        auto* h = new la::LaHyp();
        h->constraint = c;
        return h;
    };
    // Two separate hypotheses on the same derived bound: one node is shared within the proof, the
    // other stands alone. They must give two tightening nodes and not one.
    la::LaHyp* on_derived = hyp(derived);
    la::LaHyp* other_derived = hyp(derived);
    la::LaHyp* plain = hyp(3);
    // Both inner and root hold this node and each gives up a reference when released, so a second
    // one is needed.
    on_derived->retain(); // reached twice
    auto* inner = new la::LaComb(new QNumber(2), on_derived, nullptr, plain, 1, 1, 1);
    auto* neq = new la::LaNeq();
    neq->constraint = 9;
    neq->lt_proof = inner;
    neq->gt_proof = other_derived;
    // The row fields are set to 2 so that the 0 expected in the image must come from the rewrite.
    auto* root = new la::LaComb(nullptr, neq, nullptr, on_derived, 2, 2, 2);
    // Tightening nodes are numbered from here on, but the mapper's own counter must read the same
    // afterwards.
    const int mark = la->get_mapper().next_var_;
    proof::Proof* out = z->get_tightening_proof(root);
    EXPECT_EQ(mark, la->get_mapper().next_var_);
    auto* top = dynamic_cast<la::LaComb*>(out);
    ASSERT_NE(nullptr, top);
    EXPECT_EQ(0, top->row_kind);
    auto* t1 = dynamic_cast<laz::LaZTighteningProof*>(top->premise2);
    ASSERT_NE(nullptr, t1);
    EXPECT_EQ((std::vector<int>{5, 7}), t1->constraints);
    EXPECT_EQ(1u, t1->coeffs.size());
    EXPECT_EQ(QNumber(2), t1->divisor);
    auto* neq_image = dynamic_cast<la::LaNeq*>(top->premise1);
    ASSERT_NE(nullptr, neq_image);
    EXPECT_EQ(9, neq_image->constraint);
    auto* inner_image = dynamic_cast<la::LaComb*>(neq_image->lt_proof);
    ASSERT_NE(nullptr, inner_image);
    EXPECT_EQ(t1, inner_image->premise1); // rewritten once
    // A hypothesis on an ordinary constraint is reused as it is.
    EXPECT_EQ(plain, inner_image->premise2);
    EXPECT_EQ(QNumber(2), *inner_image->coeff1);
    auto* t2 = dynamic_cast<laz::LaZTighteningProof*>(neq_image->gt_proof);
    ASSERT_NE(nullptr, t2);
    // The two nodes take neighbouring numbers starting at mark. Which comes first depends on the
    // order of the walk, so both orders are accepted.
    EXPECT_EQ(1, std::abs(t2->tight_var - t1->tight_var));
    EXPECT_EQ(mark, std::min(t1->tight_var, t2->tight_var));
    // Releases the image alone: root was handed to the rewrite, so releasing it here too would
    // give up a reference twice.
    proof::Proof::release(out);

    // A LaZConflict below a combination is not a rule the rewrite knows, so it has to throw.
    auto* odd = new la::LaComb(nullptr, hyp(3), nullptr, new laz::LaZConflict({1}), 0, 0, 0);
    try {
        z->get_tightening_proof(odd);
        ADD_FAILURE() << "no exception";
    } catch (Exception const& e) {
        EXPECT_STREQ("Unrecognized proof rule: PN4bron5proof5ProofE", e.what());
    }
    // After an exception the proof still belongs to the caller, so it is released here, unlike
    // root above.
    proof::Proof::release(odd);
}

TEST_F(LazFixture, InternalSplitProofReleasesItsBranches)
{
    // Both branches are handed to the node, so the one release at the end must free all three. No
    // solver is needed, so make() is not called.
    auto* node = new laz::LaZInternalBBProof();
    node->branch1 = new laz::LaZConflict({1});
    node->branch2 = new laz::LaZConflict({2});
    node->constraint1 = -4;
    proof::Proof::release(node); // the sanitizer reports the branches if they stay
}

// Bounds are pushed on the simplex and checked there, so an exception can come with some of them
// still in place. They have to be popped on that way out as well.
TEST_F(LazFixture, InterruptionDuringTighteningPopsTheDerivedBounds)
{
    make();
    Term_ const* x = var("x");
    Term_ const* y = var("y");
    ASSERT_TRUE(assume_all({tm.make_equal(x, times(2, y)), tm.make_leq(x, num(5)), tm.make_leq(num(3), x)}));
    ASSERT_TRUE(z->check_equalities());
    StopAlways stop;
    // Set on the simplex and not on the layer, so the exception comes from a check while derived
    // bounds are pushed.
    la->get_simplex()->termination_test_ = &stop;
    const std::size_t active = la->get_simplex()->num_active_constraints_;
    // The stack is measured as well as the active count, so an entry left behind without being
    // active would also be noticed.
    const std::size_t entries = la::SimplexProbe::constraint_stack(*la->get_simplex()).size();
    EXPECT_THROW(z->check_substitute_equalities(hsh::HashSet<TheoryLit>(), true), TerminationTest::terminated);
    EXPECT_EQ(active, la->get_simplex()->num_active_constraints_);
    EXPECT_EQ(entries, la::SimplexProbe::constraint_stack(*la->get_simplex()).size());
    // stop is a local, so the simplex must not keep its address once the test ends.
    la->get_simplex()->termination_test_ = nullptr;
}

// The layer's draws must follow this sequence exactly from a new layer's initial state, so runs
// are repeatable.
TEST_F(LazFixture, RandomGeneratorIsTheFortyEightBitCongruence)
{
    make();
    uint64_t state = 91648253;
    for (int i = 0; i < 5; ++i) {
        // Left to wrap at 64 bits: 2^48 divides 2^64, so masking at the output gives the same
        // value as reducing at each step.
        state = state * 25214903917ULL + 11;
        // Takes bits 16 to 47 of the state, the upper 32 of its 48, because the low bits of such a
        // generator repeat with short periods.
        EXPECT_EQ(static_cast<uint32_t>((state & ((1ULL << 48) - 1)) >> 16), z->random_draw());
    }
}

} // namespace
} // namespace bron
