// Integer div and mod read from SMT-LIB text, zero divisors and negative
// operands included, on random scripts. By zero each operator is some function
// of its dividend alone, so the expected answers treat every (op v 0) as an
// unknown value shared by all occurrences with the dividend v: a bounded box
// is enumerated with those values as further unknowns, and every model is
// checked against the script, zero cases consistent across occurrences.
//
// BRON_DIVMOD_SEED and BRON_DIVMOD_ROUNDS run other and longer series by hand;
// BRON_DIVMOD_Z3 also compares every definite answer with z3's,
// BRON_DIVMOD_BUDGET sets the seconds per script (20), BRON_DIVMOD_SHOW
// prints each script before it runs and BRON_DIVMOD_KEEP_GOING runs on past
// a failed script.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/environment.h"
#include "foundation/exception.h"
#include "foundation/termination_test.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "tests/laz/lia_env_util.h"
#include "z3_oracle.h"
#include "deadline.h"

namespace bron {
namespace {

using laz_test::make_env;
using laz_test::Settings;

const std::vector<Settings> kSettings = {
    {},
    {{"dpll.preprocessor.mode", "1"}},
    {{"preprocessor.toplevel_propagation", "false"}, {"preprocessor.simplification", "0"}},
    {{"theory.euf.dyn_ack", "2"}, {"theory.la.laz_equality_elimination", "false"}},
    {{"theory.la.laz_cuts_from_proofs_mode", "0"}, {"random_seed", "7"}},
};

// Variables range over [-kBox, kBox]; in a bounded script every div and mod
// term is asserted within [-kRange, kRange] too, so enumerating the zero cases
// over that range decides it. Other scripts search the zero cases over
// [-kWide, kWide], which can only find models.
const long kBox = 2;
const long kRange = 3;
const long kWide = 5;

struct Node {
    enum Kind { VAR, NUM, ADD, SUB, SCALE, DIV, MOD } kind;
    long k;    // variable index, numeral or factor
    int a, b;  // children
};

struct Lit {
    int op;  // 0 <=, 1 <, 2 =
    bool neg;
    int lhs, rhs;
};

struct Script {
    int vars = 0;
    bool nonlinear = false;
    bool bounded = false;
    std::vector<Node> nodes;
    std::vector<std::vector<Lit>> clauses;
};

std::string num(long v) { return v < 0 ? "(- " + std::to_string(-v) + ")" : std::to_string(v); }

std::string text(const Script& s, int i)
{
    const Node& n = s.nodes[static_cast<std::size_t>(i)];
    switch (n.kind) {
    case Node::VAR: return "x" + std::to_string(n.k);
    case Node::NUM: return num(n.k);
    case Node::ADD: return "(+ " + text(s, n.a) + " " + text(s, n.b) + ")";
    case Node::SUB: return "(- " + text(s, n.a) + " " + text(s, n.b) + ")";
    case Node::SCALE: return "(* " + num(n.k) + " " + text(s, n.a) + ")";
    case Node::DIV: return "(div " + text(s, n.a) + " " + text(s, n.b) + ")";
    case Node::MOD: return "(mod " + text(s, n.a) + " " + text(s, n.b) + ")";
    }
    return "";
}

std::string script_text(const Script& s)
{
    std::ostringstream out;
    out << "(set-logic " << (s.nonlinear ? "QF_NIA" : "QF_LIA") << ")\n";
    for (int v = 0; v < s.vars; ++v) {
        out << "(declare-fun x" << v << " () Int)\n";
    }
    static const char* const ops[] = {"<=", "<", "="};
    for (const auto& c : s.clauses) {
        out << "(assert (or";
        for (const Lit& l : c) {
            out << (l.neg ? " (not (" : " (") << ops[l.op] << " " << text(s, l.lhs) << " " << text(s, l.rhs)
                << (l.neg ? "))" : ")");
        }
        out << "))\n";
    }
    return out.str();
}

class Generator {
public:
    Generator(std::mt19937& rng, bool allow_nonlinear) : rng(rng), allow_nonlinear(allow_nonlinear) {}

