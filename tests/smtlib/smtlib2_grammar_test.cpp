// The v2 scanner and grammar driven against a recording command sink: what
// each command hands over, the syntax error messages, and the token rules.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "smtlib/smtlib2_abstract_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {
namespace {

// Drives the scanner and grammar without a real reader behind them. `run` feeds a text to the
// parser in a loop, the parser calls back into a `RecordingSink`, and the sink turns callbacks
// into lines of text that the tests compare with tables of expected lines. Terms are logged as
// they are built, so arguments come before the application that takes them and a command comes
// after its terms. An error leaves the grammar as an `Exception` thrown by the sink, which `run`
// catches and stores in the `Outcome`. A fresh manager, sink and scanner serve each run, so cases
// share no state.
std::string join(const std::vector<const char*>& v)
{
    std::string s;
    for (const char* t : v) {
        // The comma depends on the text gathered so far, not on the position: {"x", "let"} gives
        // "x,let", while an empty first text would leave no comma behind it.
        s += s.empty() ? "" : ",";
        s += t;
    }
    return s;
}

// Records every command as a line of text; terms are all `true`, sorts all Bool.
class RecordingSink : public SmtLib2AbstractParser {
public:
    // The manager is borrowed, not owned, and has to outlive the sink.
    explicit RecordingSink(TermManager* m) : m(m) {}

