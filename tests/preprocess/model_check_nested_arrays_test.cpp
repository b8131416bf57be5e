// The model check on arrays whose cells are arrays: two array values are
// equal when they agree at every index, whatever write chains spell them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "preprocess/model_check.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Pairs of arrays whose cells are rows, themselves integer arrays, are built as chains of writes
// over constant arrays and given to a ModelCheck as the values of aa and bb. The text falsified
// returns is then compared with the expected one: empty when the formula holds, a message naming
// the formula when it does not. A case runs on the whole arrays and on the cell at index 0, and
// both the equality and its negation are asked, so a comparison that errs in either direction is
// caught.
struct NestedValues : ::testing::Test {
    TermManager tm;
    StdTermSimplifier simpl{&tm};
    DataType const* inner = tm.get_array_type(tm.get_integer_type(), tm.get_integer_type());
    DataType const* outer = tm.get_array_type(tm.get_integer_type(), inner);
    Term_ const* aa = tm.make_constant(tm.make_symbol("aa", outer));
    Term_ const* bb = tm.make_constant(tm.make_symbol("bb", outer));

    NestedValues() { tm.simplifier = &simpl; }
    // simpl is declared after tm and so is destroyed first; clearing the pointer keeps the manager
    // from holding a dead simplifier while it is torn down.
    ~NestedValues() override { tm.simplifier = nullptr; }
    Term_ const* n(long v) { return tm.make_number(QNumber(v)); }
    // An inner value: the default, then index, element pairs written in order.
    Term_ const* row(long d, std::vector<long> const& cells)
    {
        Term_ const* a = tm.make_array_const(inner, n(d));
        // An empty list leaves the constant row. A later pair for the same index is written on
        // top, so {1, 5, 1, 0} ends with 0 at index 1.
        for (std::size_t i = 0; i + 1 < cells.size(); i += 2) {
            a = tm.make_array_write(a, n(cells[i]), n(cells[i + 1]));
        }
        return a;
    }
    Term_ const* write(Term_ const* a, long i, Term_ const* e) { return tm.make_array_write(a, n(i), e); }
    Term_ const* read(Term_ const* a, long i) { return tm.make_array_read(a, n(i)); }
    std::string check(Term_ const* va, Term_ const* vb, Term_ const* f)
    {
        // The callback knows just aa and bb and answers null for other terms.
        ModelCheck c(&tm, [&](Term_ const* t) { return t == aa ? va : t == bb ? vb : nullptr; });
        return c.falsified({f});
    }
};

TEST_F(NestedValues, CellsAreComparedByWhatTheyHold)
{
    Term_ const* k0 = tm.make_array_const(outer, row(0, {}));
    struct Case {
        char const* what;
        Term_ const* a;
        Term_ const* b;
        // Kept apart from cell_equal, since arrays can agree at index 0 and differ at index 1, as
        // rows {2, 3} and {2, 4} there do.
        bool equal;
        bool cell_equal; // at index 0
    } const cases[] = {
        {"a written cell against the default row", write(k0, 0, row(0, {1, 5})), k0, false, false},
        {"the default row written back", write(k0, 0, row(0, {})), k0, true, true},
        {"a cell spelled with an overwritten write", write(k0, 0, row(0, {1, 5, 1, 0})), k0, true, true},
        {"rows written in another order", write(write(k0, 1, row(0, {2, 3})), 0, row(0, {1, 5})),
         write(write(k0, 0, row(0, {1, 5})), 1, row(0, {2, 3})), true, true},
        {"rows that differ in one inner cell", write(write(k0, 1, row(0, {2, 3})), 0, row(0, {1, 5})),
         write(write(k0, 0, row(0, {1, 5})), 1, row(0, {2, 4})), false, true},
        {"another default row", tm.make_array_const(outer, row(0, {1, 5})), write(k0, 7, row(0, {1, 5})), false,
         false},
        {"a default row against its written cell", tm.make_array_const(outer, row(1, {})),
         write(tm.make_array_const(outer, row(1, {3, 2})), 0, row(1, {3, 1})), false, true},
        {"inner defaults that differ", write(k0, 0, row(0, {})), write(k0, 0, row(1, {})), false, false},
    };
    for (Case const& c : cases) {
        for (bool whole : {true, false}) {
            // The arrays as wholes, and the cell at 0 on its own.
            Term_ const* eq = whole ? tm.make_equal(aa, bb) : tm.make_equal(read(aa, 0), read(bb, 0));
            bool equal = whole ? c.equal : c.cell_equal;
            EXPECT_EQ(equal ? "" : "the model falsifies " + eq->to_str(), check(c.a, c.b, eq)) << c.what;
            Term_ const* ne = tm.make_not(eq);
            EXPECT_EQ(equal ? "the model falsifies " + ne->to_str() : "", check(c.a, c.b, ne)) << c.what;
        }
    }
}

} // namespace
} // namespace bron
