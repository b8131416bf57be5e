// Random conjunctions of integer constraints in a box, decided by the LA
// solver with its integer layer under a small search that asserts the
// layer's lemmas, with the internal branch and bound, the unit-cube test and
// proofs each on and off and branch limits 0, 1 and 5: the answer must match
// enumeration of the box, every lemma must hold at every integer point of a
// wider box, every conflict must have no integer point there, every
// equational conflict's proof must combine its equalities into one whose gcd
// does not divide its constant, and every model, after the mutation for
// theory combination, must be integral and satisfy the conjunction,
// disequalities included. A few fixed conjunctions go first, so that the
// coverage checks hold whatever the seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>

#include "foundation/configuration.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/laz/diophantine_system.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace {

// No conjunction here has more than four variables, so enumerating the box costs at most 7^4 =
// 2401 points.
constexpr long kBox = 3;  // the problem's box
// Larger than kBox so that points outside the problem's own bounds are tried too: a conflict that
// leaves out a box bound it depends on is caught there. With four variables one check visits up to
// 11^4 = 14641 points.
constexpr long kWide = 5; // where lemmas and conflicts are checked

// One instance decides one conjunction. Settings::apply must fill conf and create la first, box()
// then fills vars and index, and search() comes last, since the point checks size their points by
// vars. la points into conf and tm; declared after them, it is destroyed before them.
struct Differential {
    Configuration conf;
    TermManager tm;
    std::unique_ptr<LaSolverInterface> la;
    std::vector<Term_ const*> vars;
    hsh::HashMap<int, int> index; // LA variable -> position in vars
    hsh::HashSet<Term_ const*> told;
    // Grows over the whole search and is not cut back on backtracking: a lemma holds at every
    // integer point, so one learned in a failed branch still applies in its siblings.
    std::vector<std::vector<TheoryLit>> lemmas;
    int eq_sub_proofs = 0;
    int bb_lemmas = 0;
    int conflicts = 0;
    int models = 0;

    // A literal as integer data: coefficients by position, relation, constant.
    struct Lin {
        std::vector<QNumber> coeffs;
        la::LinearTerm::op op;
        QNumber k;
    };

    // Folds the literal's polarity into the relation, so holds() never deals with negation.
    // Variables the atom does not mention keep coefficient 0. box() must have filled vars and
    // index before this runs.
    Lin linear(TheoryLit l)
    {
        la::LinearTerm t = la->get_mapper().make_linear(l.atom(), l.is_negated());
        Lin out{std::vector<QNumber>(vars.size()), t.relation, t.constant};
        for (const la::Equation::VarCoeff& vc : t.sum) {
            auto found = index.find(vc.var);
            EXPECT_TRUE(found != index.end()) << "unknown variable " << vc.var;
            // EXPECT_TRUE reports the unknown variable but does not stop, so the iterator is
            // tested again before it is dereferenced.
            if (found != index.end()) {
                out.coeffs[static_cast<std::size_t>(found->second)] = vc.coeff;
            }
        }
        return out;
    }

    // Evaluates the literal exactly at p. For 2x0 - 2x1 <= 1 at (1, 0) the sum is 2, c becomes 1
    // and the answer is false.
    static bool holds(const Lin& l, const std::vector<long>& p)
    {
        QNumber sum;
        for (std::size_t i = 0; i < p.size(); ++i) {
            sum += l.coeffs[i] * QNumber(p[i]);
        }
        const int c = sum < l.k ? -1 : sum == l.k ? 0 : 1;
        switch (l.op) {
        case la::LinearTerm::LT:
            return c < 0;
        case la::LinearTerm::LE:
            return c <= 0;
        case la::LinearTerm::EQ:
            return c == 0;
        case la::LinearTerm::NE:
            return c != 0;
        case la::LinearTerm::GE:
            return c >= 0;
        // Whatever relation is not named above is read as a strict greater-than.
        default:
            return c > 0;
        }
    }

