// Printed text read back by the system's own readers: the same manager gives
// back the very terms, and a fresh manager gives terms that copy back to them.

#include <sstream>

#include <gtest/gtest.h>

#include "printer_test_util.h"
#include "smtlib/smtlib1_parser.h"
#include "smtlib/smtlib2_parser.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_output.h"

namespace bron {
namespace {

struct RoundTripTest : test::PrinterFixture {
    std::vector<const Term_*> formulas;

    // A bank of formulas over every kind of operator, with names that need
    // quoting and numerals in every range.
    RoundTripTest()
    {
        const Term_* odd = constant("a b|(assert", tm.get_integer_type());
        const Term_* dot = constant(".def_1", tm.get_integer_type());
        const Term_* r = constant("r", tm.get_rational_type());
        formulas.push_back(conj);
        // Fractions and divisibility atoms are left out: the readers build a
        // division term for (/ 3 4) and read ((_ divisible k) (- x y)) as a
        // congruence of the difference with 0, so those come back as other
        // (equivalent) terms.
        formulas.push_back(tm.make_and(tm.make_leq(tm.make_plus(r, odd), tm.make_number(QNumber(-3))),
                                       tm.make_equal(dot, tm.make_times(x, tm.make_number(QNumber(-7))))));
        formulas.push_back(tm.make_or(tm.make_equal(tm.make_term_ite(p, x, odd), dot), tm.make_iff(p, conj)));
        // (div x 0) and (mod x 0) are functions the system made for itself:
        // written as their names they read back as a caller's functions.
        formulas.push_back(tm.make_leq(read_term("(div x 0)"), read_term("(mod (+ x 1) 0)")));

        const DataType* bv8 = tm.get_bv_type(8);
        const Term_* b = constant("b", bv8);
        const Term_* c = constant("c", tm.get_bv_type(6));
        const Term_* wide = tm.make_bv_concat(tm.make_bv_extract(5, 2, b), tm.make_bv_zero_extend(2, c));
        formulas.push_back(tm.make_and(
            tm.make_bv_ult(tm.make_bv_add(b, tm.make_bv_number(QNumber(5), 8)), tm.make_bv_rotate_left(3, b)),
            tm.make_bv_sle(wide, tm.make_bv_sign_extend(6, tm.make_bv_number(QNumber(37), 6)))));
        const Term_* arr = constant("arr", tm.get_array_type(bv8, tm.get_bv_type(6)));
        const Term_* k = tm.make_array_const(tm.get_array_type(bv8, tm.get_bv_type(6)), c);
        formulas.push_back(
            tm.make_equal(tm.make_array_read(tm.make_array_write(arr, b, c), b), tm.make_array_read(k, b)));

        const DataType* u = tm.get_simple_type("U u", false);
        const Symbol* f = tm.make_symbol("f", tm.get_function_type({u, tm.get_integer_type()}, tm.get_bool_type()));
        formulas.push_back(tm.make_uninterpreted_function(f, {constant("e", u), x}));

        // Declared sorts of arity 1 and 2 applied, one inside the other: each
        // declared once with its arity (they printed as nothing).
        const DataType* s1 = tm.get_compound_type({tm.get_simple_type("T t", false), u});
        const DataType* s2 = tm.get_compound_type({tm.get_simple_type("S", false), tm.get_integer_type(), s1});
        const Symbol* g = tm.make_symbol("sg", tm.get_function_type({s2}, s1));
        const Term_* m = constant("sm", s2);
        formulas.push_back(tm.make_and(tm.make_not(tm.make_equal(m, constant("sn", s2))),
                                       tm.make_equal(tm.make_uninterpreted_function(g, {m}), constant("so", s1))));
    }

    std::vector<const Term_*> fp_formulas()
    {
        const Term_* rm = tm.make_fprounding_even();
        const Term_* g = constant("g", tm.get_fp_type(8, 23));
        std::vector<const Term_*> r;
        for (long bits : {1065353216L, 3204448256L, 1L, 0x7f7fffffL, 0L, 0x80000000L}) {
            r.push_back(tm.make_fp_lt(g, tm.make_fp_add(rm, g, tm.make_fp_bits_number(QNumber(bits), 8, 23))));
        }
        r.push_back(tm.make_or(tm.make_fp_isnan(tm.make_fp_nan(8, 23)),
                               tm.make_fp_equal(tm.make_fp_plus_inf(8, 23), tm.make_fp_minus_inf(8, 23))));
        return r;
    }

    const Term_* read_term(const std::string& text)
    {
        SmtLib2Parser reader(&tm, false);
        std::istringstream in("(.internal-parse-terms (" + text + "))");
        return reader.parse(in);
    }

    const Term_* read2(TermManager* m, const std::string& text)
    {
        SmtLib2Parser reader(m, true);
        std::istringstream in(text);
        return reader.parse(in);
    }

