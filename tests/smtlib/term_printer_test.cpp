/*
 * Builds terms in the fixture's manager and compares what the SMT-LIB v1 and v2 printers write for
 * them with literal text, from single numerals, names and sorts up to whole scripts and traced
 * assertions. Expected texts splice in term ids, because the printers' labels carry them. Settings
 * reach a printer through a pointer to the fixture's configuration, which a test may change
 * between printers, or through null, which selects defaults. Where only the start of a text is
 * pinned, the test compares find() with 0.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "smtlib/smtlib2_term_printer.h"
#include "printer_test_util.h"
#include "terms/term_output.h"

namespace bron {
namespace {

using test::error_of;

// Both helpers print the fixture's conj, (and p (<= x 3)), with a printer made for the call, so no
// labels or definitions carry over from an earlier one.
struct TermPrinterTest : test::PrinterFixture {
    std::string v1_formula(const Configuration::Printer* s)
    {
        SmtLib1TermPrinter pr(&tm, s, "", "");
        std::ostringstream o;
        pr.print_formula(o, conj);
        return o.str();
    }
    // With define_fun each labelled subterm becomes a command of its own; without it, lets are
    // nested inside the assert.
    std::string v2_formula(bool define_fun, const std::string& logic = "QF_LIA")
    {
        SmtLib2TermPrinter pr(&tm, &config.printer, logic, "", define_fun, nullptr);
        std::ostringstream o;
        pr.print_formula(o, conj);
        return o.str();
    }
};

TEST_F(TermPrinterTest, FormulaLayouts)
{
    std::string a = id(atom), c = id(conj);
    // Both compound formulas get a flet, operands first. The two parentheses on the line after the
    // body close those flets, and the last one closes the benchmark.
    EXPECT_EQ("(benchmark unnamed\n:source { printed by Brontal }\n:extrafuns ((x Int))\n:extrapreds ((p))\n"
              "\n:formula\n(flet ($def_" + a + " (<= x 3))\n(flet ($def_" + c + " (and p $def_" + a +
                  "))\n\n$def_" + c + "\n))\n)\n",
              v1_formula(&config.printer));
    std::string head = "(set-logic QF_LIA)\n(set-info :source |printed by Brontal|)\n(declare-fun x () Int)\n"
                       "(declare-fun p () Bool)\n";
    // The lets are nested with one binding each, because the second one uses the first label and
    // the bindings of a single let can't see each other.
    EXPECT_EQ(head + "(assert (let ((.def_" + a + " (<= x 3)))\n(let ((.def_" + c + " (and p .def_" + a +
                  ")))\n.def_" + c + ")))\n",
              v2_formula(false));
    EXPECT_EQ(head + "(define-fun .def_" + a + " () Bool (<= x 3))\n(define-fun .def_" + c +
                  " () Bool (and p .def_" + a + "))\n(assert .def_" + c + ")\n",
              v2_formula(true));
}

TEST_F(TermPrinterTest, HeaderStatusAndLogicOrder)
{
    // p is a bare constant, so it is printed in place without a label. The formats order the
    // header differently: v1 has the status before the logic, v2 starts with set-logic. An empty
    // logic or status, as other tests here pass, leaves out its line.
    std::ostringstream o1, o2;
    SmtLib1TermPrinter(&tm, nullptr, "QF_LIA", "sat").print_formula(o1, p);
    EXPECT_EQ("(benchmark unnamed\n:status sat\n:logic QF_LIA\n:source { printed by Brontal }\n:extrapreds ((p))\n"
              "\n:formula\n\np\n\n)\n",
              o1.str());
    SmtLib2TermPrinter(&tm, nullptr, "QF_LIA", "sat", true, nullptr).print_formula(o2, p);
    EXPECT_EQ("(set-logic QF_LIA)\n(set-info :status sat)\n(set-info :source |printed by Brontal|)\n"
              "(declare-fun p () Bool)\n(assert p)\n",
              o2.str());
}

TEST_F(TermPrinterTest, SingleTermOneLineAndMultiLine)
{
    std::string a = id(atom), c = id(conj);
    SmtLib2TermPrinter pr(&tm, nullptr, "", "", true, nullptr);
    std::ostringstream one, many;
    // print_term writes lets even though this printer was built for define-fun, since a lone term
    // has no commands around it to hold definitions. Only the multi-line form ends in a newline.
    pr.print_term(one, conj, false);
    pr.print_term(many, conj, true);
    EXPECT_EQ("(let ((.def_" + a + " (<= x 3))) (let ((.def_" + c + " (and p .def_" + a + "))) .def_" + c + "))",
              one.str());
    EXPECT_EQ("(let ((.def_" + a + " (<= x 3)))\n(let ((.def_" + c + " (and p .def_" + a + ")))\n.def_" + c +
                  "))\n",
              many.str());
    // The modes are restored: a later formula gets its header again.
    std::ostringstream again;
    pr.print_formula(again, p);
    EXPECT_EQ("(set-info :source |printed by Brontal|)\n(declare-fun p () Bool)\n(assert p)\n", again.str());
}

TEST_F(TermPrinterTest, LabelPrefixesAndCollisions)
{
    std::string a = id(atom), c = id(conj);
    // The configured prefix goes before def_ in both formats. Null settings give the prefix "."
    // even in v1, where the fixture's untouched settings give plain $def_.
    config.printer.defines_prefix = "k";
    EXPECT_NE(std::string::npos, v2_formula(true).find("(define-fun kdef_" + a + " () Bool (<= x 3))"));
    EXPECT_NE(std::string::npos, v1_formula(&config.printer).find("(flet ($kdef_" + a + " (<= x 3))"));
    EXPECT_NE(std::string::npos, v1_formula(nullptr).find("(flet ($.def_" + a + " (<= x 3))"));
    // A prefix that is no plain symbol is quoted or escaped with the label.
    config.printer.defines_prefix = "a b|";
    // v2 puts the whole label in bars and writes the inner bar as \|, while v1 replaces each odd
    // character by its code, the space as _h32_ and the bar as _h124_.
    EXPECT_NE(std::string::npos, v2_formula(true).find("(define-fun |a b\\|def_" + a + "| () Bool"));
    EXPECT_NE(std::string::npos, v1_formula(&config.printer).find("($a_h32_b_h124_def_" + a + " "));
    config.printer.defines_prefix = "";
    // With both .def_N and .def_N_ taken by user symbols, underscores are added until the label is
    // free, which happens at the second one.
    tm.make_symbol(".def_" + a, tm.get_bool_type());
    tm.make_symbol(".def_" + a + "_", tm.get_bool_type());
    EXPECT_NE(std::string::npos, v2_formula(true).find("(define-fun .def_" + a + "__ () Bool (<= x 3))"));
}

TEST_F(TermPrinterTest, BitVectorNumerals)
{
    const Term_* five8 = tm.make_bv_number(QNumber(5), 8);
    const Term_* five6 = tm.make_bv_number(QNumber(5), 6);
    const Term_* ff = tm.make_bv_number(QNumber(255), 8);
    // This is 2 to the 128th minus 1 in 132 bits: too large for a 64-bit word, and 33 hexadecimal
    // digits of which the first is a padding zero.
    const Term_* big = tm.make_bv_number(QNumber::from_str("340282366920938463463374607431768211455"), 132);
    // Format 0 is the decimal (_ bvN w), 1 is binary and 2 is hexadecimal. A hexadecimal digit
    // covers four bits, so the 6-bit five falls back to binary, and the unknown format 7 acts like
    // 0.
    struct Case {
        int format;
        const Term_* t;
        const char* text;
    } cases[] = {{0, five8, "(_ bv5 8)"}, {1, five8, "#b00000101"}, {2, five8, "#x05"},
                 {2, five6, "#b000101"},  {2, ff, "#xff"},          {7, five8, "(_ bv5 8)"},
                 {2, big, "#x0ffffffffffffffffffffffffffffffff"},
                 {0, big, "(_ bv340282366920938463463374607431768211455 132)"}};
    for (const Case& k : cases) {
        config.printer.bv_number_format = k.format;
        SmtLib2TermPrinter pr(&tm, &config.printer, "", "", true, nullptr);
        EXPECT_EQ(k.text, pr.to_smtlib(k.t->get_symbol())) << k.format;
    }
    // Null settings select binary, as format 1 does.
    EXPECT_EQ("#b00000101", SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).to_smtlib(five8->get_symbol()));
    EXPECT_EQ("bv5[8]", SmtLib1TermPrinter(&tm, &config.printer, "", "").to_smtlib(five8->get_symbol()));
}

TEST_F(TermPrinterTest, FloatingPointNumerals)
{
    // 1065353216 is 0x3f800000: sign 0, exponent field 127, fraction 0, so 1.0. 3204448256 below
    // is 0xbf000000: sign 1, exponent field 126, fraction 0, so -0.5. The type's 23 fraction bits
    // are printed as 24 because SMT-LIB counts the hidden bit.
    const Term_* one = tm.make_fp_bits_number(QNumber(1065353216), 8, 23);
    const Term_* minus_one_half = tm.make_fp_bits_number(QNumber(3204448256L), 8, 23);
    // Format 1 splits the bits into sign, exponent and significand, and 0 converts the whole
    // 32-bit pattern. The infinities and NaN come out as named constants instead, each tried under
    // a different format.
    struct Case {
        int format;
        const Term_* t;
        const char* text;
    } cases[] = {
        {1, one, "(fp #b0 #b01111111 #b00000000000000000000000)"},
        {0, one, "((_ to_fp 8 24) (_ bv1065353216 32))"},
        {1, minus_one_half, "(fp #b1 #b01111110 #b00000000000000000000000)"},
        {1, tm.make_fp_plus_inf(8, 23), "(_ +oo 8 24)"},
        {0, tm.make_fp_minus_inf(8, 23), "(_ -oo 8 24)"},
        {2, tm.make_fp_nan(8, 23), "(_ NaN 8 24)"},
    };
    for (const Case& k : cases) {
        config.printer.fp_number_format = k.format;
        SmtLib2TermPrinter pr(&tm, &config.printer, "", "", true, nullptr);
        EXPECT_EQ(k.text, pr.to_smtlib(k.t->get_symbol())) << k.format;
    }
    // Format 2 writes the value as a real to be rounded. The reals have no minus zero, so the
    // pattern with just the sign bit set needs its named constant, while plus zero is simply 0.
    config.printer.fp_number_format = 2;
    EXPECT_EQ("(_ -zero 8 24)", SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr)
                                    .to_smtlib(tm.make_fp_bits_number(QNumber(0x80000000L), 8, 23)->get_symbol()));
    EXPECT_EQ("((_ to_fp 8 24) RNE 0)", SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr)
                                            .to_smtlib(tm.make_fp_bits_number(QNumber(0), 8, 23)->get_symbol()));
    std::string neg = SmtLib2TermPrinter(&tm, &config.printer, "", "", true, nullptr).to_smtlib(minus_one_half->get_symbol());
    EXPECT_EQ(0u, neg.find("((_ to_fp 8 24) RNE (- ")) << neg;
    EXPECT_EQ("(fp #b0 #b01111111 #b00000000000000000000000)",
              SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).to_smtlib(one->get_symbol()));
    EXPECT_EQ(0u, error_of([&] { SmtLib1TermPrinter(&tm, nullptr, "", "").to_smtlib(one->get_symbol()); })
                      .find("can't print interpreted symbol "));
}

TEST_F(TermPrinterTest, Rationals)
{
    SmtLib2TermPrinter v2(&tm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    struct Case {
        QNumber q;
        const char* two;
        const char* one;
    } cases[] = {{QNumber(7), "7", "7"},
                 {QNumber(-7), "(- 7)", "(~ 7)"},
                 {QNumber(3, 4), "(/ 3 4)", "(/ 3 4)"},
                 {QNumber(-3, 4), "(- (/ 3 4))", "(~ (/ 3 4))"},
                 {QNumber(0), "0", "0"}};
    for (Case& k : cases) {
        // to_smtlib changes the number it is given and leaves the absolute value behind: for -3/4
        // it returns (- (/ 3 4)) and a becomes 3/4. The copies keep k.q whole for the other
        // printer and for the check.
        QNumber a = k.q, b = k.q;
        EXPECT_EQ(k.two, v2.to_smtlib(a));
        EXPECT_EQ(k.one, v1.to_smtlib(b));
        EXPECT_EQ(abs(k.q), a);
    }
    EXPECT_EQ("(- (/ 3 4))", v2.to_smtlib(tm.make_number(QNumber(-3, 4))->get_symbol()));
}

TEST_F(TermPrinterTest, UserNamesQuotedOrEscaped)
{
    SmtLib2TermPrinter v2(&tm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    // In v1 a character that can't be used becomes _h, its code and _, so a-b gives a_h45_b. A
    // name that already looks like that has its underscores (code 95) escaped too, which keeps the
    // two apart. A leading underscore is added for a bad first character or a word with a meaning
    // in v1, such as let or bv5; _1x is escaped because 1x already prints that way. Bytes above
    // 127 count as negative, 0xc3 as -61.
    struct Case {
        std::string name;
        // v2 leaves simple symbols bare and puts bars around reserved words, names that start with
        // a digit and the empty name, among others.
        const char* two;
        const char* one;
    } cases[] = {{"x", "x", "x"},
                 {"1x", "|1x|", "_1x"},
                 {"a-b", "a-b", "a_h45_b"},
                 {"a b", "|a b|", "a_h32_b"},
                 {"x|y", "|x\\|y|", "x_h124_y"},
                 {"a\"b", "|a\"b|", "a_h34_b"},
                 {"a\nb", "|a\nb|", "a_h10_b"},
                 {"(assert", "|(assert|", "__h40_assert"},
                 {"let", "|let|", "_let"},
                 {"flet", "flet", "_flet"},
                 {"bv5", "bv5", "_bv5"},
                 {"bvbin01", "bvbin01", "_bvbin01"},
                 {"bvhexaF", "bvhexaF", "_bvhexaF"},
                 {"bv5x", "bv5x", "bv5x"},
                 {"bvbin2", "bvbin2", "bvbin2"},
                 {"bv", "bv", "bv"},
                 {"bit0", "bit0", "_bit0"},
                 {"true", "|true|", "true"},
                 {"false", "|false|", "false"},
                 {"assert", "|assert|", "assert"},
                 {"check-sat-assuming", "|check-sat-assuming|", "check_h45_sat_h45_assuming"},
                 {".internal-parse-terms", "|.internal-parse-terms|", "_.internal_h45_parse_h45_terms"},
                 {"_", "|_|", "_h95_"},
                 {"a_b", "a_b", "a_b"},
                 {"a_h45_b", "a_h45_b", "a_h95_h45_h95_b"},
                 {"_1x", "_1x", "_h95_1x"},
                 {"\xc3\xa9", "|\xc3\xa9|", "__h-61__h-87_"},
                 {"+-*/<=>.!?", "+-*/<=>.!?", "__h43__h45__h42__h47__h60__h61__h62_._h33__h63_"},
                 {"", "||", "_"}};
    for (const Case& k : cases) {
        EXPECT_EQ(k.two, v2.to_smtlib(k.name)) << k.name;
        EXPECT_EQ(k.one, v1.to_smtlib(k.name)) << k.name;
    }
    // A trailing backslash would escape the closing bar.
    EXPECT_EQ("can't quote the name a\\ in SMT-LIB v2 format", error_of([&] { v2.to_smtlib("a\\"); }));
    EXPECT_EQ("|a\\b|", v2.to_smtlib("a\\b"));
    const Term_* bar = constant("x|y", tm.get_bool_type());
    EXPECT_EQ("|x\\|y|", v2.to_smtlib(bar->get_symbol()));
    EXPECT_EQ("x_h124_y", v1.to_smtlib(bar->get_symbol()));
}

