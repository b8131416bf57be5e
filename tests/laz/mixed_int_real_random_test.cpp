// Random scripts over real and integer variables joined by is_int, to_int and
// to_real: every answer is compared with z3's and every model is read back
// variable by variable and checked against each assertion by exact rational
// evaluation. Each script has a time budget; running past it fails where z3
// decides the script (it does so at once), and is only counted elsewhere.
//
// Under proof generation every unsat answer's proof is exported whole.
//
// BRON_MIXED_SEED and BRON_MIXED_ROUNDS run other and longer series by hand,
// BRON_MIXED_BUDGET sets the seconds per script (10), BRON_MIXED_SHOW prints
// each script, BRON_MIXED_KEEP_GOING runs on past a failed script and
// BRON_MIXED_OPTIONS=key=value,... adds options to every setting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/exception.h"
#include "foundation/termination_test.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "tests/laz/lia_env_util.h"
#include "z3_oracle.h"
#include "deadline.h"

namespace bron {
namespace {

using laz_test::make_env;
using laz_test::Settings;

// Rounds take these in turn by index, so the default 24 rounds give each of the six settings four
// scripts. The pairs hold pointers to string literals, which stay valid in every copy.
const std::vector<Settings> kSettings = {
    {},
    {{"theory.la.laz_cuts_from_proofs_mode", "0"}, {"random_seed", "11"}},
    {{"preprocessor.toplevel_propagation", "false"}, {"preprocessor.simplification", "0"}},
    {{"theory.la.laz_internal_branch_and_bound", "false"}},
    {{"proof_generation", "true"}},
    {{"theory.la.laz_equality_elimination", "false"}},
};

// The settings with the options of BRON_MIXED_OPTIONS after them.
Settings with_knob_options(const Settings& settings)
{
    // Kept for the run: the settings point into it.
    static const std::vector<test::KnobOption> extra = test::knob_options("BRON_MIXED_OPTIONS");
    // The given options keep their place and the extra ones follow. make_env sets options in list
    // order, so a key present in both is set a second time with the extra value.
    Settings out(settings);
    for (const test::KnobOption& o : extra) {
        // Only pointers are stored, so the strings behind them must outlive the returned settings;
        // the static vector sees to that.
        out.emplace_back(o.key.c_str(), o.value.c_str());
    }
    return out;
}

// sum of coeff * var + constant; var < 0 names the integer variable -var - 1
// (read through to_real), var >= 0 the real variable var.
struct Sum {
    // A variable may occur in two terms. They are never merged: the text prints both and the
    // evaluator adds both.
    std::vector<std::pair<QNumber, int>> terms;
    QNumber constant;
};

// An atom with an optional negation. IS_INT reads only a and leaves b an empty sum; the other
// kinds compare a, or its to_int, with b.
struct Lit {
    enum Kind { IS_INT, LE, LT, EQ, TO_INT_EQ, TO_INT_LE } kind;
    bool neg;
    Sum a, b;  // b: for the to_int kinds an integer sum
};

struct Script {
    int reals = 0;
    int ints = 0;
    // A conjunction of disjunctions: each clause becomes one assert, and a model must satisfy at
    // least one literal in each.
    std::vector<std::vector<Lit>> clauses;
};

// Writes a Real constant. SMT-LIB has no negative literals, so the sign becomes an application
// around the absolute value: 3 gives 3.0 and -5/6 gives (- (/ 5.0 6.0)).
std::string number(const QNumber& q)
{
    const QNumber a = q.sign() < 0 ? q.neg() : q;
    std::string t = a.is_integral() ? a.to_str() + ".0" : "(/ " + a.get_num().to_str() + ".0 " + a.get_den().to_str() + ".0)";
    return q.sign() < 0 ? "(- " + t + ")" : t;
}

// The Int counterpart, without the .0 that would make the constant a Real: -2 gives (- 2). The
// value must be integral, as the coefficients and constants of int_sum are.
std::string int_number(const QNumber& q) { return q.sign() < 0 ? "(- " + q.neg().to_str() + ")" : q.to_str(); }

// Undoes the encoding in Sum: 0 is r0, -1 is x0 and -2 is x1. The offset of one is needed because
// 0 already names a real variable.
std::string var_text(int v) { return v >= 0 ? "r" + std::to_string(v) : "x" + std::to_string(-v - 1); }

// (op a b ...), or the one part alone.
std::string nary(const std::string& op, const std::vector<std::string>& parts)
{
    // SMT-LIB's + and or take at least two arguments, so a lone part must stand without the
    // operator. Callers pass at least one part: sums add their constant and generated clauses have
    // a literal.
    if (parts.size() == 1) {
        return parts[0];
    }
    std::string out = "(" + op;
    for (const std::string& p : parts) {
        out += " " + p;
    }
    return out + ")";
}

// Every part has sort Real, integer variables being wrapped in to_real. For 1/2 r0 - x0 the text
// is (+ (* (/ 1.0 2.0) r0) (* (- 1.0) (to_real x0)) 0.0).
std::string real_text(const Sum& s)
{
    std::vector<std::string> parts;
    for (const auto& t : s.terms) {
        const std::string v = t.second >= 0 ? var_text(t.second) : "(to_real " + var_text(t.second) + ")";
        parts.push_back("(* " + number(t.first) + " " + v + ")");
    }
    // The constant is written even when it is zero, so that a sum without terms, such as one side
    // of a box bound, still yields a number.
    parts.push_back(number(s.constant));
    return nary("+", parts);
}

// Adds no conversions, so every term must name an integer variable; a real one would make the text
// ill-sorted.
std::string int_text(const Sum& s)
{
    std::vector<std::string> parts;
    for (const auto& t : s.terms) {
        parts.push_back("(* " + int_number(t.first) + " " + var_text(t.second) + ")");
    }
    parts.push_back(int_number(s.constant));
    return nary("+", parts);
}

std::string lit_text(const Lit& l)
{
    std::string a;
    switch (l.kind) {
    case Lit::IS_INT: a = "(is_int " + real_text(l.a) + ")"; break;
    case Lit::LE: a = "(<= " + real_text(l.a) + " " + real_text(l.b) + ")"; break;
    case Lit::LT: a = "(< " + real_text(l.a) + " " + real_text(l.b) + ")"; break;
    case Lit::EQ: a = "(= " + real_text(l.a) + " " + real_text(l.b) + ")"; break;
    // to_int yields an Int, so the right side is printed by int_text, while its argument is still
    // a Real sum.
    case Lit::TO_INT_EQ: a = "(= (to_int " + real_text(l.a) + ") " + int_text(l.b) + ")"; break;
    case Lit::TO_INT_LE: a = "(<= (to_int " + real_text(l.a) + ") " + int_text(l.b) + ")"; break;
    }
    return l.neg ? "(not " + a + ")" : a;
}

std::string script_text(const Script& s)
{
    std::ostringstream out;
    // The text ends without a check-sat: run_script appends one for z3, and the environment takes
    // the assertions as a formula and is checked by a separate call.
    out << "(set-logic QF_LIRA)\n";
    for (int v = 0; v < s.reals; ++v) {
        out << "(declare-fun r" << v << " () Real)\n";
    }
    for (int v = 0; v < s.ints; ++v) {
        out << "(declare-fun x" << v << " () Int)\n";
    }
    for (const auto& c : s.clauses) {
        std::vector<std::string> lits;
        for (const Lit& l : c) {
            lits.push_back(lit_text(l));
        }
        out << "(assert " << nary("or", lits) << ")\n";
    }
    return out.str();
}

class Generator {
public:
    // The generator is shared by reference, so successive calls to make continue one random
    // sequence. To reach a given round of a seed, the rounds before it must be generated as well.
    explicit Generator(std::mt19937& rng) : rng(rng) {}

