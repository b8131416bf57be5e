// The SMT-LIB v1 benchmark reader: declarations, formula and assumptions,
// the v1 vocabulary, and its errors with their line.
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "simplify/simpl_fixture.h"
#include "smtlib/smtlib1_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

// The manager and the reader live for a whole test, so successive parses in one test share them. A
// test can thus check both what the manager keeps and what the reader must drop between texts.
class Smt1Reader : public ::testing::Test {
protected:
    // An exception from the parser passes straight through, so a text meant to fail has to go
    // through error_of instead.
    std::string shape(const std::string& text)
    {
        std::istringstream in(text);
        return show(reader.parse(in));
    }
    // An empty result means the text was read without an Exception. Other exception types are not
    // caught here and fail the test.
    std::string error_of(const std::string& text)
    {
        try {
            shape(text);
        } catch (const Exception& e) {
            return e.what();
        }
        return "";
    }

    TermManager m;
    // Built from the address of m, so it must stay declared after it: members are constructed in
    // order and destroyed in reverse.
    SmtLib1Parser reader{&m};
};

const char* const decls =
    "(benchmark b :extrafuns ((x Int) (y Int) (u Real) (f Int Int Real) (v BitVec[8]) (a Array[4:8]))"
    " :extrapreds ((p) (q) (r Int))";

TEST_F(Smt1Reader, FormulaAndAssumptions)
{
    EXPECT_EQ("true", shape("(benchmark b :formula true)"));
    // After C++ unescaping the text holds \" inside the string and \} inside the braces. Neither
    // may end its annotation, or the rest of it would be read as benchmark tokens.
    EXPECT_EQ("true", shape("(benchmark b :notes \"say \\\"hi\\\"\" :source {a \\} b})"));
    // The formula comes first and the assumptions follow in text order, nested to the left,
    // although p is written before the formula. The strict (< x 3) is built as the negation of (<=
    // 3 x).
    EXPECT_EQ("(and (and (not (<= 3 x)) p) q)",
              shape(std::string(decls) + " :assumption p :formula (< x 3) :assumption q)"));
    EXPECT_EQ("p", shape(std::string(decls) + " :formula ((p)))"));
    EXPECT_EQ("syntax error (line: 1)", error_of("(benchmark b)"));
    EXPECT_EQ("syntax error (line: 1)", error_of(""));
    EXPECT_EQ("syntax error (line: 1)", error_of("(bench b :formula true)"));
    EXPECT_EQ("only one :formula section can be present (line: 1)",
              error_of("(benchmark b :formula true :formula false)"));
    EXPECT_EQ("formula must be a predicate (term: 1) (line: 1)", error_of("(benchmark b :formula 1)"));
    EXPECT_EQ("assumptions must be predicates (term: x) (line: 2)",
              error_of(std::string(decls) + "\n :assumption x)"));
}

TEST_F(Smt1Reader, LogicStatusAndSorts)
{
    shape("(benchmark b :logic QF_BV[32] :status sat :formula true)");
    EXPECT_EQ("QF_BV[32]", reader.get_logic());
    EXPECT_EQ(2, reader.get_status());
    shape("(benchmark b :status unsat :formula true)");
    EXPECT_EQ(1, reader.get_status());
    // The logic named in the first text must not survive into a parse that names none.
    EXPECT_EQ("", reader.get_logic());
    EXPECT_EQ("unrecognized status: maybe (line: 1)", error_of("(benchmark b :status maybe)"));
    EXPECT_EQ("a sort with name `Int' is already present (line: 1)", error_of("(benchmark b :extrasorts (Int))"));
    EXPECT_EQ("only BitVec sort can have a width (line: 1)", error_of("(benchmark b :extrafuns ((z Int[3])))"));
    EXPECT_EQ("only Array sort can have [w1:w2] widths (line: 1)",
              error_of("(benchmark b :extrafuns ((z Int[3:4])))"));
    EXPECT_EQ("unknown sort: S (line: 1)", error_of("(benchmark b :extrafuns ((z S)))"));
    // This 20-digit number exceeds the 64-bit range, yet it is reported digit for digit, so it
    // must not wrap around to a small width before the limit is checked.
    EXPECT_EQ("bit-vector width out of range: 99999999999999999999 (at most 16777216) (line: 1)",
              error_of("(benchmark b :extrafuns ((z BitVec[99999999999999999999])))"));

    shape(std::string(decls) + " :formula true)");
    EXPECT_EQ(m.get_bv_type(8), m.get_symbol("v")->get_type());
    // In Array[4:8] the first width is the index and the second the element. The comparison is by
    // pointer and relies on the manager returning one object per type.
    EXPECT_EQ(m.get_array_type(m.get_bv_type(4), m.get_bv_type(8)), m.get_symbol("a")->get_type());
    EXPECT_EQ(m.get_function_type({m.get_integer_type(), m.get_integer_type()}, m.get_rational_type()),
              m.get_symbol("f")->get_type());
    EXPECT_EQ(m.get_function_type({m.get_integer_type()}, m.get_bool_type()), m.get_symbol("r")->get_type());
    EXPECT_EQ(m.get_bool_type(), m.get_symbol("p")->get_type());

    // A bare Array has no widths to take its types from; under this logic it maps the sort Index
    // to the sort Element.
    shape("(benchmark b :logic QF_AX :extrafuns ((ar Array)) :formula true)");
    EXPECT_EQ(m.get_array_type(m.get_simple_type("Index", true), m.get_simple_type("Element", true)),
              m.get_symbol("ar")->get_type());
}