TEST_F(TermPrinterTest, Sorts)
{
    SmtLib2TermPrinter v2(&tm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    const DataType* bv32 = tm.get_bv_type(32);
    const DataType* bv8 = tm.get_bv_type(8);
    const DataType* fp32 = tm.get_fp_type(8, 23);
    EXPECT_EQ("(_ BitVec 32)", v2.to_smtlib(bv32));
    EXPECT_EQ("BitVec[32]", v1.to_smtlib(bv32));
    EXPECT_EQ("(_ FloatingPoint 8 24)", v2.to_smtlib(fp32));
    EXPECT_EQ("(Array (_ BitVec 32) (_ BitVec 8))", v2.to_smtlib(tm.get_array_type(bv32, bv8)));
    // The index width comes before the element width. Int to Int has the plain form below, but the
    // arrays that mix Int with a bit-vector fail, and the message names the side that is Int.
    EXPECT_EQ("Array[32:8]", v1.to_smtlib(tm.get_array_type(bv32, bv8)));
    EXPECT_EQ("Array", v1.to_smtlib(tm.get_array_type(tm.get_integer_type(), tm.get_integer_type())));
    EXPECT_EQ("Bool", v2.to_smtlib(tm.get_bool_type()));
    EXPECT_EQ("RoundingMode", v2.to_smtlib(tm.get_fprounding_type()));
    EXPECT_EQ("|my sort|", v2.to_smtlib(tm.get_simple_type("my sort", false)));
    struct Case {
        const DataType* t;
        std::string message;
    } errors[] = {
        {tm.get_bool_type(), "SMT-LIB v1 format doesn't have an explicit Bool type"},
        {fp32, "type " + fp32->to_str() + " unsupported in SMT-LIB v1"},
        {tm.get_fprounding_type(), "type FPRounding unsupported in SMT-LIB v1"},
        {tm.get_array_type(tm.get_integer_type(), bv8), "unsupported index type for Array: Int"},
        {tm.get_array_type(bv8, tm.get_integer_type()), "unsupported element type for Array: Int"},
    };
    for (const Case& k : errors) {
        EXPECT_EQ(k.message, error_of([&] { v1.to_smtlib(k.t); }));
    }
}

TEST_F(TermPrinterTest, OperatorNames)
{
    SmtLib2TermPrinter v2(&tm, nullptr, "", "", true, nullptr);
    SmtLib1TermPrinter v1(&tm, nullptr, "", "");
    const Term_* q = constant("q", tm.get_bool_type());
    const Term_* y = constant("y", tm.get_integer_type());
    // v1 has a connective of its own for equivalence; v2 writes = for it, the same name as for an
    // equality of terms.
    const Term_* iff = tm.make_iff(p, q);
    EXPECT_EQ("iff", v1.to_smtlib(iff->get_symbol()));
    EXPECT_EQ("=", v2.to_smtlib(iff->get_symbol()));
    EXPECT_EQ("=", v2.to_smtlib(tm.make_equal(x, y)->get_symbol()));
    const Term_* bv = constant("b", tm.get_bv_type(8));
    // A congruence is printed as divisibility of the difference, since x and y agree modulo 3
    // exactly when 3 divides x - y. Indices, such as bits 6 down to 2 of the extract, go into (_
    // ...) in v2 and into brackets after the name in v1.
    struct Case {
        const Term_* t;
        const char* two;
        const char* one;
    } cases[] = {
        {tm.make_int_modular_congruence(QNumber(3), x, y), "((_ divisible 3) (- x y))", "(divisible[3] (- x y))"},
        {tm.make_bv_extract(6, 2, bv), "((_ extract 6 2) b)", "(extract[6:2] b)"},
        {tm.make_term_ite(p, x, y), "(ite p x y)", "(ite p x y)"},
        {tm.make_bv_add(bv, bv), "(bvadd b b)", "(bvadd b b)"},
        {tm.make_floor(tm.make_number(QNumber(1, 2))), "(to_int (/ 1 2))", "(to_int (/ 1 2))"},
    };
    for (const Case& k : cases) {
        std::ostringstream o2, o1;
        v2.print_atom(o2, k.t, false);
        v1.print_atom(o1, k.t, false);
        EXPECT_EQ(k.two, o2.str());
        EXPECT_EQ(k.one, o1.str());
    }
    EXPECT_EQ(0u, error_of([&] {
                      v1.to_smtlib(tm.make_fp_neg(constant("f", tm.get_fp_type(8, 23)))->get_symbol());
                  }).find("can't print interpreted symbol `"));
}

TEST_F(TermPrinterTest, IntegerArgumentsOfRationalOperators)
{
    const Term_* r = constant("r", tm.get_rational_type());
    // The manager accepts an integer inside a rational sum. The v2 text makes the conversion
    // explicit, while the v1 printer writes x as it is.
    const Term_* sum = tm.make_plus(r, x);
    std::ostringstream o2, o1;
    SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).print_atom(o2, sum, false);
    SmtLib1TermPrinter(&tm, nullptr, "", "").print_atom(o1, sum, false);
    EXPECT_EQ("(+ r (to_real x))", o2.str());
    EXPECT_EQ("(+ r x)", o1.str());
}

