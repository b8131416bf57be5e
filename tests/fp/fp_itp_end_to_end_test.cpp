// Floating-point interpolants through the environment, in the interval mode
// and the lazy mode, under every interpolation mode: random A/B splits over
// a local variable per side and two shared ones, each interpolant checked by
// the library itself (A implies it, it and B are unsat, shared symbols
// only). And the export of interval conflict proofs.

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "fp/fp_test_value.h"
#include "la/la_itp_check.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;
using itpcheck::assert_split;
using itpcheck::check_interpolant;
using itpcheck::Problem;

// One sign bit, three exponent bits and three fraction bits: 7 bits, hence 128 patterns per
// variable.
const IEEEFloat::format small(3, 3);

const Term_* numeral(TermManager* m, std::mt19937& rng)
{
    // Each of these is exactly representable in the small format, so no rounding is involved. The
    // modulus below must match the length of the array.
    const double values[] = {-2, -1, -0.5, 0, 0.5, 1, 1.5, 2, 3};
    return m->make_fp_bits_number(fp_test_value(values[rng() % 9], small).get_bits(), small.exp_width,
                                  small.mant_width);
}

// Three atoms tying the side's local variable to the shared ones.
void random_side(TermManager* m, const Term_* local, const std::vector<const Term_*>& shared, std::mt19937& rng,
                 std::vector<const Term_*>& out)
{
    // Draws one of the shared variables afresh at each call, so one atom list can mention both.
    auto s = [&]() { return shared[rng() % shared.size()]; };
    const Term_* rne = m->make_fprounding_even();
    for (int i = 0; i < 3; ++i) {
        // Cases 0, 2, 3 and 4 relate the local variable to a shared one, 1 and 5 bound it by a
        // numeral, and the last bounds a shared variable alone.
        switch (rng() % 7) {
        case 0: out.push_back(m->make_fp_lt(local, s())); break;
        case 1: out.push_back(m->make_fp_lt(numeral(m, rng), local)); break;
        case 2: out.push_back(m->make_fp_equal(m->make_fp_add(rne, local, s()), numeral(m, rng))); break;
        case 3: out.push_back(m->make_equal(local, s())); break;
        case 4: out.push_back(m->make_fp_le(m->make_fp_mul(rne, s(), numeral(m, rng)), local)); break;
        // A negated comparison is not the reverse one: not (local < n) also holds when local is
        // NaN.
        case 5: out.push_back(m->make_not(m->make_fp_lt(local, numeral(m, rng)))); break;
        default: out.push_back(m->make_fp_lt(s(), numeral(m, rng)));
        }
    }
}

// Both modes are option texts handed to the environment; itp_mode must also be a decimal number,
// because the test derives its seed from it.
struct Setting {
    const char* fp_mode;
    const char* itp_mode;
};

class FpItpEndToEnd : public ::testing::TestWithParam<Setting> { };

TEST_P(FpItpEndToEnd, InterpolantsOfRandomSplits)
{
    const Setting setting = GetParam();
    // The seed depends on the interpolation mode alone, so both floating-point modes meet the same
    // sequence of splits for a given itp_mode.
    std::mt19937 rng(static_cast<unsigned>(5 + std::stoi(setting.itp_mode)));
    int unsat = 0;
    // Stops at the fourth unsat split or after 60 rounds, whichever comes first. A new environment
    // is built per round, so terms and assertions do not carry over.
    for (int round = 0; round < 60 && unsat < 4; ++round) {
        auto env = make_env({{"interpolation", "true"},
                             {"theory.fp.mode", setting.fp_mode},
                             {"theory.fp.bv_combination_enabled", "false"},
                             {"theory.fp.interpolation_mode", setting.itp_mode}});
        TermManager* m = env->get_manager();
        const DataType* type = m->get_fp_type(small.exp_width, small.mant_width);
        std::vector<const Symbol*> syms;
        std::vector<const Term_*> vars;
        // The order matters below: index 0 is local to A, 1 is local to B, and 2 and 3 are shared.
        // syms and vars run in parallel.
        for (const char* name : {"a", "b", "s1", "s2"}) {
            syms.push_back(m->make_symbol(name, type));
            vars.push_back(m->make_constant(syms.back()));
        }
        Problem p;
        random_side(m, vars[0], {vars[2], vars[3]}, rng, p.a);
        random_side(m, vars[1], {vars[2], vars[3]}, rng, p.b);
        assert_split(*env, p);
        // A result of 0 means unsat; other splits have no interpolant and are passed over.
        if (env->check() != 0) {
            continue;
        }
        ++unsat;
        // Just the two shared symbols may occur in the interpolant; the text identifies the
        // failing mode and round.
        check_interpolant(*env, p, {syms[2], syms[3]},
                          std::string("fp mode ") + setting.fp_mode + " itp mode " + setting.itp_mode + " round " +
                              std::to_string(round));
    }
    // Without this the test would pass without checking a single interpolant if the splits were
    // satisfiable.
    EXPECT_GE(unsat, 3);
}

