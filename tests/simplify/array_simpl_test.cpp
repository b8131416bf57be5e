/*
 * Builds array terms through the term manager and checks what its simplification makes of them.
 * The first two tests run tables of cases: one compares printed terms, the other classifies
 * equalities between arrays built from a constant array and a list of writes. The later tests call
 * the value test and the equality rule directly. The terms come from the manager of the fixture,
 * and results that must be true or false are recognised by comparing term pointers.
 */
#include <functional>

#include "simplify/termsimpl.h"
#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

// The arrays here map integers to integers. The variables a, x and y have no known value, so a
// case that uses them shows what holds for arbitrary arrays and indices.
class ArraySimplTest : public SimplFixture {
protected:
    ArraySimplTest()
    {
        const DataType* i = m.get_integer_type();
        arr = m.get_array_type(i, i);
        a = var("a", arr);
        x = var("x", i);
        y = var("y", i);
    }

    // An array that holds v at every index. It reads arr, so the constructor must have set that
    // type first.
    const Term_* k(long v) { return m.make_array_const(arr, num(v)); }
    const Term_* store(const Term_* t, const Term_* i, const Term_* v) { return m.make_array_write(t, i, v); }
    const Term_* select(const Term_* t, const Term_* i) { return m.make_array_read(t, i); }

    const DataType* arr;
    const Term_* a;
    const Term_* x;
    const Term_* y;
};

// The term is held as a function, so it is built when the loop reaches the case and not while the
// table is filled.
struct Case {
    const char* what;
    std::function<const Term_*()> build;
    const char* expected;
};

TEST_F(ArraySimplTest, WritesReadsAndEqualities)
{
    // A write of the default changes nothing: over a constant 0 array, writing 0 at 2 leaves only
    // the write of 5 at 1. A read at 1 passes a write at 2, as the two numerals differ, and finds
    // the 5 beneath. A read at x + 3 must keep its store, because x + 3 may or may not be 1.
    std::vector<Case> cases = {
        {"constant arrays of different values", [&] { return m.make_equal(k(0), k(1)); }, "false"},
        {"constant arrays of terms", [&] { return m.make_equal(k(0), m.make_array_const(arr, x)); }, "(= x 0)"},
        {"the same store", [&] { return m.make_equal(store(k(0), num(1), num(5)), store(k(0), num(1), num(5))); },
         "true"},
        {"a store of the default",
         [&] { return m.make_equal(store(store(k(0), num(1), num(5)), num(2), num(0)), store(k(0), num(1), num(5))); },
         "true"},
        {"stores of different values",
         [&] { return m.make_equal(store(k(0), num(1), num(5)), store(k(0), num(1), num(6))); }, "false"},
        {"overwritten store", [&] { return store(store(a, x, num(1)), x, num(2)); }, "(write_int_int a x 2)"},
        {"repeated store", [&] { return store(store(a, x, num(2)), x, num(2)); }, "(write_int_int a x 2)"},
        {"store of the default into a constant array", [&] { return store(k(3), x, num(3)); }, "(const_int_int 3)"},
        {"store back what was read", [&] { return store(a, x, select(a, x)); }, "a"},
        {"read of a constant array", [&] { return select(k(4), x); }, "4"},
        {"read through stores", [&] { return select(store(store(k(0), num(1), num(5)), num(2), num(7)), num(1)); },
         "5"},
        {"read of the default", [&] { return select(store(k(0), num(1), num(5)), num(3)); }, "0"},
        {"read at a non-value index",
         [&] { return select(store(k(0), num(1), num(5)), m.make_plus(m.make_plus(x, num(1)), num(2))); },
         "(read_int_int (write_int_int (const_int_int 0) 1 5) (+ x 3))"},
        {"arithmetic index and element normalised",
         [&] { return store(a, m.make_plus(x, m.make_times(num(-1), x)), m.make_plus(m.make_plus(y, num(1)), num(1))); },
         "(write_int_int a 0 (+ y 2))"},
    };
    for (const Case& c : cases) {
        // A failed expectation does not end the loop, so the label is needed to tell which cases
        // failed.
        EXPECT_EQ(show(c.build()), c.expected) << c.what;
    }
}