TEST_F(TermPrinterTest, AtomSharing)
{
    const Term_* a = constant("a", tm.get_integer_type());
    const Term_* b = constant("b", tm.get_integer_type());
    const Term_* c = constant("c", tm.get_bool_type());
    const Term_* eq = tm.make_equal(a, b);
    // eq occurs twice, so with sharing on it gets a label; the conjunction occurs once and is
    // written in place. print_formula differs: it labels the atom of conj although that occurs
    // once.
    const Term_* f = tm.make_or(eq, tm.make_and(eq, c));
    SmtLib2TermPrinter pr(&tm, nullptr, "", "", true, nullptr);
    std::ostringstream shared, plain;
    pr.print_atom(shared, f, true);
    pr.print_atom(plain, f, false);
    EXPECT_EQ("(let ((.def_" + id(eq) + " (= a b))) (or .def_" + id(eq) + " (and .def_" + id(eq) + " c)))",
              shared.str());
    EXPECT_EQ("(or (= a b) (and (= a b) c))", plain.str());

    // A sum is shared only from four occurrences on.
    const Term_* s = tm.make_plus(a, b);
    const Term_* two = tm.make_leq(s, tm.make_times(s, a));
    std::ostringstream o2;
    pr.print_atom(o2, two, true);
    EXPECT_EQ("(<= (+ a b) (* (+ a b) a))", o2.str());
    // s occurs four times: twice in s + s, once as a summand and once in the product.
    const Term_* four = tm.make_leq(tm.make_plus(s, s), tm.make_plus(s, tm.make_times(s, a)));
    std::ostringstream o4;
    pr.print_atom(o4, four, true);
    std::string l = ".def_" + id(s);
    EXPECT_EQ(0u, o4.str().find("(let ((" + l + " (+ a b))) (<= (+ " + l + " " + l + ")")) << o4.str();
}

