// The lazy floating-point back end (theory.fp.mode 0): its protocol of
// telling, assuming and checking, interface equalities, conflicts and their
// proofs, shared encodings, refusals, and a random test on a tiny format in
// which every conflict is unsat alone and every model satisfies the assumed
// literals, both by brute force over IEEEFloat.

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_proof.h"
#include "fixed_theory_eq.h"
#include "foundation/configuration.h"
#include "foundation/ieee_float.h"
#include "itp/eq_itp_map.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_lazy_solver.h"
#include "theory/theory_combination_chain.h"

namespace bron {
namespace {

using fp::FpBvLazySolver;

using testutil::FixedEq;

// Puts literals in a fixed order so that conflicts compare regardless of how the solver lists
// them. Repeated literals are kept, so a conflict naming one twice would not match.
std::vector<TheoryLit> sorted(std::vector<TheoryLit> v)
{
    std::sort(v.begin(), v.end(), [](TheoryLit a, TheoryLit b) { return a.word() < b.word(); });
    return v;
}

struct FpLazyTest : ::testing::Test {
    // The solver is given pointers to the configuration and the manager, so both are declared
    // before it and are destroyed after it.
    Configuration conf;
    TermManager tm;
    std::unique_ptr<FpBvLazySolver> s;
    Term_ const* x;
    Term_ const* y;
    Term_ const* p;