    Script make()
    {
        // The variable counts must be set before any literal is drawn, because any_var and int_sum
        // choose from them. There is at least one real, which pick needs as a nonzero bound, but
        // there may be no integers.
        s = Script();
        s.reals = 1 + pick(3);
        s.ints = pick(3);
        const int clauses = 1 + pick(5);
        for (int c = 0; c < clauses; ++c) {
            std::vector<Lit> clause;
            // Mostly unit clauses: they make the equalities that hide the integers.
            for (int l = 0, n = pick(4) == 0 ? 2 : 1; l < n; ++l) {
                clause.push_back(lit());
            }
            s.clauses.push_back(clause);
        }
        // Sometimes a box, so that some scripts are decided by bounds alone.
        if (pick(3) == 0) {
            const int v = pick(s.reals);
            // Holds the variable and its lower bound together; the two clauses below take them
            // apart into bound <= v and v <= hi. The lower bound runs from -3 to 3, possibly
            // halved, and the upper from -2 to 6, so a pair such as 3 and -2 leaves an empty box
            // and an unsat script.
            Sum lo{{{QNumber(1L), v}}, QNumber(pick(7) - 3, 1 + pick(2))};
            Sum hi{{}, QNumber(pick(9) - 2, 1)};
            s.clauses.push_back({{Lit::LE, false, Sum{{}, lo.constant}, Sum{lo.terms, QNumber()}}});
            s.clauses.push_back({{Lit::LE, false, Sum{lo.terms, QNumber()}, hi}});
        }
        return s;
    }

private:
    // Gives a value from 0 to n - 1; n must be positive, since the remainder by zero is undefined.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    QNumber coeff()
    {
        // No entry is zero, so each term really involves its variable. The fractions make
        // integrality depend on divisibility: x0/2 is an integer only for even x0. The bound given
        // to pick must match the table's length.
        static const long table[][2] = {{1, 1}, {-1, 1}, {2, 1}, {3, 1}, {1, 2}, {1, 3}, {-3, 2}, {4, 1}};
        const auto& c = table[pick(8)];
        return QNumber(c[0], c[1]);
    }

