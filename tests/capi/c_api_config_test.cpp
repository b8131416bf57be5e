// The C interface's configurations and its handler, where the C test program
// cannot look: the environment's own configuration, the collected report of
// bad configuration text, and failures that are not the library's own.
#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <string>
#include <vector>

#include "api/brontal.h"
#include "api/c_api_frame.h"

using namespace bron;

namespace {

Configuration const& config_of(bron_env e) { return static_cast<capi::CEnv*>(e.ptr)->env->get_config(); }

// Makes an environment from cfg and returns whether proofs are generated there.
bool proofs_in_env(bron_config cfg)
{
    bron_env e = bron_create_env(cfg);
    EXPECT_FALSE(BRON_ERROR_ENV(e)) << bron_last_error_message(e);
    bool proofs = config_of(e).proof_generation;
    bron_destroy_env(e);
    return proofs;
}

} // namespace

// An option that implies others, turned on and then off on one handle: the
// implied settings go with it.
TEST(CApiConfig, ImpliedSettingsFollowTheOptionBack)
{
    for (char const* option : {"interpolation", "unsat_core_generation"}) {
        SCOPED_TRACE(option);
        bron_config cfg = bron_create_config();
        bool const on_value_is_bool = std::string(option) == "interpolation";
        ASSERT_EQ(bron_set_option(cfg, option, on_value_is_bool ? "true" : "1"), 0);
        EXPECT_TRUE(proofs_in_env(cfg));
        ASSERT_EQ(bron_set_option(cfg, option, on_value_is_bool ? "false" : "0"), 0);
        EXPECT_FALSE(proofs_in_env(cfg));
        bron_destroy_config(cfg);
    }
}

TEST(CApiConfig, InterpolationOnThenOffReachesTheEnvironment)
{
    bron_config cfg = bron_create_config();
    ASSERT_EQ(bron_set_option(cfg, "interpolation", "true"), 0);
    bron_env on = bron_create_env(cfg);
    EXPECT_TRUE(config_of(on).interpolation);
    ASSERT_EQ(bron_set_option(cfg, "interpolation", "false"), 0);
    bron_env off = bron_create_env(cfg);
    EXPECT_FALSE(config_of(off).interpolation);
    EXPECT_EQ(bron_create_itp_group(off), -1);
    EXPECT_STREQ(bron_last_error_message(off), "Interpolation not enabled in this environment");
    bron_destroy_env(off);
    bron_destroy_env(on);
    bron_destroy_config(cfg);
}

// A bad entry of configuration text fails the environment with a readable
// report; setting the option explicitly replaces the entry and the handle works.
TEST(CApiConfig, BadTextIsReportedAndDoesNotStick)
{
    bron_config cfg = bron_parse_config("interpolation = maybe\nmodel_generation = perhaps\n");
    ASSERT_FALSE(BRON_ERROR_CONFIG(cfg));
    bron_env none = bron_create_env(cfg);
    EXPECT_TRUE(BRON_ERROR_ENV(none));
    std::string report = bron_last_error_message(none);
    EXPECT_NE(report.find("interpolation"), std::string::npos) << report;
#if BRON_LINUX_BUILD
    EXPECT_NE(report.find("model_generation"), std::string::npos) << report;
#endif
    ASSERT_EQ(bron_set_option(cfg, "interpolation", "true"), 0);
    ASSERT_EQ(bron_set_option(cfg, "model_generation", "true"), 0);
    bron_env e = bron_create_env(cfg);
    ASSERT_FALSE(BRON_ERROR_ENV(e)) << bron_last_error_message(e);
    EXPECT_TRUE(config_of(e).interpolation);
    bron_destroy_env(e);
    bron_destroy_config(cfg);
}