// Array values over small index sorts: writes may cover every index, and
// then the defaults never show.
TEST_F(ArraySimplTest, ValuesOverFiniteIndexSorts)
{
    auto bv = [&](long v, std::size_t w) { return m.make_bv_number(QNumber(v), w); };
    const DataType* byte = m.get_bv_type(8);
    // Elements are 8-bit in all the cases and only the index sort varies, so both sides of an
    // equality must be given the same index sort.
    auto konst = [&](const DataType* index, long v) { return m.make_array_const(m.get_array_type(index, byte), bv(v, 8)); };
    // The array of index sort `index` with default d and the given writes.
    auto array = [&](const DataType* index, long d, std::vector<std::pair<const Term_*, long>> writes) {
        const Term_* t = konst(index, d);
        for (auto& w : writes) {
            // Writes nest in list order, so the last one to an index wins: {0, 7} followed later
            // by {0, 5} leaves 5 at index 0.
            t = store(t, w.first, bv(w.second, 8));
        }
        return t;
    };
    const DataType* b1 = m.get_bv_type(1);
    const DataType* b2 = m.get_bv_type(2);
    // This has to come before the table, whose Boolean-index cases pass true and false as
    // arguments of array terms while it is being filled.
    m.bool_args_forbidden = false;
    const DataType* boolean = m.get_bool_type();
    const DataType* rm = m.get_fprounding_type();
    const DataType* fp = m.get_fp_type(3, 4);
    const DataType* integer = m.get_integer_type();
    // Both serve twice: as the indices of the Boolean cases and as the pointers that outcome
    // compares results with.
    const Term_* t = m.make_true();
    const Term_* f = m.make_false();
    auto i1 = [&](long v) { return bv(v, 1); };
    auto i2 = [&](long v) { return bv(v, 2); };
    // Unlike Case, this holds finished terms, so both orders of the equality can be made from the
    // same two sides.
    struct ValueCase {
        const char* what;
        const Term_* lhs;
        const Term_* rhs;
        const char* expected;
    };
    // With a 2-bit index, writing 5 at 0, 1 and 2 over default 0 still leaves 0 at index 3, which
    // differs from a constant 5; a fourth write hides the default and the arrays agree. Coverage
    // may also be shared: default 0 with 5 at index 0, and default 5 with 0 at index 1, both read
    // 5 then 0.
    std::vector<ValueCase> cases = {
        {"1-bit index covered", array(b1, 0, {{i1(0), 5}, {i1(1), 5}}), konst(b1, 5), "true"},
        {"1-bit index covered by both sides together", array(b1, 0, {{i1(0), 5}}), array(b1, 5, {{i1(1), 0}}),
         "true"},
        {"1-bit index covered, other defaults", array(b1, 0, {{i1(1), 5}, {i1(0), 5}}),
         array(b1, 1, {{i1(0), 5}, {i1(1), 5}}), "true"},
        {"1-bit index covered, an element differs", array(b1, 0, {{i1(0), 5}, {i1(1), 6}}), konst(b1, 5), "false"},
        {"1-bit index uncovered", array(b1, 0, {{i1(0), 5}}), konst(b1, 5), "false"},
        {"2-bit index, three of four written", array(b2, 0, {{i2(0), 5}, {i2(1), 5}, {i2(2), 5}}), konst(b2, 5),
         "false"},
        {"2-bit index covered", array(b2, 0, {{i2(3), 5}, {i2(0), 5}, {i2(1), 5}, {i2(2), 5}}), konst(b2, 5), "true"},
        {"2-bit index covered, overwritten", array(b2, 0, {{i2(0), 7}, {i2(1), 5}, {i2(2), 5}, {i2(3), 5}, {i2(0), 5}}),
         konst(b2, 5), "true"},
        {"2-bit index, same defaults, a write differs", array(b2, 0, {{i2(2), 5}}), array(b2, 0, {{i2(2), 4}}),
         "false"},
        {"Boolean index covered", array(boolean, 0, {{t, 5}, {f, 5}}), konst(boolean, 5), "true"},
        {"Boolean index uncovered", array(boolean, 0, {{t, 5}}), konst(boolean, 5), "false"},
        {"rounding-mode index, all four constants written",
         array(rm, 0, {{m.make_fprounding_even(), 5}, {m.make_fprounding_zero(), 5},
                       {m.make_fprounding_plus_inf(), 5}, {m.make_fprounding_minus_inf(), 5}}),
         konst(rm, 5), "undecided"},
        {"rounding-mode index uncovered",
         array(rm, 0, {{m.make_fprounding_even(), 5}, {m.make_fprounding_zero(), 5},
                       {m.make_fprounding_plus_inf(), 5}}),
         konst(rm, 5), "false"},
        {"floating-point index uncovered", array(fp, 0, {{m.make_fp_bits_number(QNumber(0), 3, 4), 5}}),
         konst(fp, 5), "false"},
        {"integer index is never covered", array(integer, 0, {{num(0), 5}, {num(1), 5}}), konst(integer, 5),
         "false"},
    };
    // Undecided: the equality is built, neither true nor false.
    auto outcome = [&](const Term_* e) {
        // The pointer tests come first; only a term that is neither constant is asked for its
        // symbol's tag. The "?" matches no expected string, so an unforeseen form of result fails
        // the case.
        return e == t ? "true" : e == f ? "false" : m.get_tag(e->get_symbol()) == SymbolTag::EQ ? "undecided" : "?";
    };
    for (const ValueCase& c : cases) {
        EXPECT_STREQ(outcome(m.make_equal(c.lhs, c.rhs)), c.expected) << c.what;
        // The answer must not depend on which side carries the writes.
        EXPECT_STREQ(outcome(m.make_equal(c.rhs, c.lhs)), c.expected) << c.what << ", sides swapped";
    }

    // An uninterpreted index sort may have a single value: the defaults decide nothing.
    const DataType* s = m.get_simple_type("S", false);
    // If @1 is the only value of S, both arrays hold 5 everywhere and are equal. With a second
    // value, that index would read 0 on one side and 5 on the other.
    const Term_* e = m.make_equal(array(s, 0, {{m.make_constant(m.make_system_symbol("@1", s)), 5}}), konst(s, 5));
    EXPECT_STREQ(outcome(e), "undecided");
    // Asks the comparison itself, using the two arrays kept as children of the undecided equality.
    EXPECT_EQ(termsimpl::compare_array_values(&m, e->get_child(0), e->get_child(1)), termsimpl::ValueCmp::UNDECIDED);
    // A write that differs still decides.
    EXPECT_EQ(m.make_equal(array(s, 0, {{m.make_constant(m.make_system_symbol("@1", s)), 5}}), array(s, 0, {{m.make_constant(m.make_system_symbol("@1", s)), 6}})), m.make_false());
}