    // The formula printed in every layout and numeral format, read back into
    // this manager and into a fresh one.
    void check(const Term_* f)
    {
        // Format 0 writes a floating-point numeral as the conversion of its bit
        // pattern, which the reader keeps as a conversion term.
        for (const std::string& text : scripts(f, 0, 2, 1, 2)) {
            const Term_* same = read2(&tm, text);
            EXPECT_EQ(f, same) << text << outterm{&tm, same};
            TermManager fresh;
            const Term_* copy = tm.copy_term(&fresh, read2(&fresh, text));
            EXPECT_EQ(f, copy) << text << outterm{&tm, copy};
        }
    }
};

TEST_F(RoundTripTest, ScriptsReadBackToTheSameTerms)
{
    for (const Term_* f : formulas) {
        check(f);
    }
    for (const Term_* f : fp_formulas()) {
        check(f);
    }
}

TEST_F(RoundTripTest, SingleTermsAndTraceAssertionsReadBack)
{
    for (const Term_* f : formulas) {
        for (bool multi_line : {false, true}) {
            SmtLib2TermPrinter pr(&tm, nullptr, "", "", true, nullptr);
            std::ostringstream decls, o;
            TermPrinter::SymbolSet symbols;
            TermPrinter::TypeSet types;
            TermPrinter::collect_symbols_and_types(&tm, f, symbols, types);
            for (const DataType* t : types) {
                pr.print_type_declaration(decls, t);
            }
            for (const Symbol* s : symbols) {
                pr.print_symbol_declaration(decls, s);
            }
            pr.print_term(o, f, multi_line);
            EXPECT_EQ(f, read2(&tm, decls.str() + "(assert " + o.str() + ")"));
            std::ostringstream a;
            pr.print_atom(a, f, true);
            EXPECT_EQ(f, read2(&tm, decls.str() + "(assert " + a.str() + ")"));
        }
    }
}

// Declared names spelled like reserved words, literals, operators or command
// words print in a form the reader takes back as those names.
TEST_F(RoundTripTest, ReservedWordsAsNamesReadBack)
{
    const DataType* b = tm.get_bool_type();
    const DataType* i = tm.get_integer_type();
    std::vector<const Term_*> parts;
    for (const char* name : {"true", "false", "let", "assert", "check-sat", "push", "as", "par",
                             "exit", "distinct", "=>", "ite", "select", "bvadd"}) {
        SCOPED_TRACE(name);
        parts.push_back(constant(name, b));
    }
    const Symbol* f = tm.make_symbol("or", tm.get_function_type({i, i}, b));
    parts.push_back(tm.make_uninterpreted_function(f, {x, tm.make_number(QNumber(2))}));
    const Term_* all = parts[0];
    for (std::size_t k = 1; k < parts.size(); ++k) {
        all = tm.make_and(all, k % 2 == 0 ? parts[k] : tm.make_not(parts[k]));
    }
    check(all);
}

// Quoted names keep every byte: characters outside the BMP, bars,
// backslashes, line breaks and bytes that are no UTF-8 (a Latin-1 letter,
// the JVM's encodings of NUL and of a surrogate half) read back as the same
// names, for functions and declared sorts alike.
TEST_F(RoundTripTest, NamesOfAnyBytesReadBack)
{
    const char* const names[] = {"s\xF0\x9F\x98\x80", "a b", "x|y", "|x|", "a\\|b", "a\\b", "l\nm",
                                 "caf\xE9",           "\xFF", "\xC0\x80", "\xED\xA0\xBD", "\xC3"};
    const DataType* i = tm.get_integer_type();
    const Term_* all = tm.make_true();
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const DataType* sort = tm.get_simple_type(std::string("S ") + name, false);
        const Symbol* f = tm.make_symbol(std::string("f ") + name, tm.get_function_type({sort}, i));
        const Term_* applied = tm.make_uninterpreted_function(f, {constant(name, sort)});
        all = tm.make_and(all, tm.make_leq(applied, x));
        check(tm.make_leq(applied, x));
    }
    check(all);
}

// The v1 reader's keywords, bit-vector literal forms and predefined names
// print escaped: a fresh manager reads the benchmark as the same formula over
// the escaped names.
TEST_F(RoundTripTest, ReservedWordsAsNamesReadBackInVersionOne)
{
    auto formula = [](TermManager& m, const std::string& lead) {
        auto c = [&](const std::string& name, const DataType* t) {
            return m.make_constant(m.make_symbol(lead + name, t));
        };
        const DataType* b = m.get_bool_type();
        const Term_* bv = m.make_equal(c("bv5", m.get_bv_type(8)), m.make_bv_number(QNumber(5), 8));
        return m.make_and(m.make_and(c("let", b), m.make_not(c("flet", b))), m.make_or(c("bit0", b), bv));
    };
    const Term_* f = formula(tm, "");
    SmtLib1TermPrinter pr(&tm, &config.printer, "", "");
    std::ostringstream o;
    pr.print_formula(o, f);
    TermManager fresh;
    const Term_* expected = formula(fresh, "_");
    SmtLib1Parser reader(&fresh);
    std::istringstream in(o.str());
    EXPECT_EQ(expected, reader.parse(in)) << o.str();
}

// Version 1 has no sort applications: a clear refusal, not a declaration
// without its sort.
TEST_F(RoundTripTest, SortApplicationsAreRefusedInVersionOne)
{
    const DataType* s = tm.get_compound_type({tm.get_simple_type("S", false), tm.get_integer_type()});
    const Term_* f = tm.make_equal(constant("vm", s), constant("vn", s));
    SmtLib1TermPrinter pr(&tm, &config.printer, "", "");
    std::ostringstream o;
    EXPECT_THROW(pr.print_formula(o, f), TermPrinter::error);
}

// The reader lists a string value by its content. Written back as a quoted
// symbol it read as a symbol, and content ending in a backslash could not be
// written at all.
TEST_F(RoundTripTest, StringAnnotationValuesReadBackAsStrings)
{
    struct Case {
        const char* value;
        const char* listed;
        const char* written;
    };
    const Case cases[] = {
        {"\"s t\"", "s t", "\"s t\""},   {"\"s\"\"t\"", "s\"t", "\"s\"\"t\""}, {"\"a\\\"", "a\\", "\"a\\\""},
        {"\"\"", "", "\"\""},             {"\"a|b\"", "a|b", "\"a|b\""},      {"\"x\ny\"", "x\ny", "\"x\ny\""},
        {"plain", "plain", "plain"},     {"12", "12", "12"},
    };
    const Term_* sp = constant("sp", tm.get_bool_type());
    for (const Case& k : cases) {
        std::string value;
        for (int round = 0; round < 2; ++round) {
            SmtLib2Parser reader(&tm, true);
            std::istringstream in(round == 0 ? std::string("(declare-fun sp () Bool)(assert (! sp :k ") + k.value + "))"
                                             : value);
            reader.parse(in);
            const auto* notes = reader.get_annotations(sp);
            ASSERT_NE(nullptr, notes) << k.value << "\n" << value;
            ASSERT_EQ(1u, notes->size()) << k.value;
            EXPECT_EQ(k.listed, notes->front().second) << k.value << "\n" << value;
            SmtLib2TermPrinter::Annotations back;
            back[sp] = {{"k", notes->front().second}};
            SmtLib2TermPrinter pr(&tm, nullptr, "", "", true, &back);
            std::ostringstream o;
            pr.print_terms(o, {sp});
            value = o.str();
            EXPECT_NE(std::string::npos, value.find(std::string(":k ") + k.written + ")")) << value;
        }
    }
}

// Version 1 has no div or mod: (div x 0) written as the system's function
// name read back as a caller's function, a different formula.
TEST_F(RoundTripTest, DivisionByZeroIsRefusedInVersionOne)
{
    for (const char* text : {"(div x 0)", "(mod (+ x 1) 0)"}) {
        const Term_* f = tm.make_leq(read_term(text), x);
        SmtLib1TermPrinter pr(&tm, &config.printer, "", "");
        std::ostringstream o;
        EXPECT_THROW(pr.print_formula(o, f), TermPrinter::error) << text << "\n" << o.str();
    }
}

TEST_F(RoundTripTest, BenchmarksReadBackInVersionOne)
{
    const DataType* bv8 = tm.get_bv_type(8);
    const Term_* b = tm.get_symbol("b") != nullptr ? tm.make_constant(tm.get_symbol("b")) : constant("b", bv8);
    const Term_* arr = constant("arr32", tm.get_array_type(tm.get_bv_type(32), bv8));
    const Term_* w = constant("w", tm.get_bv_type(32));
    std::vector<const Term_*> v1 = {
        conj, tm.make_or(tm.make_iff(p, atom), tm.make_equal(tm.make_term_ite(p, x, tm.make_number(QNumber(-2))), x)),
        tm.make_and(tm.make_bv_ult(tm.make_bv_add(b, tm.make_bv_number(QNumber(5), 8)), tm.make_bv_extract(7, 0, w)),
                    tm.make_equal(tm.make_array_read(tm.make_array_write(arr, w, b), w), b)),
        // Constant arrays print as (const v) and (const[iw:ew] v), which the
        // reader did not know.
        tm.make_and(tm.make_equal(tm.make_array_const(arr->get_symbol()->get_output_type(), b), arr),
                    tm.make_equal(tm.make_array_read(tm.make_array_const(tm.get_array_type(tm.get_integer_type(),
                                                                                          tm.get_integer_type()),
                                                                         tm.make_number(QNumber(-7))),
                                                     x),
                                  x))};
    for (const Term_* f : v1) {
        SmtLib1TermPrinter pr(&tm, &config.printer, "", "");
        std::ostringstream o;
        pr.print_formula(o, f);
        SmtLib1Parser reader(&tm);
        std::istringstream in(o.str());
        EXPECT_EQ(f, reader.parse(in)) << o.str();
    }
}

} // namespace
} // namespace bron