// A value beyond the option's range is refused when it is set, with the
// option and its range in the message (not only later, when the environment
// is made); the handle keeps the option's value and stays usable.
TEST(CApiConfig, ValueOutOfRangeIsRefusedWhenSet)
{
    const struct {
        const char* option;
        const char* value;
        const char* message;
    } cases[] = {
        {"dpll.preprocessor.mode", "7",
         "invalid value for option dpll.preprocessor.mode: dpll.preprocessor.mode, value: 7 (0 to 2)"},
        {"verbosity", "99", "invalid value for option verbosity: verbosity, value: 99 (at most 2)"},
        {"theory.arr.mode", "5", "invalid value for option theory.arr.mode: theory.arr.mode, value: 5 (at most 1)"},
        {"random_seed", "0", "invalid value for option random_seed: random_seed, value: 0 (any value other than 0)"},
    };
    bron_env none = {nullptr};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        bron_config cfg = bron_create_config();
        EXPECT_EQ(bron_set_option(cfg, c.option, c.value), -1);
        EXPECT_STREQ(bron_last_error_message(none), c.message);
        bron_env e = bron_create_env(cfg);
        ASSERT_FALSE(BRON_ERROR_ENV(e)) << bron_last_error_message(e);
        bron_destroy_env(e);
        bron_destroy_config(cfg);
    }
    // In configuration text the same value fails the environment, and the
    // message says the same.
    bron_config cfg = bron_parse_config("verbosity = 99\n");
    EXPECT_TRUE(BRON_ERROR_ENV(bron_create_env(cfg)));
    EXPECT_STREQ(bron_last_error_message(none), cases[1].message);
    bron_destroy_config(cfg);
}

TEST(CApiConfig, ExplicitOptionBeatsLaterText)
{
    bron_config cfg = bron_create_config();
    ASSERT_EQ(bron_set_option(cfg, "interpolation", "true"), 0);
    bron_destroy_config(cfg);
    // The text is read into a fresh handle, then the explicit option is set.
    cfg = bron_parse_config("interpolation = false\n");
    ASSERT_EQ(bron_set_option(cfg, "interpolation", "true"), 0);
    bron_env e = bron_create_env(cfg);
    EXPECT_TRUE(config_of(e).interpolation);
    bron_destroy_env(e);
    bron_destroy_config(cfg);
}

// Whatever a body throws, the caller gets the error value and a text.
TEST(CApiFrame, NoExceptionCrossesTheBoundary)
{
    std::string slot;
    capi::CEnv rec;
    EXPECT_EQ(capi::guarded(&rec, -1, []() -> int { throw std::bad_alloc(); }), -1);
    EXPECT_EQ(rec.message, "malloc() failed");
    EXPECT_EQ(capi::guarded(&rec, -1, []() -> int { throw 42; }), -1);
    EXPECT_EQ(rec.message, "unknown failure");
    EXPECT_EQ(capi::guarded(&rec, -1, []() -> int { throw Exception("x") << 1; }), -1);
    EXPECT_EQ(rec.message, "x1");
}

TEST(CApiFrame, SharedEnvironmentsSeeEachOthersTerms)
{
    bron_config cfg = bron_create_config();
    bron_env owner = bron_create_env(cfg);
    bron_env shared = bron_create_shared_env(cfg, owner);
    ASSERT_FALSE(BRON_ERROR_ENV(shared));
    bron_term p = bron_make_constant(owner, bron_declare_function(owner, "p", bron_get_bool_type(owner)));
    EXPECT_EQ(bron_assert_formula(shared, bron_make_not(shared, p)), 0);
    EXPECT_EQ(bron_solve(shared), BRON_SAT);
    EXPECT_EQ(bron_find_decl(shared, "p").ptr, bron_term_get_decl(p).ptr);

    // A separate manager: the copy has the same text.
    bron_env other = bron_create_env(cfg);
    bron_term copy = bron_make_copy_from(other, p, owner);
    ASSERT_FALSE(BRON_ERROR_TERM(copy)) << bron_last_error_message(other);
    char* a = bron_term_repr(p);
    char* b = bron_term_repr(copy);
    EXPECT_STREQ(a, b);
    bron_free(a);
    bron_free(b);
    bron_destroy_env(other);
    bron_destroy_env(shared);
    bron_destroy_env(owner);
    bron_destroy_config(cfg);
}

