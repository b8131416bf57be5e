// Every model is checked: random satisfiable Boolean and bit-vector
// assertions are free-coded, a satisfying assignment of the coded formulas is
// found by enumeration and handed over as the engine's and the theories'
// values, and the model the store rebuilds must make every formula as
// asserted true, by its own check and by an independent evaluation.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "preprocess/dpll_clause_sink.h"
#include "preprocess/model_fixture.h"
#include "preprocess/tseitin_cnf_generator.h"
#include "theories/euf/model_egraph_adapter.h"
#include "preprocess/term_evaluator.h"
#include "z3_oracle.h"

namespace bron {
namespace test {
namespace {

class Trial : public ModelFixture {
public:
    // With `real_graph` the store builds its model in the EUF solver's E-graph.
    Trial(std::uint32_t seed, bool real_graph) : rng(seed), coder(&tm, &stack), eval(tm), real_graph(real_graph)
    {
        // Widths run from 1 to 3, with three vectors at width 1 and two above it. Together with
        // the two Booleans that is at most 2 * 3 + 2 = 8 bits before coding, which leaves room for
        // new constants under the 14-bit limit of find_assignment.
        w = 1 + static_cast<std::size_t>(pick(3));
        for (int i = 0; i < (w == 1 ? 3 : 2); ++i) {
            bvs.push_back(var("x" + std::to_string(i), tm.get_bv_type(w)));
        }
        for (int i = 0; i < 2; ++i) {
            bools.push_back(var("p" + std::to_string(i), tm.get_bool_type()));
        }
    }