    // Calls f on every point of [-r, r]^n until it answers false; whether it never did.
    bool all_points(long r, const std::function<bool(const std::vector<long>&)>& f) const
    {
        // Starts in the lowest corner. With no variables p is empty: f is called once and the walk
        // ends.
        std::vector<long> p(vars.size(), -r);
        for (;;) {
            if (!f(p)) {
                return false;
            }
            // Steps like an odometer whose first digit turns fastest: coordinates already at r
            // fall back to -r and the next one goes up. With r = 3, (3, 3, 0) is followed by (-3,
            // -3, 1).
            std::size_t i = 0;
            while (i < p.size() && p[i] == r) {
                p[i++] = -r;
            }
            // Each coordinate was at r, so the highest corner has just been visited and f never
            // answered false.
            if (i == p.size()) {
                return true;
            }
            ++p[i];
        }
    }

    void tell(Term_ const* atom)
    {
        // The set remembers what was told, so search() can call this for its whole literal list on
        // every descent while the solver hears of an atom once.
        if (told.insert(atom).second) {
            la->tell_atom(atom);
        }
    }

    // Checks a conflict on its own, without the rest of the search's literals. search() calls it
    // before backtracking, and it releases the proof it fetches.
    void check_conflict(const std::vector<TheoryLit>& lits)
    {
        ++conflicts;
        std::vector<Lin> ls;
        for (TheoryLit l : lits) {
            ls.push_back(linear(l));
        }
        // The callback answers true as soon as one literal fails at p, so false means a point
        // where they all hold. An empty conflict fails this check at the first point.
        const bool none = all_points(kWide, [&](const std::vector<long>& p) {
            for (Lin const& l : ls) {
                if (!holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(none) << "a conflict with an integer point";
        proof::Proof* proof = la->get_conflict_proof();
        // The cast gives null for a null proof as well as for another kind of proof; the
        // combination is then not checked.
        if (auto* sub = dynamic_cast<laz::LaZEqSubProof*>(proof)) {
            ++eq_sub_proofs;
            EXPECT_EQ(sub->constraints.size(), sub->coeffs.size());
            laz::Equation sum;
            for (std::size_t i = 0; i < sub->constraints.size(); ++i) {
                la::LinearTerm t = la->get_mapper().linear_term(sub->constraints[i]);
                EXPECT_EQ(la::LinearTerm::EQ, t.relation);
                laz::Equation e(t.sum);
                // An Equation stands for sum + constant = 0, so the constant of sum = k changes
                // sides: 2x + 2y = 3 enters as 2x + 2y - 3.
                e.add_const(t.constant.neg());
                // Adds the equality times its multiplier. For x - 2y = 0 and x - 2w - 1 = 0 with
                // multipliers 1 and -1 the result is -2y + 2w + 1 = 0, whose gcd 2 does not divide
                // 1.
                sum.comb_with(e, sub->coeffs[i]);
            }
            EXPECT_TRUE(laz::DiophantineSystem::infeasible(sum)) << sum;
        }
        proof::Proof::release(proof);
    }

    // The mirror of check_conflict: a lemma is a disjunction, so one true literal settles a point,
    // and a point where none holds refutes the lemma. An empty lemma therefore fails.
    void check_lemma(const std::vector<TheoryLit>& lits, bool bb)
    {
        bb_lemmas += bb ? 1 : 0;
        std::vector<Lin> ls;
        for (TheoryLit l : lits) {
            ls.push_back(linear(l));
        }
        const bool valid = all_points(kWide, [&](const std::vector<long>& p) {
            for (Lin const& l : ls) {
                if (holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(valid) << "a lemma false at an integer point";
    }

    // Whether the literal set decides l: 1 true, -1 false, 0 open.
    static int value(const std::vector<TheoryLit>& set, TheoryLit l)
    {
        for (TheoryLit s : set) {
            if (s == l) {
                return 1;
            }
            // The same atom in a different literal is the opposite polarity, so l is false under
            // the set.
            if (s.atom() == l.atom()) {
                return -1;
            }
        }
        return 0;
    }

    // Depth-first search over the lemmas; lits are assumed from level `level` on.
    bool search(std::vector<TheoryLit> lits, int level, int depth)
    {
        // Ends a run of splits that never closes as a test failure instead of endless recursion.
        if (depth > 60) {
            ADD_FAILURE() << "search too deep";
            return false;
        }
        // The level opened here holds whatever this call assumes, so cancel_until(level) undoes it
        // in one step. A caller has already cancelled to the same level, which is why the full
        // literal list is assumed again.
        la->new_decision_level();
        bool ok = true;
        for (TheoryLit l : lits) {
            tell(l.atom());
            // assume() stands on the left of && so that it still runs for the remaining literals
            // after one has failed.
            ok = la->assume(l) && ok;
        }
        for (int round = 0; round < 30; ++round) {
            // Once an assumption has failed, check() is skipped and the conflict is fetched
            // directly.
            ok = ok && la->check(false);
            if (!ok) {
                std::vector<TheoryLit> conflict;
                la->get_conflict(conflict);
                check_conflict(conflict);
                la->cancel_until(level);
                return false;
            }
            bool fetched = false;
            // Drains the queue, checking each lemma as it comes. A lemma counts as a branch and
            // bound one only when its proof is of that kind. The proof obtained for the handle is
            // released here.
            while (la->has_lemmas()) {
                std::vector<TheoryLit> lemma;
                TheoryLemmaInfo info = la->get_lemma(lemma);
                proof::Proof* p = la->get_lemma_proof(info.handle);
                check_lemma(lemma, dynamic_cast<laz::LaZBBLemma*>(p) != nullptr);
                proof::Proof::release(p);
                lemmas.push_back(lemma);
                fetched = true;
            }
            // Looks for the first clause, old or new, that no assumed literal satisfies, and
            // branches on it. Clauses already satisfied need no decision.
            for (auto const& clause : lemmas) {
                bool satisfied = false;
                for (TheoryLit l : clause) {
                    satisfied = satisfied || value(lits, l) == 1;
                }
                if (satisfied) {
                    continue;
                }
                // Backtracks before descending, because the recursive call opens its own level
                // under the same number.
                la->cancel_until(level);
                for (TheoryLit l : clause) {
                    // Literals already false are passed over. If none is open, no branch is made
                    // and the clause itself refutes the set.
                    if (value(lits, l) == 0) {
                        std::vector<TheoryLit> more = lits;
                        more.push_back(l);
                        if (search(more, level, depth + 1)) {
                            return true;
                        }
                    }
                }
                // Any solution would make some literal of this clause true, and each candidate has
                // failed, so the set has none.
                return false;
            }
            // The clauses are satisfied and this round brought no new lemma, so the answer stands.
            // Had lemmas been fetched, check() would run again before the model is trusted.
            if (!fetched) {
                // The model is read before cancel_until, while the literals are still assumed.
                check_model(lits);
                la->cancel_until(level);
                return true;
            }
        }
        ADD_FAILURE() << "lemmas never settled";
        la->cancel_until(level);
        return false;
    }

    // Follows the order theory combination uses: the abstract model with its mutation first, then
    // bounds and equal pairs read from it, and then the concrete values. lits includes literals
    // added from lemmas, so those are tested at the point as well.
    void check_model(const std::vector<TheoryLit>& lits)
    {
        la->build_abstract_model();
        // The mutation keeps the main assignment within every bound.
        la::Solver* s = la->get_simplex();
        for (int v : s->tableau_.get_all_variables()) {
            la::DNumber value;
            if (!s->get_abstract_value(v, &value)) {
                continue;
            }
            EXPECT_TRUE(s->lower(v) <= value && value <= s->upper(v)) << "variable " << v << " out of bounds";
        }
        // Two variables the abstract model calls equal are equal in the model.
        std::vector<std::pair<std::size_t, std::size_t>> same;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            for (std::size_t j = i + 1; j < vars.size(); ++j) {
                // The result is compared with 0, as in a three-way comparison: 0 means equal.
                if (la->equal_in_model(vars[i], vars[j]) == 0) {
                    same.emplace_back(i, j);
                }
            }
        }
        la->build_model();
        std::vector<long> p;
        for (Term_ const* v : vars) {
            Term_ const* value = la->get_model_value(v);
            QNumber q;
            // is_number also fills q. A failed ASSERT leaves check_model alone; search() goes on
            // and still reports the set satisfiable.
            ASSERT_TRUE(value != nullptr && tm.is_number(value->get_symbol(), &q));
            ASSERT_TRUE(q.is_integral()) << q;
            p.push_back(q.small_num());
        }
        std::string point;
        for (long c : p) {
            point += " " + std::to_string(c);
        }
        for (TheoryLit l : lits) {
            EXPECT_TRUE(holds(linear(l), p)) << (l.is_negated() ? "not " : "") << l.atom()->to_str() << " at" << point;
        }
        for (auto const& ij : same) {
            EXPECT_EQ(p[ij.first], p[ij.second]);
        }
        ++models;
    }

    // n integer variables x0.. in the box, told and shared; the box's literals.
    std::vector<TheoryLit> box(int n)
    {
        std::vector<TheoryLit> lits;
        for (int v = 0; v < n; ++v) {
            Term_ const* x = tm.make_constant(tm.make_symbol("x" + std::to_string(v), tm.get_integer_type()));
            vars.push_back(x);
            lits.emplace_back(tm.make_leq(tm.make_number(QNumber(-kBox)), x), false);
            lits.emplace_back(tm.make_leq(x, tm.make_number(QNumber(kBox))), false);
        }
        for (TheoryLit l : lits) {
            tell(l.atom());
        }
        for (int v = 0; v < n; ++v) {
            // The variable ids are read after the bounds were told. index then lets linear() turn
            // an id back into a position in vars.
            index[la->get_mapper().variable(vars[static_cast<std::size_t>(v)], true)] = v;
            // Makes x an interface term, one of those whose equalities in the model check_model
            // compares.
            la->notify_interface_term(vars[static_cast<std::size_t>(v)]);
        }
        return lits;
    }

    // 0 + c0 * x0 + c1 * x1 + ...
    Term_ const* sum(const std::vector<long>& coeffs)
    {
        // Starting from 0 keeps a sum defined when there are no coefficients. There must not be
        // more coefficients than variables made by box().
        Term_ const* s = tm.make_number(QNumber(0));
        for (std::size_t i = 0; i < coeffs.size(); ++i) {
            s = tm.make_plus(s, tm.make_times(tm.make_number(QNumber(coeffs[i])), vars[i]));
        }
        return s;
    }

    // Whether the literals have a common point in the box (they are told too).
    bool satisfiable(const std::vector<TheoryLit>& lits)
    {
        std::vector<Lin> ls;
        for (TheoryLit l : lits) {
            tell(l.atom());
            ls.push_back(linear(l));
        }
        // all_points answers true when every point breaks some literal, hence the negation.
        // Searching kBox is enough because the box's own bounds are among the literals.
        return !all_points(kBox, [&](const std::vector<long>& p) {
            for (auto const& l : ls) {
                if (!holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
    }

    uint64_t stat(const char* name) const
    {
        for (auto const& kv : la->get_stats()) {
            if (kv.first == name) {
                return std::stoull(kv.second);
            }
        }
        // An unknown name reads as 0, so a renamed counter shows up as a failed coverage check at
        // the end of the test.
        return 0;
    }
};

// The integer layer's options for one conjunction.
struct Settings {
    bool proofs;
    int cuts;
    bool elimination;
    bool internal;
    bool cube;
    int limit;

    // The settings of random round r: every combination comes round.
    static Settings of_round(int r)
    {
        const int limits[] = {0, 1, 5};
        // Different divisors keep the options from changing in step. Round 17 gives proofs off,
        // cuts 5 % 4 = 1, elimination on, internal search on, cube on and limit 5.
        return {r % 2 == 0, (r / 3) % 4, r % 5 != 4, (r / 2) % 4 != 3, (r / 8) % 2 == 0, limits[r % 3]};
    }
    void apply(Differential& d) const
    {
        d.conf.proof_generation = proofs;
        d.conf.theory.la.laz_cuts_from_proofs_mode = cuts;
        d.conf.theory.la.laz_equality_elimination = elimination;
        d.conf.theory.la.laz_internal_branch_and_bound = internal;
        d.conf.theory.la.laz_unit_cube_test = cube;
        d.conf.theory.la.laz_internal_branch_and_bound_limit = limit;
        // Built last, over the options just written. Until this has run d.la is null and box()
        // cannot be called.
        d.la.reset(new LaSolverInterface(&d.conf.theory.la, &d.tm));
    }
    std::string text() const
    {
        return "proofs " + std::to_string(proofs) + " cuts " + std::to_string(cuts) + " elimination " +
               std::to_string(elimination) + " internal " + std::to_string(internal) + " cube " + std::to_string(cube) +
               " limit " + std::to_string(limit);
    }
};

// What the conjunctions decided so far covered.
struct Tally {
    int conjunctions = 0;
    int sat = 0;
    int eq_sub = 0;
    int bb = 0;
    uint64_t internal_calls = 0;
    uint64_t internal_conflicts = 0;
    uint64_t internal_timeouts = 0;

    // Decides the literals with d and checks the answer against enumeration.
    void decide(Differential& d, const std::vector<TheoryLit>& lits, const std::string& name)
    {
        std::string text = name;
        for (TheoryLit l : lits) {
            text += std::string("\n  ") + (l.is_negated() ? "not " : "") + l.atom()->to_str();
        }
        SCOPED_TRACE(text);
        // Enumeration comes first and also tells the atoms, so the solver knows them before the
        // search assumes any.
        const bool expected = d.satisfiable(lits);
        EXPECT_EQ(expected, d.search(lits, 0, 0));
        ++conjunctions;
        // Counts by enumeration, not by the solver's answer, so a wrong answer does not distort
        // the coverage.
        sat += expected ? 1 : 0;
        eq_sub += d.eq_sub_proofs;
        bb += d.bb_lemmas;
        // d is new for each conjunction, so its counters are added here once, after its search has
        // ended.
        internal_calls += d.stat("num internal branch and bound calls");
        internal_conflicts += d.stat("num internal branch and bound conflicts");
        internal_timeouts += d.stat("num internal branch and bound timeouts");
    }
};

// Conjunctions that exercise a path whatever the random ones do.
struct FixedCase {
    const char* name;
    Settings settings;
    int vars;
    struct Atom {
        std::vector<long> coeffs;
        int kind; // 0 sum <= k, 1 k <= sum, 2 sum = k
        // The bound or right-hand side that kind refers to; coeffs go by position and may be
        // shorter than vars.
        long k;
        bool negated;
    };
    std::vector<Atom> atoms;
};

// Settings are listed as proofs, cuts, elimination, internal, cube, limit. The strict sum > 1 of
// the last case is written as sum <= 1 with negated set.
const FixedCase kFixedCases[] = {
    {"1 <= 2x0 - 2x1 <= 1: the line has no integer point in the box, so the internal search runs out of branches",
     {false, 0, true, true, true, 5},
     2,
     {{{2, -2}, 1, 1, false}, {{2, -2}, 0, 1, false}}},
    {"3x0 - 4x1 + 3x2 = 3, -2x0 >= -5 with proofs: x0 is read through its substitution, and the mutation must "
     "keep that within x0's bounds",
     {true, 0, true, false, true, 5},
     3,
     {{{-2, 0, 0}, 1, -5, false}, {{3, -4, 3}, 2, 3, false}}},
    {"-5x0 - 3x1 - 4x3 > 1, 2x0 + 3x2 + 5x3 = 6: the model is read straight from the simplex, so the mutation must "
     "keep substituted variables integral",
     {false, 1, true, false, false, 0},
     4,
     {{{-5, -3, 0, -4}, 0, 1, true}, {{2, 0, 3, 5}, 2, 6, false}}},
};

TEST(LazDifferential, ConjunctionsInABoxAgreeWithEnumeration)
{
    Tally tally;
    for (FixedCase const& c : kFixedCases) {
        Differential d;
        c.settings.apply(d);
        std::vector<TheoryLit> lits = d.box(c.vars);
        for (FixedCase::Atom const& a : c.atoms) {
            Term_ const* sum = d.sum(a.coeffs);
            Term_ const* k = d.tm.make_number(QNumber(a.k));
            Term_ const* atom = a.kind == 0 ? d.tm.make_leq(sum, k) : a.kind == 1 ? d.tm.make_leq(k, sum) : d.tm.make_equal(sum, k);
            lits.emplace_back(atom, a.negated);
        }
        tally.decide(d, lits, std::string(c.name) + ": " + c.settings.text());
    }
    // BRON_LAZ_SEED and BRON_LAZ_ROUNDS run other and longer series by hand.
    char const* seed_text = std::getenv("BRON_LAZ_SEED");
    char const* rounds_text = std::getenv("BRON_LAZ_ROUNDS");
    // The default seed makes a plain run repeatable. The numbers below are drawn with % instead of
    // the library's distributions, whose results differ between implementations.
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 515u);
    const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 240;
    for (int round = 0; round < rounds; ++round) {
        Differential d;
        const Settings settings = Settings::of_round(round);
        settings.apply(d);
        const int n = 2 + static_cast<int>(rng() % 3);
        std::vector<TheoryLit> lits = d.box(n);
        const int atoms = 2 + static_cast<int>(rng() % 3);
        for (int a = 0; a < atoms; ++a) {
            std::vector<long> coeffs;
            for (int v = 0; v < n; ++v) {
                // A third of the draws force a zero so that sparse rows occur; the others lie in
                // -5..5, where zero can come up again.
                coeffs.push_back(rng() % 3 == 0 ? 0 : static_cast<long>(rng() % 11) - 5);
            }
            Term_ const* sum = d.sum(coeffs);
            Term_ const* k = d.tm.make_number(QNumber(static_cast<long>(rng() % 13) - 6));
            const int kind = static_cast<int>(rng() % 3);
            Term_ const* atom = kind == 0 ? d.tm.make_leq(sum, k) : kind == 1 ? d.tm.make_leq(k, sum) : d.tm.make_equal(sum, k);
            // A sum without variables folds to a truth value, which leaves no atom to assert.
            if (atom == d.tm.make_true() || atom == d.tm.make_false()) {
                continue;
            }
            // A negated equality becomes a disequality, the one relation that splits into two
            // sides.
            const TheoryLit l(atom, rng() % 3 == 0);
            // The search takes a literal set, which cannot hold an atom in both polarities.
            if (std::none_of(lits.begin(), lits.end(), [&](TheoryLit m) { return m.atom() == atom; })) {
                lits.push_back(l);
            }
        }
        tally.decide(d, lits, "round " + std::to_string(round) + ": " + settings.text());
    }
    // Agreement alone would also hold if the internal search or the proofs had never run, so these
    // demand that each path was taken and that both answers occurred.
    EXPECT_GT(tally.internal_calls, 0u);
    EXPECT_GT(tally.internal_conflicts, 0u);
    EXPECT_GT(tally.internal_timeouts, 0u);
    EXPECT_GT(tally.sat, 0);
    EXPECT_LT(tally.sat, tally.conjunctions);
    EXPECT_GT(tally.bb, 0);
    EXPECT_GT(tally.eq_sub, 0);
}

} // namespace
} // namespace bron