TEST_F(Smt1Reader, Terms)
{
    // The second column holds either the printed formula or the whole error message. Literal
    // widths come from the digits: bvhex05 has two hex digits, so 2 * 4 = 8 bits, and bvbin01 has
    // 2, printed as 1_2. The ?z case checks that a let variable is unknown again once its let is
    // closed.
    struct {
        const char* formula;
        const char* expected;
    } cases[] = {
        {"(= v bv5[8])", "(= v 5_8)"},
        {"(= v bvbin00000101)", "(= v 5_8)"},
        {"(= v bvhex05)", "(= v 5_8)"},
        {"(= v (extract[7:0] v))", "(= v (bvextract_7_0_8 v))"},
        {"(= (concat v v) (repeat[2] v))", "(= (bvconcat_8_8 v v) (bvconcat_8_8 v v))"},
        {"(= (concat bit0 bit1) bvbin01)", "(= (bvconcat_1_1 0_1 1_1) 1_2)"},
        {"(implies p q)", "(or (not p) q)"},
        {"(implies p)", "ERROR: => takes at least 2 arguments (1 given) (line: 1)"},
        {"(iff p q)", "(iff p q)"},
        {"(if_then_else p q (r x))", "(and (or (not p) q) (or p (r x)))"},
        {"(= (ite p x y) (- x y))", "(= (ite_int p x y) (+ x (* -1 y)))"},
        {"(- x)", "ERROR: - takes at least 2 arguments (1 given) (line: 1)"},
        {"(= p q)", "Equality arguments can't be Boolean (line: 1)"},
        {"(IsInt u)", "(= u (floor u))"},
        {"(let (?z (+ x 1)) (> ?z 0))", "(not (<= (+ x 1) 0))"},
        {"(and (let (?z x) (> ?z 0)) (> ?z 0))", "unknown symbol: ?z (line: 1)"},
        {"(flet ($f (r x)) (and $f p))", "(and (r x) p)"},
        {"(= (f x y) (~ 2.5))", "(= (f x y) -5/2)"},
        {"(frob x)", "unknown symbol: frob (line: 1)"},
        {"(= a (const[4:8] v))", "(= a (const_<BitVec, 4, >_<BitVec, 8, > v))"},
        {"(= x (select (const (~ 3)) y))", "(= x (read_int_int (const_int_int -3) y))"},
        {"(= a (const v))",
         "type error. term v has type <BitVec, 8, >, but Int was expected. (make_array_const) (line: 1)"},
        {"(= a (const[4] v))", "ERROR: const takes exactly 2 index arguments (1 given) (line: 1)"},
    };
    for (auto& c : cases) {
        std::string text = std::string(decls) + " :formula " + c.formula + ")";
        // A text that reads well is parsed a second time below, so declaring the same names with
        // the same types again must be accepted. The reader must also stay usable after a failed
        // case.
        std::string err = error_of(text);
        if (err.empty()) {
            EXPECT_EQ(c.expected, shape(text)) << c.formula;
        } else {
            EXPECT_EQ(c.expected, err) << c.formula;
        }
    }
}

TEST_F(Smt1Reader, StrayCharactersAreSkippedSilently)
{
    std::ostringstream captured;
    std::streambuf* old = std::cout.rdbuf(captured.rdbuf());
    std::string ok = shape("(benchmark b # :formula true)");
    // A comment may end the text without a line break: its ";" was skipped
    // as a stray character and the words after it read as tokens.
    std::string err = error_of("(benchmark b :formula true) ; (no newline");
    // The old buffer goes back before captured is destroyed, since cout would otherwise keep a
    // dangling pointer.
    std::cout.rdbuf(old);
    EXPECT_EQ("true", ok);
    EXPECT_EQ("", err);
    EXPECT_EQ("", captured.str());
}

TEST_F(Smt1Reader, DeepTermsReadWithoutRecursion)
{
    // A reader that called itself once per level could exhaust the call stack at this depth.
    const int depth = 200000;
    std::string text = "(benchmark b :extrapreds ((p)) :formula ";
    for (int i = 0; i < depth; ++i) {
        text += "(not ";
    }
    text += "p" + std::string(depth, ')') + ")";
    // Parses directly instead of through shape, so that printing a term this deep plays no part in
    // the test.
    std::istringstream in(text);
    const Term_* t = reader.parse(in);
    int nots = 0;
    // Each negation has one child and p has none, so the walk ends at p. The count also shows that
    // pairs of negations are not cancelled.
    for (; t->get_arity() == 1; t = t->get_child(0)) {
        ++nots;
    }
    EXPECT_EQ(depth, nots);
}

} // namespace
} // namespace test
} // namespace bron
