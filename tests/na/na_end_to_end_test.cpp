// Non-linear problems solved through the environment: the unsatisfiable
// families, satisfiable answers checked by evaluating every assertion with
// products taken from their factors, random problems against a grid search,
// and the theory-combination settings under which the solver must still run.
#if BRON_LINUX_BUILD

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "api/environment.h"
#include "foundation/termination_test.h"
#include "na_test_support.h"
#include "deadline.h"

namespace bron {
namespace {

using natest::Valuation;

using test::Deadline;

// Runs whole problems with products through an environment and checks the answers independently of
// the solver. A Problem builds its environment from adjusted options, and add() both asserts a
// formula and records it. After check() answers 1 for satisfiable, 0 for unsatisfiable or -1 for
// no answer, expect_model() reads the values of the variables and holds() evaluates the recorded
// formulas under them. The tests run families of problems under a table of settings, and random
// problems whose unsatisfiable answers are searched for counterexamples on a grid.
struct Problem {
    Configuration conf;
    std::unique_ptr<Environment> env;
    TermManager* m = nullptr;
    std::vector<Term_ const*> assertions;
    Deadline deadline{20};
    bool timed_out = false;

    // The options must be applied before the environment is created from the configuration. Model
    // generation is switched on first because expect_model() needs values; an empty function
    // leaves the rest at its defaults.
    explicit Problem(std::function<void(Configuration&)> const& options = nullptr)
    {
        conf.model_generation = true;
        if (options) {
            options(conf);
        }
        env.reset(new Environment(conf));
        m = env->get_manager();
        env->set_termination_test(&deadline);
    }
    Term_ const* var(std::string const& name, bool integer = false)
    {
        return m->make_constant(env->declare_function(name, integer ? m->get_integer_type() : m->get_rational_type()));
    }
    Term_ const* num(long n, long d = 1) { return m->make_number(QNumber(n, d)); }
    // The formula is kept as it was built, so that expect_model() later evaluates what the test
    // asked for and not some form the solver made of it.
    void add(Term_ const* f)
    {
        assertions.push_back(f);
        env->assert_formula(f);
    }
    // A run stopped by the deadline also returns -1. Only timed_out tells it from a solver that
    // gave up by itself, so a test that expects an unknown answer has to look at both.
    int check()
    {
        try {
            return env->check();
        } catch (TerminationTest::terminated const&) {
            timed_out = true;
            return -1;
        }
    }
};

// The truth of a Boolean combination of arithmetic atoms under the values.
bool holds(TermManager& m, Term_ const* f, Valuation const& vals)
{
    Symbol const* s = f->get_symbol();
    // Terms are compared by pointer, which relies on the manager handing out the same term for the
    // same constant.
    if (f == m.make_true() || f == m.make_false()) {
        return f == m.make_true();
    }
    if (s == m.get_not_symbol()) {
        return !holds(m, f->get_child(0), vals);
    }
    if (s == m.get_and_symbol() || s == m.get_or_symbol()) {
        const bool is_and = s == m.get_and_symbol();
        // The first child that differs from is_and decides: a false child makes a conjunction
        // false, a true child makes a disjunction true. If none does, the result is is_and, so an
        // empty conjunction is true and an empty disjunction false.
        for (std::uint64_t i = 0; i < f->get_arity(); ++i) {
            if (holds(m, f->get_child(i), vals) != is_and) {
                return !is_and;
            }
        }
        return is_and;
    }
    // What is not a constant, negation, conjunction or disjunction is taken as an arithmetic atom.
    // An atom that cannot be evaluated fails the test here, whatever truth value comes back.
    bool ok = true;
    const bool v = natest::lit_holds(m, TheoryLit(f, false), vals, ok);
    EXPECT_TRUE(ok) << f->to_str();
    return v;
}

// Every assertion holds in the model, products computed from the factors.
void expect_model(Problem& p, std::vector<Term_ const*> const& vars)
{
    // Only the listed variables get a value, so vars has to name the unknowns of the assertions.
    // The solver's own value for a product is not asked for; a model that is wrong about a product
    // therefore shows up as a false assertion.
    Valuation vals;
    for (Term_ const* v : vars) {
        Term_ const* value = p.env->get_model_value(v);
        QNumber q;
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(value != nullptr && p.m->is_number(value->get_symbol(), &q)) << v->to_str();
        vals[v] = q;
    }
    for (Term_ const* f : p.assertions) {
        EXPECT_TRUE(holds(*p.m, f, vals)) << f->to_str();
    }
}

typedef std::function<void(Configuration&)> Options;

// The name of a setting goes into the failure messages. A null entry changes nothing, so that
// problem runs on the defaults plus model generation.
std::vector<std::pair<const char*, Options>> const settings{
    {"default", nullptr},
    {"EUF off", [](Configuration& c) { c.theory.euf.enabled = false; }},
    {"no interface equalities", [](Configuration& c) { c.theory.interface_eq_policy = 3; }},
    {"removable lemmas, eager, no frontier",
     [](Configuration& c) {
         c.theory.na.permanent_lemmas = false;
         c.theory.na.eager_lemmas = true;
         c.theory.na.enable_tangent_lemmas_frontier = false;
         c.theory.na.tangent_lemmas_rat_approx = 2;
     }},
};

TEST(NaEndToEnd, UnsatisfiableFamilies)
{
    for (auto const& setting : settings) {
        {
            // Each problem below has its own environment, so no assertion or learned fact carries
            // over to the next one. Here 1*1 = 1 and 2*2 = 4 leave no integer whose square is 2.
            Problem p(setting.second);
            Term_ const* x = p.var("x", true);
            p.add(p.m->make_equal(p.m->make_times(x, x), p.num(2)));
            EXPECT_EQ(0, p.check()) << "x*x = 2 over Int, " << setting.first;
        }
        {
            Problem p(setting.second);
            Term_ const* x = p.var("x");
            Term_ const* y = p.var("y");
            // In this box x*y is at most 1/2 * 1 = 1/2, below the required 1.
            p.add(p.m->make_leq(p.num(1), p.m->make_times(x, y)));
            p.add(p.m->make_leq(p.num(0), x));
            p.add(p.m->make_leq(x, p.num(1, 2)));
            p.add(p.m->make_leq(p.num(0), y));
            p.add(p.m->make_leq(y, p.num(1)));
            EXPECT_EQ(0, p.check()) << "x*y >= 1 in a box, " << setting.first;
        }
        {
            Problem p(setting.second);
            Term_ const* x = p.var("x");
            Term_ const* y = p.var("y");
            Term_ const* z = p.var("z");
            // x*y = 1 rules out x = 0, so x*z = 0 would force z = 0, which the last assertion
            // forbids.
            p.add(p.m->make_equal(p.m->make_times(x, y), p.num(1)));
            p.add(p.m->make_equal(p.m->make_times(x, z), p.num(0)));
            p.add(p.m->make_not(p.m->make_equal(z, p.num(0))));
            EXPECT_EQ(0, p.check()) << "x*y = 1, x*z = 0, z != 0, " << setting.first;
        }
        // (x - k*z)*y >= 1 with 0 <= x - k*z <= 1 and y <= -1: distributed into
        // x*y - k*(z*y), refuted by the bound x >= k*z times y; tangent planes
        // alone walk off without end. mod x 2 = x - 2*floor(x/2) is the case k = 2.
        for (bool integer : {false, true}) {
            for (long k : {1L, 2L, 3L}) {
                Problem p(setting.second);
                Term_ const* x = p.var("x", integer);
                Term_ const* y = p.var("y", integer);
                Term_ const* z = p.var("z", integer);
                Term_ const* d = p.m->make_plus(x, p.m->make_times(p.num(-k), z));
                p.add(p.m->make_leq(p.num(0), d));
                p.add(p.m->make_leq(d, p.num(1)));
                p.add(p.m->make_leq(y, p.num(-1)));
                // d is at least 0 and y is negative, so d*y is at most 0 and cannot reach 1,
                // whichever k is used.
                p.add(p.m->make_leq(p.num(1), p.m->make_times(d, y)));
                EXPECT_EQ(0, p.check()) << "(x - " << k << "z)*y >= 1 over " << (integer ? "Int" : "Real") << ", "
                                        << setting.first;
            }
        }
    }
}

TEST(NaEndToEnd, SatisfiableModelsHoldUnderEverySetting)
{
    for (auto const& setting : settings) {
        Problem p(setting.second);
        Term_ const* x = p.var("x");
        Term_ const* y = p.var("y");
        Term_ const* z = p.var("z");
        // One solution is x = 3/2, y = 4, z = 2/5: the product is 6, y is below 5, and y*z + z =
        // 8/5 + 2/5 = 2. The solver may find another, since the assertions are evaluated and no
        // particular values are expected.
        p.add(p.m->make_equal(p.m->make_times(x, y), p.num(6)));
        p.add(p.m->make_leq(p.num(3, 2), x));
        p.add(p.m->make_leq(y, p.num(5)));
        p.add(p.m->make_leq(p.num(2), p.m->make_plus(p.m->make_times(y, z), z)));
        ASSERT_EQ(1, p.check()) << setting.first;
        expect_model(p, {x, y, z});
    }
}

// Squares and products around irrational points. Tangent planes at the model
// point close in on an irrational root without end (each point twice as long
// as the last): such a search must give up, answering unknown by itself well
// before the deadline, while rational roots and refutations stay answered.
TEST(NaEndToEnd, IrrationalRootsEndUnknownRationalOnesAnswered)
{
    // SAT_OR_UNKNOWN rejects only the answer unsatisfiable, for problems that have a solution the
    // solver may fail to reach.
    enum Expect { SAT, UNSAT, UNKNOWN, SAT_OR_UNKNOWN };
    struct Case {
        const char* what;
        Expect expect;
        std::function<void(Problem&, Term_ const*, Term_ const*)> assert_all;
    };
    auto square = [](Problem& p, Term_ const* t) { return p.m->make_times(t, t); };
    std::vector<Case> const cases{
        {"x*x = 2", UNKNOWN,
         [&](Problem& p, Term_ const* x, Term_ const*) { p.add(p.m->make_equal(square(p, x), p.num(2))); }},
        {"x*x = 2, x > 0", UNKNOWN,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             p.add(p.m->make_equal(square(p, x), p.num(2)));
             // This leaves only the positive root, which is as irrational as the other.
             p.add(p.m->make_not(p.m->make_leq(x, p.num(0))));
         }},
        {"x*y = 3, x = y", UNKNOWN,
         [&](Problem& p, Term_ const* x, Term_ const* y) {
             p.add(p.m->make_equal(p.m->make_times(x, y), p.num(3)));
             // The square is hidden: it arises only once the equality of the two factors is taken
             // into account.
             p.add(p.m->make_equal(x, y));
         }},
        {"(x - 5/2)(x - 7/3) = 7/9 x", UNKNOWN,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             Term_ const* minus_one = p.num(-1);
             // Multiplied out this is x*x - 101/18 x + 35/6 = 0, with discriminant 2641/324. As
             // 2641 lies between 51*51 = 2601 and 52*52 = 2704, it is no square and both roots are
             // irrational.
             p.add(p.m->make_equal(p.m->make_times(p.m->make_plus(x, p.m->make_times(minus_one, p.num(5, 2))),
                                                   p.m->make_plus(x, p.m->make_times(minus_one, p.num(7, 3)))),
                                   p.m->make_times(p.num(7, 9), x)));
         }},
        {"x*x = 2 or x*x = 4", SAT_OR_UNKNOWN,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             // x = 2 satisfies the second choice, so unsatisfiable would be wrong. A search that
             // settles on x*x = 2 may still end without an answer.
             p.add(p.m->make_or(p.m->make_equal(square(p, x), p.num(2)), p.m->make_equal(square(p, x), p.num(4))));
         }},
        {"x*x = 4", SAT,
         [&](Problem& p, Term_ const* x, Term_ const*) { p.add(p.m->make_equal(square(p, x), p.num(4))); }},
        {"x*x = 4, x < 0", SAT,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             p.add(p.m->make_equal(square(p, x), p.num(4)));
             // Only the root -2 remains.
             p.add(p.m->make_not(p.m->make_leq(p.num(0), x)));
         }},
        {"s*s = 1 - c*c, 1/2 <= c <= 4/5", SAT,
         [&](Problem& p, Term_ const* s, Term_ const* c) {
             // The circle has rational points in this range, for example c = 3/5 and s = 4/5,
             // where 16/25 = 1 - 9/25.
             p.add(p.m->make_equal(square(p, s), p.m->make_plus(p.num(1), p.m->make_times(p.num(-1), square(p, c)))));
             p.add(p.m->make_leq(p.num(1, 2), c));
             p.add(p.m->make_leq(c, p.num(4, 5)));
         }},
        {"x*y = 6, x + y = 5", SAT,
         [&](Problem& p, Term_ const* x, Term_ const* y) {
             p.add(p.m->make_equal(p.m->make_times(x, y), p.num(6)));
             // The solutions are 2 and 3, in either order.
             p.add(p.m->make_equal(p.m->make_plus(x, y), p.num(5)));
         }},
        {"x*x = -1", UNSAT,
         [&](Problem& p, Term_ const* x, Term_ const*) { p.add(p.m->make_equal(square(p, x), p.num(-1))); }},
        {"x*x < 0", UNSAT,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             p.add(p.m->make_not(p.m->make_leq(p.num(0), square(p, x))));
         }},
        {"x*x = 2, 14142136/10^7 < x < 3/2", UNSAT,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             p.add(p.m->make_equal(square(p, x), p.num(2)));
             // 1.4142136 lies just above the root, and its square is about 2.0000001. Any x beyond
             // it has a square above 2, so the problem is refutable although the gap is tiny.
             p.add(p.m->make_not(p.m->make_leq(x, p.num(14142136, 10000000))));
             p.add(p.m->make_not(p.m->make_leq(p.num(3, 2), x)));
         }},
        {"x*x = 2, sqrt(2) rounded up to 100 digits < x < 3/2", UNSAT,
         [&](Problem& p, Term_ const* x, Term_ const*) {
             // Too many digits for the long arguments of num(), hence the parsed string; the two
             // literals are joined into one number. The interval starts so close above the root
             // that a coarse approximation of it would not refute the problem.
             const QNumber above = QNumber::from_str("1.414213562373095048801688724209698078569671875376948073176679"
                                                     "7379907324784621070388503875343276415728");
             p.add(p.m->make_equal(square(p, x), p.num(2)));
             p.add(p.m->make_not(p.m->make_leq(x, p.m->make_number(above))));
             p.add(p.m->make_not(p.m->make_leq(p.num(3, 2), x)));
         }},
        {"x*x = 2, x*y = 1, y*y = 3", UNSAT,
         [&](Problem& p, Term_ const* x, Term_ const* y) {
             // The products contradict each other: (x*y)*(x*y) would be 1, but x*x times y*y is
             // 2*3 = 6.
             p.add(p.m->make_equal(square(p, x), p.num(2)));
             p.add(p.m->make_equal(p.m->make_times(x, y), p.num(1)));
             p.add(p.m->make_equal(square(p, y), p.num(3)));
         }},
    };
    for (auto const& setting : settings) {
        for (Case const& c : cases) {
            // The environment holds a pointer to this problem's deadline, so moving its end after
            // construction still takes effect.
            Problem p(setting.second);
            // Room for checked builds: the point is an end, not its speed.
            p.deadline.end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            Term_ const* x = p.var("x");
            Term_ const* y = p.var("y");
            c.assert_all(p, x, y);
            const int answer = p.check();
            const std::string what = std::string(c.what) + ", " + setting.first;
            // This has to come before the switch: a run cut off by the deadline returns -1 as well
            // and would pass as an expected UNKNOWN.
            ASSERT_FALSE(p.timed_out) << what << ": no answer";
            switch (c.expect) {
            case SAT:
                ASSERT_EQ(1, answer) << what;
                break;
            case UNSAT:
                EXPECT_EQ(0, answer) << what;
                break;
            case UNKNOWN:
                EXPECT_EQ(-1, answer) << what;
                break;
            case SAT_OR_UNKNOWN:
                EXPECT_NE(0, answer) << what;
                break;
            }
            // This also covers SAT_OR_UNKNOWN when a model was found. y needs a numeric value even
            // in the cases that do not mention it.
            if (answer == 1) {
                expect_model(p, {x, y});
            }
        }
    }
}