// A term of another environment is refused as such, not with a type error
// that names one sort twice.
TEST(CApiFrame, TermOfAnotherEnvironmentIsNamedSo)
{
    bron_config cfg = bron_create_config();
    bron_env a = bron_create_env(cfg);
    bron_env b = bron_create_env(cfg);
    bron_term p = bron_make_constant(a, bron_declare_function(a, "p", bron_get_bool_type(a)));
    bron_term q = bron_make_constant(b, bron_declare_function(b, "q", bron_get_bool_type(b)));
    EXPECT_TRUE(BRON_ERROR_TERM(bron_make_and(b, q, p)));
    EXPECT_STREQ(bron_last_error_message(b), "type error. term p belongs to another environment. (make_and)");
    // A real type error still reads as one.
    EXPECT_TRUE(BRON_ERROR_TERM(bron_make_and(b, q, bron_make_number(b, "1"))));
    EXPECT_EQ(std::string(bron_last_error_message(b)).find("another environment"), std::string::npos);
    bron_destroy_env(b);
    bron_destroy_env(a);
    bron_destroy_config(cfg);
}

// Asserting, assuming, asking a value of or printing a term of another
// environment is refused too, while an environment sharing the manager may.
TEST(CApiFrame, EnvironmentCallsRefuseTermsOfAnotherEnvironment)
{
    bron_config cfg = bron_create_config();
    bron_set_option(cfg, "model_generation", "true");
    bron_env a = bron_create_env(cfg);
    bron_env b = bron_create_env(cfg);
    bron_env shared = bron_create_shared_env(cfg, a);
    bron_term p = bron_make_constant(a, bron_declare_function(a, "p", bron_get_bool_type(a)));
    ASSERT_EQ(bron_solve(b), BRON_SAT);
    struct Call {
        char const* what;
        std::function<bool(bron_env)> fails;
    };
    std::vector<Call> calls = {
        {"assert", [&](bron_env e) { return bron_assert_formula(e, p) != 0; }},
        {"assume", [&](bron_env e) { return bron_solve_with_assumptions(e, &p, 1) == BRON_UNKNOWN; }},
        {"model value", [&](bron_env e) { return BRON_ERROR_TERM(bron_get_model_value(e, p)); }},
        {"smtlib2", [&](bron_env e) {
             char* text = bron_to_smtlib2(e, p);
             bron_free(text);
             return text == nullptr;
         }},
        {"smtlib2 term", [&](bron_env e) {
             char* text = bron_to_smtlib2_term(e, p);
             bron_free(text);
             return text == nullptr;
         }},
        {"smtlib1", [&](bron_env e) {
             char* text = bron_to_smtlib1(e, p);
             bron_free(text);
             return text == nullptr;
         }},
    };
    for (Call const& c : calls) {
        EXPECT_TRUE(c.fails(b)) << c.what;
        EXPECT_STREQ(bron_last_error_message(b), "term p belongs to another environment") << c.what;
    }
    for (Call const& c : calls) {
        if (std::string(c.what) != "model value") {
            EXPECT_FALSE(c.fails(shared)) << c.what << ": " << bron_last_error_message(shared);
        }
    }
    bron_destroy_env(shared);
    bron_destroy_env(b);
    bron_destroy_env(a);
    bron_destroy_config(cfg);
}

