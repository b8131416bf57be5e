// Cores computed by a C callback: what the callback is given, how the
// capacity of its buffer binds its answer, and that the adapter never
// stays installed after the call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/brontal.h"

namespace {

// What the callback saw, and how it answers.
struct Callback {
    std::vector<int> clauses;
    std::vector<int> groups;
    std::size_t capacity = 0;
    // Added to the size it reports, or its return value.
    std::size_t overshoot = 0;
    int result = 0;
    int calls = 0;
};

// Answers with every formula group once.
int record_all_groups(int* clauses, int* core, size_t* size, void* data)
{
    Callback& cb = *static_cast<Callback*>(data);
    ++cb.calls;
    cb.capacity = *size;
    cb.groups.assign(core, core + *size);
    cb.clauses.clear();
    for (std::size_t ended = 0; ended < *size; ++clauses) {
        cb.clauses.push_back(*clauses);
        ended += *clauses == 0 ? 1 : 0;
    }
    std::size_t n = 0;
    for (int g : cb.groups) {
        bool seen = g == 0;
        for (std::size_t j = 0; j < n && !seen; ++j) {
            seen = core[j] == g;
        }
        if (!seen) {
            core[n++] = g;
        }
    }
    *size = n + cb.overshoot;
    return cb.result;
}

class CApiCores : public ::testing::Test {
protected:
    void SetUp() override
    {
        bron_config cfg = bron_create_config();
        ASSERT_EQ(0, bron_set_option(cfg, "unsat_core_generation", "2"));
        env = bron_create_env(cfg);
        bron_destroy_config(cfg);
        bron_type b = bron_get_bool_type(env);
        bron_term p = bron_make_constant(env, bron_declare_function(env, "p", b));
        bron_term q = bron_make_constant(env, bron_declare_function(env, "q", b));
        bron_term r = bron_make_constant(env, bron_declare_function(env, "r", b));
        ASSERT_EQ(0, bron_assert_formula(env, r));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_or(env, p, q)));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_not(env, p)));
        ASSERT_EQ(0, bron_assert_formula(env, bron_make_not(env, q)));
        ASSERT_EQ(BRON_UNSAT, bron_solve(env));
    }
    void TearDown() override { bron_destroy_env(env); }

    bron_env env;
};

TEST_F(CApiCores, CallbackSeesZeroEndedClausesAndGroups)
{
    Callback cb;
    size_t n = 0;
    bron_term* core = bron_get_unsat_core_ext(env, &n, record_all_groups, &cb);
    ASSERT_NE(nullptr, core) << bron_last_error_message(env);
    EXPECT_EQ(4u, n);
    bron_free(core);
    EXPECT_EQ(1, cb.calls);
    EXPECT_EQ(cb.groups.size(), cb.capacity);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), cb.groups);
    // Units the engine keeps no clause for come first (id 0, shortest first).
    EXPECT_EQ((std::vector<int>{1, 0, -2, 0, -3, 0, 2, 3, 0}), cb.clauses);
}

TEST_F(CApiCores, AnswersBeyondTheCapacityOrRefusedFail)
{
    for (int variant = 0; variant < 2; ++variant) {
        Callback cb;
        cb.overshoot = variant == 0 ? 1 : 0;
        cb.result = variant == 0 ? 0 : 1;
        size_t n = 7;
        EXPECT_EQ(nullptr, bron_get_unsat_core_ext(env, &n, record_all_groups, &cb));
        EXPECT_STREQ("failure in computing unsat core with external extractor", bron_last_error_message(env));
    }
    // The adapter went with the call: the store is back to proofs, which
    // this mode does not make.
    size_t n = 0;
    EXPECT_EQ(nullptr, bron_get_unsat_core(env, &n));
    EXPECT_STREQ("no unsatisfiability proof, impossible to compute unsat core", bron_last_error_message(env));
}

} // namespace