    FpLazyTest()
    {
        conf.theory.fp.mode = 0;
        make_solver();
        x = fp("x");
        y = fp("y");
        p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    }
    // Replaces the solver but not the manager, so x, y and p stay valid for the new one.
    void make_solver() { s.reset(new FpBvLazySolver(&conf.theory.fp, &tm)); }
    // Format (3, 2) has 1 + 3 + 2 = 6 bits, so 64 patterns; num takes such a pattern, not a
    // numeric value.
    Term_ const* fp(char const* name) { return tm.make_constant(tm.make_symbol(name, tm.get_fp_type(3, 2))); }
    Term_ const* num(long bits) { return tm.make_fp_bits_number(QNumber(bits), 3, 2); }
    // The atom is told before it is assumed, and each call opens a level of its own, so
    // cancel_until(n) keeps the first n literals taken.
    void take(Term_ const* atom, bool negated = false)
    {
        s->tell_atom(atom);
        s->new_decision_level();
        s->assume(TheoryLit(atom, negated));
    }
};

TEST_F(FpLazyTest, ChecksLevelsAndStatistics)
{
    Term_ const* lt = tm.make_fp_lt(x, y);
    Term_ const* gt = tm.make_fp_lt(y, x);
    // A plain Boolean constant is not an atom of this theory, and tell_atom says so in both flags.
    EXPECT_EQ(std::make_pair(false, false), s->tell_atom(p));
    take(lt);
    take(gt);
    // Approximate checks encode nothing.
    EXPECT_TRUE(s->check(true));
    EXPECT_FALSE(s->has_atom(lt));
    EXPECT_FALSE(s->check(false));
    // The conflict persists while the literals stay assumed. The call count of 2 below covers the
    // two full checks and leaves out the approximate one.
    EXPECT_FALSE(s->check(false));
    TheorySolver::Stats const st = s->get_stats();
    ASSERT_EQ(7u, st.size());
    EXPECT_EQ("fpbv calls", st[0].first);
    EXPECT_EQ("2", st[0].second);
    EXPECT_EQ("fpbv num sat vars", st[1].first);
    EXPECT_EQ("fpbv dpll conflicts", st[6].first);
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(sorted({TheoryLit(lt, false), TheoryLit(gt, false)}), sorted(out));
    EXPECT_TRUE(s->has_constraint(gt));
    s->cancel_until(7); // not below the open levels
    EXPECT_FALSE(s->check(false));
    // Drops the level of y < x, the last one taken; x < y remains and is satisfiable alone.
    s->cancel_until_last();
    EXPECT_FALSE(s->has_constraint(gt));
    ASSERT_TRUE(s->check(false));
    Term_ const* vx = s->get_model_value(x);
    Term_ const* vy = s->get_model_value(y);
    ASSERT_NE(nullptr, vx);
    ASSERT_NE(nullptr, vy);
    QNumber bx;
    QNumber by;
    // Model values are numeral terms; their bits are read back and compared as IEEEFloat,
    // independently of the encoding.
    ASSERT_TRUE(tm.is_number(vx->get_symbol(), &bx));
    ASSERT_TRUE(tm.is_number(vy->get_symbol(), &by));
    IEEEFloat::format const f(3, 2);
    EXPECT_TRUE(IEEEFloat::from_bits(bx, f) < IEEEFloat::from_bits(by, f));
    // The model has x < y, so 1 is the answer for different values; 2 is the answer for z, which
    // the solver has not been told about.
    EXPECT_EQ(1, s->equal_in_model(x, y));
    EXPECT_EQ(2, s->equal_in_model(x, fp("z")));
}

TEST_F(FpLazyTest, InterfaceEqualitiesAndProofs)
{
    // The fixture built its solver before this option was set, so a new one is made for proofs to
    // be available.
    conf.proof_generation = true;
    make_solver();
    Term_ const* lt = tm.make_fp_lt(x, y);
    // p serves as the reason for the equalities below; it is not told to the solver and comes back
    // solely as an explanation.
    TheoryLit const why(p, false);
    FixedEq nums(num(1), num(2), {why});
    EXPECT_TRUE(s->assume(&nums)); // no interface term yet: ignored
    take(lt);
    EXPECT_TRUE(s->check(false));
    s->notify_interface_term(x);
    EXPECT_TRUE(s->has_alien_terms());
    // x = y against x < y: the equality's explanation stands in for it.
    FixedEq xy(x, y, {why});
    // The equality gets its own level above that of x < y, so that cancel_until(1) later removes
    // it and keeps the atom.
    s->new_decision_level();
    EXPECT_TRUE(s->assume(&xy));
    EXPECT_FALSE(s->check(false));
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(sorted({TheoryLit(lt, false), why}), sorted(out));
    proof::Proof* pr = s->get_conflict_proof();
    // The proof has two layers: the base is the solver's own conflict over two literals, x < y and
    // the equality, and the chain's one step replaces the equality by its explanation.
    auto* chain = dynamic_cast<proof::TheoryCombinationChain*>(pr);
    ASSERT_NE(nullptr, chain);
    EXPECT_EQ(s.get(), chain->base->solver);
    auto* base = dynamic_cast<fp::FpBvProof*>(chain->base->proof);
    ASSERT_NE(nullptr, base);
    EXPECT_EQ(2u, base->lits.size());
    EXPECT_EQ(1u, chain->chain.size());
    // The caller holds the proof and has to release it; chain and base point into it and must not
    // be used afterwards.
    proof::Proof::release(pr);
    s->cancel_until(1);
    EXPECT_TRUE(s->check(false));
    // Two different numerals: a conflict at once, its explanation alone.
    EXPECT_FALSE(s->assume(&nums));
    // The refused equality makes approximate and full checks fail alike until the conflict is
    // fetched. After get_conflict the solver is consistent again without any backtracking.
    EXPECT_FALSE(s->check(true));
    EXPECT_FALSE(s->check(false));
    out.clear();
    s->get_conflict(out);
    EXPECT_EQ(std::vector<TheoryLit>{why}, out);
    EXPECT_TRUE(s->check(false));
}

// Atoms differing by a same-format cast share one encoding; assumed with
// opposite signs, the conflict names both main atoms with their own signs.
TEST_F(FpLazyTest, SharedEncodingKeepsEveryMainAtom)
{
    Term_ const* cast = tm.make_fp_cast(3, 2, tm.make_fprounding_even(), x);
    Term_ const* a1 = tm.make_fp_lt(x, y);
    Term_ const* a2 = tm.make_fp_lt(cast, y);
    // The manager must keep the cast as a separate term; if it simplified it away, there would be
    // one atom and nothing to share.
    ASSERT_NE(a1, a2);
    take(a1);
    EXPECT_TRUE(s->check(false));
    // Size of the map with a1 alone encoded, compared after a2 arrives to show that no second
    // encoding was added.
    std::size_t const inner_atoms = s->get_inner()->get_atom_map()->size();
    take(a2, true);
    EXPECT_FALSE(s->check(false));
    EXPECT_EQ(inner_atoms, s->get_inner()->get_atom_map()->size()); // one encoding for both
    std::vector<TheoryLit> out;
    s->get_conflict(out);
    EXPECT_EQ(sorted({TheoryLit(a1, false), TheoryLit(a2, true)}), sorted(out));
    // Retracting one keeps the other mapped.
    s->cancel_until(0);
    s->retract_atom(a2);
    EXPECT_TRUE(s->has_atom(a1));
    EXPECT_FALSE(s->has_atom(a2));
    // The other sign of a1 is satisfiable alone, which shows that its encoding outlived the
    // retraction and that nothing of a2 still constrains it.
    take(a1, true);
    EXPECT_TRUE(s->check(false));
}

TEST_F(FpLazyTest, RefusalsAndPendingRetraction)
{
    // Caught by hand because the message itself is checked, not just the type of the exception.
    try {
        s->set_fp_bv_combination(nullptr);
        FAIL();
    } catch (Exception const& e) {
        EXPECT_STREQ("Lazy FPBV solver doesn't support FP<->BV combination", e.what());
    }
    std::vector<bv::BvLit> bits;
    EXPECT_THROW(s->fp_bv_comb_get_bits(x, bits), Exception);
    EXPECT_THROW(s->fp_bv_comb_notify_tell(x), Exception);
    itp::EqItpMap none(&tm);
    EXPECT_THROW(s->split_mixed_proof(nullptr, nullptr, none), TheorySolver::error);
    // Told and retracted before any check: never encoded.
    Term_ const* lt = tm.make_fp_lt(x, y);
    s->tell_atom(lt);
    s->retract_atom(lt);
    // Opening a backtrack point must not encode the atom that was told and then withdrawn.
    s->push_backtrack_point();
    EXPECT_FALSE(s->has_atom(lt));
    // A bit-vector operand nothing ties to the bit-vector solver is refused.
    Term_ const* b = tm.make_constant(tm.make_symbol("b", tm.get_bv_type(6)));
    Term_ const* from_bv = tm.make_fp_from_ubv(3, 2, tm.make_fprounding_even(), b);
    Term_ const* refused = tm.make_fp_lt(from_bv, y);
    take(refused);
    EXPECT_THROW(s->check(false), Exception);
    // Still assumed, it is refused again at the next check, not read unencoded.
    EXPECT_THROW(s->check(false), Exception);
    // Undoing the level and retracting the atom must be enough to recover: the same solver then
    // handles an ordinary atom.
    s->cancel_until(0);
    s->retract_atom(refused);
    take(tm.make_fp_lt(x, y));
    EXPECT_TRUE(s->check(false));
}

// A factory in theory.fp.mode 0 makes this back end, with its listener.
TEST(FpLazyFactory, ModeZeroIsTheLazySolver)
{
    Configuration conf;
    conf.theory.fp.mode = 0;
    TermManager tm;
    FPSolverInterface front(&conf.theory.fp, &tm, nullptr);
    // The cast tells the type of the back end made for the mode; the refusal below shows that the
    // front passes the call on to it.
    EXPECT_NE(nullptr, dynamic_cast<FpBvLazySolver*>(front.get_back_end()));
    EXPECT_THROW(front.set_fp_bv_combination(nullptr), Exception);
}

// Random atoms over two Float(3,2) variables, assumed in random polarities,
// with push and pop; values by IEEEFloat.
TEST(FpLazyRandom, ConflictsUnsatAloneModelsSatisfy)
{
    // A fixed seed makes the rounds repeatable.
    std::mt19937 rng(31337);
    IEEEFloat::format const f(3, 2);
    Configuration conf;
    conf.theory.fp.mode = 0;
    TermManager tm;
    // One solver serves all the rounds, so each must undo what it did; anything left over would
    // show up as a wrong conflict in a later round.
    FpBvLazySolver s(&conf.theory.fp, &tm);
    Term_ const* vars[2] = {tm.make_constant(tm.make_symbol("x", tm.get_fp_type(3, 2))),
                            tm.make_constant(tm.make_symbol("y", tm.get_fp_type(3, 2)))};
    // Indexed by the same number that eval casts to IEEEFloat::rounding_mode, so the order here
    // has to agree with that enumeration.
    Term_ const* rms[4] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                           tm.make_fprounding_minus_inf()};
    // A term and its evaluator over (x, y) as IEEEFloat values.
    struct Node {
        Term_ const* term;
        int op;   // 0 leaf var, 1 numeral, 2 add, 3 mul, 4 neg, 5 abs
        int a, b; // children (nodes) or the variable index
        int rm;
        long bits;
    };
    int conflicts = 0;
    int consistent = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<Node> nodes;
        auto leaf = [&]() {
            // One leaf in three is a numeral drawn from all 64 patterns, so NaN, infinities,
            // subnormals and both zeros occur.
            if (rng() % 3 == 0) {
                long const bits = static_cast<long>(rng() % 64);
                nodes.push_back({tm.make_fp_bits_number(QNumber(bits), 3, 2), 1, 0, 0, 0, bits});
            } else {
                int const v = static_cast<int>(rng() % 2);
                nodes.push_back({vars[v], 0, v, 0, 0, 0});
            }
            return static_cast<int>(nodes.size()) - 1;
        };
        auto term = [&]() {
            int const l = leaf();
            int const op = static_cast<int>(rng() % 6);
            // Draws 0 and 1 return the leaf itself; 2 to 5 are the operator codes of Node. A term
            // thus has at most one operator over leaves.
            if (op < 2) {
                return l;
            }
            if (op == 4 || op == 5) {
                Term_ const* t = op == 4 ? tm.make_fp_neg(nodes[l].term) : tm.make_fp_abs(nodes[l].term);
                nodes.push_back({t, op, l, 0, 0, 0});
                return static_cast<int>(nodes.size()) - 1;
            }
            int const r = leaf();
            int const rm = static_cast<int>(rng() % 4);
            Term_ const* t = op == 2 ? tm.make_fp_add(rms[rm], nodes[l].term, nodes[r].term)
                                     : tm.make_fp_mul(rms[rm], nodes[l].term, nodes[r].term);
            nodes.push_back({t, op, l, r, rm, 0});
            return static_cast<int>(nodes.size()) - 1;
        };
        // A std::function so that the lambda can call itself through the captured reference. It
        // recomputes a term's value from the two variable values, without the solver.
        std::function<IEEEFloat(int, IEEEFloat const&, IEEEFloat const&)> eval =
            [&](int n, IEEEFloat const& vx, IEEEFloat const& vy) -> IEEEFloat {
            Node const& d = nodes[static_cast<std::size_t>(n)];
            switch (d.op) {
            case 0:
                return d.a == 0 ? vx : vy;
            case 1:
                return IEEEFloat::from_bits(QNumber(d.bits), f);
            case 4: {
                IEEEFloat v = eval(d.a, vx, vy);
                v.self_neg();
                return v;
            }
            case 5: {
                IEEEFloat v = eval(d.a, vx, vy);
                // The absolute value of a NaN is NaN, so it is returned as it is.
                if (!v.is_nan()) {
                    v.set_sign(false);
                }
                return v;
            }
            default: {
                IEEEFloat v = eval(d.a, vx, vy);
                // The mode is set on the left operand before the compound operation, which rounds
                // its result into that operand.
                v.set_rounding_mode(IEEEFloat::rounding_mode(d.rm));
                IEEEFloat const w = eval(d.b, vx, vy);
                if (d.op == 2) {
                    v += w;
                } else {
                    v *= w;
                }
                return v;
            }
            }
        };
        // Atoms: 0 fp.lt, 1 fp.leq, 2 fp.eq, 3 isNaN, 4 isZero, 5 isNegative.
        struct Atom {
            // a and b are node indices; the three unary kinds do not read b.
            Term_ const* term;
            int kind, a, b;
        };
        std::vector<Atom> atoms;
        auto truth = [&](Atom const& at, IEEEFloat const& vx, IEEEFloat const& vy) {
            IEEEFloat const u = eval(at.a, vx, vy);
            switch (at.kind) {
            case 0:
                return u < eval(at.b, vx, vy);
            case 1:
                return u <= eval(at.b, vx, vy);
            case 2:
                return u == eval(at.b, vx, vy);
            case 3:
                return u.is_nan();
            case 4:
                return u.is_zero();
            default:
                // The sign test is false for NaN but true for -0, unlike a comparison with zero.
                return !u.is_nan() && u.get_sign();
            }
        };
        s.push_backtrack_point();
        std::vector<std::pair<Atom, bool>> assumed;
        int const n = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < n; ++i) {
            int const a = term();
            // The second term is built for unary kinds too, so b is a valid index even where it
            // goes unread.
            int const b = term();
            int const kind = static_cast<int>(rng() % 6);
            Term_ const* ta = nodes[static_cast<std::size_t>(a)].term;
            Term_ const* tb = nodes[static_cast<std::size_t>(b)].term;
            Term_ const* t = kind == 0   ? tm.make_fp_lt(ta, tb)
                             : kind == 1 ? tm.make_fp_le(ta, tb)
                             : kind == 2 ? tm.make_fp_equal(ta, tb)
                             : kind == 3 ? tm.make_fp_isnan(ta)
                             : kind == 4 ? tm.make_fp_iszero(ta)
                                         : tm.make_fp_isneg(ta);
            // An atom the solver declines, as it did p in the first test, is neither assumed nor
            // recorded.
            if (!s.tell_atom(t).first) {
                continue;
            }
            bool const neg = rng() % 2 == 0;
            s.new_decision_level();
            s.assume(TheoryLit(t, neg));
            assumed.push_back({Atom{t, kind, a, b}, neg});
        }
        if (s.check(false)) {
            ++consistent;
            IEEEFloat vx = IEEEFloat::from_bits(QNumber(0), f);
            IEEEFloat vy = vx;
            for (int v = 0; v < 2; ++v) {
                Term_ const* value = s.get_model_value(vars[v]);
                // A variable without a model value, for instance one that occurs in no assumed
                // atom, is read as +0; the literals must hold even so.
                QNumber bits(0);
                if (value != nullptr) {
                    ASSERT_TRUE(tm.is_number(value->get_symbol(), &bits));
                }
                (v == 0 ? vx : vy) = IEEEFloat::from_bits(bits, f);
            }
            for (auto const& a : assumed) {
                // a.second is the negation flag, so a literal holds when it differs from the
                // atom's truth: a negated atom, flag true, needs truth false.
                EXPECT_NE(a.second, truth(a.first, vx, vy)) << a.first.term->to_str();
            }
        } else {
            ++conflicts;
            std::vector<TheoryLit> out;
            s.get_conflict(out);
            ASSERT_FALSE(out.empty());
            std::vector<std::pair<Atom, bool>> in_conflict;
            for (TheoryLit l : out) {
                // Atom and sign must both match, so a conflict cannot blame a literal with the
                // wrong polarity.
                auto it = std::find_if(assumed.begin(), assumed.end(), [&](std::pair<Atom, bool> const& a) {
                    return a.first.term == l.atom() && a.second == l.is_negated();
                });
                ASSERT_NE(assumed.end(), it) << "not an assumed literal: " << l.atom()->to_str();
                in_conflict.push_back(*it);
            }
            // Tries all 64 * 64 = 4096 pairs of patterns. If one satisfies every literal named,
            // the conflict left out something it depended on or is simply wrong.
            for (long bx = 0; bx < 64; ++bx) {
                for (long by = 0; by < 64; ++by) {
                    IEEEFloat const vx = IEEEFloat::from_bits(QNumber(bx), f);
                    IEEEFloat const vy = IEEEFloat::from_bits(QNumber(by), f);
                    bool all = true;
                    for (auto const& a : in_conflict) {
                        all = all && a.second != truth(a.first, vx, vy);
                    }
                    ASSERT_FALSE(all) << "conflict satisfied at " << bx << ", " << by;
                }
            }
        }
        // Undone in the reverse order of setting up: levels first, then the atoms from last to
        // first, then the backtrack point. An atom drawn twice was told twice and is retracted
        // twice.
        s.cancel_until(0);
        for (auto it = assumed.rbegin(); it != assumed.rend(); ++it) {
            s.retract_atom(it->first.term);
        }
        s.pop_backtrack_point();
    }
    // Both outcomes must occur more than five times in the 40 rounds, or one of the two branches
    // would go almost untested.
    EXPECT_GT(conflicts, 5);
    EXPECT_GT(consistent, 5);
}

} // namespace
} // namespace bron
