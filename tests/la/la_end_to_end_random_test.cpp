// Random QF_LRA and small QF_UFLRA problems solved through the environment:
// every answer is compared with an exact oracle (all truth assignments of
// the atoms, each decided by Fourier-Motzkin elimination), and every model
// must satisfy the clauses; every stored theory lemma must be valid. By
// hand, BRON_LA_ROUNDS and BRON_LA_SEED change the run, and BRON_LA_Z3=1
// also compares each answer with z3's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <sstream>
#include <string>

#include "api/environment.h"
#include "foundation/configuration_setter.h"
#include "la_oracle.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using la::oracle::Ineq;
using la::oracle::Lin;

constexpr int kVars = 3;      // x1..x3; f(x1) is variable 4 and f(x2) variable 5
// Atom i is bit i of a truth assignment, so 5 atoms give the oracle 2^5 = 32 assignments. A false
// equality can also double the Fourier-Motzkin work, so a larger number slows the oracle quickly.
constexpr int kAtoms = 5;

struct Atom {
    Lin coeffs; // sum of coefficient times variable
    int op;     // 0 <=, 1 <, 2 =
    QNumber k;
};

struct Problem {
    bool uf = false;
    std::vector<Atom> atoms;
    std::vector<std::vector<int>> clauses; // literal: atom index + 1, negative when negated
};

// Draws the problem from a generator the caller keeps across rounds, so adding, dropping or moving
// a draw changes the problems that follow in a run. A clause may repeat an atom or hold it with
// both signs, and an atom may occur in no clause.
Problem random_problem(std::mt19937& rng, bool uf)
{
    Problem p;
    p.uf = uf;
    const int vars = uf ? kVars + 2 : kVars;
    for (int i = 0; i < kAtoms; ++i) {
        Atom a;
        for (int v = 1; v <= vars; ++v) {
            const long c = static_cast<long>(rng() % 7) - 3;
            // The second draw is made when c is not zero and drops a third of those coefficients,
            // so a variable stays in with a chance of about 6/7 * 2/3 = 4/7.
            if (c != 0 && rng() % 3 != 0) {
                a.coeffs[v] = QNumber(c);
            }
        }
        if (a.coeffs.empty()) {
            a.coeffs[1 + static_cast<int>(rng() % vars)] = QNumber(1);
        }
        a.op = static_cast<int>(rng() % 3);
        a.k = QNumber(static_cast<long>(rng() % 9) - 4, 1 + static_cast<long>(rng() % 2));
        p.atoms.push_back(a);
    }
    const int clauses = 2 + static_cast<int>(rng() % 4);
    for (int c = 0; c < clauses; ++c) {
        std::vector<int> clause;
        const int len = 1 + static_cast<int>(rng() % 3);
        for (int l = 0; l < len; ++l) {
            const int atom = 1 + static_cast<int>(rng() % kAtoms);
            clause.push_back(rng() % 2 ? atom : -atom);
        }
        p.clauses.push_back(clause);
    }
    return p;
}

// sum - k as an inequality sum - k (< or <=) 0, times sign.
Ineq side(const Atom& a, long sign, bool strict)
{
    // The constant is -sign * k. For x <= 3, sign 1 gives x - 3 <= 0, and sign -1 with strict
    // gives -x + 3 < 0, which is x > 3. The atom's op is not read here: the caller picks sign and
    // strictness.
    Ineq i{Lin(), a.k * QNumber(-sign), strict};
    for (auto const& cv : a.coeffs) {
        i.coeffs[cv.first] = cv.second * QNumber(sign);
    }
    return i;
}