// f(x*y) != f(6) with x = 2 and y = 3: the atom over the product cannot be
// evaluated from the factors, so it must not be taken as satisfied. (The
// linear solver propagates no equalities, so the combination has to compare
// models: with equality propagation on, even f(x + y) != f(6) is missed.)
TEST(NaEndToEnd, AtomsOverApplicationsOfProductsAreChecked)
{
    Problem p([](Configuration& c) { c.theory.eq_propagation = false; });
    Term_ const* x = p.var("x");
    Term_ const* y = p.var("y");
    DataType const* real = p.m->get_rational_type();
    Symbol const* f = p.env->declare_function("f", p.m->get_function_type({real}, real));
    p.add(p.m->make_not(p.m->make_equal(p.m->make_uninterpreted_function(f, {p.m->make_times(x, y)}),
                                        p.m->make_uninterpreted_function(f, {p.num(6)}))));
    // Two bounds in opposite directions pin a variable to its value without stating an equality,
    // so x*y = 6 has to be worked out from 2 <= x <= 2 and 3 <= y <= 3.
    for (auto const& bound : {std::make_pair(x, 2L), std::make_pair(y, 3L)}) {
        p.add(p.m->make_leq(bound.first, p.num(bound.second)));
        p.add(p.m->make_leq(p.num(bound.second), bound.first));
    }
    EXPECT_EQ(0, p.check());
}