    Script make()
    {
        s = Script();
        // The non-linear scripts take the longest: one in three.
        term_divisors = allow_nonlinear && pick(3) == 0;
        s.vars = 1 + pick(3);
        s.bounded = pick(2) == 0;
        const int clauses = 1 + pick(4);
        for (int c = 0; c < clauses; ++c) {
            std::vector<Lit> clause;
            for (int l = 0, n = 1 + pick(2); l < n; ++l) {
                clause.push_back({pick(3), pick(3) == 0, term(2), term(2)});
            }
            s.clauses.push_back(clause);
        }
        for (int v = 0; v < s.vars; ++v) {
            const int x = add({Node::VAR, v, -1, -1});
            bound(x, kBox);
        }
        if (s.bounded) {
            for (int i = 0, n = static_cast<int>(s.nodes.size()); i < n; ++i) {
                Node::Kind k = s.nodes[static_cast<std::size_t>(i)].kind;
                if (k == Node::DIV || k == Node::MOD) {
                    bound(i, kRange);
                }
            }
        }
        return s;
    }

private:
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    int add(Node n)
    {
        s.nodes.push_back(n);
        return static_cast<int>(s.nodes.size()) - 1;
    }

    int leaf() { return pick(3) == 0 ? add({Node::NUM, pick(9) - 4, -1, -1}) : add({Node::VAR, pick(s.vars), -1, -1}); }

    // Divisors: 0 often, small numerals of both signs, and in the Linux build
    // sometimes a variable or a shifted one, which can be 0 too.
    int divisor()
    {
        if (term_divisors && pick(2) == 0) {
            s.nonlinear = true;
            const int x = add({Node::VAR, pick(s.vars), -1, -1});
            return pick(2) == 0 ? x : add({Node::ADD, 0, x, add({Node::NUM, pick(3) - 1, -1, -1})});
        }
        return add({Node::NUM, pick(3) == 0 ? 0 : pick(7) - 3, -1, -1});
    }

    int term(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return leaf();
        }
        switch (pick(6)) {
        case 0: return add({Node::ADD, 0, term(depth - 1), term(depth - 1)});
        case 1: return add({Node::SUB, 0, term(depth - 1), term(depth - 1)});
        case 2: return add({Node::SCALE, pick(2) == 0 ? -2 : 3, term(depth - 1), -1});
        case 3: {
            const int a = term(depth - 1);
            return add({Node::DIV, 0, a, divisor()});
        }
        default: {
            const int a = term(depth - 1);
            return add({Node::MOD, 0, a, divisor()});
        }
        }
    }

    void bound(int t, long r)
    {
        s.clauses.push_back({{0, false, add({Node::NUM, -r, -1, -1}), t}});
        s.clauses.push_back({{0, false, t, add({Node::NUM, r, -1, -1})}});
    }

    std::mt19937& rng;
    bool allow_nonlinear;
    bool term_divisors = false;
    Script s;
};

// SMT-LIB's div and mod for d != 0: the remainder lies in [0, |d|).
long smt_mod(long x, long d)
{
    const long ad = d < 0 ? -d : d;
    const long r = x % ad;
    return r < 0 ? r + ad : r;
}

long smt_div(long x, long d) { return (x - smt_mod(x, d)) / d; }

using ZeroKey = std::pair<int, long>;  // (DIV or MOD, dividend)

// Evaluates a script at a point with given values for the zero cases. A zero
// case without a value stops the evaluation and is reported; with model values
// per node, a zero case takes its node's value and must agree with the
// values of the same key met before.
struct Evaluator {
    Evaluator(const Script& s, const std::vector<long>& point, std::map<ZeroKey, long>& zero,
              const std::vector<long>* node_values = nullptr)
        : s(s), point(point), zero(zero), node_values(node_values)
    {
    }

    const Script& s;
    const std::vector<long>& point;
    std::map<ZeroKey, long>& zero;
    const std::vector<long>* node_values;  // the model's, per div/mod node
    bool stuck = false;
    ZeroKey missing;
    std::string conflict;

    long value(int i)
    {
        const Node& n = s.nodes[static_cast<std::size_t>(i)];
        switch (n.kind) {
        case Node::VAR: return point[static_cast<std::size_t>(n.k)];
        case Node::NUM: return n.k;
        case Node::ADD: return value(n.a) + value(n.b);
        case Node::SUB: return value(n.a) - value(n.b);
        case Node::SCALE: return n.k * value(n.a);
        case Node::DIV:
        case Node::MOD: break;
        }
        const long x = value(n.a);
        const long d = value(n.b);
        if (stuck) {
            return 0;
        }
        if (d != 0) {
            return n.kind == Node::DIV ? smt_div(x, d) : smt_mod(x, d);
        }
        const ZeroKey key(n.kind, x);
        auto it = zero.find(key);
        if (node_values != nullptr) {
            const long v = (*node_values)[static_cast<std::size_t>(i)];
            if (it != zero.end() && it->second != v && conflict.empty()) {
                conflict = text(s, i) + " is " + std::to_string(v) + " where an equal dividend gave " +
                           std::to_string(it->second);
            }
            zero.emplace(key, v);
            return v;
        }
        if (it == zero.end()) {
            stuck = true;
            missing = key;
            return 0;
        }
        return it->second;
    }

