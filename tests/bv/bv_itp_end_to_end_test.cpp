// Interpolants of lazy bit-vector conflicts through the environment: random
// A/B splits over a local and two shared variables, in every interpolation
// mode, each interpolant checked by the library.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "api/env_test_util.h"
#include "la/la_itp_check.h"
#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

using envtest::make_env;
using itpcheck::assert_split;
using itpcheck::check_interpolant;
using itpcheck::Problem;

// Three atoms tying the side's local variable to the shared ones.
void random_side(TermManager* m, Term_ const* local, std::vector<Term_ const*> const& shared, std::size_t w,
                 std::mt19937& rng, std::vector<Term_ const*>& out)
{
    // The draw lies below 2^w so that it fits the width: with w = 3 it is 0 to 7.
    auto num = [&]() { return m->make_bv_number(QNumber(static_cast<long>(rng() % (1u << w))), w); };
    auto s = [&]() { return shared[rng() % shared.size()]; };
    for (int i = 0; i < 3; ++i) {
        switch (rng() % 6) {
        case 0:
            out.push_back(m->make_equal(m->make_bv_add(local, s()), num()));
            break;
        case 1:
            out.push_back(m->make_bv_ule(local, num()));
            break;
        case 2:
            out.push_back(m->make_bv_ult(s(), local));
            break;
        case 3:
            out.push_back(m->make_equal(local, m->make_bv_and(s(), num())));
            break;
        case 4:
            out.push_back(m->make_not(m->make_equal(m->make_bv_sub(s(), local), num())));
            break;
        default:
            out.push_back(m->make_bv_ule(num(), m->make_bv_xor(local, s())));
        }
    }
}

TEST(BvItpEndToEnd, LazyConflictsInEachMode)
{
    for (char const* mode : {"0", "1", "2", "3", "4"}) {
        // Reseeding gives each mode the same sequence, so a round number names the same problem in
        // each mode and failures can be compared.
        std::mt19937 rng(11);
        int unsat = 0;
        for (int round = 0; round < 120 && unsat < 8; ++round) {
            std::size_t const w = 1 + rng() % 4;
            // A new environment for each round keeps earlier assertions out of the next problem.
            // Eager solving is off so that conflicts come from the lazy back end.
            auto env = make_env({{"interpolation", "true"},
                                 {"theory.bv.eager", "false"},
                                 {"theory.bv.interpolation_mode", mode}});
            TermManager* m = env->get_manager();
            DataType const* type = m->get_bv_type(w);
            std::vector<Symbol const*> syms;
            std::vector<Term_ const*> vars;
            for (char const* name : {"a", "b", "s1", "s2"}) {
                syms.push_back(m->make_symbol(name, type));
                vars.push_back(m->make_constant(syms.back()));
            }
            Problem p;
            // Each side gets its own local, a or b, while s1 and s2 go to both. The sides can
            // therefore share only s1 and s2, the symbols handed to check_interpolant below.
            random_side(m, vars[0], {vars[2], vars[3]}, w, rng, p.a);
            random_side(m, vars[1], {vars[2], vars[3]}, w, rng, p.b);
            assert_split(*env, p);
            // Only the result 0, unsatisfiable, gives a refutation to interpolate; other rounds
            // are skipped and not counted.
            if (env->check() != 0) {
                continue;
            }
            ++unsat;
            check_interpolant(*env, p, {syms[2], syms[3]},
                              std::string("mode ") + mode + " round " + std::to_string(round));
        }
        // Without this floor the test would pass even if no round had been unsatisfiable and no
        // interpolant checked.
        EXPECT_GE(unsat, 6) << mode;
    }
}

} // namespace
} // namespace bron