TEST_F(TermPrinterTest, DeepTermsPrintWithoutRecursion)
{
    const Term_* t = p;
    // Each round puts a negation over a conjunction, so the term ends up 200000 operators deep,
    // and a printer that called itself for each level would need as many stack frames. The names
    // repeat through i % 3, so only v0, v1 and v2 are used.
    for (int i = 0; i < 100000; ++i) {
        t = tm.make_not(tm.make_and(t, tm.make_constant(tm.make_symbol("v" + std::to_string(i % 3), tm.get_bool_type()))));
    }
    std::ostringstream o;
    SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).print_atom(o, t, true);
    EXPECT_EQ(0u, o.str().find("(not (and (not (and "));
    std::ostringstream f;
    SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).print_formula(f, t);
    EXPECT_NE(std::string::npos, f.str().find("(assert .def_" + id(t) + ")"));
}

TEST_F(TermPrinterTest, DeclarationsOfSortsAndFunctions)
{
    const DataType* u = tm.get_simple_type("U", false);
    const Term_* a = constant("a", u);
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({u, tm.get_integer_type()}, tm.get_bool_type()));
    const Term_* app = tm.make_uninterpreted_function(f, {a, x});
    const Term_* q = tm.make_uninterpreted_function(
        tm.make_symbol("q", tm.get_function_type({tm.get_integer_type()}, tm.get_bool_type())), {x});
    const Term_* g = tm.make_and(app, tm.make_and(q, p));
    std::ostringstream o1, o2;
    SmtLib1TermPrinter(&tm, nullptr, "", "").print_formula(o1, g);
    SmtLib2TermPrinter(&tm, nullptr, "", "", true, nullptr).print_formula(o2, g);
    // Declarations come out in the same order in both formats, with the fixture's x and p before
    // a, f and q. So v1 alternates between extrafuns and extrapreds instead of gathering each kind
    // in one block. Its sort is named U0 where v2 writes |U|.
    EXPECT_EQ(0u, o1.str().find("(benchmark unnamed\n:source { printed by Brontal }\n:extrasorts (U0)\n"
                                 ":extrafuns ((x Int))\n:extrapreds ((p))\n:extrafuns ((a U0))\n"
                                 ":extrapreds ((f U0 Int ))\n:extrapreds ((q Int ))\n"))
        << o1.str();
    EXPECT_EQ(0u, o2.str().find("(set-info :source |printed by Brontal|)\n(declare-sort |U| 0)\n"
                                 "(declare-fun x () Int)\n(declare-fun p () Bool)\n(declare-fun a () |U|)\n"
                                 "(declare-fun f (|U| Int) Bool)\n(declare-fun q (Int) Bool)\n"))
        << o2.str();
}