// Declarations and types of another environment are refused where they are used.
TEST(CApiFrame, DeclarationsAndTypesOfAnotherEnvironmentAreRefused)
{
    bron_config cfg = bron_create_config();
    bron_env a = bron_create_env(cfg);
    bron_env b = bron_create_env(cfg);
    bron_env shared = bron_create_shared_env(cfg, a);
    bron_type s = bron_get_simple_type(a, "S");
    bron_decl c = bron_declare_function(a, "c", s);
    bron_decl f = bron_declare_function(a, "f", bron_get_function_type(a, &s, 1, s));
    bron_term fc_args[] = {bron_make_constant(b, bron_declare_function(b, "d", bron_get_simple_type(b, "S")))};
    struct Call {
        char const* what;
        std::function<bool(bron_env)> fails;
        char const* message;
    };
    std::vector<Call> calls = {
        {"declare", [&](bron_env e) { return BRON_ERROR_DECL(bron_declare_function(e, "x", s)); },
         "type S belongs to another environment"},
        {"function type", [&](bron_env e) { return BRON_ERROR_TYPE(bron_get_function_type(e, &s, 1, s)); },
         "type S belongs to another environment"},
        {"array type", [&](bron_env e) { return BRON_ERROR_TYPE(bron_get_array_type(e, s, s)); },
         "type S belongs to another environment"},
        {"constant", [&](bron_env e) { return BRON_ERROR_TERM(bron_make_constant(e, c)); },
         "declaration c belongs to another environment"},
        {"uf", [&](bron_env e) { return BRON_ERROR_TERM(bron_make_uf(e, f, fc_args)); },
         "declaration f belongs to another environment"},
        {"term", [&](bron_env e) { return BRON_ERROR_TERM(bron_make_term(e, f, fc_args)); },
         "declaration f belongs to another environment"},
    };
    for (Call const& call : calls) {
        EXPECT_TRUE(call.fails(b)) << call.what;
        EXPECT_STREQ(bron_last_error_message(b), call.message) << call.what;
    }
    fc_args[0] = bron_make_constant(a, c);
    for (Call const& call : calls) {
        EXPECT_FALSE(call.fails(shared)) << call.what << ": " << bron_last_error_message(shared);
    }
    bron_destroy_env(shared);
    bron_destroy_env(b);
    bron_destroy_env(a);
    bron_destroy_config(cfg);
}

// A numeral needs digits: the empty text (or a lone minus) is no 0.
TEST(CApiTerms, EmptyNumeralsAreRefused)
{
    bron_config cfg = bron_create_config();
    bron_env e = bron_create_env(cfg);
    bron_term rne = bron_make_fp_roundingmode_nearest_even(e);
    for (const char* text : {"", "-"}) {
        SCOPED_TRACE(text);
        const std::string message = std::string("not a numeral: \"") + text + "\"";
        EXPECT_TRUE(BRON_ERROR_TERM(bron_make_number(e, text)));
        EXPECT_EQ(message, bron_last_error_message(e));
        EXPECT_TRUE(BRON_ERROR_TERM(bron_make_bv_number(e, text, 8, 10)));
        EXPECT_EQ(message, bron_last_error_message(e));
        EXPECT_TRUE(BRON_ERROR_TERM(bron_make_fp_bits_number(e, text, 8, 23)));
        EXPECT_EQ(message, bron_last_error_message(e));
        EXPECT_TRUE(BRON_ERROR_TERM(bron_make_fp_rat_number(e, text, 8, 23, rne)));
        EXPECT_EQ(message, bron_last_error_message(e));
    }
    for (size_t base : {2, 16}) {
        EXPECT_TRUE(BRON_ERROR_TERM(bron_make_bv_number(e, "", 8, base)));
        EXPECT_EQ("bad value for number in base " + std::to_string(base) + ": ", bron_last_error_message(e));
    }
    EXPECT_FALSE(BRON_ERROR_TERM(bron_make_number(e, "0")));
    EXPECT_FALSE(BRON_ERROR_TERM(bron_make_bv_number(e, "0", 8, 2)));
    bron_destroy_env(e);
    bron_destroy_config(cfg);
}

