// Random bit-vector scripts with push and pop, solved through the environment
// and the SMT-LIB reader in bit-blast modes 0 to 2, with the SAT preprocessor on
// and off. Every answer is checked against brute force over all values of the
// variables, and every model against every live assertion. The same scripts
// at widths up to 8 go to z3 and cvc5 as black boxes: a few rounds in CI, more
// by hand with BRON_BV_ORACLE_ROUNDS (e.g. 300) and BRON_BV_ORACLE_SEED.

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "api/env_test_util.h"
#include "terms/term.h"
#include "z3_oracle.h"

namespace bron {
namespace {

// Random terms of one width over a few variables, as SMT-LIB text.
struct RandomBv {
    // This is a reference to the caller's engine, so draws made by the test and by the generator
    // advance one sequence. An added or dropped draw changes everything generated after it.
    std::mt19937& rng;
    // Width of every generated term. It must be at least 1, since term() calls pick(w), and below
    // 32, since num() shifts 1u by it.
    int w;
    std::vector<std::string> vars;

    // Gives a value from 0 to n - 1. n must be positive, because 0 would be a division by zero.
    int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
    // The value is reduced modulo 2^width so that the literal fits its sort: width 3 gives 0 to 7.
    std::string num(int width) { return "(_ bv" + std::to_string(rng() % (1u << width)) + " " + std::to_string(width) + ")"; }
    // One leaf in four is a constant, the others are variables, so vars must not be empty.
    std::string leaf() { return pick(4) == 0 ? num(w) : vars[static_cast<std::size_t>(pick(static_cast<int>(vars.size())))]; }
    // Rotation counts that favour the edges: none, one, a full turn, and more than two turns. For
    // w = 3 the choices are 0, 1, 3, 7 and a random value from 0 to 10. The list is built before
    // the choice, so each call draws twice.
    std::string amount()
    {
        int const choices[] = {0, 1, w, 2 * w + 1, pick(3 * w + 2)};
        return std::to_string(choices[pick(5)]);
    }

    // Recursion stops at depth 0, or earlier one time in five. Every case must hand back a term of
    // width w, because the callers combine the results without looking at their widths.
    std::string term(int depth)
    {
        if (depth == 0 || pick(5) == 0) {
            return leaf();
        }
        static char const* const binary[] = {"bvand", "bvor", "bvxor", "bvadd", "bvsub", "bvshl", "bvlshr", "bvashr"};
        switch (pick(6)) {
        case 0:
            return std::string("(") + (pick(2) ? "bvnot " : "bvneg ") + term(depth - 1) + ")";
        case 1:
            return std::string("((_ ") + (pick(2) ? "rotate_left " : "rotate_right ") + amount() + ") " +
                   term(depth - 1) + ")";
        // Cuts out bits hi to lo and widens the piece back to w. With w = 8, lo = 2 and hi = 5 the
        // piece has 4 bits and is extended by 4. When the whole term is extracted the extension is
        // by 0.
        case 2: {
            int const lo = pick(w);
            int const hi = lo + pick(w - lo);
            std::string ext = "((_ extract " + std::to_string(hi) + " " + std::to_string(lo) + ") " + term(depth - 1) + ")";
            return std::string("((_ ") + (pick(2) ? "zero_extend " : "sign_extend ") + std::to_string(w - (hi - lo + 1)) +
                   ") " + ext + ")";
        }
        // Joins the top of one term to the bottom of another. j lies in 1 to w - 1, so neither
        // part is empty: with w = 8 and j = 3 they have 5 and 3 bits. Width 1 cannot be split and
        // yields a plain subterm.
        case 3:
            if (w >= 2) {
                int const j = 1 + pick(w - 1);
                return "(concat ((_ extract " + std::to_string(w - 1) + " " + std::to_string(j) + ") " + term(depth - 1) +
                       ") ((_ extract " + std::to_string(j - 1) + " 0) " + term(depth - 1) + "))";
            }
            return term(depth - 1);
        // Draws 4 and 5 both land here, so a binary operator is twice as likely as each other
        // case.
        default:
            return std::string("(") + binary[pick(8)] + " " + term(depth - 1) + " " + term(depth - 1) + ")";
        }
    }