// Whether the conjunction of the atoms' values is satisfiable, splitting false equalities.
bool feasible(const Problem& p, unsigned values, size_t next, std::vector<Ineq>& sys)
{
    // The atoms are all in sys by now. With f the system must also respect congruence, which is
    // not a conjunction, so it is split into x1 < x2, x1 > x2, and x1 = x2 together with f(x1) =
    // f(x2).
    if (next == p.atoms.size()) {
        const int vars = p.uf ? kVars + 2 : kVars;
        if (!p.uf) {
            return la::oracle::fourier_motzkin(sys, vars);
        }
        // f(x1) = f(x2) unless x1 != x2.
        Atom diff{Lin{{1, QNumber(1)}, {2, QNumber(-1)}}, 2, QNumber(0)};
        Atom fdiff{Lin{{4, QNumber(1)}, {5, QNumber(-1)}}, 2, QNumber(0)};
        for (long sign : {1L, -1L}) {
            // A copy, so that the strict inequality of one case does not stay for the next: x1 <
            // x2 and x1 > x2 together have no solution.
            std::vector<Ineq> s = sys;
            s.push_back(side(diff, sign, true));
            if (la::oracle::fourier_motzkin(s, vars)) {
                return true;
            }
        }
        std::vector<Ineq> s = sys;
        for (const Atom* a : {&diff, &fdiff}) {
            s.push_back(side(*a, 1, false));
            s.push_back(side(*a, -1, false));
        }
        return la::oracle::fourier_motzkin(s, vars);
    }
    const Atom& a = p.atoms[next];
    const bool truth = (values >> next) & 1;
    // Alternatives, tried in turn; the inequalities inside one alternative must hold together. A
    // false equality has two, sum < k and sum > k, and the other cases have one.
    std::vector<std::vector<Ineq>> options;
    if (a.op == 0) {
        options.push_back({truth ? side(a, 1, false) : side(a, -1, true)});
    } else if (a.op == 1) {
        options.push_back({truth ? side(a, 1, true) : side(a, -1, false)});
    } else if (truth) {
        options.push_back({side(a, 1, false), side(a, -1, false)});
    } else {
        options.push_back({side(a, 1, true)});
        options.push_back({side(a, -1, true)});
    }
    for (auto const& o : options) {
        // sys is shared down the recursion, so its length is noted here and restored after the
        // alternative. Otherwise sum < k would still be there when sum > k is tried, and that
        // second try could not succeed.
        const size_t size = sys.size();
        sys.insert(sys.end(), o.begin(), o.end());
        const bool ok = feasible(p, values, next + 1, sys);
        sys.resize(size);
        if (ok) {
            return true;
        }
    }
    return false;
}

// A propositional check alone: whether arithmetic allows these values is left to feasible(). An
// empty clause counts as false.
bool clauses_hold(const Problem& p, unsigned values)
{
    for (auto const& clause : p.clauses) {
        bool any = false;
        for (int l : clause) {
            // Literal l holds when bit |l| - 1 agrees with its sign. With values = 5 (binary 101),
            // literal -2 reads bit 1, which is 0, and holds; literal 2 does not.
            any = any || (((values >> (std::abs(l) - 1)) & 1) != 0) == (l > 0);
        }
        if (!any) {
            return false;
        }
    }
    return true;
}

// Satisfiable means that some assignment makes the clauses true and also has a numeric solution.
// The clauses are tested first because that is cheap and spares the elimination.
bool oracle_sat(const Problem& p)
{
    for (unsigned values = 0; values < (1u << p.atoms.size()); ++values) {
        std::vector<Ineq> sys;
        if (clauses_hold(p, values) && feasible(p, values, 0, sys)) {
            return true;
        }
    }
    return false;
}