    void set_logic(const std::string& n) override { log("set-logic " + n); }
    void declare_sort(const std::string& n, unsigned long a) override { log("declare-sort " + n + " " + std::to_string(a)); }
    void define_sort(const std::string& n, const std::vector<const DataType*>& p, const DataType*) override
    {
        log("define-sort " + n + " " + std::to_string(p.size()));
    }
    void declare_function(const std::string& n, const DataType*) override { log("declare-fun " + n); }
    // This overload logs no count and the next one does, so a line shows which was called:
    // "define-fun g 2" came with two parameters.
    void define_function(const std::string& n, const DataType*, const Term_*) override { log("define-fun " + n); }
    void define_function(const std::string& n, const std::vector<const Term_*>& p, const DataType*,
                         const Term_*) override
    {
        log("define-fun " + n + " " + std::to_string(p.size()));
    }
    void push(int n) override { log("push " + std::to_string(n)); }
    void pop(int n) override { log("pop " + std::to_string(n)); }
    void assert_formula(const Term_*) override { log("assert"); }
    void check_sat() override { log("check-sat"); }
    void get_assertions() override { log("get-assertions"); }
    void get_unsat_core() override { log("get-unsat-core"); }
    void get_proof() override { log("get-proof"); }
    // The three overloads put the value's type in the line, because choosing the overload is part
    // of what is tested: `true` arrives as int 1, `none` as double 0 and `|a b|` as text with its
    // bars.
    void set_option(const std::string& k, const std::string& v) override { log("option " + k + " text " + v); }
    void set_option(const std::string& k, int v) override { log("option " + k + " int " + std::to_string(v)); }
    // `std::to_string` prints a double with six decimals, hence "1.500000" for an option value of
    // 1.5.
    void set_option(const std::string& k, double v) override { log("option " + k + " double " + std::to_string(v)); }
    void get_info(const std::string& k) override { log("get-info " + k); }
    void set_info(const std::string& k, const std::string& v) override { log("set-info " + k + " " + v); }
    void get_assignment() override { log("get-assignment"); }
    void get_model() override { log("get-model"); }
    // The texts are copied into the line during the call, so the sink keeps none of the pointers
    // it is handed.
    void get_value(const std::vector<const char*>& t) override { log("get-value " + join(t)); }
    void exit() override { log("exit"); }
    void get_interpolant(const std::vector<const char*>& g) override { log("get-interpolant " + join(g)); }
    void check_allsat(const std::vector<const Term_*>& a) override { log("check-allsat " + std::to_string(a.size())); }
    void check_sat_assumptions(const std::vector<const Term_*>& a) override
    {
        log("check-sat-assuming " + std::to_string(a.size()));
    }
    void get_unsat_assumptions() override { log("get-unsat-assumptions"); }
    void reset_assertions() override { log("reset-assertions"); }
    void generic_command(const std::string& n) override { log("generic " + n); }
    void generic_command(const std::string& n, const std::vector<const char*>& a) override
    {
        log("generic " + n + " " + join(a));
    }
    // Throwing is how a syntax or token error gets out of the parse call. The message is passed on
    // as it stands, with no line number added, so the expected errors in the tables carry none.
    void handle_error(const char* message) override { throw Exception(message); }
    // Let scopes leave no trace in the log; a binding shows up through `define_let_binding`, which
    // the grammar also uses for the parameters of a define-fun.
    void push_let_namespace(bool) override {}
    void pop_let_namespace(bool) override {}
    const Term_* make_term(const std::string& n, const DataType*) override { return term("sym " + n); }
    const Term_* make_term(const std::string& n, const DataType*, const std::vector<QNumber>& idx) override
    {
        return term("sym " + n + " " + std::to_string(idx.size()));
    }
    const Term_* make_term(const std::string& n, const DataType*, const std::vector<const Term_*>& a) override
    {
        return term("app " + n + " " + std::to_string(a.size()));
    }
    // Indices are counted before arguments: `((_ extract 3 0) x)` has two indices and one
    // argument, so it logs "app extract 2 1".
    const Term_* make_term(const std::string& n, const DataType*, const std::vector<QNumber>& idx,
                           const std::vector<const Term_*>& a) override
    {
        return term("app " + n + " " + std::to_string(idx.size()) + " " + std::to_string(a.size()));
    }
    const Term_* make_number_term(const std::string& t) override { return term("num " + t); }
    // The line holds the digits without their prefix, then the width in bits, then the base:
    // `#xA1` gives "bv A1 8 16" and `#b0101` gives "bv 0101 4 2".
    const Term_* make_number_term(const std::string& d, unsigned long w, unsigned int b) override
    {
        return term("bv " + d + " " + std::to_string(w) + " " + std::to_string(b));
    }
    const Term_* make_fresh_variable(const DataType*) override { return m->make_true(); }
    const Term_* make_forall_term(const std::vector<const Term_*>&, const Term_*) override { return term("forall"); }
    const Term_* make_exists_term(const std::vector<const Term_*>&, const Term_*) override { return term("exists"); }
    // One line per attribute, in list order. The annotated term is already in the log by then, so
    // "sym p" precedes "attr :named n".
    void annotate_term(const Term_*, const std::vector<Attribute>& attrs) override
    {
        for (const Attribute& a : attrs) {
            log("attr " + a.first + " " + a.second);
        }
    }
    void define_let_binding(const std::string& n, const Term_*, bool) override { log("let " + n); }
    // Plain, indexed, parametric and function sorts all come back as Bool unlogged, so these tests
    // say nothing about how a sort was read; `(declare-fun f (Int Int) Bool)` logs just
    // "declare-fun f".
    const DataType* make_sort(const std::string&) override { return m->get_bool_type(); }
    const DataType* make_sort(const std::string&, const std::vector<unsigned int>&) override { return m->get_bool_type(); }
    const DataType* make_parametric_sort(const std::string&, const std::vector<const DataType*>&) override
    {
        return m->get_bool_type();
    }
    const DataType* make_function_sort(const std::vector<const DataType*>&) override { return m->get_bool_type(); }
    // Logged, unlike the other sort callbacks, to show that parameters are declared one at a time
    // and before the define-sort command that counts them.
    const DataType* declare_sort_param(const std::string& n) override
    {
        log("param " + n);
        return m->get_bool_type();
    }
    void internal_set_parsed_terms(const std::vector<const Term_*>& t) override
    {
        log("parsed-terms " + std::to_string(t.size()));
    }