    // 1 checked, 0 unsatisfiable or too big to enumerate.
    int run(std::string& failure, int& coded_steps)
    {
        std::vector<Term_ const*> originals;
        Term_ const* coded = tm.make_true();
        for (int k = 1 + pick(2); k > 0; --k) {
            Term_ const* f = formula(2);
            originals.push_back(f);
            // A session covers one formula. Closing it fills r with a formula that must hold
            // besides g, so both go into the conjunction.
            coder.open_session();
            Term_ const* g = coder(f);
            Term_ const* r = nullptr;
            coder.close_session(r);
            coded = tm.make_and(coded, tm.make_and(g, r));
        }
        if (!find_assignment(coded)) {
            return 0;
        }
        // Runs before solve, because the fixed atoms are unit clauses the engine has to see, and
        // before anything overwrites the assignment in eval.values.
        hand_over(coded);
        // The clauses come from one assignment that satisfies the formula, so a refusal is
        // reported as a failure and not as an unsatisfiable trial.
        if (!dpll.solve()) {
            failure = "engine refused the fixed atoms";
            return 1;
        }
        for (auto it = stack.begin(); it != stack.end(); ++it) {
            coded_steps += it->is_active() ? 1 : 0;
        }
        StorePtr s = make_store(&coder);
        // The store has to agree with the evaluator on division by zero, or a correct model would
        // be reported as false.
        s->set_bv_div_by_zero_hardware(true);
        if (real_graph) {
            s->set_egraph_factory([](TermManager* m) { return new EufModelEGraph(m); });
        }
        for (Term_ const* f : originals) {
            s->add_formula(f);
        }
        s->compute();
        try {
            if (!s->debug_check()) {
                failure = "debug_check false";
            }
            // Independent evaluation of the formulas as asserted.
            Evaluator check(tm);
            for (Term_ const* f : originals) {
                for (Term_ const* c : constants(f)) {
                    // Only constants of the asserted formulas are taken from the store, so the
                    // verdict does not lean on the coded formula or on its values.
                    check.values[c] = numeric(s->get_value(c));
                }
                Evaluator::Program p = check.compile(f);
                if (!check.holds(p)) {
                    failure += " false under the model: " + f->to_str();
                }
            }
        } catch (Exception const& e) {
            failure = e.what();
        }
        if (!failure.empty()) {
            for (Term_ const* f : originals) {
                failure += "\n  asserted: " + f->to_str();
            }
            failure += "\n  coded: " + coded->to_str();
        }
        return 1;
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    Term_ const* numeral() { return bv(pick(1 << w), w); }
    Term_ const* bvterm(int depth)
    {
        // Depth bounds the recursion, and one draw in three stops early. A leaf is a numeral one
        // time in five and a variable otherwise.
        if (depth == 0 || pick(3) == 0) {
            return pick(5) == 0 ? numeral() : bvs[pick(static_cast<int>(bvs.size()))];
        }
        Term_ const* a = bvterm(depth - 1);
        Term_ const* b = pick(3) == 0 ? numeral() : bvterm(depth - 1);
        switch (pick(15)) {
        case 0: return tm.make_bv_add(a, b);
        case 1: return tm.make_bv_sub(a, b);
        case 2: return tm.make_bv_mul(a, b);
        case 3: return tm.make_bv_and(a, b);
        case 4: return tm.make_bv_or(a, b);
        case 5: return tm.make_bv_xor(a, b);
        case 6: return tm.make_bv_not(a);
        case 7: return tm.make_bv_neg(a);
        // By a non-zero numeral: the standard simplifier leaves division by
        // zero unfolded, so the model could not evaluate it.
        case 8: return tm.make_bv_udiv(a, bv(1 + pick((1 << w) - 1), w));
        case 9: {
            // The pair has 2w bits and the window keeps w of them, so the result has the operands'
            // width. For w = 3 and lsb = 2 it is bits 4 down to 2; lsb 0 or w picks one operand
            // whole.
            std::size_t lsb = static_cast<std::size_t>(pick(static_cast<int>(w) + 1));
            return tm.make_bv_extract(lsb + w - 1, lsb, tm.make_bv_concat(a, b));
        }
        case 10: return tm.make_bv_rotate_left(static_cast<std::size_t>(pick(static_cast<int>(w))), a);
        case 11: return tm.make_term_ite(atom(0), a, b);
        // A remainder by zero is its dividend, here as in the store; a
        // remainder is never replaced, so it stays a constrained term.
        case 12: return tm.make_bv_urem(a, b);
        case 13: return tm.make_bv_srem(a, b);
        // The numeral may be zero or even, and such a factor has no inverse modulo 2^w.
        default: return tm.make_bv_mul(a, numeral());
        }
    }
    Term_ const* atom(int depth)
    {
        Term_ const* a = bvterm(depth);
        Term_ const* b = pick(3) == 0 ? numeral() : bvterm(depth);
        switch (pick(7)) {
        case 0: return tm.make_bv_ult(a, b);
        case 1: return tm.make_bv_ule(b, a);
        case 2: return tm.make_bv_slt(a, b);
        case 3: return tm.make_bv_sle(a, b);
        case 4: return tm.make_equal(a, b);
        // The comparison yields a one-bit vector, so this is a = b spelled as a bit-vector
        // equation.
        case 5: return tm.make_equal(tm.make_bv_comp(a, b), bv(1, 1));
        default: return bools[pick(2)];
        }
    }
    Term_ const* formula(int depth)
    {
        if (depth == 0 || pick(3) == 0) {
            return atom(depth);
        }
        switch (pick(4)) {
        case 0: return tm.make_and(formula(depth - 1), formula(depth - 1));
        case 1: return tm.make_or(formula(depth - 1), formula(depth - 1));
        case 2: return tm.make_not(formula(depth - 1));
        default: return tm.make_iff(formula(depth - 1), atom(depth - 1));
        }
    }

    // Every subterm of f once, children first.
    std::vector<Term_ const*> subterms(Term_ const* f)
    {
        std::vector<Term_ const*> out;
        hsh::HashSet<Term_ const*> seen;
        std::vector<std::pair<Term_ const*, bool>> todo{{f, false}};
        while (!todo.empty()) {
            auto [t, expanded] = todo.back();
            todo.pop_back();
            if (expanded) {
                out.push_back(t);
                continue;
            }
            if (!seen.insert(t).second) {
                continue;
            }
            // Goes back on the stack below its children and is emitted when popped again. For
            // and(p, not(p)) the output is p, not(p), and; the second visit to p stops at the seen
            // check.
            todo.push_back({t, true});
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                todo.push_back({t->get_child(i), false});
            }
        }
        return out;
    }
    std::vector<Term_ const*> constants(Term_ const* f)
    {
        std::vector<Term_ const*> out;
        for (Term_ const* t : subterms(f)) {
            if (tm.is_constant(t->get_symbol())) {
                out.push_back(t);
            }
        }
        return out;
    }
    QNumber numeric(Term_ const* v)
    {
        if (v == tm.make_true() || v == tm.make_false()) {
            return QNumber(v == tm.make_true() ? 1 : 0);
        }
        QNumber q;
        // A value that is still a symbolic term is thrown here and caught in run, where it counts
        // as a failure.
        if (!tm.is_number(v->get_symbol(), &q)) {
            throw Exception("not a literal value: ") << v->to_str();
        }
        return q;
    }
    std::size_t width(Term_ const* t)
    {
        // The start value 1 makes a Boolean count as one bit.
        std::size_t x = 1;
        tm.is_bv_type(t->get_symbol()->get_output_type(), &x);
        return x;
    }
    bool find_assignment(Term_ const* coded)
    {
        consts = constants(coded);
        std::size_t bits = 0;
        for (Term_ const* c : consts) {
            bits += width(c);
        }
        // Caps the search at 2^14 = 16384 assignments; a larger trial is given up and not counted
        // as checked.
        if (bits > 14) {
            return false;
        }
        Evaluator::Program p = eval.compile(coded);
        for (std::uint64_t v = 0; v < (std::uint64_t(1) << bits); ++v) {
            std::uint64_t rest = v;
            for (Term_ const* c : consts) {
                // Each constant takes its bits from the low end of what is left of v. With widths
                // 2 and 1, v = 6 gives the first 6 & 3 = 2 and the second 1.
                std::size_t cw = width(c);
                eval.values[c] = QNumber(static_cast<long>(rest & ((std::uint64_t(1) << cw) - 1)));
                rest >>= cw;
            }
            if (eval.holds(p)) {
                return true;
            }
        }
        return false;
    }
    // The engine gets every atom's truth value, the theories the values of
    // the bit-vector terminals.
    void hand_over(Term_ const* coded)
    {
        for (Term_ const* t : subterms(coded)) {
            Symbol const* s = t->get_symbol();
            bool boolean = s->get_output_type() == tm.get_bool_type();
            // Whatever is Boolean and neither a connective nor a truth value counts as an atom,
            // Boolean constants included.
            if (boolean && s != tm.get_and_symbol() && s != tm.get_or_symbol() && s != tm.get_not_symbol() &&
                s != tm.get_iff_symbol() && s != tm.get_true_symbol() && s != tm.get_false_symbol()) {
                Evaluator::Program p = eval.compile(t);
                fix(t, eval.holds(p));
            } else if (!boolean && (tm.is_constant(s) || tm.is_term_ite(s, nullptr))) {
                Evaluator::Program p = eval.compile(t);
                // Called for its effect on p.vals, whose last entry is then the value of t; the
                // truth value it returns does not matter for a bit-vector.
                eval.holds(p);
                theory.v[t] = bv(p.vals.back().to_long(), width(t));
            }
        }
    }

