// Random interpolation problems over arrays, in both array engines and the
// three Boolean labellings, with push and pop, assumptions and the other
// options drawn at random: every answer must be z3's, every model must make
// the active assertions true, and every interpolant I of the A groups must
// follow from A, contradict B and name only symbols both sides name (the
// first two asked of z3).
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "api/environment.h"
#include "foundation/configuration_setter.h"
#include "foundation/exception.h"
#include "random_array_scripts.h"
#include "terms/term_manager.h"
#include "z3_oracle.h"

namespace bron {
namespace {

enum Side { SIDE_A = 0, SIDE_B = 1 };

// Terms over the symbols one side may use: its own and the shared ones.
struct SidedTerms {
    SidedTerms(TermManager* m, std::mt19937& rng, bool arith) : m(m), rng(rng), arith(arith)
    {
        DataType const* index = arith ? m->get_integer_type() : m->get_simple_type("I", false);
        DataType const* element = arith ? index : m->get_simple_type("E", false);
        DataType const* array = m->get_array_type(index, element);
        char const* names[3] = {"a", "b", "s"};
        for (int k = 0; k < 3; ++k) {
            std::string n = names[k];
            auto add = [&](std::vector<Term_ const*>* pool, std::string const& name, DataType const* t) {
                Term_ const* c = m->make_constant(m->make_symbol(name, t));
                for (int side = 0; side < 2; ++side) {
                    if (k == 2 || k == side) {
                        pool[side].push_back(c);
                    }
                }
            };
            add(arrays, n + "1", array);
            add(arrays, n + "2", array);
            add(indices, "i" + n, index);
            add(elements, "x" + n, element);
            if (k == 2) {
                add(indices, "j" + n, index);
                add(elements, "y" + n, element);
            }
            if (k < 2) {
                add(flags, "p" + n, m->get_bool_type());
            }
        }
        if (arith) {
            for (int side = 0; side < 2; ++side) {
                Term_ const* zero = m->make_number(QNumber(0));
                indices[side].push_back(zero);
                elements[side].push_back(zero);
                elements[side].push_back(m->make_number(QNumber(1)));
                arrays[side].push_back(m->make_array_const(array, zero));
            }
        }
    }
    template <typename T> T pick(std::vector<T> const& v) { return v[rng() % v.size()]; }
    Term_ const* array_term(int side, int depth)
    {
        if (depth == 0 || rng() % 2 == 0) {
            return pick(arrays[side]);
        }
        Term_ const* a = array_term(side, depth - 1);
        Term_ const* i = index_term(side);
        return m->make_array_write(a, i, element_term(side, depth - 1));
    }
    Term_ const* index_term(int side)
    {
        if (arith && rng() % 5 == 0) {
            return m->make_plus(pick(indices[side]), m->make_number(QNumber(1)));
        }
        return pick(indices[side]);
    }
    Term_ const* element_term(int side, int depth)
    {
        if (depth == 0 || rng() % 2 == 0) {
            return pick(elements[side]);
        }
        Term_ const* a = array_term(side, depth - 1);
        return m->make_array_read(a, index_term(side));
    }
    Term_ const* atom(int side)
    {
        switch (rng() % 8) {
        case 0: {
            Term_ const* a = array_term(side, 1);
            return m->make_equal(a, array_term(side, 1));
        }
        case 1: {
            Term_ const* i = index_term(side);
            return m->make_equal(i, index_term(side));
        }
        case 2:
            if (arith) {
                Term_ const* x = element_term(side, 2);
                return m->make_leq(x, element_term(side, 1));
            }
            return pick(flags[side]);
        case 3: return pick(flags[side]);
        default: {
            Term_ const* x = element_term(side, 2);
            return m->make_equal(x, element_term(side, 2));
        }
        }
    }
    // Mostly units, so that the sides soon contradict each other.
    Term_ const* clause(int side)
    {
        Term_ const* c = m->make_false();
        for (int n = rng() % 3 == 0 ? 2 : 1; n > 0; --n) {
            Term_ const* a = atom(side);
            c = m->make_or(c, rng() % 3 == 0 ? m->make_not(a) : a);
        }
        return c;
    }