    std::vector<std::string> lines;

private:
    void log(const std::string& s) { lines.push_back(s); }
    // Logs first and then returns the one term `true`, so the order of lines is the order in which
    // the grammar builds terms.
    const Term_* term(const std::string& s)
    {
        log(s);
        return m->make_true();
    }
    TermManager* m;
};

// Runs the grammar over text call by call; each call's result goes into results.
struct Outcome {
    std::vector<std::string> lines;
    // 0 for a call that read a command, 1 for one that dropped a stray token or met the end of the
    // text. A call that throws adds no entry.
    std::vector<int> results;
    // Stays empty when no `Exception` was thrown, which is what the tests of valid text check.
    std::string error;
    int line = 0;
};

// `max_calls` bounds the loop, so a scanner that never reports the end of the text makes a test
// fail instead of hang.
Outcome run(const std::string& text, int max_calls = 100)
{
    TermManager m;
    RecordingSink sink(&m);
    std::istringstream in(text);
    // The context points into the stream and the sink's allocator and arena, so all of them are
    // declared before it and live until the scanner is destroyed.
    Smtlib2ScanContext ctx{&in, &sink.alloc, false, &sink.arena};
    void* scanner = nullptr;
    EXPECT_EQ(0, bron_smtlib2_parser_lex_init(&scanner));
    bron_smtlib2_parser_set_extra(&ctx, scanner);
    Outcome r;
    try {
        // `at_eof` is looked at before a call, so even an empty text gets one call.
        for (int i = 0; i < max_calls && !ctx.at_eof; ++i) {
            r.results.push_back(bron_smtlib2_parser_parse(scanner, &sink));
        }
    } catch (const Exception& e) {
        r.error = e.what();
    }
    // The line number lives in the scanner and must be fetched before the destroy call. Both stand
    // after the catch, so they also run when parsing ended in an `Exception`.
    r.line = bron_smtlib2_parser_get_lineno(scanner);
    bron_smtlib2_parser_lex_destroy(scanner);
    r.lines = sink.lines;
    return r;
}

using Lines = std::vector<std::string>;

TEST(Smt2Grammar, CommandsReachTheSink)
{
    // No case declares its symbols, since the sink accepts any name. In the define-fun case the
    // parameters come first as "let a" and "let b", then the body from the inside out, then the
    // command itself.
    struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"(set-logic QF_BV)", {"set-logic QF_BV"}},
        {"(set-logic |a b|)", {"set-logic |a b|"}},
        {"(declare-sort |S t| 2)", {"declare-sort S t 2"}},
        {"(define-sort M (X Y) (Array X Y))", {"param X", "param Y", "define-sort M 2"}},
        {"(declare-fun f (Int Int) Bool)", {"declare-fun f"}},
        {"(define-fun g ((a Int) (b Int)) Int (+ a b))",
         {"let a", "let b", "sym a", "sym b", "app + 2", "define-fun g 2"}},
        {"(push 3)(pop 007)", {"push 3", "pop 7"}},
        {"(set-option :k 1)(set-option :k 1.5)(set-option :k true)(set-option :k none)(set-option :k |a b|)"
         "(set-option :k \"s\")",
         {"option :k int 1", "option :k double 1.500000", "option :k int 1", "option :k double 0.000000",
          "option :k text |a b|", "option :k text s"}},
        {"(set-info :status sat)(get-info :name)", {"set-info :status sat", "get-info :name"}},
        {"(get-value (x let (_ bv 5 8) (a (b)) :k))", {"get-value x,let,(_ bv 5 8),(a (b)),:k"}},
        {"(check-allsat ())(check-sat-assuming (p))(check-sat-assumptions (p q))",
         {"check-allsat 0", "sym p", "check-sat-assuming 1", "sym p", "sym q", "check-sat-assuming 2"}},
        {"(echo \"hi\")(foo)", {"generic echo hi", "generic foo"}},
        {"(assert (! p :named n :pattern ((f x))))", {"sym p", "attr :named n", "attr :pattern ((f x))", "assert"}},
        // A let binds its list at once, after reading every term of it.
        {"(assert (let ((a 1) (b a)) b))", {"num 1", "sym a", "let a", "let b", "sym b", "assert"}},
        {"(assert (= #b0101 #xA1 1.5 ((_ extract 3 0) x) (as y Int)))",
         {"bv 0101 4 2", "bv A1 8 16", "num 1.5", "sym x", "app extract 2 1", "sym y", "app = 5", "assert"}},
        {"(.internal-parse-terms (p q))", {"sym p", "sym q", "parsed-terms 2"}},
        {"(assert (|x y| |a\\|b|))", {"sym a|b", "app x y 1", "assert"}},
        // get-value, set-info and annotations take any term or s-expression:
        // constants, qualified and annotated terms, binders, keywords.
        {"(get-value (#b01 #xAf ((as const (Array Int Int)) 0) (! x :named n) (forall ((y Int)) (exists () y)) (:k)))",
         {"get-value #b01,#xAf,((as const (Array Int Int)) 0),(! x :named n),(forall ((y Int)) (exists () y)),(:k)"}},
        {"(set-info :source (a #b1 :k |b c|))(set-info :k #x0)", {"set-info :source (a #b1 :k |b c|)", "set-info :k #x0"}},
        // A value that is one symbol is its name; inside a list it keeps its bars.
        {"(assert (! p :k |a b| :l (|a b| c) :m \"s\"))",
         {"sym p", "attr :k a b", "attr :l (|a b| c)", "attr :m s", "assert"}},
    };
    for (auto& c : cases) {
        Outcome r = run(c.text);
        // The error is compared first, so a text that stops early shows its message beside the
        // shortened list of lines. The text is printed because all cases share these two checks.
        EXPECT_EQ("", r.error) << c.text;
        EXPECT_EQ(c.lines, r.lines) << c.text;
    }
}