    std::mt19937 rng;
    FreeCoder coder;
    Evaluator eval;
    std::size_t w;
    std::vector<Term_ const*> bvs;
    std::vector<Term_ const*> bools;
    std::vector<Term_ const*> consts;
    bool real_graph;
};

// Random trials with models built in the stand-in or the EUF solver's E-graph.
void check_random_models(bool real_graph)
{
    int checked = 0;
    int failed = 0;
    int coded_steps = 0;
    // Longer runs by hand: BRON_MODEL_SEED (first seed) and BRON_MODEL_ROUNDS.
    std::uint32_t const first = knob("BRON_MODEL_SEED", 1);
    std::uint32_t const rounds = knob("BRON_MODEL_ROUNDS", 300);
    for (std::uint32_t seed = first; seed < first + rounds; ++seed) {
        Trial t(seed, real_graph);
        std::string failure;
        checked += t.run(failure, coded_steps);
        // Failures are all counted, but only the first five are printed.
        if (!failure.empty() && ++failed <= 5) {
            ADD_FAILURE() << "seed " << seed << ": " << failure;
        }
    }
    EXPECT_EQ(0, failed);
    // Guards against an empty pass: with 300 rounds, more than 150 trials have to be checked and
    // more than 100 coded steps seen.
    EXPECT_GT(checked, static_cast<int>(rounds / 2));
    EXPECT_GT(coded_steps, static_cast<int>(rounds / 3)) << "the models go through free-coded steps";
    std::cout << "models checked: " << checked << ", free-coded steps reversed: " << coded_steps << "\n";
}

TEST(ModelCheckRandom, EveryAssertedFormulaHolds) { check_random_models(false); }

TEST(ModelCheckRandom, EveryAssertedFormulaHoldsInTheEufEGraph) { check_random_models(true); }

// Boolean assertions solved by the engine itself: the coded formulas go
// through the Tseitin conversion into the engine, and the rebuilt model must
// satisfy the formulas as asserted.
TEST(ModelCheckRandom, EngineModelsOfBooleanFormulas)
{
    int checked = 0;
    int coded_steps = 0;
    for (std::uint32_t seed = 1; seed <= 150; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        ModelFixture f;
        FreeCoder coder(&f.tm, &f.stack);
        DpllClauseSink sink(&f.tm, &f.dpll, nullptr, false);
        TseitinCNFGenerator<DpllClauseSink> cnf(&f.tm, &sink);
        std::vector<Term_ const*> inputs;
        for (int i = 0; i < 5; ++i) {
            inputs.push_back(f.var("p" + std::to_string(i), f.tm.get_bool_type()));
        }
        std::function<Term_ const*(int)> formula = [&](int depth) -> Term_ const* {
            if (depth == 0 || pick(4) == 0) {
                return inputs[pick(5)];
            }
            switch (pick(4)) {
            case 0: return f.tm.make_and(formula(depth - 1), formula(depth - 1));
            case 1: return f.tm.make_or(formula(depth - 1), formula(depth - 1));
            case 2: return f.tm.make_not(formula(depth - 1));
            default: return f.tm.make_iff(formula(depth - 1), formula(depth - 1));
            }
        };
        std::vector<Term_ const*> originals;
        bool unsat = false;
        for (int k = 1 + pick(3); k > 0; --k) {
            Term_ const* a = formula(3);
            originals.push_back(a);
            coder.open_session();
            Term_ const* g = coder(a);
            Term_ const* r = nullptr;
            coder.close_session(r);
            Term_ const* h = f.tm.make_and(g, r);
            // Constant results are settled here: false makes the seed unsatisfiable, true adds no
            // clause, and anything else is converted.
            unsat = unsat || h == f.tm.make_false();
            if (h != f.tm.make_true() && h != f.tm.make_false()) {
                cnf(h);
            }
        }
        // An unsatisfiable seed has no model to rebuild and is left out of the count; the floor of
        // 100 below keeps such seeds a minority.
        if (unsat || !f.dpll.solve()) {
            continue;
        }
        ++checked;
        for (auto it = f.stack.begin(); it != f.stack.end(); ++it) {
            coded_steps += it->is_active() ? 1 : 0;
        }
        StorePtr s = f.make_store(&coder);
        for (Term_ const* a : originals) {
            s->add_formula(a);
        }
        s->compute();
        EXPECT_TRUE(s->debug_check()) << "seed " << seed;
        for (Term_ const* a : originals) {
            // The engine saw just the coded formulas, so the value of the asserted one depends on
            // the recorded steps being reversed.
            EXPECT_EQ(f.tm.make_true(), s->get_value(a)) << "seed " << seed << ": " << a->to_str();
        }
    }
    EXPECT_GT(checked, 100);
    EXPECT_GT(coded_steps, 50);
}

} // namespace
} // namespace test
} // namespace bron