TEST_F(TermPrinterTest, DeclarationSetsAndTheirOrder)
{
    const DataType* u = tm.get_simple_type("U", false);
    const DataType* v = tm.get_simple_type("V", false);
    const DataType* inner = tm.get_array_type(u, v);
    const DataType* outer = tm.get_array_type(tm.get_integer_type(), inner);
    const Term_* arr = constant("arr", outer);
    const Term_* t = tm.make_and(p, tm.make_equal(arr, arr));
    TermPrinter::SymbolSet symbols;
    TermPrinter::TypeSet types;
    TermPrinter::collect_symbols_and_types(&tm, t, symbols, types);
    std::vector<const DataType*> seen(types.begin(), types.end());
    // Simple types in creation order, then compound ones componentwise (Int
    // is older than U); the inner array's index and element types come along
    // although no term has them.
    std::vector<const DataType*> expected = {tm.get_bool_type(), tm.get_integer_type(), u, v, outer, inner};
    EXPECT_EQ(expected, seen);
    // last holds the previous id plus one, so that an id of 0 on the first symbol still passes the
    // strict comparison.
    std::uint64_t last = 0;
    for (const Symbol* s : symbols) {
        EXPECT_LT(last, s->get_id() + 1);
        last = s->get_id() + 1;
    }
    // Operators count as symbols too: the four are p, arr, the conjunction and the equality.
    EXPECT_EQ(4u, symbols.size());
}