TEST(Smt2Grammar, StrayTokensAreDroppedOneACall)
{
    Outcome r = run("(assert p) ) x (assert q)");
    EXPECT_EQ((Lines{"sym p", "assert", "sym q", "assert"}), r.lines);
    // Traced by call: `(assert p)` gives 0, `)` gives 1, `x` gives 1, `(assert q)` gives 0, and a
    // last call that finds nothing left gives 1.
    EXPECT_EQ((std::vector<int>{0, 1, 1, 0, 1}), r.results);
    EXPECT_EQ((std::vector<int>{1}), run("").results);
}

TEST(Smt2Grammar, SyntaxErrorsListTheExpectedTokens)
{
    // Expected tokens are part of the message for some errors and absent for others: `(set-option
    // :k)` lists four, `(assert)` none. The literal "\xC3" "A" is split because a hex escape takes
    // in all following hex digits, and A is one.
    struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"(push)", "syntax error, unexpected ')', expecting NUMERAL"},
        {"(assert)", "syntax error, unexpected ')'"},
        {"(declare-fun f ())", "syntax error, unexpected ')', expecting SYMBOL or '('"},
        {"(set-option :k)", "syntax error, unexpected ')', expecting RATCONSTANT or NUMERAL or STRING or SYMBOL"},
        {"(assert (! a))", "syntax error, unexpected ')', expecting KEYWORD"},
        {"(check-sat", "syntax error, unexpected $end, expecting ')'"},
        {"(42)", "syntax error, unexpected NUMERAL"},
        {"(set-logic A B)", "syntax error, unexpected SYMBOL, expecting ')'"},
        {"(check-sat-assuming ())", "syntax error, unexpected ')'"},
        {"(assert (f))", "syntax error, unexpected ')'"},
        {"(get-value ())", "syntax error, unexpected ')'"},
        {"(assert (! x :named))", "syntax error, unexpected ')'"},
        {"(push 99999999999)", "numeral too large: 99999999999"},
        {"(set-logic QF_LIA[2])", "unrecognized text: ["},
        {"#B01", "unrecognized text: #"},
        {"#b", "unrecognized text: #"},
        {":", "unrecognized text: :"},
        {"(assert p)\n\xff", "unrecognized text: \xff"},
        // A character outside a quoted symbol is named whole, not by a first
        // byte that is no text; bytes that are no character, one at a time.
        {"(declare-fun caf\xC3\xA9 () Bool)", "unrecognized text: \xC3\xA9"},
        {"\xE4\xB8\xAD", "unrecognized text: \xE4\xB8\xAD"},
        {"\xF0\x9F\x98\x80", "unrecognized text: \xF0\x9F\x98\x80"},
        {"\xC3" "A", "unrecognized text: \xC3"},
        {"\xE2\x82", "unrecognized text: \xE2"},
        {"\xC0\x80", "unrecognized text: \xC0"},
        {"\xED\xA0\xBD", "unrecognized text: \xED"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(c.error, run(c.text).error) << c.text;
    }
}