INSTANTIATE_TEST_SUITE_P(Modes, FpItpEndToEnd,
                         ::testing::Values(Setting{"2", "0"}, Setting{"2", "1"}, Setting{"2", "2"}, Setting{"2", "3"},
                                           Setting{"2", "4"}, Setting{"2", "5"}, Setting{"0", "0"}, Setting{"0", "1"},
                                           Setting{"0", "2"}, Setting{"0", "3"}, Setting{"0", "4"}, Setting{"0", "5"}));

// With proofs on, an unsat answer of the interval solver exports its
// conflicts as resolution proofs over hypotheses and propagation lemmas.
TEST(FpProofEndToEnd, IntervalConflictProofExported)
{
    auto env = make_env({{"proof_generation", "true"}, {"theory.fp.mode", "2"}});
    // The first two clauses force x < y whichever value p takes, and the bounds then give 2 < x <
    // y < 1, a contradiction. Refuting it has to deal with both values of p, not just with unit
    // facts.
    std::istringstream in("(declare-fun x () (_ FloatingPoint 3 4)) (declare-fun y () (_ FloatingPoint 3 4))"
                          "(declare-fun p () Bool)"
                          "(assert (or p (fp.lt x y))) (assert (or (not p) (fp.lt x y)))"
                          "(assert (fp.lt y ((_ to_fp 3 4) RNE 1.0))) (assert (fp.lt ((_ to_fp 3 4) RNE 2.0) x))");
    env->assert_formula(env->from_smt2_script(in));
    ASSERT_EQ(0, env->check());
    std::unique_ptr<ProofManager> pm(env->new_proof_manager());
    ASSERT_NE(nullptr, pm);
    std::vector<ExternalProof*> todo{pm->get()};
    int resolutions = 0, hypotheses = 0, lemmas = 0;
    // Walks the proof from its root with an explicit stack. There is no visited set, so a node
    // with two parents is counted twice; this is why the totals are only required to be positive.
    while (!todo.empty()) {
        ExternalProof* n = todo.back();
        todo.pop_back();
        // A node may have no name, and building a string from a null pointer is undefined, so it
        // becomes an empty rule.
        const std::string rule = n->get_name() == nullptr ? "" : n->get_name();
        if (rule == "fp-hyp") {
            ++hypotheses;
            // Asserted, not merely expected, because the next line reads child 0.
            ASSERT_EQ(n->get_arity(), 1u);
            EXPECT_TRUE(n->get_child(0)->is_term());
        }
        // The comparison adds 1 when the rule matches and 0 otherwise.
        resolutions += rule == "fp-acdcl-res";
        lemmas += rule == "fp-icp-lemma";
        for (std::size_t i = 0; i < n->get_arity(); ++i) {
            todo.push_back(n->get_child(i));
        }
    }
    EXPECT_GT(resolutions, 0);
    EXPECT_GT(hypotheses, 0);
    EXPECT_GT(lemmas, 0);
}

} // namespace
} // namespace bron