    TermManager* m;
    std::mt19937& rng;
    bool arith;
    std::vector<Term_ const*> arrays[2];
    std::vector<Term_ const*> indices[2];
    std::vector<Term_ const*> elements[2];
    std::vector<Term_ const*> flags[2];
};

// Calls visit on every distinct subterm of t.
template <typename Visit> void each_subterm(Term_ const* t, Visit visit)
{
    std::vector<Term_ const*> stack{t};
    std::set<Term_ const*> seen;
    while (!stack.empty()) {
        Term_ const* x = stack.back();
        stack.pop_back();
        if (!seen.insert(x).second) {
            continue;
        }
        visit(x);
        for (std::uint64_t k = 0; k < x->get_arity(); ++k) {
            stack.push_back(x->get_child(k));
        }
    }
}

// The uninterpreted constants of t.
void constants_of(TermManager* m, Term_ const* t, std::set<Term_ const*>& out)
{
    each_subterm(t, [&](Term_ const* x) {
        if (x->get_arity() == 0 && m->is_constant(x->get_symbol()) && x != m->make_true() && x != m->make_false()) {
            out.insert(x);
        }
    });
}

// Whether t equates two arrays somewhere (only then can extensionality
// lemmas come).
bool has_array_equality(TermManager* m, Term_ const* t)
{
    bool found = false;
    each_subterm(t, [&](Term_ const* x) {
        found = found || (m->is_equality(x->get_symbol()) &&
                          m->is_array_type(x->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr));
    });
    return found;
}

// Whether the error is the one the macOS build's lemmas-on-demand engine
// (array mode 1) meets: its lemmas carry no proof to interpolate.
bool lemmas_without_proofs(int arr_mode, std::string const& error)
{
#if BRON_MACOS_BUILD
    return arr_mode == 1 && error.find("unknown proof type") != std::string::npos;
#else
    (void)arr_mode;
    (void)error;
    return false;
#endif
}

// One setting of a round: the options it was drawn with, for messages.
struct RoundSetting {
    int arr_mode;
    int labelling;
    bool arith;
    std::string text;
};

// The options of a round, through the setter as a caller gives them
// (interpolation brings proof generation with it).
RoundSetting draw_setting(std::mt19937& rng, Configuration& c)
{
    RoundSetting s;
    unsigned const arr_mode = test::knob("BRON_ARRITP_MODE", 2);
    unsigned const labelling = test::knob("BRON_ARRITP_LABEL", 3);
    s.arr_mode = arr_mode < 2 ? static_cast<int>(arr_mode) : static_cast<int>(rng() % 2);
    s.labelling = labelling < 3 ? static_cast<int>(labelling) : static_cast<int>(rng() % 3);
    s.arith = rng() % 4 != 0;
    std::vector<std::pair<std::string, std::string>> options = {
        {"interpolation", "true"},
        {"model_generation", "true"},
        {"theory.arr.mode", std::to_string(s.arr_mode)},
        {"dpll.interpolation_mode", std::to_string(s.labelling)},
        {"theory.la.enabled", s.arith ? "true" : "false"},
        {"theory.arr.lazy_lemmas", rng() % 2 == 0 ? "true" : "false"},
        {"random_seed", std::to_string(1 + rng() % 7)},
        {"preprocessor.free_input_propagation", rng() % 4 == 0 ? "true" : "false"},
        {"theory.eq_propagation", rng() % 2 == 0 ? "true" : "false"},
    };
#if BRON_MACOS_BUILD
    options.push_back({"theory.arr.permanent_lemma_inst", rng() % 4 == 0 ? "false" : "true"});
#endif
    if (rng() % 3 == 0) {
        options.push_back({"preprocessor.simplification", "0"});
    }
    // BRON_ARRITP_OPTIONS (key=value,...) overrides the options drawn.
    for (test::KnobOption const& o : test::knob_options("BRON_ARRITP_OPTIONS")) {
        options.push_back({o.key, o.value});
    }
    ConfigurationSetter setter;
    setter.initialize_options();
    for (auto const& o : options) {
        EXPECT_TRUE(setter.set_option(o.first, o.second, 0)) << o.first;
        s.text += (s.text.empty() ? "" : " ") + o.first + "=" + o.second;
    }
    Configuration base;
    setter.update_config_copy(base, &c);
    return s;
}

// What a run met, for the summary line.
struct ItpTally {
    int checks = 0;
    int unsat = 0;
    int interpolants = 0;
    int refused = 0; // proofs through lemmas the array interpolation does not take
};

// The checks z3 answers at the end: each is a script whose expected answer is known.
struct OracleQueries {
    std::vector<std::string> scripts;
    std::vector<std::string> expected;
    std::vector<std::string> where;
    void add(TermManager* m, Term_ const* f, std::string const& answer, std::string const& at)
    {
        scripts.push_back(test::check_script(m, f));
        expected.push_back(answer);
        where.push_back(at + ": " + f->to_str());
    }
    // The interpolant i of the formulas a against the formulas b: both
    // queries for z3, and its constants checked here (against those of each
    // formula: a conjunction may fold to false).
    void check_interpolant(TermManager* m, std::vector<Term_ const*> const& a, std::vector<Term_ const*> const& b,
                           Term_ const* i, std::string const& at)
    {
        std::set<Term_ const*> in_a;
        std::set<Term_ const*> in_b;
        std::set<Term_ const*> in_i;
        Term_ const* fa = m->make_true();
        Term_ const* fb = m->make_true();
        for (Term_ const* f : a) {
            fa = m->make_and(fa, f);
            constants_of(m, f, in_a);
        }
        for (Term_ const* f : b) {
            fb = m->make_and(fb, f);
            constants_of(m, f, in_b);
        }
        add(m, m->make_and(fa, m->make_not(i)), "unsat", at + " A implies " + i->to_str());
        add(m, m->make_and(i, fb), "unsat", at + " " + i->to_str() + " contradicts B");
        constants_of(m, i, in_i);
        for (Term_ const* x : in_i) {
            EXPECT_TRUE(in_a.count(x) != 0 && in_b.count(x) != 0) << at << ": " << x->to_str() << " in the interpolant "
                                                                  << i->to_str();
        }
    }
};

// One random script of a seed: groups of both sides, pushes and pops,
// checks with and without assumptions, an interpolant after each unsat one.
void run_round(unsigned long seed, ItpTally& tally, OracleQueries& oracle)
{
    std::mt19937 rng(static_cast<std::uint32_t>(seed));
    Configuration c;
    RoundSetting setting = draw_setting(rng, c);
    std::unique_ptr<Environment> env(new Environment(c));
    TermManager* m = env->get_manager();
    SidedTerms terms(m, rng, setting.arith);
    // Group 0 is A; a third group, when there is one, is on a random side.
    std::vector<int> sides{SIDE_A, SIDE_B};
    if (rng() % 2 == 0) {
        sides.push_back(rng() % 2 == 0 ? SIDE_A : SIDE_B);
    }
    for (std::size_t g = 0; g < sides.size(); ++g) {
        env->new_interpolation_group();
    }
    struct Asserted {
        Term_ const* formula;
        int side;
    };
    std::vector<std::vector<Asserted>> frames(1);
    auto model = [&env](Term_ const* t) { return env->get_model_value(t); };
    test::ArrayModelCheck<decltype(model)> models(m, model);
    bool const debug = test::knob("BRON_ARRITP_DEBUG", 0) != 0;
    if (debug) {
        std::cerr << "seed " << seed << ": " << setting.text << ", groups";
        for (int side : sides) {
            std::cerr << (side == SIDE_A ? " A" : " B");
        }
        std::cerr << "\n";
    }
    for (int step = 0; step < 14; ++step) {
        std::string const at = "seed " + std::to_string(seed) + " step " + std::to_string(step) + " (" + setting.text + ")";
        unsigned r = rng() % 10;
        if (r == 0 && frames.size() < 3) {
            if (debug) {
                std::cerr << "(push 1)\n";
            }
            env->push_backtrack_point();
            frames.emplace_back();
            continue;
        }
        if (r == 1 && frames.size() > 1) {
            if (debug) {
                std::cerr << "(pop 1)\n";
            }
            env->pop_backtrack_point();
            frames.pop_back();
            continue;
        }
        int group = static_cast<int>(rng() % sides.size());
        Term_ const* f = terms.clause(sides[group]);
        if (debug) {
            std::cerr << "; group " << group << "\n(assert " << f->to_str() << ")\n";
        }
        env->set_interpolation_group(group);
        env->assert_formula(f);
        frames.back().push_back({f, sides[group]});
        if (step % 3 != 2) {
            continue;
        }
        // Assumptions: the flags of either side that its active formulas
        // name, each with its side.
        std::set<Term_ const*> named[2];
        for (auto const& frame : frames) {
            for (Asserted const& a : frame) {
                constants_of(m, a.formula, named[a.side]);
            }
        }
        std::vector<TheoryLit> assumed;
        std::vector<Asserted> assumed_on;
        if (rng() % 3 == 0) {
            for (int side = 0; side < 2; ++side) {
                if (rng() % 2 == 0 && named[side].count(terms.flags[side][0]) != 0) {
                    bool negated = rng() % 2 == 0;
                    Term_ const* p = terms.flags[side][0];
                    assumed.push_back(TheoryLit(p, negated));
                    assumed_on.push_back({negated ? m->make_not(p) : p, side});
                }
            }
        }
        Term_ const* side_formula[2] = {m->make_true(), m->make_true()};
        std::vector<Term_ const*> side_list[2];
        for (auto const& frame : frames) {
            for (Asserted const& a : frame) {
                side_list[a.side].push_back(a.formula);
            }
        }
        for (Asserted const& a : assumed_on) {
            side_list[a.side].push_back(a.formula);
        }
        for (int side = 0; side < 2; ++side) {
            for (Term_ const* f : side_list[side]) {
                side_formula[side] = m->make_and(side_formula[side], f);
            }
        }
        Term_ const* all = m->make_and(side_formula[SIDE_A], side_formula[SIDE_B]);
        if (debug) {
            std::cerr << "; check, assuming";
            for (Asserted const& a : assumed_on) {
                std::cerr << " " << a.formula->to_str();
            }
            std::cerr << "\n";
        }
        int answer = -1;
        try {
            answer = assumed.empty() ? env->check() : env->check_with_assumptions(assumed);
        } catch (Exception const& e) {
            ADD_FAILURE() << at << ": the check failed: " << e.what();
            return;
        }
        ++tally.checks;
        oracle.add(m, all, answer == 1 ? "sat" : answer == 0 ? "unsat" : "unknown", at + " answer");
        if (answer == 1) {
            std::vector<std::vector<Term_ const*>> active(1);
            for (auto const& frame : frames) {
                for (Asserted const& a : frame) {
                    active[0].push_back(a.formula);
                }
            }
            for (Asserted const& a : assumed_on) {
                active[0].push_back(a.formula);
            }
            for (std::string const& fault : models.failures(active, model)) {
                ADD_FAILURE() << at << ": model: " << fault;
            }
            continue;
        }
        if (answer != 0) {
            continue;
        }
        ++tally.unsat;
        std::vector<int> a_groups;
        for (std::size_t g = 0; g < sides.size(); ++g) {
            if (sides[g] == SIDE_A) {
                a_groups.push_back(static_cast<int>(g));
            }
        }
        Term_ const* itp = nullptr;
        try {
            itp = env->get_interpolant(a_groups);
        } catch (Exception const& e) {
            std::string what = e.what();
            // Extensionality lemmas are not interpolated: their own proof is
            // refused, and the atoms over their fresh index belong to no
            // group, so a sub-proof on them asks the array solver for a split.
            if (((what.find("unsupported proof type arr::ExtProof") != std::string::npos ||
                  what.find("arr: proof splitting not supported") != std::string::npos) &&
                 has_array_equality(m, all)) ||
                lemmas_without_proofs(setting.arr_mode, what)) {
                ++tally.refused;
            } else {
                ADD_FAILURE() << at << ": no interpolant: " << what << "\n"
                              << test::check_script(m, side_formula[SIDE_A]) << test::check_script(m, side_formula[SIDE_B]);
            }
            continue;
        }
        ++tally.interpolants;
        oracle.check_interpolant(m, side_list[SIDE_A], side_list[SIDE_B], itp, at);
    }
}

// The configuration of the options, set as a caller sets them.
void configure(std::vector<std::pair<char const*, char const*>> const& options, Configuration* c)
{
    ConfigurationSetter setter;
    setter.initialize_options();
    for (auto const& o : options) {
        EXPECT_TRUE(setter.set_option(o.first, o.second, 0)) << o.first;
    }
    Configuration base;
    setter.update_config_copy(base, c);
}

// Interpolation problems the random runs met, each given as the formulas
// of A and of B over the declarations, interpolated in both array engines
// under each labelling and checked like the random ones.
struct FixedProblem {
    char const* name;
    char const* decls;
    std::vector<char const*> a;
    std::vector<char const*> b;
};

TEST(ArrayInterpolationRandom, ProblemsOfEarlierRuns)
{
    BRON_REQUIRE_ORACLE("z3");
    std::vector<FixedProblem> const problems = {
        // A constant-array lemma (s differs from the constant array, or s[i]
        // is 0) with its two atoms on two sides: the lemma's negation was
        // split as its atoms, positive, and the interpolant said s[i] = 0.
        {"constant array against a shared read",
         "(declare-fun s () (Array Int Int)) (declare-fun ib () Int)",
         {"(= s ((as const (Array Int Int)) 0))"},
         {"(= (select s ib) 1)"}},
        {"constant array against a read of A",
         "(declare-fun s () (Array Int Int)) (declare-fun ib () Int) (declare-fun xa () Int)",
         {"(= (select s 0) 1)", "(<= xa (select s 0))"},
         {"(= s ((as const (Array Int Int)) 0))", "(<= 0 ib)"}},
        // A read-over-write lemma whose A atom alone names xs and whose B
        // atoms alone name is, both shared by the problem: equality
        // substitution, which knows only the lemma's own sides, found nothing
        // ("uncolorable Array proof"), though A's atom is over shared symbols.
        {"read over a write, symbols shared beyond the lemma",
         "(declare-fun s1 () (Array Int Int)) (declare-fun s2 () (Array Int Int)) (declare-fun xs () Int)"
         " (declare-fun is () Int)",
         {"(= s1 (store s2 0 xs))", "(<= 0 is)"},
         {"(not (= (select s1 is) (select s2 is)))", "(not (= is 0))", "(<= xs 5)"}},
        // A read-over-write lemma along the writes s1 = s1[is := xs] (A),
        // s1[js := xb] = b1[is + 1 := xb] and b1 = s1[is := 0] (B): its A
        // literal compares reads of A's write and of B's, so only a
        // substitution of the write by its common equal s1, not of
        // constants, puts it over shared symbols ("uncolorable Array proof").
        {"read-over-write chain through writes of both sides",
         "(declare-fun s1 () (Array Int Int)) (declare-fun b1 () (Array Int Int)) (declare-fun is () Int)"
         " (declare-fun js () Int) (declare-fun ia () Int) (declare-fun xs () Int) (declare-fun xb () Int)",
         {"(= s1 (store s1 is xs))", "(not (= xs 0))", "(<= (select (store s1 js 1) ia) 1)"},
         {"(= b1 (store s1 is 0))", "(= xb 1)", "(= (store s1 js xb) (store b1 (+ is 1) xb))"}},
        {"read-over-write chain, as the random run met it",
         "(declare-fun s1 () (Array Int Int)) (declare-fun s2 () (Array Int Int)) (declare-fun b1 () (Array Int Int))"
         " (declare-fun b2 () (Array Int Int)) (declare-fun is () Int) (declare-fun js () Int) (declare-fun ib () Int)"
         " (declare-fun ia () Int) (declare-fun xs () Int) (declare-fun xa () Int) (declare-fun xb () Int)"
         " (declare-fun pa () Bool) (declare-fun pb () Bool)",
         {"(or pa (= s1 (store s1 is xs)))", "(not (= xs 0))", "(<= (select (store s1 js 1) ia) 1)", "(= xa 0)",
          "(not pa)"},
         {"(= b1 (store s1 is 0))", "(or pb (= b2 (store s2 1 1)))", "(= b1 (store b2 ib 1))", "(= xb 1)",
          "(= (select s2 (+ js 1)) 0)", "(= (store s1 js xb) (store b1 (+ is 1) xb))"}},
        // The lazy engine's read-over-write lemma on (const 0)[is + 1 := xs]
        // read at is: its index literal is + 1 = is was folded to false, which
        // no side colours ("uncolored atom found in Array proof").
        {"read-over-write lemma with its index literal folded to false",
         "(declare-fun s1 () (Array Int Int)) (declare-fun a1 () (Array Int Int)) (declare-fun b2 () (Array Int Int))"
         " (declare-fun is () Int) (declare-fun js () Int) (declare-fun ib () Int) (declare-fun xa () Int)"
         " (declare-fun xs () Int) (declare-fun ys () Int)",
         {"(or (= xa (select a1 js)) (<= 0 (select a1 1)))", "(= (store s1 is xs) (store s1 0 0))"},
         {"(= (select (store ((as const (Array Int Int)) 0) 0 ys) is) (select b2 ib))",
          "(not (= xs (select (store ((as const (Array Int Int)) 0) (+ is 1) xs) is)))", "(not (= (select b2 0) 1))",
          "(not (= (select b2 ib) 0))"}},
        // The lazy engine's read-over-write lemmas here had an index literal
        // folded to false or reads of writes of both sides, and raised
        // "uncolored atom found in Array proof" in every labelling.
        {"reads of shared arrays written on both sides",
         "(declare-fun a0 () (Array Int Int)) (declare-fun a1 () (Array Int Int)) (declare-fun a2 () (Array Int Int))"
         " (declare-fun b0 () (Array Int Int)) (declare-fun s0 () (Array Int Int)) (declare-fun s1 () (Array Int Int))"
         " (declare-fun s2 () (Array Int Int))",
         {"(= (select s2 1) 1)", "(and (not (= s2 (store a2 2 2))) (= a2 (store a2 2 1)))",
          "(not (= (select a1 1) (select a0 2)))", "(= s0 a2)",
          "(or (=> (= a1 s0) (<= (select s1 0) (select a0 0))) (= s0 (store a2 0 (select s2 1))))",
          "(= s1 (store s0 1 (select a0 2)))"},
         {"(= (select s1 0) 1)", "(<= (select b0 2) (select s0 0))", "(= (select b0 2) 2)",
          "(<= (select s2 0) (select b0 1))"}},
        {"write lemma across the sides",
         "(declare-fun s () (Array Int Int)) (declare-fun a () (Array Int Int)) (declare-fun b () (Array Int Int))"
         " (declare-fun i () Int) (declare-fun x () Int)",
         {"(= s (store a i x))"},
         {"(not (= (select s i) x))", "(= b s)"}},
    };
    int checked = 0;
    OracleQueries oracle;
    for (FixedProblem const& p : problems) {
        for (char const* arr_mode : {"0", "1"}) {
            if (lemmas_without_proofs(arr_mode[0] - '0', "unknown proof type")) {
                continue;
            }
            for (char const* labelling : {"0", "1", "2"}) {
                std::string const at = std::string(p.name) + ", arr.mode " + arr_mode + ", interpolation_mode " + labelling;
                Configuration c;
                configure(
                    {{"interpolation", "true"}, {"theory.arr.mode", arr_mode}, {"dpll.interpolation_mode", labelling}},
                    &c);
                Environment env(c);
                TermManager* m = env.get_manager();
                std::vector<Term_ const*> side[2];
                for (int g = 0; g < 2; ++g) {
                    env.new_interpolation_group();
                }
                for (int g = 0; g < 2; ++g) {
                    env.set_interpolation_group(g);
                    for (char const* f : g == 0 ? p.a : p.b) {
                        std::istringstream script(std::string(p.decls) + "(assert " + f + ")");
                        Term_ const* t = env.from_smt2_script(script);
                        env.assert_formula(t);
                        side[g].push_back(t);
                    }
                }
                ASSERT_EQ(0, env.check()) << at;
                Term_ const* itp = nullptr;
                try {
                    itp = env.get_interpolant({0});
                } catch (Exception const& e) {
                    ADD_FAILURE() << at << ": " << e.what();
                    continue;
                }
                ++checked;
                oracle.check_interpolant(m, side[0], side[1], itp, at);
            }
        }
    }
    std::vector<std::string> got = test::z3_answers_of(oracle.scripts);
    ASSERT_EQ(oracle.scripts.size(), got.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
        EXPECT_EQ(oracle.expected[k], got[k]) << oracle.where[k];
    }
    EXPECT_EQ(static_cast<int>(problems.size()) * (lemmas_without_proofs(1, "unknown proof type") ? 3 : 6), checked);
}

// Satisfiable problems the random runs met, each a list of formulas with
// their interpolation groups, and the commands push, pop and check: each
// check must answer sat with a model that makes every active formula true,
// in both array engines, with and without the internal branch and bound.
struct FixedSatProblem {
    char const* name;
    char const* decls;
    int groups;
    std::vector<std::pair<int, char const*>> steps;
};

TEST(ArrayInterpolationRandom, ModelsOfEarlierRuns)
{
    std::vector<FixedSatProblem> const problems = {
        // The extensionality witness of s1 against the constant array is in
        // no group, so the integer equality s1[k] = 0 was not split: the
        // integral assignment met its excluded value, the internal branch and
        // bound then gave a model that combination never saw, with the reads
        // s1[ib] and s1[k] apart but ib and k equal ("Invalid model").
        {"read against a constant array, both in the first of three groups",
         "(declare-fun s1 () (Array Int Int)) (declare-fun ib () Int) (declare-fun xb () Int)",
         3,
         {{0, "(<= xb (select s1 ib))"}, {0, "(not (= s1 ((as const (Array Int Int)) 0)))"}, {0, "check"}}},
        {"read against a constant array on two sides",
         "(declare-fun s1 () (Array Int Int)) (declare-fun ib () Int) (declare-fun xb () Int)",
         2,
         {{0, "(<= xb (select s1 ib))"},
          {0, "(<= 0 xb)"},
          {1, "(not (= s1 ((as const (Array Int Int)) 0)))"},
          {0, "check"}}},
        // The equalities combination gave the arithmetic before any atom
        // needed the integer layer had no linear terms in the layer made
        // later, which read them from the atoms they lack (a crash).
        {"an arithmetic index after a popped frame",
         "(declare-fun s2 () (Array Int Int)) (declare-fun b2 () (Array Int Int)) (declare-fun ib () Int)"
         " (declare-fun ia () Int) (declare-fun ys () Int)",
         2,
         {{0, "(= b2 s2)"},
          {0, "push"},
          {0, "(= (select (store s2 ib 0) ib) 0)"},
          {0, "check"},
          {0, "pop"},
          {0, "(not (= s2 (store s2 (+ ia 1) ys)))"},
          {0, "check"}}},
    };
    for (FixedSatProblem const& p : problems) {
        for (char const* arr_mode : {"0", "1"}) {
            for (char const* internal_bb : {"true", "false"}) {
                for (char const* seed : {"1", "3"}) {
                    std::string const at = std::string(p.name) + ", arr.mode " + arr_mode + ", internal B&B " +
                                           internal_bb + ", seed " + seed;
                    Configuration c;
                    configure({{"interpolation", "true"},
                               {"model_generation", "true"},
                               {"theory.arr.mode", arr_mode},
                               {"theory.la.laz_internal_branch_and_bound", internal_bb},
                               {"random_seed", seed}},
                              &c);
                    Environment env(c);
                    TermManager* m = env.get_manager();
                    for (int g = 0; g < p.groups; ++g) {
                        env.new_interpolation_group();
                    }
                    auto model = [&env](Term_ const* t) { return env.get_model_value(t); };
                    test::ArrayModelCheck<decltype(model)> models(m, model);
                    std::vector<std::vector<Term_ const*>> frames(1);
                    for (auto const& step : p.steps) {
                        std::string const command = step.second;
                        if (command == "push") {
                            env.push_backtrack_point();
                            frames.emplace_back();
                        } else if (command == "pop") {
                            env.pop_backtrack_point();
                            frames.pop_back();
                        } else if (command == "check") {
                            ASSERT_EQ(1, env.check()) << at;
                            for (std::string const& fault : models.failures(frames, model)) {
                                ADD_FAILURE() << at << ": model: " << fault;
                            }
                        } else {
                            env.set_interpolation_group(step.first);
                            std::istringstream script(std::string(p.decls) + "(assert " + command + ")");
                            Term_ const* t = env.from_smt2_script(script);
                            env.assert_formula(t);
                            frames.back().push_back(t);
                        }
                    }
                }
            }
        }
    }
}

// BRON_ARRITP_SEED and BRON_ARRITP_ROUNDS set the run; BRON_ARRITP_MODE (0
// or 1) and BRON_ARRITP_LABEL (0, 1 or 2) fix the array mode and the
// labelling; BRON_ARRITP_DEBUG=1 prints each script on standard error.
TEST(ArrayInterpolationRandom, InterpolantsModelsAndAnswersHold)
{
    BRON_REQUIRE_ORACLE("z3");
    unsigned long const seed = test::knob("BRON_ARRITP_SEED", 1000);
    unsigned long const rounds = test::knob("BRON_ARRITP_ROUNDS", 8);
    ItpTally tally;
    unsigned long const batch = 100;
    for (unsigned long first = 0; first < rounds; first += batch) {
        OracleQueries oracle;
        for (unsigned long round = first; round < rounds && round < first + batch; ++round) {
            run_round(seed + round, tally, oracle);
        }
        std::vector<std::string> got = test::z3_answers_of(oracle.scripts);
        ASSERT_EQ(oracle.scripts.size(), got.size());
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (oracle.expected[k] != "unknown") {
                EXPECT_EQ(oracle.expected[k], got[k]) << oracle.where[k] << "\n" << oracle.scripts[k];
            }
        }
    }
    std::cout << rounds << " scripts, " << tally.checks << " checks, " << tally.unsat << " unsat, "
              << tally.interpolants << " interpolants checked, " << tally.refused << " refused (extensionality, or no lemma proofs)\n";
    EXPECT_GT(tally.interpolants, 0);
}

} // namespace
} // namespace bron