    bool holds()
    {
        for (const auto& c : s.clauses) {
            bool any = false;
            for (const Lit& l : c) {
                const long a = value(l.lhs);
                const long b = value(l.rhs);
                if (stuck) {
                    return false;
                }
                const bool v = l.op == 0 ? a <= b : l.op == 1 ? a < b : a == b;
                if (v != l.neg) {
                    any = true;
                    break;
                }
            }
            if (!any) {
                return false;
            }
        }
        return true;
    }
};

// Whether values of the zero cases within [-r, r] make the script true at the point.
bool satisfiable_at(const Script& s, const std::vector<long>& point, std::map<ZeroKey, long>& zero, long r)
{
    Evaluator e(s, point, zero);
    const bool v = e.holds();
    if (!e.stuck) {
        return v;
    }
    for (long c = -r; c <= r; ++c) {
        zero[e.missing] = c;
        if (satisfiable_at(s, point, zero, r)) {
            return true;
        }
    }
    zero.erase(e.missing);
    return false;
}

bool enumerate(const Script& s, long r)
{
    std::vector<long> point(static_cast<std::size_t>(s.vars), -kBox);
    do {
        std::map<ZeroKey, long> zero;
        if (satisfiable_at(s, point, zero, r)) {
            return true;
        }
    } while (laz_test::next_point(point, kBox));
    return false;
}

long int_value(Environment& env, const Term_* t, const std::string& what)
{
    QNumber q;
    const Term_* v = env.get_model_value(t);
    if (v == nullptr || !env.get_manager()->is_number(v->get_symbol(), &q) || !q.is_integral()) {
        ADD_FAILURE() << what << " has no integer value";
        return 0;
    }
    return q.small_num();
}

// The model read back term by term must satisfy the script, each zero case a
// function of its dividend, and the model's own (op v 0) for each dividend v
// met must agree with it.
void check_model(Environment& env, const Script& s)
{
    std::vector<long> point;
    for (int v = 0; v < s.vars; ++v) {
        const std::string name = "x" + std::to_string(v);
        point.push_back(int_value(env, env.from_smt2(name), name));
    }
    std::vector<long> node_values(s.nodes.size(), 0);
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        if (s.nodes[i].kind == Node::DIV || s.nodes[i].kind == Node::MOD) {
            const std::string t = text(s, static_cast<int>(i));
            node_values[i] = int_value(env, env.from_smt2(t), t);
        }
    }
    std::string where = "model:";
    for (int v = 0; v < s.vars; ++v) {
        where += " x" + std::to_string(v) + "=" + std::to_string(point[static_cast<std::size_t>(v)]);
    }
    SCOPED_TRACE(where);
    // Each term's value from its parts' model values: the operator's where the
    // divisor is not 0, else its own, which must be one per dividend.
    std::map<ZeroKey, long> zero;
    Evaluator e(s, point, zero, &node_values);
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        if (s.nodes[i].kind == Node::DIV || s.nodes[i].kind == Node::MOD) {
            EXPECT_EQ(e.value(static_cast<int>(i)), node_values[i]) << text(s, static_cast<int>(i));
        }
    }
    EXPECT_EQ("", e.conflict);
    EXPECT_TRUE(e.holds()) << "the model falsifies the script";
    for (const auto& z : zero) {
        const std::string t = std::string(z.first.first == Node::DIV ? "(div " : "(mod ") + num(z.first.second) + " 0)";
        EXPECT_EQ(z.second, int_value(env, env.from_smt2(t), t)) << t;
    }
}

struct Counts {
    int sat = 0, unsat = 0, unknown = 0, stopped = 0, unsat_unproved = 0, z3_runs = 0, z3_agree = 0;
};

using test::Deadline;