// The product constants of the nested check never take a caller's symbol,
// whatever it is named.
TEST(NaEndToEnd, ProductConstantsAvoidUserNames)
{
    Problem p;
    // The names are declared before any product exists and with Boolean type, so a product
    // constant that reused one would not even have a numeric type.
    for (int id = 0; id < 400; ++id) {
        p.env->declare_function(".{na-fmul}" + std::to_string(id), p.m->get_bool_type());
    }
    Term_ const* x = p.var("x");
    Term_ const* y = p.var("y");
    p.add(p.m->make_equal(p.m->make_times(x, y), p.num(6)));
    // The problem is satisfiable, for example with x = 3/2 and y = 4, so a clash of names would
    // show as a wrong answer or a wrong model.
    p.add(p.m->make_leq(p.num(3, 2), x));
    p.add(p.m->make_leq(y, p.num(5)));
    ASSERT_EQ(1, p.check());
    expect_model(p, {x, y});
}

TEST(NaEndToEnd, StatisticsNameTheSolversCounters)
{
    Problem p;
    Term_ const* x = p.var("x");
    // x = 2 is a solution, with 2*2 = 4 >= 3.
    p.add(p.m->make_leq(p.num(3), p.m->make_times(x, x)));
    p.add(p.m->make_leq(x, p.num(2)));
    ASSERT_EQ(1, p.check());
    expect_model(p, {x});
    std::string names;
    for (auto const& s : p.env->get_stats()) {
        names += s.first + " ";
    }
    // Only the presence of the names is tested, as substrings of the joined list; the values of
    // the counters are left open.
    for (const char* name : {"num_zero_lemmas", "num_monotonicity_lemmas", "num_axiom_checks", "sat_check_time"}) {
        EXPECT_NE(std::string::npos, names.find(name)) << names;
    }
}