    QNumber constant()
    {
        // Zero stands twice and so comes up in a quarter of the draws.
        static const long table[][2] = {{0, 1}, {0, 1}, {1, 4}, {1, 2}, {1, 3}, {1, 1}, {-2, 1}, {-5, 6}};
        const auto& c = table[pick(8)];
        return QNumber(c[0], c[1]);
    }

    // With integers declared, about a third of the draws name one, as -1 or -2. The count is
    // tested first so that pick is not called with zero.
    int any_var() { return s.ints > 0 && pick(3) == 0 ? -1 - pick(s.ints) : pick(s.reals); }

    Sum real_sum()
    {
        Sum out;
        for (int i = 0, n = 1 + pick(2); i < n; ++i) {
            out.terms.push_back({coeff(), any_var()});
        }
        out.constant = constant();
        return out;
    }

    Sum int_sum()
    {
        Sum out;
        // Without integer variables, or in a third of the other draws, the sum is a bare constant
        // from -2 to 2. Coefficient 2 brings in parity, as in to_int(a) = 2 x0 + 1.
        if (s.ints > 0 && pick(3) != 0) {
            out.terms.push_back({QNumber(pick(2) == 0 ? 1L : 2L), -1 - pick(s.ints)});
        }
        out.constant = QNumber(pick(5) - 2);
        return out;
    }

    Lit lit()
    {
        // Out of ten values, 0 to 3 give is_int, 4 to 6 the real comparisons, 7 the to_int bound
        // and 8 and 9 the to_int equality.
        const int k = pick(10);
        const bool neg = pick(4) == 0;
        if (k < 4) {
            return {Lit::IS_INT, neg, real_sum(), Sum()};
        }
        if (k < 7) {
            static const Lit::Kind kinds[] = {Lit::LE, Lit::LT, Lit::EQ};
            // The offset maps 4, 5 and 6 to LE, LT and EQ. Equalities are left positive whatever
            // neg says, so they always tie their variables together.
            return {kinds[k - 4], k == 6 ? false : neg, real_sum(), real_sum()};
        }
        return {k == 7 ? Lit::TO_INT_LE : Lit::TO_INT_EQ, neg, real_sum(), int_sum()};
    }

