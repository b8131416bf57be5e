/*
 * Checks an exception whose message grows through stream-style insertion: what() must show text
 * added after an earlier call, a copy must keep its own text, and a nested error type made by the
 * macro must be catchable as the base type.
 */
#include <gtest/gtest.h>

#include "foundation/exception.h"

namespace bron {
namespace {

struct Component {
    BRON_NESTED_ERROR(error);
};

TEST(Exception, EmptyTextReportsEmpty)
{
    Exception e("");
    EXPECT_STREQ("", e.what());
}

TEST(Exception, InsertionsAppendAndWhatRefreshes)
{
    Exception e("bad rounding mode: ");
    EXPECT_STREQ("bad rounding mode: ", e.what());
    e << 7;
    EXPECT_STREQ("bad rounding mode: 7", e.what());
    e << " and " << 2.5 << std::string("!");
    EXPECT_EQ("bad rounding mode: 7 and 2.5!", e.get_msg());
}

TEST(Exception, CopySharesNothingWithSource)
{
    Exception src("abc");
    Exception copy(src);
    EXPECT_STREQ("abc", copy.what());
    src << "def";
    EXPECT_STREQ("abcdef", src.what());
    EXPECT_STREQ("abc", copy.what());
}

TEST(Exception, NestedErrorCaughtAsException)
{
    try {
        Component::error err("value: ");
        err << 42 << ", more";
        throw err;
    } catch (Exception& e) {
        EXPECT_STREQ("value: 42, more", e.what());
        // Catching by reference keeps the dynamic type, so the cast back to the nested type
        // succeeds.
        EXPECT_NE(nullptr, dynamic_cast<Component::error*>(&e));
        return;
    }
    FAIL() << "not caught";
}

} // namespace
} // namespace bron
