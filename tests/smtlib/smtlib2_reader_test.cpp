// The v2 command reader over whole scripts: sorts, definitions, names and
// annotations, refused commands with their line, and hostile inputs.
#include "smtlib_test_util.h"

namespace bron {
namespace test {
namespace {

class Smt2Reader : public Smt2Fixture {};

TEST_F(Smt2Reader, AssertionsAreConjoinedInOrder)
{
    EXPECT_EQ("true", shape(""));
    EXPECT_EQ("p", shape("(declare-fun p () Bool)(assert p)(check-sat)(get-model)(set-option :k 1)"
                         "(get-value (p))(check-sat-assuming (p))"));
    EXPECT_EQ("(and (and true p) q)", shape("(declare-fun q () Bool)(assert p)(assert q)"));
    // reset-assertions takes back every assertion before it.
    EXPECT_EQ("q", shape("(assert p)(check-sat)(reset-assertions)(assert q)(check-sat)"));
    EXPECT_EQ("true", shape("(assert false)(reset-assertions)"));
}

TEST_F(Smt2Reader, RefusedCommandsCarryTheirLine)
{
    EXPECT_EQ("unsupported command: push (line: 2)", error_of("(set-logic QF_UF)\n(push 1)"));
    EXPECT_EQ("unsupported command: echo (line: 1)", error_of("(echo \"x\")"));
    EXPECT_EQ("unsupported command: forall (line: 1)", error_of("(assert (forall ((x Int)) true))"));
    EXPECT_EQ("set-logic is invalid at this point (line: 1)", error_of("(set-logic QF_LIA)"));
    EXPECT_EQ("syntax error, unexpected ')', expecting NUMERAL (line: 1)", error_of("(pop)"));
    EXPECT_EQ("true", shape("(exit)(assert (((("));
}

TEST_F(Smt2Reader, Sorts)
{
    EXPECT_EQ("Unknown indexed sort BitVec 8 8 (line: 1)", error_of("(declare-fun x () (_ BitVec 8 8))"));
    EXPECT_EQ("wrong number of parameters for sort Array (line: 1)", error_of("(declare-fun x () (Array Int))"));
    EXPECT_EQ("sort Int is not parametric (line: 1)", error_of("(declare-fun x () (Int Real))"));
    EXPECT_EQ("undeclared sort U (line: 1)", error_of("(declare-fun x () U)"));
    EXPECT_EQ("bit-vector width out of range: 4294967295 (at most 16777216) (line: 1)",
              error_of("(declare-fun x () (_ BitVec 4294967295))"));
    EXPECT_EQ("numeral too large: 4294967296 (line: 1)", error_of("(declare-fun x () (_ BitVec 4294967296))"));
    EXPECT_EQ("numeral too large: 100000 (line: 1)", error_of("(declare-sort S 100000)"));
    EXPECT_EQ("floating-point format out of range: 64 53 (at most 20 65536) (line: 1)",
              error_of("(declare-fun x () (_ FloatingPoint 64 53))"));

    read("(declare-fun f32 () (_ FloatingPoint 8 24))(declare-sort S 2)(declare-fun s () (S Int Real))"
         "(define-sort M (X Y) (Array X Y))(declare-fun a () (M Int Real))"
         "(define-sort B () (_ BitVec 4))(declare-fun bb () B)");
    EXPECT_EQ(m.get_fp_type(8, 23), m.get_symbol("f32")->get_type());
    const DataType* s = m.get_simple_type("S", true);
    EXPECT_EQ(m.get_compound_type({s, m.get_integer_type(), m.get_rational_type()}), m.get_symbol("s")->get_type());
    EXPECT_EQ(m.get_array_type(m.get_integer_type(), m.get_rational_type()), m.get_symbol("a")->get_type());
    EXPECT_EQ(m.get_bv_type(4), m.get_symbol("bb")->get_type());
    EXPECT_EQ(nullptr, m.get_simple_type("X", true));
    EXPECT_EQ("wrong number of parameters for sort S (line: 1)", error_of("(declare-fun t () (S Int))"));
    EXPECT_EQ("wrong number of parameters for sort S (line: 1)", error_of("(declare-fun t () S)"));
    EXPECT_EQ("sort parameter X given twice (line: 1)", error_of("(define-sort N (X X) X)"));
}

TEST_F(Smt2Reader, SortParametersLeaveTheManagersSortsAlone)
{
    // Parameters named like existing sorts (built-in, declared, or the
    // decimal names of bit-vector widths) only hide them inside the body.
    read("(declare-sort U 0)(declare-fun u () U)(define-sort P (U Int |1|) (Array U Int))"
         "(declare-fun a () (P Int Real Real))(declare-fun v () U)(declare-fun i () Int)"
         "(define-sort W (X) (Array X (_ BitVec 1)))(declare-fun w () (W Int))");
    const DataType* u = m.get_simple_type("U", true);
    ASSERT_NE(nullptr, u);
    EXPECT_EQ(u, m.get_symbol("u")->get_type());
    EXPECT_EQ(u, m.get_symbol("v")->get_type());
    EXPECT_EQ(m.get_integer_type(), m.get_symbol("i")->get_type());
    EXPECT_EQ(m.get_array_type(m.get_integer_type(), m.get_rational_type()), m.get_symbol("a")->get_type());
    EXPECT_EQ(m.get_array_type(m.get_integer_type(), m.get_bv_type(1)), m.get_symbol("w")->get_type());
}

TEST_F(Smt2Reader, Definitions)
{
    EXPECT_EQ("(and (= (+ x 1) y) (= (+ y 2) x))",
              shape("(declare-fun x () Int)(declare-fun y () Int)"
                    "(define-fun f ((a Int) (b Int)) Bool (= (+ a 1) b))"
                    "(define-fun g ((c Int) (d Int)) Bool (= (+ c 2) d))"
                    "(define-const one Int 1)(assert (and (f x y) (g y x)))"));
    EXPECT_EQ("Incompatible arguments to substitute", error_of("(assert (f x))"));
    EXPECT_EQ("the body of h does not have the declared sort Int (line: 1)", error_of("(define-fun h () Int true)"));
    EXPECT_EQ("the body of h does not have the declared sort Bool (line: 1)",
              error_of("(define-fun h ((a Int)) Bool a)"));
    // A parameter may hide a declared name inside its body.
    EXPECT_EQ("(= y 3)", shape("(define-fun k ((x Int)) Bool (= x 3))(assert (k y))"));
    EXPECT_EQ("symbol `k' already defined", error_of("(define-fun k () Bool true)"));
}

// A name that a definition or a built-in sort already holds would be read as
// that in every later use, so the declaration would be silently lost.
TEST_F(Smt2Reader, DeclarationsOfTakenNamesAreRefused)
{
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"(define-fun d1 () Int 3)(declare-const d1 Int)", "symbol `d1' already defined (line: 1)"},
        {"(define-fun d2 ((a Int)) Int a)(declare-fun d2 (Int) Int)", "symbol `d2' already defined (line: 1)"},
        {"(declare-fun p2 () Bool)(assert (! p2 :named n2))(declare-fun n2 () Bool)",
         "symbol `n2' already defined (line: 1)"},
        {"(declare-fun RNE () RoundingMode)", "symbol `RNE' already defined (line: 1)"},
        {"(declare-const roundTowardZero RoundingMode)", "symbol `roundTowardZero' already defined (line: 1)"},
        {"(define-sort S1 () Bool)(declare-sort S1 0)", "sort S1 already defined (line: 1)"},
        {"(declare-sort Int 0)", "sort Int already defined (line: 1)"},
        {"(declare-sort Float32 1)", "sort Float32 already defined (line: 1)"},
        {"(define-sort Real () Int)", "sort Real already defined (line: 1)"},
        // Declaring again what nothing defines stays allowed.
        {"(declare-sort S2 0)(declare-sort S2 0)(declare-fun c2 () S2)", ""},
        {"(declare-sort S3 1)(declare-sort S3 1)(declare-fun c3 () (S3 Int))", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error, error_of(c.text)) << c.text;
    }
    // A refused define-sort leaves no parameter behind for the next one.
    EXPECT_EQ("sort Bool already defined (line: 1)", error_of("(define-sort Bool (X) X)"));
    EXPECT_EQ("", error_of("(define-sort T4 (X) (Array X X))(declare-fun a4 () (T4 Int))"));
}

TEST_F(Smt2Reader, NamesAndAnnotations)
{
    read("(declare-fun p () Bool)(declare-fun q () Bool)(assert (! q :named nq))"
         "(assert (! p :named np :weight 3))(assert (! p :named np))(assert (! q :named |a b|))(assert np)");
    std::vector<const Term_*> terms;
    reader->get_annotated_terms(terms);
    const Term_* p = m.make_constant(m.get_symbol("p"));
    const Term_* q = m.make_constant(m.get_symbol("q"));
    // q was made first, so it has the lower id.
    EXPECT_EQ((std::vector<const Term_*>{q, p}), terms);
    using A = std::vector<SmtLib2AbstractParser::Attribute>;
    EXPECT_EQ((A{{":named", "np"}, {":weight", "3"}, {":named", "np"}}), *reader->get_annotations(p));
    // A value that is one symbol is listed by its name, as it is bound.
    EXPECT_EQ((A{{":named", "nq"}, {":named", "a b"}}), *reader->get_annotations(q));
    std::istringstream none("");
    auto named = reader->parse_named(none);
    ASSERT_EQ(3u, named.size());
    EXPECT_EQ("nq", named[0].name);
    EXPECT_EQ("np", named[1].name);
    // A quoted name is the symbol without its bars, and can be used as such.
    EXPECT_EQ("a b", named[2].name);
    EXPECT_EQ(p, named[1].term);
    EXPECT_EQ("name `np' already used (line: 1)", error_of("(assert (! q :named np))"));
    EXPECT_EQ("", error_of("(assert |a b|)"));
}

TEST_F(Smt2Reader, WideAndDeepTermsReadInLinearTime)
{
    const int n = 100000;
    std::string wide = "(declare-fun p () Bool)(declare-fun b () (_ BitVec 8))(assert (and";
    for (int i = 0; i < n; ++i) {
        wide += " p";
    }
    wide += "))(assert (= b (bvadd";
    for (int i = 0; i < n; ++i) {
        wide += " b";
    }
    wide += ")))";
    wide += "(assert (let (";
    for (int i = 0; i < n; ++i) {
        wide += "(a" + std::to_string(i) + " p)";
    }
    wide += ") a7))";
#if BRON_MACOS_BUILD
    EXPECT_EQ("ERROR: bvadd takes exactly 2 arguments (100000 given)", error_of(wide));
#else
    EXPECT_EQ("", error_of(wide));
#endif
    // The grammar keeps its stack on the heap, so nesting depth is bounded by memory only.
    const int depth = 1000000;
    std::string deep = "(assert ";
    for (int i = 0; i < depth; ++i) {
        deep += "(not ";
    }
    deep += "p" + std::string(depth, ')') + ")";
    const Term_* t = read(deep);
    int nots = 0;
    for (; t->get_arity() == 1; t = t->get_child(0)) {
        ++nots;
    }
    EXPECT_EQ(depth, nots);
    EXPECT_EQ("p", show(t));

    std::string lets = "(assert ";
    for (int i = 0; i < depth / 10; ++i) {
        lets += "(let ((a p)) ";
    }
    lets += "a" + std::string(depth / 10, ')') + ")";
    EXPECT_EQ("p", shape(lets));
}

// Verbatim text (get-value arguments, attribute values, arguments of an
// unknown command) nested 200000 deep is read in linear time and memory; a
// copy per level would take tens of gigabytes.
TEST_F(Smt2Reader, DeepVerbatimTextReadsInLinearTime)
{
    const std::size_t depth = 200000;
    const std::string nested = std::string(depth, '(') + "x 1" + std::string(depth, ')');
    EXPECT_EQ("p", shape("(declare-fun p () Bool)(assert p)(get-value (" + nested + " p))"));
    read("(assert (! p :pattern " + nested + " :named deep))");
    const Term_* p = m.make_constant(m.get_symbol("p"));
    using A = std::vector<SmtLib2AbstractParser::Attribute>;
    EXPECT_EQ((A{{":pattern", nested}, {":named", "deep"}}), *reader->get_annotations(p));
    EXPECT_EQ("unsupported command: frobnicate (line: 1)", error_of("(frobnicate " + nested + " :k (_ bv1 8))"));
}

// A name given inside a definition to a term over its parameters would stand
// for whatever argument a later application passes: it is refused. A name for
// a term without parameters is fine there.
TEST_F(Smt2Reader, NamesOverDefinitionParametersAreRefused)
{
    EXPECT_EQ("name `foo' is given to a term over the parameters of a definition (line: 1)",
              error_of("(define-fun f ((x Bool)) Bool (! x :named foo))"
                       "(define-fun g ((y Bool)) Bool (and y (not foo)))(declare-fun p () Bool)(assert (g p))"));
    EXPECT_EQ("name `bar' is given to a term over the parameters of a definition (line: 2)",
              error_of("(declare-fun z () Int)\n(define-fun h ((x Int) (y Int)) Bool (let ((s (+ x 1))) "
                       "(! (< s z) :named bar)))"));
    EXPECT_EQ("(and (not (<= 3 z)) (not (<= 3 z)))", shape("(define-fun k ((x Int)) Bool (! (< z 3) :named closed))"
                                             "(assert (and (k 7) closed))"));
}

// A bit-vector numeral needs digits: (_ bv 8) is no numeral for 0.
TEST_F(Smt2Reader, EmptyNumeralsAreRefused)
{
    EXPECT_EQ("unknown indexed symbol: bv", error_of("(declare-fun b () (_ BitVec 8))(assert (= b (_ bv 8)))"));
    EXPECT_EQ("(= b 0_8)", shape("(assert (= b (_ bv0 8)))"));
}

// An environment carries commands out by overriding the reader's command
// operations; terms and declarations still come from the reader.
class CommandRecorder : public SmtLib2Parser {
public:
    explicit CommandRecorder(TermManager* m) : SmtLib2Parser(m, false) {}
    void push(int n) override { log.push_back("push " + std::to_string(n)); }
    void pop(int n) override { log.push_back("pop " + std::to_string(n)); }
    void check_sat() override { log.push_back("check-sat"); }
    void set_option(const std::string& k, int v) override { log.push_back(k + " " + std::to_string(v)); }
    void get_value(const std::vector<const char*>& terms) override { log.push_back(std::string("value ") + terms[0]); }
    void assert_formula(const Term_* t) override
    {
        log.push_back("assert " + show(t));
        SmtLib2Parser::assert_formula(t);
    }
    std::vector<std::string> log;
};

TEST(Smt2CommandSeam, OverriddenCommandsSeeTheBuiltTerms)
{
    TermManager m;
    CommandRecorder r(&m);
    std::istringstream in("(set-option :produce-models true)(declare-fun p () Bool)(push 1)(assert (and p p))"
                          "(check-sat)(get-value (p))(pop 1)");
    r.parse(in);
    EXPECT_EQ((std::vector<std::string>{":produce-models 1", "push 1", "assert (and p p)", "check-sat", "value p",
                                        "pop 1"}),
              r.log);
}

TEST_F(Smt2Reader, ReaderStaysUsableAfterAnError)
{
    EXPECT_NE("", error_of("(declare-fun p () Bool)(define-sort Q (X) (Array X (frob"));
    EXPECT_NE("", error_of("(assert (let ((a p)) (and a (f"));
    EXPECT_EQ("(and (and true p) p)", shape("(define-sort R (X) X)(declare-fun r () (R Bool))(assert p)(assert p)"));
}

} // namespace
} // namespace test
} // namespace bron