void run_script(const Script& s, const Settings& settings, double budget, bool with_z3, Counts& counts)
{
    const std::string script = script_text(s);
    SCOPED_TRACE(script);
    auto env = make_env(settings);
    Deadline deadline(budget);
    env->set_termination_test(&deadline);
    int answer = -1;
    try {
        std::istringstream in(script);
        env->assert_formula(env->from_smt2_script(in));
        answer = env->check();
    } catch (TerminationTest::terminated const&) {
        ++counts.stopped;
    } catch (Exception const& e) {
        ADD_FAILURE() << e.what();
        return;
    }
    env->set_termination_test(nullptr);
    // Numeral divisors keep the script linear: it is always decided.
    EXPECT_TRUE(answer >= 0 || s.nonlinear) << "unknown";
    if (s.bounded) {
        const bool expected = enumerate(s, kRange);
        if (answer >= 0) {
            EXPECT_EQ(expected ? 1 : 0, answer) << "enumeration says " << (expected ? "sat" : "unsat");
        }
    } else if (answer == 0) {
        EXPECT_FALSE(enumerate(s, kWide)) << "enumeration found a model";
        ++counts.unsat_unproved;
    }
    if (answer == 1) {
        ++counts.sat;
        try {
            check_model(*env, s);
        } catch (Exception const& e) {
            ADD_FAILURE() << "model: " << e.what();
        }
    } else if (answer == 0) {
        ++counts.unsat;
    } else {
        ++counts.unknown;
    }
    if (with_z3 && answer >= 0) {
        const std::string z3 = test::run_z3(script + "(check-sat)\n");
        if (z3 == "sat" || z3 == "unsat") {
            ++counts.z3_runs;
            EXPECT_EQ(z3, answer == 1 ? "sat" : "unsat") << "z3 disagrees";
            counts.z3_agree += (z3 == "sat") == (answer == 1);
        }
    }
}

TEST(DivModRandom, AnswersAndModelsAgreeWithEnumeration)
{
    char const* seed_text = std::getenv("BRON_DIVMOD_SEED");
    char const* rounds_text = std::getenv("BRON_DIVMOD_ROUNDS");
    const bool with_z3 = std::getenv("BRON_DIVMOD_Z3") != nullptr && test::z3_installed();
    char const* budget_text = std::getenv("BRON_DIVMOD_BUDGET");
    const double budget = budget_text != nullptr ? std::atof(budget_text) : 20.0;
    const bool show = std::getenv("BRON_DIVMOD_SHOW") != nullptr;
    const bool keep_going = std::getenv("BRON_DIVMOD_KEEP_GOING") != nullptr;
    std::mt19937 rng(seed_text != nullptr ? static_cast<unsigned>(std::atoi(seed_text)) : 64u);
    const int rounds = rounds_text != nullptr ? std::atoi(rounds_text) : 45;
#if BRON_LINUX_BUILD
    Generator gen(rng, true);
#else
    // Only numeral divisors are read here.
    Generator gen(rng, false);
#endif
    Counts counts;
    for (int round = 0; round < rounds; ++round) {
        const Script s = gen.make();
        const Settings& settings = kSettings[static_cast<std::size_t>(round) % kSettings.size()];
        SCOPED_TRACE("round " + std::to_string(round) + " settings " + std::to_string(round % kSettings.size()));
        if (show) {
            std::cerr << "; round " << round << "\n" << script_text(s);
        }
        run_script(s, settings, budget, with_z3, counts);
        if (::testing::Test::HasFailure() && !keep_going) {
            return;
        }
    }
    std::cout << "div/mod scripts: " << rounds << ", sat " << counts.sat << ", unsat " << counts.unsat
              << " (enumeration could not prove " << counts.unsat_unproved << "), unknown " << counts.unknown
              << " (" << counts.stopped << " past the budget)"
              << ", z3 definite " << counts.z3_runs << ", agreed " << counts.z3_agree << "\n";
    EXPECT_GT(counts.sat, 0);
    EXPECT_GT(counts.unsat, 0);
}