TEST(Smt2Grammar, TokenRules)
{
    // A token ends where its rule stops matching: `#b012` is the bit-vector 01 followed by the
    // number 2, and `:a/b` is the keyword `:a` followed by the symbol `/b`. Near-numbers such as
    // `1.`, `1e5` and `-1` are read as symbols.
    struct {
        const char* text;
        Lines lines;
    } cases[] = {
        {"(assert (f 007 01.5 1. .5 1e5 -1 12a))",
         {"num 007", "num 01.5", "sym 1.", "sym .5", "sym 1e5", "sym -1", "sym 12a", "app f 7", "assert"}},
        {"(assert (f #b012))", {"bv 01 2 2", "num 2", "app f 2", "assert"}},
        {"(get-value (:a/b))", {"get-value :a,/b"}},
        {"(echo \"a\"\"b\\n\")", {"generic echo a\"b\\n"}},
        {"(check-sat-assumption)", {"generic check-sat-assumption"}},
        {"(assert |x\ny|)(assert p)", {"sym x\ny", "assert", "sym p", "assert"}},
        // A comment may end the text without a line break.
        {"(assert p) ; last line", {"sym p", "assert"}},
    };
    for (auto& c : cases) {
        Outcome r = run(c.text);
        EXPECT_EQ("", r.error) << c.text;
        EXPECT_EQ(c.lines, r.lines) << c.text;
    }
    // Counting starts at 1, and the line break inside the quoted symbol has to be counted too, or
    // later errors would name too low a line.
    EXPECT_EQ(2, run("(assert |x\ny|)(assert p)").line);
    // An unclosed string swallows the rest of the text and counts as its end: the second call
    // returns 1 and no error is raised.
    Outcome open = run("(assert p)\"abc");
    EXPECT_EQ("", open.error);
    EXPECT_EQ((std::vector<int>{0, 1}), open.results);
}

TEST(Smt2Grammar, TokenSlotHoldsOneTextAtATime)
{
    ParserInterface::str_alloc slot;
    char* first = slot.str_dup("abc", 3);
    char* second = slot.str_dup("de", 2);
    // The first text sits in the slot's own buffer. While it is held, a second one must be placed
    // elsewhere, or it would overwrite the first.
    EXPECT_EQ(slot.buffer, first);
    EXPECT_NE(slot.buffer, second);
    // The length is passed in, so this also checks that the copy is terminated.
    EXPECT_STREQ("de", second);
    // Both kinds of pointer go back through `release`; giving back the first is what frees the
    // buffer for the third text below.
    slot.release(first);
    slot.release(second);
    char* third = slot.str_dup("f", 1);
    EXPECT_EQ(slot.buffer, third);
    slot.release(third);
}

} // namespace
} // namespace test
} // namespace bron
