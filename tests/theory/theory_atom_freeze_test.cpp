#include <vector>

#include <gtest/gtest.h>

#include "dpll/dpll_preprocessor.h"
#include "theory_test_util.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;
using testutil::ManagerFixture;

// Variable elimination would resolve away an atom that occurs in two
// clauses; a theory atom must survive it, since the theories reason on it.
TEST(TheoryAtomFreeze, PreprocessorNeverEliminatesATheoryAtom)
{
    for (int mode : {1, 2}) {
        ManagerFixture f;
        f.conf.dpll.preprocessor.mode = mode;
        f.build();
        ASSERT_NE(nullptr, f.engine->preprocessor());
        int p = f.var(f.bool_const("p"));
        int q = f.var(f.bool_const("q"));
        int r = f.var(f.bool_const("r"));
        int a = f.var(f.atom("a"));
        std::vector<std::vector<Lit>> clauses = {{mk_lit(a), mk_lit(p)},
                                                 {mk_lit(a, true), mk_lit(q)},
                                                 {mk_lit(r), mk_lit(p)},
                                                 {mk_lit(r, true), mk_lit(q)},
                                                 {mk_lit(p), mk_lit(q)}};
        for (auto c : clauses) {
            f.engine->add_clause_inplace(c, false, true);
        }
        EXPECT_TRUE(f.engine->preprocessor()->is_frozen(a)) << mode;
        EXPECT_FALSE(f.engine->preprocessor()->is_frozen(r)) << mode;
        ASSERT_TRUE(f.engine->solve()) << mode;
        EXPECT_FALSE(f.engine->preprocessor()->has_been_eliminated(a)) << mode;
        // The same shape on a Boolean variable is eliminated: the check above is not vacuous.
        EXPECT_TRUE(f.engine->preprocessor()->has_been_eliminated(r)) << mode;
        // The theories saw the atom's assignment.
        bool assumed = false;
        for (auto const& j : f.journal) {
            assumed = assumed || j.rfind("euf assume", 0) == 0;
        }
        EXPECT_TRUE(assumed) << mode;
    }
}

} // namespace
} // namespace bron