// Models of zero cases beside integer remainders, read back term by term:
// each case's values must satisfy its script, equal dividends must give equal
// zero cases, and the model's own (mod v 0) for the dividend v met must agree.
TEST(DivModModels, ZeroCasesBesideIntegerRemainders)
{
    struct Case {
        const char* what;
        const char* script;
        std::vector<std::string> terms;  // read in this order, a zero case last
        std::function<bool(const std::vector<long>&)> holds;
        std::function<long(const std::vector<long>&)> dividend;  // of the last term, a zero case
    };
    const Case cases[] = {
        // Moving y = (mod x 0) apart from x must keep the eliminated floor of
        // x's remainder integral, or (mod y 0) and (mod x 0) break congruence.
        {"nested",
         "(declare-fun x () Int)(assert (<= (mod (mod x 0) 0) (- 2)))"
         "(assert (<= (- 3) (mod x 0)))(assert (<= (mod x 0) 3))(assert (<= (mod x 2) 3))",
         {"x", "(mod x 2)", "(mod x 0)", "(mod (mod x 0) 0)"},
         [](const std::vector<long>& v) {
             return v[1] == smt_mod(v[0], 2) && v[3] <= -2 && -3 <= v[2] && v[2] <= 3 && (v[0] != v[2] || v[3] == v[2]);
         },
         [](const std::vector<long>& v) { return v[2]; }},
        // The internal branch and bound's model: a second complete check must
        // keep the one combination passed (-2 - y and -4 meet there only if
        // their zero cases agree), and building it twice must keep the values
        // of the variables it left out (the zero case of -4, bounded below).
        {"recheck",
         "(declare-fun x () Int)(declare-fun y () Int)"
         "(assert (or (not (= (mod (- (- 2) y) 0) x)) (< (* 9 x) 4)))(assert (<= (- 9 x) (* 3 (mod (- 4) 0))))"
         "(assert (or (not (< y x)) (<= (* (- 4) x) y)))(assert (not (= y (+ x (mod x 3)))))",
         {"x", "y", "(mod x 3)", "(mod (- 4) 0)", "(mod (- (- 2) y) 0)"},
         [](const std::vector<long>& v) {
             return v[2] == smt_mod(v[0], 3) && (v[4] != v[0] || 9 * v[0] < 4) && 9 - v[0] <= 3 * v[3] &&
                    (!(v[1] < v[0]) || -4 * v[0] <= v[1]) && v[1] != v[0] + v[2] && (-2 - v[1] != -4 || v[4] == v[3]);
         },
         [](const std::vector<long>& v) { return -2 - v[1]; }},
        // (mod x1 0), eliminated inside the internal branch and bound, got
        // its value only when the model was built: combination had compared
        // a made-up 0, so its class met (mod -1 0) while x1 met -1 apart.
        {"eliminated",
         "(declare-fun x0 () Int)(declare-fun x1 () Int)"
         "(assert (<= x0 2))(assert (<= (- 2) x1))(assert (<= x1 2))"
         "(assert (or (< x1 (* 4 x0)) (<= x1 (+ (div x0 0) (- x1 x0)))))"
         "(assert (or (<= (- 9 (+ x1 x0)) x0) (<= (- (+ x1 x0) (mod x0 0)) x0)))"
         "(assert (<= (div 1 0) (- (mod (- 1) 0) x1)))"
         "(assert (or (<= (mod (mod x1 0) 0) (* (- 2) x0)) (<= (mod (mod x0 2) 0) 0)))",
         {"x0", "x1", "(div x0 0)", "(mod x0 0)", "(div 1 0)", "(mod (- 1) 0)", "(mod x1 0)", "(mod (mod x0 2) 0)",
          "(mod (mod x1 0) 0)"},
         [](const std::vector<long>& v) {
             // Zero cases of mod by dividend: one value each.
             const std::vector<std::pair<long, long>> mods = {
                 {v[0], v[3]}, {-1, v[5]}, {v[1], v[6]}, {smt_mod(v[0], 2), v[7]}, {v[6], v[8]}};
             for (const auto& a : mods) {
                 for (const auto& b : mods) {
                     if (a.first == b.first && a.second != b.second) {
                         return false;
                     }
                 }
             }
             return v[0] <= 2 && -2 <= v[1] && v[1] <= 2 && (v[1] < 4 * v[0] || v[1] <= v[2] + v[1] - v[0]) &&
                    (9 - (v[1] + v[0]) <= v[0] || v[1] + v[0] - v[3] <= v[0]) && v[4] <= v[5] - v[1] &&
                    (v[8] <= -2 * v[0] || v[7] <= 0) && (v[0] != 1 || v[2] == v[4]);
         },
         [](const std::vector<long>& v) { return v[6]; }},
    };
    for (const Case& c : cases) {
        for (std::size_t k = 0; k < kSettings.size(); ++k) {
            SCOPED_TRACE(std::string(c.what) + " settings " + std::to_string(k));
            auto env = make_env(kSettings[k]);
            std::istringstream in(c.script);
            env->assert_formula(env->from_smt2_script(in));
            ASSERT_EQ(1, env->check());
            std::vector<long> v;
            for (const std::string& t : c.terms) {
                v.push_back(int_value(*env, env->from_smt2(t), t));
            }
            std::string values;
            for (long x : v) {
                values += " " + std::to_string(x);
            }
            EXPECT_TRUE(c.holds(v)) << "values:" << values;
            const std::string again = "(mod " + num(c.dividend(v)) + " 0)";
            EXPECT_EQ(v.back(), int_value(*env, env->from_smt2(again), again));
        }
    }
}

} // namespace
} // namespace bron