    std::mt19937& rng;
    Script s;
};

// Exact evaluation at the model's values.
struct Evaluator {
    // Both vectors are borrowed and must outlive the evaluator. They are indexed by variable
    // number, so every variable of the script needs a value in its place.
    const std::vector<QNumber>& reals;
    const std::vector<QNumber>& ints;

    QNumber value(const Sum& s) const
    {
        QNumber v = s.constant;
        for (const auto& t : s.terms) {
            // A negative index turns back into a position: -1 reads ints[0] and -2 reads ints[1].
            v += t.first * (t.second >= 0 ? reals[static_cast<std::size_t>(t.second)]
                                          : ints[static_cast<std::size_t>(-t.second - 1)]);
        }
        return v;
    }

    bool holds(const Lit& l) const
    {
        const QNumber a = value(l.a);
        const QNumber b = value(l.b);
        bool v = false;
        switch (l.kind) {
        case Lit::IS_INT: v = a.is_integral(); break;
        case Lit::LE: v = a <= b; break;
        case Lit::LT: v = a < b; break;
        case Lit::EQ: v = a == b; break;
        // to_int rounds toward minus infinity, not toward zero: -5/6 becomes -1, which is what
        // floor gives.
        case Lit::TO_INT_EQ: v = a.floor() == b; break;
        case Lit::TO_INT_LE: v = a.floor() <= b; break;
        }
        // Negation flips the atom's truth: the literal holds when the two flags differ.
        return v != l.neg;
    }
};

QNumber model_value(Environment& env, const std::string& name, bool integer)
{
    QNumber q;
    // The name is parsed in the environment that read the script, so it must be one the script
    // declared.
    const Term_* v = env.get_model_value(env.from_smt2(name));
    if (v == nullptr || !env.get_manager()->is_number(v->get_symbol(), &q)) {
        ADD_FAILURE() << name << " has no numeric value";
        // The failure is already recorded; returning a value anyway keeps the caller's vectors
        // aligned with the variable numbers.
        return QNumber();
    }
    EXPECT_TRUE(!integer || q.is_integral()) << name << " = " << q.to_str();
    return q;
}

void check_model(Environment& env, const Script& s)
{
    std::vector<QNumber> reals;
    std::vector<QNumber> ints;
    std::string where = "model:";
    for (int v = 0; v < s.reals; ++v) {
        reals.push_back(model_value(env, var_text(v), false));
        where += " " + var_text(v) + "=" + reals.back().to_str();
    }
    for (int v = 0; v < s.ints; ++v) {
        ints.push_back(model_value(env, var_text(-v - 1), true));
        where += " " + var_text(-v - 1) + "=" + ints.back().to_str();
    }
    const Evaluator e{reals, ints};
    for (const auto& c : s.clauses) {
        bool any = false;
        std::string text;
        for (const Lit& l : c) {
            // Evaluation stops at the first literal that holds, but the text gathers all of them
            // for the failure message.
            any = any || e.holds(l);
            text += " " + lit_text(l);
        }
        EXPECT_TRUE(any) << where << " falsifies" << text;
    }
}

using test::Deadline;

// A script counts as sat, unsat or stopped, or as none of these if solving throws another
// exception or gives no answer. z3_undecided overlaps with sat and unsat: it counts answers that
// had nothing to be compared with.
struct Counts {
    int sat = 0, unsat = 0, stopped = 0, z3_undecided = 0;
};

void run_script(const Script& s, const Settings& given, double budget, Counts& counts)
{
    const Settings settings = with_knob_options(given);
    // Looks at the merged options, so proof generation turned on through BRON_MIXED_OPTIONS gets
    // its proofs checked too.
    const bool proofs = std::any_of(settings.begin(), settings.end(), [](const std::pair<const char*, const char*>& o) {
        return std::string(o.first) == "proof_generation" && std::string(o.second) == "true";
    });
    const std::string script = script_text(s);
    SCOPED_TRACE(script);
    // Some of these shapes keep z3 searching too: it gives up after 5 s.
    const std::string z3 = test::run_z3("(set-option :timeout 5000)\n" + script + "(check-sat)\n");
    auto env = make_env(settings);
    Deadline deadline(budget);
    env->set_termination_test(&deadline);
    // Stays negative unless check returns an answer; the assertion after the try block rejects a
    // negative result as unknown.
    int answer = -1;
    try {
        std::istringstream in(script);
        env->assert_formula(env->from_smt2_script(in));
        answer = env->check();
    } catch (TerminationTest::terminated const&) {
        // Reached when the termination test interrupts parsing, asserting or checking. With z3
        // undecided as well, the script is only counted.
        ++counts.stopped;
        // z3 answers these at once: a search that does not end is the fault.
        EXPECT_TRUE(z3 != "sat" && z3 != "unsat") << "past the budget where z3 says " << z3;
        return;
    } catch (Exception const& e) {
        ADD_FAILURE() << e.what();
        return;
    }
    // The budget covers solving only. Taking the test away here keeps it from interrupting the
    // model evaluation and proof export that follow.
    env->set_termination_test(nullptr);
    ASSERT_GE(answer, 0) << "unknown";
    if (z3 == "sat" || z3 == "unsat") {
        EXPECT_EQ(z3, answer == 1 ? "sat" : "unsat") << "z3 disagrees";
    } else {
        ++counts.z3_undecided;
    }
    if (answer == 1) {
        ++counts.sat;
        try {
            check_model(*env, s);
        } catch (Exception const& e) {
            ADD_FAILURE() << "model: " << e.what();
        }
    } else {
        ++counts.unsat;
        if (proofs) {
            try {
                std::unique_ptr<ProofManager> pm(env->new_proof_manager());
                // A failed assertion leaves only this function; the caller sees it through
                // HasFailure.
                ASSERT_NE(nullptr, pm) << "unsat without a proof";
                EXPECT_NE(nullptr, pm->get());
            } catch (Exception const& e) {
                ADD_FAILURE() << "proof: " << e.what();
            }
        }
    }
}

TEST(MixedIntRealRandom, AnswersAgreeWithZ3AndModelsHold)
{
    BRON_REQUIRE_ORACLE("z3");
    const unsigned rounds = test::knob("BRON_MIXED_ROUNDS", 24);
    std::mt19937 rng(test::knob("BRON_MIXED_SEED", 2026));
    char const* budget_text = std::getenv("BRON_MIXED_BUDGET");
    const double budget = budget_text != nullptr ? std::atof(budget_text) : 10.0;
    const bool show = std::getenv("BRON_MIXED_SHOW") != nullptr;
    const bool keep_going = std::getenv("BRON_MIXED_KEEP_GOING") != nullptr;
    Generator gen(rng);
    Counts counts;
    for (unsigned round = 0; round < rounds; ++round) {
        const Script s = gen.make();
        const std::size_t k = round % kSettings.size();
        SCOPED_TRACE("round " + std::to_string(round) + " settings " + std::to_string(k));
        if (show) {
            // Printed before solving, so that the script is on the terminal even if the run hangs
            // or crashes.
            std::cerr << "; round " << round << "\n" << script_text(s);
        }
        run_script(s, kSettings[k], budget, counts);
        // HasFailure remains true once anything has failed, so by default the series ends at the
        // first bad script, without the summary.
        if (::testing::Test::HasFailure() && !keep_going) {
            return;
        }
    }
    std::cout << "mixed scripts: " << rounds << ", sat " << counts.sat << " (models checked), unsat " << counts.unsat
              << ", past the budget " << counts.stopped << ", z3 undecided " << counts.z3_undecided << "\n";
    // Guards against a series that tests only one kind of answer. A run by hand needs enough
    // rounds to meet both; a single round cannot pass.
    EXPECT_GT(counts.sat, 0);
    EXPECT_GT(counts.unsat, 0);
}

// Integer variables that the equality system expresses through others get
// their model values from those forms; a constraint that also holds a real
// variable must still hold at them (it never went through the substitution).
TEST(MixedIntRealModels, SubstitutedIntegersKeepTheirRealConstraints)
{
    struct Case {
        const char* what;
        const char* script;
        // The order fixes the indices that holds uses, so the two must be changed together.
        std::vector<const char*> vars;  // read in this order, integers marked by their x
        std::function<bool(const std::vector<QNumber>&)> holds;
    };
    const Case cases[] = {
        {"is_int of a scaled integer beside a real bound",
         "(declare-fun r0 () Real)(declare-fun x0 () Int)(declare-fun x1 () Int)"
         "(assert (is_int (* 2.5 (to_real x1))))(assert (<= (+ (to_real (+ x1 x0)) (/ 1.0 3.0)) (* 2.0 r0)))",
         {"r0", "x0", "x1"},
         [](const std::vector<QNumber>& v) {
             // Here v is r0, x0, x1. The first condition holds only for even x1; x1 = 2, x0 = 0
             // and r0 = 7/6 meet the second exactly, with 7/3 on both sides.
             return (v[2] * QNumber(5, 2)).is_integral() && v[2] + v[1] + QNumber(1, 3) <= v[0] * QNumber(2L);
         }},
        {"and a to_int of a real",
         "(declare-fun r0 () Real)(declare-fun r1 () Real)(declare-fun x0 () Int)(declare-fun x1 () Int)"
         "(assert (is_int (+ (* (- (/ 3.0 2.0)) (to_real x1)) (* 4.0 (to_real x1)))))"
         "(assert (not (= (to_int (+ (* 4.0 r1) (- 2.0))) (+ (* 2 x0) (- 1)))))"
         "(assert (<= (+ (to_real x1) 1.0) (+ (- (to_real x0)) (* 2.0 r0) (- (/ 5.0 6.0)))))"
         "(assert (is_int (+ (* 4.0 (to_real x1)) (* (- (/ 3.0 2.0)) r1) (/ 1.0 4.0))))",
         {"r0", "r1", "x0", "x1"},
         [](const std::vector<QNumber>& v) {
             // Here v is r0, r1, x0, x1, and the factors -3/2 and 4 on x1 are folded into 5/2.
             // With x0 = x1 = 0, r1 = 1/6 and r0 = 1 all four hold: the floor of -4/3 is -2 and
             // not -1, 1 <= 7/6, and 1/4 - 1/4 is 0.
             return (v[3] * QNumber(5, 2)).is_integral() && (v[1] * QNumber(4L) - QNumber(2L)).floor() != v[2] * 2 - 1 &&
                    v[3] + 1 <= v[2].neg() + v[0] * QNumber(2L) - QNumber(5, 6) &&
                    (v[3] * QNumber(4L) - v[1] * QNumber(3, 2) + QNumber(1, 4)).is_integral();
         }},
    };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < kSettings.size(); ++k) {
            SCOPED_TRACE(std::string(c.what) + " settings " + std::to_string(k));
            // Each pair of case and setting gets its own environment, so no declarations or
            // learned state carry over.
            auto env = make_env(kSettings[k]);
            std::istringstream in(c.script);
            env->assert_formula(env->from_smt2_script(in));
            ASSERT_EQ(1, env->check());
            std::vector<QNumber> v;
            std::string values;
            for (const char* name : c.vars) {
                // Names starting with x are Int in these scripts, so their values must also be
                // integral.
                v.push_back(model_value(*env, name, name[0] == 'x'));
                values += std::string(" ") + name + "=" + v.back().to_str();
            }
            EXPECT_TRUE(c.holds(v)) << "values:" << values;
        }
    }
}

} // namespace
} // namespace bron