TEST_F(ArraySimplTest, ValuesAndAbstractValues)
{
    const DataType* s = m.get_simple_type("S", false);
    const Term_* abstract = m.make_constant(m.make_system_symbol("@1", s));
    const Term_* plain = var("k", s);
    // The last argument decides whether an abstract value counts as a value; the variable of the
    // same sort is refused either way.
    EXPECT_TRUE(termsimpl::is_value(&m, abstract, true));
    EXPECT_FALSE(termsimpl::is_value(&m, abstract, false));
    EXPECT_FALSE(termsimpl::is_value(&m, plain, true));
    EXPECT_FALSE(termsimpl::is_value(&m, plain, false));
    // A caller's constant named like an abstract value is none.
    EXPECT_FALSE(termsimpl::is_value(&m, var("@2", s), true));
    // A store is a value when built from values throughout. The next two checks break this in one
    // place each, first with the variable index x, then with the variable base a.
    EXPECT_TRUE(termsimpl::is_value(&m, store(k(0), num(1), num(2)), false));
    EXPECT_FALSE(termsimpl::is_value(&m, store(k(0), x, num(2)), false));
    EXPECT_FALSE(termsimpl::is_value(&m, store(a, num(1), num(2)), false));
    EXPECT_TRUE(termsimpl::is_value(&m, m.make_fprounding_zero(), false));
}

TEST_F(ArraySimplTest, GenericEqualityPlacesNumeralsSecond)
{
    const Term_* b = var("b", m.get_bv_type(8));
    // Hands the arguments straight to the rule registered for equality, so the order seen by the
    // rule is the one written here.
    auto eq = [&](const Term_* l, const Term_* r) {
        std::vector<const Term_*> args{l, r};
        return (*simpl->get_simplification(SymbolTag::EQ))(&m, m.make_equality_symbol(m.get_bv_type(8)), args);
    };
    EXPECT_EQ(eq(m.make_bv_number(QNumber(1), 8), m.make_bv_number(QNumber(2), 8)), m.make_false());
    EXPECT_EQ(eq(b, b), m.make_true());
    // The numeral goes in first and must come out second, with the equality itself left undecided
    // because b is unknown.
    EXPECT_EQ(show(eq(m.make_bv_number(QNumber(1), 8), b)), "(= b 1_8)");
}

} // namespace
} // namespace test
} // namespace bron