TEST_F(TermPrinterTest, TermListsWithAnnotations)
{
    SmtLib2TermPrinter::Annotations notes;
    notes[atom] = {{"named", "A"}};
    notes[p] = {{"named", "my name"}};
    SmtLib2TermPrinter pr(&tm, nullptr, "", "", true, &notes);
    std::ostringstream o;
    // The repeated atom is defined once. Even the constant p gets a definition, which carries its
    // annotation, and only true is asserted, as the list just defines its terms. The value with a
    // space is quoted like a symbol.
    pr.print_terms(o, {atom, p, atom});
    std::string a = id(atom);
    EXPECT_EQ("(set-info :source |printed by Brontal|)\n(declare-fun x () Int)\n(declare-fun p () Bool)\n"
              "(define-fun .def_" + a + " () Bool (! (<= x 3) :named A))\n"
              "(define-fun .def_" + id(p) + " () Bool (! p :named |my name|))\n(assert true)\n",
              o.str());
    // A keyword can't be put in bars, so a key with a space is an error where such a value was
    // quoted.
    notes[atom] = {{"bad key", "A"}};
    SmtLib2TermPrinter bad(&tm, nullptr, "", "", true, &notes);
    std::ostringstream ignored;
    EXPECT_EQ("can't print the annotation keyword :bad key in SMT-LIB v2 format",
              error_of([&] { bad.print_terms(ignored, {atom}); }));
}