// Random problems over three unknowns with products: a satisfiable answer
// comes with a model that holds; an unsatisfiable one must not be refuted by
// a grid of small values. By hand, BRON_NA_ROUNDS and BRON_NA_SEED change
// the run (the counts go to stdout).
TEST(NaEndToEnd, RandomProblemsAgainstModelsAndAGrid)
{
    char const* rounds_text = std::getenv("BRON_NA_ROUNDS");
    char const* seed_text = std::getenv("BRON_NA_SEED");
    const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 40;
    // Without the variable the seed is fixed, so a failing round can be run again.
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 11u);
    int sat = 0;
    int unsat = 0;
    for (int round = 0; round < rounds; ++round) {
        Problem p;
        std::vector<Term_ const*> vars{p.var("x"), p.var("y"), p.var("z")};
        // Six candidates for a summand: the three variables, x*y, x*x and y*z.
        std::vector<Term_ const*> monomials(vars);
        monomials.push_back(p.m->make_times(vars[0], vars[1]));
        monomials.push_back(p.m->make_times(vars[0], vars[0]));
        monomials.push_back(p.m->make_times(vars[1], vars[2]));
        auto atom = [&]() {
            Term_ const* sum = p.num(0);
            for (int k = 0; k < 2; ++k) {
                // Coefficients run from -2 to 2, and a zero drops the summand. When both are
                // dropped the sum stays 0 and the atom compares two numbers, so its truth does not
                // depend on the variables.
                long c = static_cast<long>(rng() % 5) - 2;
                if (c != 0) {
                    sum = p.m->make_plus(sum, p.m->make_times(p.num(c), monomials[rng() % monomials.size()]));
                }
            }
            Term_ const* k = p.num(static_cast<long>(rng() % 7) - 3, 1 + static_cast<long>(rng() % 2));
            // The three forms are sum <= k, sum < k (written as not k <= sum) and sum = k, where k
            // runs from -3 to 3 in whole or half steps.
            switch (rng() % 3) {
            case 0:
                return p.m->make_leq(sum, k);
            case 1:
                return p.m->make_not(p.m->make_leq(k, sum));
            default:
                return p.m->make_equal(sum, k);
            }
        };
        for (int c = 0; c < 3; ++c) {
            // False is the neutral start of a disjunction: it adds no way to satisfy the clause.
            Term_ const* clause = p.m->make_false();
            // The bound is drawn again on every pass. It is at least 1, so the first literal is
            // always made; a second follows when the next draw gives 1, and a third is impossible
            // since the bound is at most 2.
            for (int l = 0; l < 1 + static_cast<int>(rng() % 2); ++l) {
                Term_ const* a = atom();
                clause = p.m->make_or(clause, rng() % 3 == 0 ? p.m->make_not(a) : a);
            }
            p.add(clause);
        }
        // The answer -1 is accepted and counted nowhere; only definite answers can be checked.
        const int answer = p.check();
        if (answer == 1) {
            ++sat;
            expect_model(p, vars);
        } else if (answer == 0) {
            ++unsat;
            // The grid takes multiples of 1/2 from -3 to 3 for each variable, 13*13*13 = 2197
            // points. A point where the assertions hold disproves the answer; finding none does
            // not prove it, as solutions may lie between or outside the points.
            for (long a = -6; a <= 6; ++a) {
                for (long b = -6; b <= 6; ++b) {
                    for (long c = -6; c <= 6; ++c) {
                        Valuation vals;
                        vals[vars[0]] = QNumber(a, 2);
                        vals[vars[1]] = QNumber(b, 2);
                        vals[vars[2]] = QNumber(c, 2);
                        bool all = true;
                        // Once one assertion is false, && skips the evaluation of the rest.
                        for (Term_ const* f : p.assertions) {
                            all = all && holds(*p.m, f, vals);
                        }
                        ASSERT_FALSE(all) << "round " << round << " answered unsat";
                    }
                }
            }
        }
    }
    if (rounds_text != nullptr || seed_text != nullptr) {
        std::printf("random NA problems: %d rounds, %d sat (models checked), %d unsat (grid checked)\n", rounds, sat,
                    unsat);
    }
    // These minimums keep the test from passing when the solver hardly ever decides a problem.
    // They apply to runs started by hand too, so BRON_NA_ROUNDS must leave room for at least six
    // satisfiable rounds and one unsatisfiable.
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 0);
}

} // namespace
} // namespace bron

#endif