    // Both operands go up to depth 2, and one atom in three is negated.
    std::string atom()
    {
        static char const* const preds[] = {"=", "bvult", "bvule", "bvslt", "bvsle", "bvugt", "bvsge", "distinct"};
        std::string a = std::string("(") + preds[pick(8)] + " " + term(2) + " " + term(2) + ")";
        return pick(3) == 0 ? "(not " + a + ")" : a;
    }

    // One formula in three is a disjunction, which leaves the solver a choice that single atoms do
    // not.
    std::string formula() { return pick(3) == 0 ? "(or " + atom() + " " + atom() + ")" : atom(); }
};

// One script: a sequence of commands over declared variables.
struct Command {
    enum Kind { PUSH, POP, ASSERT, CHECK } kind;
    // Filled for ASSERT only, with the bare formula: script_text() wraps it in an assert command,
    // while run() parses it as it is.
    std::string text;
};

// Makes 6 to 13 random commands and a closing check. Out of ten draws two push, one pops, five
// assert and two check. A pop drawn with nothing pushed fails the depth test and becomes an
// assertion, so a script never pops below its base level.
std::vector<Command> random_script(std::mt19937& rng, RandomBv& gen)
{
    std::vector<Command> cmds;
    int depth = 0;
    int const n = 6 + gen.pick(8);
    for (int i = 0; i < n; ++i) {
        int const k = gen.pick(10);
        if (k < 2) {
            cmds.push_back({Command::PUSH, ""});
            ++depth;
        } else if (k < 3 && depth > 0) {
            cmds.push_back({Command::POP, ""});
            --depth;
        } else if (k < 8) {
            cmds.push_back({Command::ASSERT, gen.formula()});
        } else {
            cmds.push_back({Command::CHECK, ""});
        }
    }
    // Guarantees at least one answer per script. The mode comparison relies on this, since it
    // takes an empty answer list to mean that no run has happened yet.
    cmds.push_back({Command::CHECK, ""});
    (void)rng;
    return cmds;
}

// Writes the same commands that run() executes as a complete SMT-LIB script, for the external
// solvers and for failure messages. Declarations come before any push, so no pop can remove them.
std::string script_text(RandomBv const& gen, std::vector<Command> const& cmds)
{
    std::ostringstream out;
    out << "(set-logic QF_BV)\n";
    for (std::string const& v : gen.vars) {
        out << "(declare-fun " << v << " () (_ BitVec " << gen.w << "))\n";
    }
    for (Command const& c : cmds) {
        switch (c.kind) {
        case Command::PUSH:
            out << "(push 1)\n";
            break;
        case Command::POP:
            out << "(pop 1)\n";
            break;
        case Command::ASSERT:
            out << "(assert " << c.text << ")\n";
            break;
        case Command::CHECK:
            out << "(check-sat)\n";
            break;
        }
    }
    return out.str();
}

// Runs the script through an environment; answers in order. Checks every
// model on every live assertion, and with `brute` every answer against all
// values of the variables.
std::vector<int> run(envtest::Options const& options, RandomBv const& gen, std::vector<Command> const& cmds, bool brute)
{
    std::unique_ptr<Environment> env = envtest::make_env(options);
    TermManager* tm = env->get_manager();
    std::vector<Term_ const*> vars;
    // The formulas refer to the variables by name, so they are declared before any text is parsed.
    // Their order here also decides which bits of the brute-force counter each one gets.
    for (std::string const& v : gen.vars) {
        vars.push_back(tm->make_constant(env->declare_function(v, tm->get_bv_type(static_cast<std::size_t>(gen.w)))));
    }
    // Mirrors the environment's assertion levels: frames[0] is the base, and each push adds one. A
    // pop drops the formulas of its level, so what remains is what the next check is about.
    std::vector<std::vector<Term_ const*>> frames(1);
    std::vector<int> answers;
    for (Command const& c : cmds) {
        switch (c.kind) {
        case Command::PUSH:
            env->push_backtrack_point();
            frames.emplace_back();
            break;
        case Command::POP:
            env->pop_backtrack_point();
            frames.pop_back();
            break;
        case Command::ASSERT: {
            Term_ const* f = env->from_smt2(c.text);
            env->assert_formula(f);
            frames.back().push_back(f);
            break;
        }
        case Command::CHECK: {
            int const r = env->check();
            answers.push_back(r);
            std::vector<Term_ const*> live;
            for (auto const& fr : frames) {
                live.insert(live.end(), fr.begin(), fr.end());
            }
            // 1 stands for satisfiable, and the brute-force part below uses 0 for unsatisfiable.
            if (r == 1) {
                hsh::HashMap<Term_ const*, Term_ const*> model;
                for (Term_ const* v : vars) {
                    Term_ const* value = env->get_model_value(v);
                    EXPECT_TRUE(tm->is_number(value->get_symbol(), nullptr)) << value->to_str();
                    model[v] = value;
                }
                for (Term_ const* f : live) {
                    // The comparison is by pointer, so the substituted formula has to reduce to
                    // the very term that make_true() returns. An equivalent term left unreduced
                    // fails.
                    EXPECT_EQ(tm->make_true(), env->apply_substitution(f, model)) << f->to_str();
                }
            }
            if (brute) {
                int expected = 0;
                // Total number of bits to enumerate. Three variables of width 2 give 6 bits and 64
                // assignments, and each further bit doubles the work.
                std::size_t const n = vars.size() * static_cast<std::size_t>(gen.w);
                // Stops at the first assignment that satisfies everything. With no live assertion,
                // m = 0 already does, so the expected answer is 1.
                for (unsigned long m = 0; m < (1UL << n) && expected == 0; ++m) {
                    hsh::HashMap<Term_ const*, Term_ const*> values;
                    for (std::size_t i = 0; i < vars.size(); ++i) {
                        // Variable i owns the w bits starting at i * w. For w = 2 and m = 27
                        // (binary 011011), the first variable gets 3, the second 2 and the third
                        // 1.
                        unsigned long const x = (m >> (i * static_cast<std::size_t>(gen.w))) & ((1UL << gen.w) - 1);
                        values[vars[i]] = tm->make_bv_number(QNumber(static_cast<long>(x)), static_cast<std::size_t>(gen.w));
                    }
                    bool all = true;
                    for (Term_ const* f : live) {
                        Term_ const* v = env->apply_substitution(f, values);
                        // A formula that does not reduce to a constant would otherwise pass
                        // silently for a false one.
                        EXPECT_TRUE(v == tm->make_true() || v == tm->make_false()) << v->to_str();
                        all = all && v == tm->make_true();
                    }
                    expected = all ? 1 : 0;
                }
                EXPECT_EQ(expected, r);
            }
            break;
        }
        }
    }
    return answers;
}

TEST(BvRandom, ScriptsMatchBruteForceInEveryMode)
{
    std::mt19937 rng(4519);
    int sat = 0;
    int unsat = 0;
    for (int round = 0; round < 24; ++round) {
        int const w = 1 + round % 3;
        // Width 3 drops the third variable, which keeps the enumeration at 64 assignments or
        // fewer: 3 bits for width 1, and 6 bits for widths 2 and 3.
        RandomBv gen{rng, w, w < 3 ? std::vector<std::string>{"x", "y", "z"} : std::vector<std::string>{"x", "y"}};
        std::vector<Command> cmds = random_script(rng, gen);
        SCOPED_TRACE(script_text(gen, cmds));
        std::vector<int> first;
        for (char const* mode : {"0", "1", "2"}) {
            // The lazy back end (eager off) runs with the main preprocessor off only.
            for (char const* pre : {"0", "1", "lazy"}) {
                // The word lazy is only a label of this loop. It turns into preprocessor mode 0
                // with the eager option off, while 0 and 1 are passed on with eager on.
                bool const lazy = pre[0] == 'l';
                // Only the first configuration is checked by brute force. The other eight are
                // compared with its answers, which covers them at a fraction of the cost.
                std::vector<int> answers = run({{"theory.bv.bit_blast_mode", mode}, {"model_generation", "true"},
                                                {"dpll.preprocessor.mode", lazy ? "0" : pre},
                                                {"theory.bv.eager", lazy ? "false" : "true"}},
                                               gen, cmds, first.empty());
                if (first.empty()) {
                    first = answers;
                } else {
                    EXPECT_EQ(first, answers) << "mode " << mode << " preprocessor " << pre;
                }
            }
        }
        for (int a : first) {
            (a == 1 ? sat : unsat) += 1;
        }
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(sat, 12);
    // Both counts depend on the seed and on the order of draws, so a change to the generator can
    // move them.
    EXPECT_GT(unsat, 12);
}

// Checks under assumptions (bit-vector atoms in random polarities) after
// random assertions and pops: the lazy back end, with proofs on and off,
// answers as the eager one does and as brute force says; every model makes
// the assertions and the assumptions true (also when a variable occurs only
// in an assumption).
TEST(BvRandom, AssumptionsAgreeAcrossBackEnds)
{
    std::mt19937 rng(2026);
    int sat = 0;
    int unsat = 0;
    for (int round = 0; round < 30; ++round) {
        int const w = 1 + round % 3;
        RandomBv gen{rng, w, {"x", "y"}};
        std::vector<std::string> asserted;
        for (int i = gen.pick(3); i > 0; --i) {
            asserted.push_back(gen.formula());
        }
        // The flag is the polarity: true means that the atom is assumed negated.
        std::vector<std::pair<std::string, bool>> assumed;
        for (int i = 1 + gen.pick(4); i > 0; --i) {
            static char const* const preds[] = {"=", "bvult", "bvule", "bvslt", "bvsle"};
            assumed.emplace_back(std::string("(") + preds[gen.pick(5)] + " " + gen.term(2) + " " + gen.term(2) + ")",
                                 gen.pick(2) == 0);
        }
        // Negative until the first back end has answered. That answer is checked by brute force,
        // and the later ones are compared with it.
        int first = -1;
        for (char const* back : {"eager", "lazy", "lazy proofs"}) {
            bool const lazy = back[0] == 'l';
            std::unique_ptr<Environment> env = envtest::make_env(
                {{"theory.bv.eager", lazy ? "false" : "true"}, {"model_generation", "true"},
                 {"proof_generation", std::string(back).size() > 5 ? "true" : "false"}});
            TermManager* tm = env->get_manager();
            std::vector<Term_ const*> vars;
            for (std::string const& v : gen.vars) {
                vars.push_back(tm->make_constant(env->declare_function(v, tm->get_bv_type(static_cast<std::size_t>(w)))));
            }
            // What the answer is about and the model is checked on.
            std::vector<Term_ const*> live;
            env->push_backtrack_point();
            // Drawn inside the loop, so each back end gets a different formula to discard. It is
            // left out of live: an answer that still depends on it can show up as a mismatch.
            env->assert_formula(env->from_smt2(gen.formula())); // popped before the check
            env->pop_backtrack_point();
            for (std::string const& f : asserted) {
                // Each back end has its own environment, so the formulas are parsed again for
                // each.
                live.push_back(env->from_smt2(f));
                env->assert_formula(live.back());
            }
            std::vector<TheoryLit> lits;
            for (auto const& a : assumed) {
                Term_ const* atom = env->from_smt2(a.first);
                Symbol const* s = atom->get_symbol();
                // Parsing may return a constant or a negation instead of an atom. Such a term is
                // asserted with its polarity rather than passed as an assumption. The conjunction
                // being checked stays the same, and so does the expected answer.
                if (s == tm->get_true_symbol() || s == tm->get_false_symbol() || s == tm->get_not_symbol()) {
                    live.push_back(a.second ? tm->make_not(atom) : atom);
                    env->assert_formula(live.back());
                    continue;
                }
                lits.emplace_back(atom, a.second);
                live.push_back(a.second ? tm->make_not(atom) : atom);
            }
            int const r = env->check_with_assumptions(lits);
            if (r == 1) {
                hsh::HashMap<Term_ const*, Term_ const*> model;
                for (Term_ const* v : vars) {
                    model[v] = env->get_model_value(v);
                }
                for (Term_ const* f : live) {
                    EXPECT_EQ(tm->make_true(), env->apply_substitution(f, model)) << back << " " << f->to_str();
                }
            }
            if (first < 0) {
                first = r;
                int expected = 0;
                for (long m = 0; m < (1L << (2 * w)) && expected == 0; ++m) {
                    hsh::HashMap<Term_ const*, Term_ const*> values;
                    // The low w bits of m are the first variable and the rest the second: w = 2
                    // and m = 9 (binary 1001) give 1 and 2.
                    values[vars[0]] = tm->make_bv_number(QNumber(m & ((1L << w) - 1)), static_cast<std::size_t>(w));
                    values[vars[1]] = tm->make_bv_number(QNumber(m >> w), static_cast<std::size_t>(w));
                    bool all = true;
                    for (Term_ const* f : live) {
                        all = all && env->apply_substitution(f, values) == tm->make_true();
                    }
                    expected = all ? 1 : 0;
                }
                EXPECT_EQ(expected, r);
                (r == 1 ? sat : unsat) += 1;
            } else {
                EXPECT_EQ(first, r) << back;
            }
        }
    }
    EXPECT_GT(sat, 5);
    EXPECT_GT(unsat, 5);
}

TEST(BvRandom, ScriptsMatchZ3AndCvc5)
{
    BRON_REQUIRE_ORACLE("z3");
    BRON_REQUIRE_ORACLE("cvc5");
    std::mt19937 rng(test::knob("BRON_BV_ORACLE_SEED", 90210));
    int const rounds = static_cast<int>(test::knob("BRON_BV_ORACLE_ROUNDS", 8));
    // The process id keeps test processes running at the same time from overwriting each other's
    // script.
    test::ScratchFile const scratch(::testing::TempDir() + "bv_random_oracle_" + std::to_string(::getpid()) + ".smt2");
    std::string const& path = scratch.path;
    for (int round = 0; round < rounds; ++round) {
        // Widths run from 1 to 8, so the default 8 rounds visit each width once.
        RandomBv gen{rng, 1 + round % 8, {"x", "y", "z"}};
        std::vector<Command> cmds = random_script(rng, gen);
        std::string const text = script_text(gen, cmds);
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the solvers read it.
        std::ofstream(path) << text;
        SCOPED_TRACE(text);
        std::vector<int> const z3 = test::solver_answers("z3 -smt2", path);
        std::vector<int> const cvc5 = test::solver_answers("cvc5 --incremental --lang smt2", path);
        // Stops the test here, because without agreement there is no reference answer to compare
        // with.
        ASSERT_EQ(z3, cvc5) << "the oracles disagree";
        for (char const* mode : {"0", "1", "2"}) {
            for (char const* pre : {"0", "1"}) {
                // Brute force is off: three variables of width 8 would mean 2^24 assignments per
                // check. Models are still checked against the live assertions.
                std::vector<int> answers = run({{"theory.bv.bit_blast_mode", mode}, {"model_generation", "true"},
                                                {"dpll.preprocessor.mode", pre}},
                                               gen, cmds, false);
                EXPECT_EQ(z3, answers) << "mode " << mode << " preprocessor " << pre;
            }
        }
    }
}

} // namespace
} // namespace bron
