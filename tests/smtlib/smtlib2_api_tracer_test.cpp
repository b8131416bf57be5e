/*
 * Checks the SMT-LIB v2 script that SmtLib2ApiTracer writes for a sequence of API calls. A test
 * builds terms in the fixture's manager, attaches a tracer to the shared stream, makes trace calls
 * and compares the text. The tracer writes its header when constructed, so tests that compare only
 * the calls measure the masked header first and cut it off with body. The fourth constructor
 * argument selects the mode: with true, subterms become labelled define-fun commands; with false,
 * terms are written in place with let, and declarations follow push and pop.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/configuration_setter.h"
#include "smtlib/smtlib2_api_tracer.h"
#include "printer_test_util.h"

namespace bron {
namespace {

using test::error_of;

// The trace without its date line.
std::string masked(const std::string& text)
{
    // The prefix compared is 16 characters long, and a shorter line simply compares unequal. Each
    // line gets a line break back, so text that lacks a final one gains it.
    std::istringstream in(text);
    std::string line, r;
    while (std::getline(in, line)) {
        r += (line.compare(0, 16, ";; generated on ") == 0 ? ";; generated on DATE" : line) + "\n";
    }
    return r;
}

struct Smtlib2TracerTest : test::PrinterFixture {
    std::ostringstream out;
    std::string header(bool global)
    {
        return std::string(";; Brontal API call trace\n;; generated on DATE\n") +
               (global ? "(set-option :global-decls true)\n" : "");
    }
    // header_size must be taken from masked text, because replacing the date changes the length of
    // the header.
    std::string body(size_t header_size) { return masked(out.str()).substr(header_size); }
};

TEST_F(Smtlib2TracerTest, GlobalDeclarationsSample)
{
    // Term ids depend on what the manager created before, so the expected labels are put together
    // from id() and not written as fixed numbers.
    const Symbol* sx = tm.make_symbol("bx", tm.get_bool_type());
    const Symbol* sy = tm.make_symbol("by", tm.get_bool_type());
    const Term_* bx = tm.make_constant(sx);
    const Term_* by = tm.make_constant(sy);
    const Term_* f = tm.make_and(bx, by);
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    // Both symbols are declared explicitly here, so the assertion below must not declare them
    // again and adds only the definitions.
    tr.trace_symbol_declaration(sx);
    tr.trace_symbol_declaration(sy);
    tr.trace_assert_formula(f);
    tr.trace_check();
    EXPECT_EQ(header(true) + "(declare-fun bx () Bool)\n(declare-fun by () Bool)\n(define-fun ." + id(bx) +
                  " () Bool bx)\n(define-fun ." + id(by) + " () Bool by)\n(define-fun ." + id(f) + " () Bool (and ." +
                  id(bx) + " ." + id(by) + "))\n(assert ." + id(f) + ")\n(check-sat)\n",
              masked(out.str()));
}

TEST_F(Smtlib2TracerTest, ScopedHeaderAndConfigurationDump)
{
    { SmtLib2ApiTracer tr(&config, &tm, out, false, false); }
    EXPECT_EQ(header(false), masked(out.str()));
    // Empties the stream, so that the next tracer's header starts at position 0 again.
    out.str("");
    // The quote inside the value tests escaping: it must come out doubled, as a""b, within the
    // quoted option string.
    config.printer.defines_prefix = "a\"b";
    { SmtLib2ApiTracer tr(&config, &tm, out, true, true); }
    std::string text = masked(out.str());
    EXPECT_EQ(0u, text.find(header(true) + "(set-option :config \""));
    EXPECT_EQ(std::string::npos, text.find("debug.api_call_trace"));
    EXPECT_NE(std::string::npos, text.find("(set-option :config \"printer.defines_prefix=a\"\"b\")\n"));
    EXPECT_NE(std::string::npos, text.find("(set-option :config \"printer.model_as_formula=false\")\n"));
    // The three characters searched for are the last of the text, so a blank line follows an
    // option only once, at the end of the dump.
    EXPECT_EQ(text.size() - 3, text.find(")\n\n"));
    // Every other option is written exactly once.
    struct Counter : ConfigurationSetter::ConfigEntryPrinter {
        // Each overload writes one character whatever the option's type, so the length of the
        // output can stand for a number of entries.
        void operator()(std::ostream& o, const std::string&, bool) const override { o << "+"; }
        void operator()(std::ostream& o, const std::string&, int) const override { o << "+"; }
        void operator()(std::ostream& o, const std::string&, unsigned) const override { o << "+"; }
        void operator()(std::ostream& o, const std::string&, double) const override { o << "+"; }
        void operator()(std::ostream& o, const std::string&, const std::string&) const override { o << "+"; }
    };
    std::ostringstream all;
    ConfigurationSetter().dump(&config, all, Counter());
    std::size_t lines = 0;
    // Searching on from at + 1 steps past the match just found; starting at the same position
    // would find it forever.
    for (std::size_t at = text.find("(set-option :config"); at != std::string::npos;
         at = text.find("(set-option :config", at + 1)) {
        ++lines;
    }
    EXPECT_EQ(all.str().size() - 3, lines);
}

TEST_F(Smtlib2TracerTest, LabelsFollowThePrefixAndAvoidDeclaredNames)
{
    // The prefix is changed twice while the same tracer is in use. New labels take the current
    // prefix, and terms already defined keep the label they have.
    config.printer.defines_prefix = "k";
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    tr.trace_assert_formula(atom);
    // The pattern stops after the k of the last operand, leaving the id of the number 3 open.
    EXPECT_NE(std::string::npos, out.str().find("(define-fun k" + id(atom) + " () Bool (<= k" + id(x) + " k"));
    config.printer.defines_prefix = "1";
    // Takes the very name that the label of conj would get. The symbol is made in the manager and
    // not traced, yet the label must still avoid it, hence the underscore expected below.
    tm.make_symbol("." + id(conj), tm.get_bool_type());
    tr.trace_assert_formula(p);
    // A label that begins with a digit is not a plain SMT-LIB symbol, so it is written between
    // bars both where it is defined and where it is used.
    EXPECT_NE(std::string::npos, out.str().find("(define-fun |1" + id(p) + "| () Bool p)\n(assert |1" + id(p) + "|)"));
    config.printer.defines_prefix = "";
    tr.trace_assert_formula(conj);
    // The operands were defined earlier under the other two prefixes, so the conjunction refers to
    // them by those old labels.
    EXPECT_NE(std::string::npos,
              out.str().find("(define-fun ." + id(conj) + "_ () Bool (and |1" + id(p) + "| k" + id(atom) + "))"));
}

TEST_F(Smtlib2TracerTest, RepeatedAssertionsAndInterpolationGroups)
{
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    size_t start = masked(out.str()).size();
    // p is declared and defined by this first assertion only. Its label is then reused in group
    // .g0 without a second define-fun.
    tr.trace_assert_formula(p);
    tr.trace_set_interpolation_group(0);
    tr.trace_set_interpolation_group(0);
    tr.trace_new_interpolation_group();
    tr.trace_assert_formula(p);
    tr.trace_set_interpolation_group(1);
    // Group 2 is never set in this test and still appears as .g2: the numbers are written as
    // given. The empty lists that follow must give () and not be dropped.
    tr.trace_get_interpolant({0, 2});
    tr.trace_get_interpolant({});
    tr.trace_check_allsat({});
    std::string l = "." + id(p);
    EXPECT_EQ("(declare-fun p () Bool)\n(define-fun " + l + " () Bool p)\n(assert " + l + ")\n(assert (! " + l +
                  " :interpolation-group .g0))\n(assert (! true :interpolation-group .g0))\n"
                  "(get-interpolant (.g0 .g2))\n(get-interpolant ())\n(check-allsat ())\n",
              body(start));
}

TEST_F(Smtlib2TracerTest, QueriesDeclareWhatTheyUse)
{
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    size_t start = masked(out.str()).size();
    // The flag true in a TheoryLit stands for negation, so p is written as (not ...) and atom
    // plainly.
    tr.trace_check_with_assumptions({TheoryLit(p, true), TheoryLit(atom, false)});
    tr.trace_check_allsat({p, atom});
    // x already got its label as an operand of atom in the first query, so this call writes no new
    // definition.
    tr.trace_get_model_value(x);
    tr.trace_get_unsat_core();
    tr.trace_get_unsat_assumptions();
    tr.trace_get_model();
    tr.trace_reset_assertions();
    tr.trace_push_backtrack_point();
    tr.trace_pop_backtrack_point();
    // Child 1 of atom is the number 3. In this mode even a number gets a label, and operands are
    // defined before the term that uses them.
    std::string lp = "." + id(p), la = "." + id(atom), lx = "." + id(x), l3 = "." + id(atom->get_child(1));
    EXPECT_EQ("(declare-fun p () Bool)\n(declare-fun x () Int)\n(define-fun " + lp + " () Bool p)\n(define-fun " + lx +
                  " () Int x)\n(define-fun " + l3 + " () Int 3)\n(define-fun " + la + " () Bool (<= " + lx + " " + l3 +
                  "))\n(check-sat-assuming ((not " + lp + ") " + la + " ))\n(check-allsat (" + lp + " " + la +
                  " ))\n(get-value (" + lx + "))\n(get-unsat-core)\n(get-unsat-assumptions)\n(get-model)\n"
                  "(reset-assertions)\n(push 1)\n(pop 1)\n",
              body(start));
}

TEST_F(Smtlib2TracerTest, ScopedDeclarationsFollowPushAndPop)
{
    // q is made before the tracer exists and is not traced, so its declaration has to come from
    // the first assertion that uses it.
    const Term_* q = constant("q", tm.get_bool_type());
    SmtLib2ApiTracer tr(&config, &tm, out, false, false);
    size_t start = masked(out.str()).size();
    tr.trace_assert_formula(p);
    tr.trace_push_backtrack_point();
    tr.trace_assert_formula(tm.make_and(p, q));
    // q was first declared inside the push, so this pop forgets it and the next assertion must
    // declare it again at the base level. p was declared before the push and is not repeated.
    tr.trace_pop_backtrack_point();
    tr.trace_set_interpolation_group(3);
    tr.trace_assert_formula(q);
    tr.trace_check_allsat({q, conj});
    tr.trace_push_backtrack_point();
    // p and q now belong to the base level, below the open push, so the reset leaves them
    // declared. The assertion after it carries no interpolation group, although group 3 was set
    // earlier.
    tr.trace_reset_assertions();
    tr.trace_assert_formula(tm.make_or(p, q));
    // Building the same conjunction and disjunction again returns the existing terms, so their ids
    // match the ones traced above.
    std::string a = id(atom), c = id(conj), pq = id(tm.make_and(p, q)), porq = id(tm.make_or(p, q));
    EXPECT_EQ("(declare-fun p () Bool)\n(assert p)\n(push 1)\n(declare-fun q () Bool)\n(assert (let ((.def_" + pq +
                  " (and p q)))\n.def_" + pq + "))\n(pop 1)\n(declare-fun q () Bool)\n(assert (! q :interpolation-group "
                  ".g3))\n(declare-fun x () Int)\n(check-allsat (q (let ((.def_" + a + " (<= x 3))) (let ((.def_" + c +
                  " (and p .def_" + a + "))) .def_" + c + ")) ))\n(push 1)\n(reset-assertions)\n(assert (let ((.def_" +
                  porq + " (or p q)))\n.def_" + porq + "))\n",
              body(start));
}

TEST_F(Smtlib2TracerTest, SortsInsideDeclarationsAreDeclared)
{
    const DataType* u = tm.get_simple_type("U", false);
    const DataType* v = tm.get_simple_type("V v", false);
    const Symbol* f = tm.make_symbol("f", tm.get_function_type({u}, tm.get_bool_type()));
    // The sort V v is found only inside the array type, so the tracer has to look into the type to
    // declare it.
    const Term_* arr = constant("arr", tm.get_array_type(tm.get_integer_type(), v));
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    size_t start = masked(out.str()).size();
    tr.trace_symbol_declaration(f);
    // U was already declared for the argument of f, so this call must add no second declare-sort.
    tr.trace_type_declaration(u);
    tr.trace_assert_formula(tm.make_equal(arr, arr));
    std::string body_text = body(start);
    // Position 0 makes this a prefix check: each sort stands before the function that needs it,
    // and the definitions after these lines are left open.
    EXPECT_EQ(0u, body_text.find("(declare-sort |U| 0)\n(declare-fun f (|U|) Bool)\n(declare-sort |V v| 0)\n"
                                 "(declare-fun arr () (Array Int |V v|))\n"))
        << body_text;
}

// A declared sort applied to arguments is declared once with its arity
// (it was declared with arity 0), in the scope it was first needed in.
TEST_F(Smtlib2TracerTest, AppliedSortsAreDeclaredWithTheirArity)
{
    const DataType* s = tm.get_simple_type("S s", false);
    // The first element is the sort being applied and the rest are its arguments, so this is (|S
    // s| Int) and S s has arity 1.
    const DataType* si = tm.get_compound_type({s, tm.get_integer_type()});
    // S s is applied to a type that contains S s itself; it still needs just one declaration, with
    // arity 1.
    const DataType* ssi = tm.get_compound_type({s, si});
    SmtLib2ApiTracer tr(&config, &tm, out, false, false);
    size_t start = masked(out.str()).size();
    tr.trace_push_backtrack_point();
    tr.trace_assert_formula(tm.make_equal(constant("m", si), constant("n", si)));
    // The sort was declared inside the push, so it goes with the symbols and must be declared
    // again for k.
    tr.trace_pop_backtrack_point();
    tr.trace_assert_formula(tm.make_equal(constant("k", ssi), constant("k", ssi)));
    std::string body_text = body(start);
    EXPECT_EQ(0u, body_text.find("(push 1)\n(declare-sort |S s| 1)\n(declare-fun n () (|S s| Int))\n")) << body_text;
    EXPECT_NE(std::string::npos,
              body_text.find("(pop 1)\n(declare-sort |S s| 1)\n(declare-fun k () (|S s| (|S s| Int)))\n"))
        << body_text;
}

TEST_F(Smtlib2TracerTest, UnmatchedPopStaysInsideTheStacks)
{
    SmtLib2ApiTracer tr(&config, &tm, out, false, false);
    tr.trace_assert_formula(p);
    // There is no push to match this pop, so the base level and the declaration of p in it must
    // remain, also through the reset that follows.
    tr.trace_pop_backtrack_point();
    tr.trace_reset_assertions();
    tr.trace_assert_formula(p);
    std::string text = masked(out.str());
    // The first and the last position agree when the line is written once, so the second assertion
    // did not declare p again.
    EXPECT_EQ(text.find("(declare-fun p () Bool)"), text.rfind("(declare-fun p () Bool)"));
}

TEST_F(Smtlib2TracerTest, ResetUnderNestedPushesForgetsWhatTheyDeclared)
{
    const Term_* q = constant("q", tm.get_bool_type());
    SmtLib2ApiTracer tr(&config, &tm, out, false, false);
    tr.trace_assert_formula(p);
    tr.trace_push_backtrack_point();
    tr.trace_push_backtrack_point();
    // q is declared two pushes deep, and a third push follows before the reset. The reset must
    // therefore clear the levels below the top one too, and not only the innermost.
    tr.trace_assert_formula(q);
    tr.trace_push_backtrack_point();
    tr.trace_reset_assertions();
    tr.trace_assert_formula(tm.make_and(p, q));
    std::string text = masked(out.str());
    EXPECT_EQ(text.find("(declare-fun p () Bool)"), text.rfind("(declare-fun p () Bool)"));
    // The last declaration of q has to come after the reset, while p from the base level is
    // declared once in the whole text.
    EXPECT_LT(text.find("(reset-assertions)"), text.rfind("(declare-fun q () Bool)"));
}

TEST_F(Smtlib2TracerTest, AnUnwritableNameLeavesNothingDeclared)
{
    // The C++ literal ends in one backslash, which SMT-LIB does not allow even between bars, so
    // the name has no written form.
    const Term_* bad = constant("bad\\", tm.get_bool_type());
    SmtLib2ApiTracer tr(&config, &tm, out, true, false);
    size_t start = masked(out.str()).size();
    EXPECT_EQ("can't quote the name bad\\ in SMT-LIB v2 format", error_of([&] { tr.trace_assert_formula(bad); }));
    // The second try must fail just like the first. Had the failed one recorded the name as
    // declared, this call could go on to write a script that uses it.
    EXPECT_EQ("can't quote the name bad\\ in SMT-LIB v2 format", error_of([&] { tr.trace_assert_formula(bad); }));
    EXPECT_EQ("", body(start));
}

TEST_F(Smtlib2TracerTest, BitPatternOfAFloatIsRefusedBeforeAnythingIsWritten)
{
    // No SMT-LIB reader knows an operator for it: a script naming one could
    // not be replayed.
    const Term_* f = constant("f", tm.get_fp_type(3, 3));
    const Term_* bits = tm.make_fp_as_ieeebv(f);
    std::size_t w = 0;
    // Stores the width of the bit pattern in w, which the number 5 below needs so that both sides
    // of the equality have the same type. ASSERT ends the test here if that fails, since w would
    // still be 0.
    ASSERT_TRUE(tm.is_bv_type(bits->get_symbol()->get_output_type(), &w));
    const Term_* eq = tm.make_equal(bits, tm.make_bv_number(QNumber(5), w));
    std::string const why =
        std::string("can't trace interpreted symbol ") + bits->get_symbol()->get_name() + " in SMT-LIB v2 format";
    for (bool global : {true, false}) {
        out.str("");
        SmtLib2ApiTracer tr(&config, &tm, out, global, false);
        size_t start = masked(out.str()).size();
        // p could be written on its own, so the empty body checked below shows that the refusal
        // comes before even the valid part of the formula is declared.
        EXPECT_EQ(why, error_of([&] { tr.trace_assert_formula(tm.make_and(p, eq)); })) << global;
        EXPECT_EQ(why, error_of([&] { tr.trace_get_model_value(bits); })) << global;
        EXPECT_EQ("", body(start)) << global;
    }
}

} // namespace
} // namespace bron