TEST_F(TermPrinterTest, TraceAssertionsInBothLayouts)
{
    std::string a = id(atom), c = id(conj);
    const Term_* other = tm.make_or(atom, p);
    SmtLib2TermPrinter df(&tm, nullptr, "", "", true, nullptr);
    std::ostringstream o;
    // This printer remembers what it has defined: the second assertion uses the atom's label
    // without defining it again, since the earlier command is still in force.
    df.apitracer_print_term(o, conj, ":interpolation-group .g1");
    df.apitracer_print_term(o, other, "");
    EXPECT_EQ("(define-fun .def_" + a + " () Bool (<= x 3))\n(define-fun .def_" + c + " () Bool (and p .def_" + a +
                  "))\n(assert (! .def_" + c + " :interpolation-group .g1))\n(define-fun .def_" + id(other) +
                  " () Bool (or .def_" + a + " p))\n(assert .def_" + id(other) + ")\n",
              o.str());
    // A let ends with its assert, so this layout has to bind the atom again for the second one.
    // The annotation goes around the whole let.
    SmtLib2TermPrinter let(&tm, nullptr, "", "", false, nullptr);
    std::ostringstream l;
    let.apitracer_print_term(l, conj, ":interpolation-group .g1");
    let.apitracer_print_term(l, other, "");
    EXPECT_EQ("(assert (! (let ((.def_" + a + " (<= x 3)))\n(let ((.def_" + c + " (and p .def_" + a + ")))\n.def_" +
                  c + ")) :interpolation-group .g1))\n(assert (let ((.def_" + a + " (<= x 3)))\n(let ((.def_" +
                  id(other) + " (or .def_" + a + " p)))\n.def_" + id(other) + ")))\n",
              l.str());
}

TEST_F(TermPrinterTest, StreamWrappers)
{
    std::ostringstream o;
    // The wrappers are handed addresses, so the lists must live until the stream expression is
    // done. An empty list still prints its brackets.
    std::vector<const Term_*> none, two = {atom, p};
    o << outterm{&tm, conj} << "|" << outshallowterm{&tm, conj} << "|" << outtermlist{&tm, &none} << "|"
      << outtermlist{&tm, &two};
    EXPECT_EQ("(and p (<= x 3))|(and p (<= x 3))|[ ]|[ (<= x 3) p ]", o.str());
}

} // namespace
} // namespace bron