std::string to_smt2(const Problem& p)
{
    std::ostringstream out;
    out << "(set-logic " << (p.uf ? "QF_UFLRA" : "QF_LRA") << ")\n";
    for (int v = 1; v <= kVars; ++v) {
        out << "(declare-fun x" << v << " () Real)\n";
    }
    if (p.uf) {
        out << "(declare-fun f (Real) Real)\n";
    }
    auto num = [](const QNumber& q) {
        std::ostringstream s;
        // SMT-LIB numerals carry no sign, so the minus goes around the fraction: -3/2 becomes (-
        // (/ 3.0 2.0)).
        const bool neg = q.sign() < 0;
        const QNumber a = neg ? q.neg() : q;
        std::string text = "(/ " + a.get_num().to_str() + ".0 " + a.get_den().to_str() + ".0)";
        s << (neg ? "(- " + text + ")" : text);
        return s.str();
    };
    auto var = [](int v) { return v <= kVars ? "x" + std::to_string(v) : "(f x" + std::to_string(v - kVars) + ")"; };
    for (auto const& clause : p.clauses) {
        out << "(assert (or";
        for (int l : clause) {
            const Atom& a = p.atoms[static_cast<size_t>(std::abs(l) - 1)];
            // The leading 0.0 gives + its second argument when the atom has a single variable.
            std::string sum = "(+ 0.0";
            for (auto const& cv : a.coeffs) {
                sum += " (* " + num(cv.second) + " " + var(cv.first) + ")";
            }
            sum += ")";
            const char* op = a.op == 0 ? "<=" : a.op == 1 ? "<" : "=";
            std::string atom = std::string("(") + op + " " + sum + " " + num(a.k) + ")";
            out << " " << (l > 0 ? atom : "(not " + atom + ")");
        }
        out << "))\n";
    }
    out << "(check-sat)\n";
    return out.str();
}

// z3's answer, or an empty text when it cannot be run.
std::string z3_answer(const std::string& script)
{
    char path[] = "/tmp/bron_la_z3_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return "";
    }
    FILE* f = fdopen(fd, "w");
    fputs(script.c_str(), f);
    fclose(f);
    std::string command = std::string("z3 ") + path;
    FILE* pipe = popen(command.c_str(), "r");
    std::string answer;
    if (pipe != nullptr) {
        char line[64] = {0};
        // The script has one check-sat, so one line is enough. If z3 cannot be started, the pipe
        // yields no line and the answer stays empty.
        if (fgets(line, sizeof line, pipe) != nullptr) {
            answer = line;
        }
        pclose(pipe);
    }
    std::remove(path);
    while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r')) {
        answer.pop_back();
    }
    return answer;
}

struct Solved {
    int answer;
    std::vector<QNumber> values; // by variable number
    int lemmas = 0;              // theory lemmas checked valid
};

