/*
 * Checks that a settings record starts with the expected defaults and that copying it, whole or by
 * section, carries the values over while the parent pointers of the target keep pointing into the
 * target. A helper walks the tree of nested sections and compares each back-pointer with the
 * address of its owner; the tests of defaults, full copies and self-copies call it once the record
 * is built or copied. Platform macros select which fields exist and which defaults hold.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "foundation/configuration.h"

namespace bron {
namespace {

// Copies the bytes of the double into an integer, so a test can pin the exact pattern without
// relying on how a decimal literal is rounded. The memcpy avoids reading a double through an
// integer pointer, which would be undefined.
uint64_t bits(double d)
{
    uint64_t u;
    std::memcpy(&u, &d, sizeof u);
    return u;
}

// Every back-pointer of the record points into the record itself.
void expect_pointers_into(const Configuration& c)
{
    const Configuration* self = &c;
    const Configuration::Theory* theory = &c.theory;
    EXPECT_EQ(self, c.preprocessor.parent);
    EXPECT_EQ(self, c.dpll.parent);
    EXPECT_EQ(&c.dpll, c.dpll.preprocessor.parent);
    EXPECT_EQ(self, c.theory.parent);
    EXPECT_EQ(theory, c.theory.euf.parent);
    EXPECT_EQ(theory, c.theory.la.parent);
    EXPECT_EQ(theory, c.theory.arr.parent);
    EXPECT_EQ(theory, c.theory.bv.parent);
    // This engine has the same type as the top-level one, so its parent is the whole record and
    // not the bit-vector section that holds it.
    EXPECT_EQ(self, c.theory.bv.lazydpll.parent);
    EXPECT_EQ(&c.theory.bv.lazydpll, c.theory.bv.lazydpll.preprocessor.parent);
    EXPECT_EQ(theory, c.theory.fp.parent);
    // The bit-vector section nested under FP points to the theory section, skipping the FP section
    // in between.
    EXPECT_EQ(theory, c.theory.fp.bv.parent);
    EXPECT_EQ(self, c.theory.fp.bv.lazydpll.parent);
    EXPECT_EQ(&c.theory.fp.bv.lazydpll, c.theory.fp.bv.lazydpll.preprocessor.parent);
#if BRON_LINUX_BUILD
    EXPECT_EQ(theory, c.theory.na.parent);
#endif
}

// The defaults that the dump does not show: fields no option sets, the
// exact bits of the doubles, and the sections of the inner engines.
TEST(Configuration, DefaultsBeyondTheOptionTable)
{
    Configuration c;
    expect_pointers_into(c);
    EXPECT_EQ(91648253, c.random_seed);
    // The assertion ends the test when the list has another length, so reading entry 0 next stays
    // within bounds.
    ASSERT_EQ(1u, c.log_sections.size());
    EXPECT_EQ("", c.log_sections[0]);
    EXPECT_FALSE(c.allow_bool_function_args);
    EXPECT_FALSE(c.shallow_incrementality);
    EXPECT_FALSE(c.preprocessor.free_input_propagation);
    EXPECT_FALSE(c.theory.euf.accept_all_atoms);
#if BRON_MACOS_BUILD
    EXPECT_EQ(7, c.preprocessor.simplification);
    EXPECT_TRUE(c.theory.arr.lazy_lemmas);
    EXPECT_EQ("", c.theory.arr.debug_filename);
    EXPECT_FALSE(c.theory.arr.debug_data);
    EXPECT_FALSE(c.theory.arr.debug_lemmas);
#else
    EXPECT_EQ(23, c.preprocessor.simplification);
    EXPECT_FALSE(c.theory.arr.lazy_lemmas);
    EXPECT_TRUE(c.term_simplifications);
#endif

    const Configuration::Dpll* engines[] = {&c.dpll, &c.theory.bv.lazydpll, &c.theory.fp.bv.lazydpll};
    for (const Configuration::Dpll* d : engines) {
        EXPECT_EQ(0x3ff0d79435e50d79u, bits(d->var_decay));
        EXPECT_EQ(0x3ff00419a0290042u, bits(d->clause_decay));
        EXPECT_EQ(0x3fefff2e48e8a71eu, bits(d->restart_agility_decay));
        EXPECT_EQ(0.2, d->restart_agility_high);
        EXPECT_EQ(0.15, d->restart_agility_low);
        EXPECT_EQ(1.6, d->reduce_db_activity_factor);
        EXPECT_TRUE(d->deep_learnt_minimization);
        EXPECT_TRUE(d->remove_satisfied);
        EXPECT_EQ(20, d->preprocessor.clause_size_limit);
    }
    // The engines share the values in the loop above but differ in random branching and restart
    // strategy, so these are checked one by one.
    EXPECT_EQ(0x3f50624dd2f1a9fcu, bits(c.dpll.branching_random_frequency));
    EXPECT_EQ(0.0, c.theory.bv.lazydpll.branching_random_frequency);
    EXPECT_EQ(0x3f847ae147ae147bu, bits(c.theory.fp.bv.lazydpll.branching_random_frequency));
    EXPECT_EQ(0, c.dpll.restart_strategy);
    EXPECT_EQ(0, c.theory.bv.lazydpll.restart_strategy);
    EXPECT_EQ(3, c.theory.fp.bv.lazydpll.restart_strategy);
    EXPECT_EQ(1, c.theory.bv.bit_blast_mode);
    EXPECT_EQ(2, c.theory.fp.bv.bit_blast_mode);
    // The rest of the bit-vector layer under FP keeps the bit-vector defaults.
    EXPECT_TRUE(c.theory.fp.bv.enabled);
    EXPECT_TRUE(c.theory.fp.bv.delay_propagated_eqs);
    EXPECT_TRUE(c.theory.fp.bv.eager);
    EXPECT_FALSE(c.theory.fp.bv.proof_simplification);
}

TEST(Configuration, CopyOutlivesItsSource)
{
    // The source lives on the heap so that it can be destroyed before the checks. A copy that
    // still pointed into it, or shared its strings, would then be reading freed memory.
    auto src = std::make_unique<Configuration>();
    src->verbosity = 2;
    src->api_call_trace_filename = "trace.smt2";
    src->log_sections = {"DPLL", "LA"};
    src->dpll.preprocessor.mode = 2;
    src->theory.la.lazy_expl_threshold = 77;
    src->theory.fp.bv.lazydpll.restart_initial = 9;
    src->printer.defines_prefix = "d!";
#if BRON_MACOS_BUILD
    src->theory.arr.debug_filename = "arr.log";
#else
    src->theory.na.tangent_lemmas_limit = 4;
#endif

    Configuration copy;
    // Three ways to copy are covered: copy_to, the copy constructor and assignment over a record
    // that already holds defaults.
    src->copy_to(&copy);
    Configuration constructed(*src);
    Configuration assigned;
    assigned = *src;
    src.reset();

    for (const Configuration* c : {&copy, &constructed, &assigned}) {
        expect_pointers_into(*c);
        EXPECT_EQ(2u, c->verbosity);
        EXPECT_EQ("trace.smt2", c->api_call_trace_filename);
        EXPECT_EQ((std::vector<std::string>{"DPLL", "LA"}), c->log_sections);
        EXPECT_EQ(2, c->dpll.preprocessor.mode);
        EXPECT_EQ(77u, c->theory.la.lazy_expl_threshold);
        EXPECT_EQ(9, c->theory.fp.bv.lazydpll.restart_initial);
        EXPECT_EQ("d!", c->printer.defines_prefix);
#if BRON_MACOS_BUILD
        EXPECT_EQ("arr.log", c->theory.arr.debug_filename);
#else
        EXPECT_EQ(4, c->theory.na.tangent_lemmas_limit);
#endif
    }
}

TEST(Configuration, CopyOntoItselfChangesNothing)
{
    Configuration c;
    c.verbosity = 1;
    c.log_sections = {"X"};
    c.copy_to(&c);
    // Going through a reference makes this a self-assignment that compilers do not warn about.
    const Configuration& same = c;
    c = same;
    EXPECT_EQ(1u, c.verbosity);
    EXPECT_EQ(std::vector<std::string>{"X"}, c.log_sections);
    expect_pointers_into(c);
}

TEST(Configuration, DpllSectionCopyKeepsTheTargetsParent)
{
    Configuration a;
    Configuration b;
    a.dpll.restart_initial = 5;
    a.dpll.preprocessor.elimination_phase = 3;
    // The section is copied into a different slot of another record, so both the owner and the
    // position change.
    a.dpll.copy_to(&b.theory.bv.lazydpll);
    const Configuration::Dpll& target = b.theory.bv.lazydpll;
    EXPECT_EQ(5, target.restart_initial);
    EXPECT_EQ(3, target.preprocessor.elimination_phase);
    // This value was not set by the test: it is the default of the source's engine, where the
    // target's was 0.0, which shows that the unmodified fields are copied too.
    EXPECT_EQ(0.001, target.branching_random_frequency);
    EXPECT_EQ(&b, target.parent);
    EXPECT_EQ(&target, target.preprocessor.parent);
}

} // namespace
} // namespace bron
