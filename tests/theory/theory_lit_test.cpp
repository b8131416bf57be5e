/*
 * Checks that a theory literal works as a hash key: an atom with the other sign is a different
 * key, negation leads back to the stored one, and the hash equals the literal's word.
 */
#include <gtest/gtest.h>

#include "foundation/hashtable.h"
#include "terms/term_manager.h"
#include "theory/theory_lit.h"

namespace bron {
namespace {

TEST(TheoryLit, KeysAHashSetByAtomAndSign)
{
    TermManager tm;
    Term_ const* a = tm.make_true();
    Term_ const* b = tm.make_false();
    hsh::HashSet<TheoryLit> set;
    set.insert(TheoryLit(a, false));
    set.insert(TheoryLit(b, true));
    EXPECT_NE(set.end(), set.find(TheoryLit(a, false)));
    EXPECT_EQ(set.end(), set.find(TheoryLit(a, true)));
    EXPECT_NE(set.end(), set.find(TheoryLit(a, true).negation()));
    EXPECT_EQ(set.end(), set.find(TheoryLit(b, false)));
    EXPECT_EQ(TheoryLit(b, true).word(), hsh::hash<TheoryLit>()(TheoryLit(b, true)));
}

} // namespace
} // namespace bron