// Builds p as terms, checks it, then tests the stored lemmas and reads the model. A failed
// expectation does not stop it, as gtest's ASSERT macros need a function that returns void.
Solved solve(const Problem& p, bool models)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    EXPECT_TRUE(setter.set_option("model_generation", models ? "true" : "false", 0));
    Configuration base;
    Configuration plain;
    // plain is copied before lemma storing is switched on and conf after it. In the other order,
    // the instances that check the lemmas would be set to store lemmas too.
    setter.update_config_copy(base, &plain);
    EXPECT_TRUE(setter.set_option("dpll.store_tlemmas", "true", 0));
    Configuration conf;
    setter.update_config_copy(base, &conf);
    Environment env(conf);
    TermManager* m = env.get_manager();
    DataType const* real = m->get_rational_type();
    // Slot 0 is a filler, so that a variable number from coeffs indexes vars directly.
    std::vector<Term_ const*> vars(1, nullptr);
    for (int v = 1; v <= kVars; ++v) {
        vars.push_back(m->make_constant(env.declare_function("x" + std::to_string(v), real)));
    }
    if (p.uf) {
        Symbol const* f = env.declare_function("f", m->get_function_type({real}, real));
        // The order matters: f(x1) must land at index 4 and f(x2) at 5, the numbers the oracle
        // uses.
        vars.push_back(m->make_uninterpreted_function(f, {vars[1]}));
        vars.push_back(m->make_uninterpreted_function(f, {vars[2]}));
    }
    for (auto const& clause : p.clauses) {
        Term_ const* c = m->make_false();
        for (int l : clause) {
            const Atom& a = p.atoms[static_cast<size_t>(std::abs(l) - 1)];
            Term_ const* sum = m->make_number(QNumber(0));
            for (auto const& cv : a.coeffs) {
                sum = m->make_plus(sum, m->make_times(m->make_number(cv.second), vars[static_cast<size_t>(cv.first)]));
            }
            Term_ const* k = m->make_number(a.k);
            Term_ const* atom = a.op == 0   ? m->make_leq(sum, k)
                                : a.op == 1 ? m->make_not(m->make_leq(k, sum))
                                            : m->make_equal(sum, k);
            c = m->make_or(c, l > 0 ? atom : m->make_not(atom));
        }
        env.assert_formula(c);
    }
    Solved s{env.check(), {}};
    // Every conflict and lemma the theories gave is valid: its negation is
    // unsatisfiable on a fresh instance over the same terms.
    for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) {
        Environment fresh(plain, env);
        fresh.assert_formula(m->make_not(*it));
        EXPECT_EQ(0, fresh.check()) << "invalid theory lemma: " << (*it)->to_str();
        ++s.lemmas;
    }
    if (s.answer == 1 && models) {
        s.values.push_back(QNumber(0));
        for (size_t v = 1; v < vars.size(); ++v) {
            Term_ const* value = env.get_model_value(vars[v]);
            QNumber q;
            // When this fails, q is pushed all the same, so values keeps an entry for each
            // variable and model_holds can still index it.
            EXPECT_TRUE(value != nullptr && m->is_number(value->get_symbol(), &q));
            s.values.push_back(q);
        }
    }
    return s;
}

// The numbers for f(x1) and f(x2) are separate entries, so congruence needs its own test: x1 = x2
// = 1 with f values 0 and 2 is no model. After that the atoms are evaluated into bits and the
// clauses are tested on them. values must reach index 3, or 5 with f.
bool model_holds(const Problem& p, const std::vector<QNumber>& values)
{
    if (p.uf && values[1] == values[2] && values[4] != values[5]) {
        return false;
    }
    unsigned truth = 0;
    for (size_t i = 0; i < p.atoms.size(); ++i) {
        const Atom& a = p.atoms[i];
        QNumber sum;
        for (auto const& cv : a.coeffs) {
            sum += cv.second * values[static_cast<size_t>(cv.first)];
        }
        const int c = sum < a.k ? -1 : sum == a.k ? 0 : 1;
        const bool holds = a.op == 0 ? c <= 0 : a.op == 1 ? c < 0 : c == 0;
        truth |= holds ? 1u << i : 0u;
    }
    return clauses_hold(p, truth);
}

// One round in three uses f (r % 3 == 2), which is 40 of 120. Without uf_models those rounds run
// with model generation off, and their answers and lemmas are still checked.
void run_random(bool uf_models)
{
    char const* rounds_text = std::getenv("BRON_LA_ROUNDS");
    char const* seed_text = std::getenv("BRON_LA_SEED");
    // Setting the variable is what counts: BRON_LA_Z3=0 turns the comparison on as well.
    const bool with_z3 = std::getenv("BRON_LA_Z3") != nullptr;
    // atoi turns text that is not a number into 0 rounds, and the expectations at the end then
    // fail. One round fails them too, since sat would have to be above 0 and below 1.
    const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 120;
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 39u);
    int sat = 0;
    int lemmas = 0;
    for (int r = 0; r < rounds; ++r) {
        const Problem p = random_problem(rng, r % 3 == 2);
        const bool models = !p.uf || uf_models;
        SCOPED_TRACE("round " + std::to_string(r) + "\n" + to_smt2(p));
        const bool expected = oracle_sat(p);
        Solved s;
        try {
            s = solve(p, models);
        } catch (Exception const& e) {
            // FAIL returns from the function, as ASSERT_EQ below does, so an exception or a wrong
            // answer ends the run. A model that does not hold is recorded and the rounds go on.
            FAIL() << e.what();
        }
        ASSERT_EQ(expected ? 1 : 0, s.answer);
        lemmas += s.lemmas;
        if (s.answer == 1) {
            ++sat;
        }
        if (s.answer == 1 && models) {
            EXPECT_TRUE(model_holds(p, s.values));
        }
        if (with_z3) {
            // When z3 cannot be run its answer is empty, and this fails rather than being skipped.
            EXPECT_EQ(expected ? "sat" : "unsat", z3_answer(to_smt2(p)));
        }
    }
    // Both answers occur, so neither side goes untested, and lemmas were met.
    EXPECT_GT(lemmas, 0);
    EXPECT_GT(sat, 0);
    EXPECT_LT(sat, rounds);
}

TEST(LaEndToEndRandom, AnswersAgreeWithTheOracleAndModelsHold) { run_random(false); }

#if BRON_MACOS_BUILD
// A complete answer whose model disagrees with a product is refused.
TEST(LaEndToEnd, ProductsMustAgreeWithTheModel)
{
    // With x = 2 and y = 3, the product 7 cannot be met and must end in an exception, while 6
    // agrees and must be answered 1.
    for (long product : {7L, 6L}) {
        Configuration conf;
        Environment env(conf);
        TermManager* m = env.get_manager();
        Term_ const* x = m->make_constant(env.declare_function("x", m->get_rational_type()));
        Term_ const* y = m->make_constant(env.declare_function("y", m->get_rational_type()));
        // Bounds rather than equalities, which preprocessing would substitute.
        for (auto const& bound : {std::make_pair(x, 2L), std::make_pair(y, 3L)}) {
            env.assert_formula(m->make_leq(bound.first, m->make_number(QNumber(bound.second))));
            env.assert_formula(m->make_leq(m->make_number(QNumber(bound.second)), bound.first));
        }
        env.assert_formula(m->make_equal(m->make_times(x, y), m->make_number(QNumber(product))));
        if (product == 6) {
            EXPECT_EQ(1, env.check());
            continue;
        }
        try {
            // check() runs while the message is being built, and gtest records the failure after
            // that. When check() throws, as wanted here, no failure is recorded.
            ADD_FAILURE() << "x*y = 7 with x = 2, y = 3 was answered " << env.check();
        } catch (Exception const& e) {
            EXPECT_NE(std::string::npos, std::string(e.what()).find("sat, but with non-linear terms")) << e.what();
        }
    }
}
#endif

#if BRON_LINUX_BUILD
// The non-linear solver takes the products of unknowns and the quotients the
// linear solver sees as unknowns of their own: the atoms are decided.
TEST(LaEndToEnd, NonLinearAtomsAreDecidedByTheirSolver)
{
    Configuration conf;
    // The first pass asserts x*y <= 1 and the second x/y <= 1. Both hold for x = y = 1, so the
    // expected answer is 1.
    for (int quotient = 0; quotient < 2; ++quotient) {
        Environment env(conf);
        TermManager* m = env.get_manager();
        Term_ const* x = m->make_constant(env.declare_function("x", m->get_rational_type()));
        Term_ const* y = m->make_constant(env.declare_function("y", m->get_rational_type()));
        // A quotient by a numeral is a linear product once simplified; by an
        // unknown it stays a quotient.
        Term_ const* t = quotient ? m->make_term(m->get_rat_divide_symbol(), {x, y}) : m->make_times(x, y);
        env.assert_formula(m->make_leq(t, m->make_number(QNumber(1))));
        EXPECT_EQ(1, env.check()) << t->to_str();
    }
}
#endif

// Models of problems mixing EUF and arithmetic hold too.
TEST(LaEndToEndRandom, UfModelsHold) { run_random(true); }

} // namespace
} // namespace bron
