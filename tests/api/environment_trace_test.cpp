// The environment's API trace: every traced call reaches the tracer, a
// replayed SMT-LIB trace answers as the run did, the trace file is opened
// safely, and a failing tracer never changes what a call answers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "env_test_util.h"
#include "smtlib/smtlib2_parser.h"
#include "terms/term_manager.h"

namespace bron {
namespace {

// Runs environments with the API trace options set and compares the file they leave behind with
// what the calls answered. In the SMT-LIB modes "1" and "3" the trace is fed through a parser
// subclass that carries out each command on a fresh environment and collects the answers of its
// checks, while mode "2" writes a C program that is examined as text. Where a test reads the
// trace, the environment lives in an inner block, so that it is destroyed before the file is
// opened. Output that goes to the console is captured around that block, and the last test looks
// at term identity instead of text.
std::string temp_path(std::string const& name)
{
    // The process id keeps test processes that run at the same time apart. Within one process the
    // name alone has to differ: "calls.smt2" in process 4711 ends in
    // brontal_trace_4711_calls.smt2.
    return testing::TempDir() + "brontal_trace_" + std::to_string(::getpid()) + "_" + name;
}

// Copies the whole file, line ends included. A file that cannot be opened gives an empty string
// rather than an error, so a missing trace shows up as a failed search in the caller.
std::string read_file(std::string const& path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the commands of a trace against an environment as they are read.
// Declarations that a scoped trace repeats after a pop are already known to
// the manager, which keeps every symbol.
class TraceReplayer : public SmtLib2Parser {
public:
    // The parser builds its terms in the manager of this environment, so they can be asserted
    // there directly. Only a reference is kept: the environment must outlive the replayer.
    explicit TraceReplayer(Environment& e) : SmtLib2Parser(e.get_manager(), false), env(e) {}

    void declare_function(std::string const& name, DataType const* sort) override
    {
        Symbol const* known = env.get_symbol(name);
        // Types are compared by address. A known name with another type still goes to the base
        // class, so only a true repeat is swallowed.
        if (known == nullptr || known->get_output_type() != sort) {
            SmtLib2Parser::declare_function(name, sort);
        }
    }
    // The level count is ignored here and in pop. The replay stays in step as long as a command
    // moves one level, as the "(pop 1)" looked for further down does.
    void push(int) override { env.push_backtrack_point(); }
    void pop(int) override { env.pop_backtrack_point(); }
    void assert_formula(Term_ const* t) override { env.assert_formula(t); }
    void check_sat() override { answers.push_back(env.check()); }
    // Both kinds of check append to the same list, so the answers stand in the order of the
    // commands in the script.
    void check_sat_assumptions(std::vector<Term_ const*> const& terms) override
    {
        TermManager* m = env.get_manager();
        std::vector<TheoryLit> lits;
        for (Term_ const* t : terms) {
            bool negated = t->get_symbol() == m->get_not_symbol();
            // A negated term is taken apart into its atom and a sign: (not p) becomes the literal
            // (p, true), and a plain p becomes (p, false). One negation is peeled off, no more.
            lits.push_back(TheoryLit(negated ? t->get_child(0) : t, negated));
        }
        answers.push_back(env.check_with_assumptions(lits));
    }
    void reset_assertions() override { env.reset_assertions(); }

    Environment& env;
    std::vector<int> answers;
};

// The environment is made without any trace options, so a replay writes no trace of its own. It
// also has its own manager, which means that symbols reach it through the declarations in the
// script alone.
std::vector<int> replay(std::string const& trace)
{
    auto env = envtest::make_env();
    TraceReplayer r(*env);
    std::istringstream in(trace);
    r.parse(in);
    return r.answers;
}

// One random session over a few Boolean constants; the answers it got.
std::vector<int> random_session(Environment& env, unsigned seed)
{
    TermManager* m = env.get_manager();
    // The names contain a space and a bar. A bar cannot stand even inside a quoted SMT-LIB symbol,
    // so these names also test how the trace writes symbols that the usual quoting does not cover.
    auto p = envtest::bool_inputs(env, 4, "in|put ");
    std::mt19937 rng(seed);
    auto lit = [&]() {
        Term_ const* a = p[rng() % p.size()];
        return rng() % 2 ? m->make_not(a) : a;
    };
    std::vector<int> answers;
    for (int step = 0; step < 40; ++step) {
        // Values 5 to 7 fall to the default, so three steps in eight assert a formula on average.
        // A reset needs case 4 and a second draw of one in four, about one step in 32, so that a
        // session of 40 steps keeps most of its assertions long enough to matter.
        switch (rng() % 8) {
        case 0:
            env.push_backtrack_point();
            break;
        case 1:
            // A pop with no backtrack point left throws, which would end the session.
            if (env.num_backtrack_points() > 0) {
                env.pop_backtrack_point();
            }
            break;
        case 2:
            answers.push_back(env.check());
            break;
        case 3: {
            std::vector<TheoryLit> lits;
            // The count is drawn once, in the initializer; drawn in the condition it would change
            // from round to round. The two literals may name the same constant, even with opposite
            // signs.
            for (unsigned i = 0, n = 1 + rng() % 2; i < n; ++i) {
                lits.push_back(TheoryLit(p[rng() % p.size()], rng() % 2 == 0));
            }
            answers.push_back(env.check_with_assumptions(lits));
            break;
        }
        case 4:
            if (rng() % 4 == 0) {
                env.reset_assertions();
            }
            break;
        default:
            // The order in which the two lit() calls draw is left open by the language. That does
            // no harm, because the answers are compared with a replay of this very run and not
            // with stored ones.
            env.assert_formula(rng() % 3 ? m->make_or(lit(), lit()) : m->make_iff(lit(), lit()));
            break;
        }
    }
    // The closing check gives every session at least one answer and also covers the state that the
    // last steps left.
    answers.push_back(env.check());
    return answers;
}

TEST(EnvironmentTrace, SmtLibTracesReplayToTheSameAnswers)
{
    for (char const* mode : {"1", "3"}) {
        for (unsigned seed = 1; seed <= 12; ++seed) {
            // The seeds of a mode share one file name, which works because the file is removed
            // before the next session opens it.
            std::string path = temp_path(std::string("replay") + mode + ".smt2");
            std::vector<int> answers;
            {
                auto env = envtest::make_env({{"debug.api_call_trace", mode},
                                              {"debug.api_call_trace_filename", path},
                                              {"debug.api_call_trace_dump_config", "false"}});
                answers = random_session(*env, seed);
            }
            std::string trace = read_file(path);
            std::remove(path.c_str());
            // The header has to be at position 0. The assertion ends the test early, since
            // replaying an empty or wrongly started file would say nothing.
            ASSERT_EQ(0u, trace.find(";; Brontal API call trace\n"));
            EXPECT_EQ(answers, replay(trace)) << "mode " << mode << " seed " << seed << "\n" << trace;
        }
    }
}

TEST(EnvironmentTrace, DeclarationsAndQueriesAreTraced)
{
    std::string path = temp_path("calls.smt2");
    {
        auto env = envtest::make_env({{"debug.api_call_trace", "1"},
                                      {"debug.api_call_trace_filename", path},
                                      {"debug.api_call_trace_dump_config", "false"}});
        TermManager* m = env->get_manager();
        env->declare_simple_type("U");
        Symbol const* x = env->declare_function("x", m->get_bool_type());
        env->assert_formula(m->make_not(m->make_constant(x)));
        // With (not x) asserted, assuming x is unsatisfiable, which is the state in which unsat
        // assumptions can be asked for.
        EXPECT_EQ(0, env->check_with_assumptions({TheoryLit(m->make_constant(x), false)}));
        env->unsat_assumptions_begin();
        env->unsat_assumptions_end();
        // Nothing has been pushed, so the pop is refused with an exception.
        EXPECT_THROW(env->pop_backtrack_point(), Environment::error);
    }
    std::string trace = read_file(path);
    std::remove(path.c_str());
    // The searches below look only at what follows this option. Were the line missing, find would
    // give npos and substr would throw, which fails the test as well.
    std::string body = trace.substr(trace.find("(set-option :global-decls true)\n"));
    EXPECT_NE(std::string::npos, body.find("(declare-sort |U| 0)\n(declare-fun x () Bool)\n"));
    EXPECT_NE(std::string::npos, body.find("(check-sat-assuming ("));
    // The unsat assumptions are asked for once, and the refused pop still
    // shows, so that a replay fails at the same command.
    std::size_t q = body.find("(get-unsat-assumptions)\n");
    ASSERT_NE(std::string::npos, q);
    EXPECT_EQ(std::string::npos, body.find("(get-unsat-assumptions)", q + 1));
    // The command and its line end are 24 characters long, so the pop must be the very next line.
    EXPECT_EQ(q + 24, body.find("(pop 1)\n"));
}

TEST(EnvironmentTrace, RecoveryAfterAnInterruptionKeepsTheStackInTheTrace)
{
    std::string path = temp_path("interrupted.smt2");
    std::vector<int> answers;
    {
        auto env = envtest::make_env({{"debug.api_call_trace", "3"},
                                      {"debug.api_call_trace_filename", path},
                                      {"debug.api_call_trace_dump_config", "false"}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 3);
        envtest::StopTest stop;
        env->set_termination_test(&stop);
        env->assert_formula(m->make_or(p[0], p[1]));
        env->push_backtrack_point();
        env->assert_formula(m->make_not(p[0]));
        // The armed test stops the check by an exception with one backtrack point open; clearing
        // the flag lets the later checks run through.
        EXPECT_THROW(env->check(), TerminationTest::terminated);
        stop.armed = false;
        env->assert_formula(m->make_not(p[1]));
        // (or p0 p1), (not p0) and (not p1) contradict each other, so this answers 0. After the
        // pop only the disjunction is left and the answer is 1. Losing the open level in the
        // recovery would change one of the two.
        answers.push_back(env->check());
        env->pop_backtrack_point();
        answers.push_back(env->check());
    }
    std::string trace = read_file(path);
    std::remove(path.c_str());
    // The test makes no such call itself: the command comes from the recovery.
    EXPECT_NE(std::string::npos, trace.find("(reset-assertions)\n"));
    EXPECT_EQ((std::vector<int>{0, 1}), answers);
    // The interrupted check answers unknown in the replay, which is not stopped.
    std::vector<int> replayed = replay(trace);
    // The script holds the interrupted check too, so the replay gives three answers where the run
    // recorded two. The first is skipped because the run has nothing to compare it with.
    ASSERT_EQ(3u, replayed.size());
    EXPECT_EQ(answers, std::vector<int>(replayed.begin() + 1, replayed.end()));
}

TEST(EnvironmentTrace, TraceFileIsNeverWrittenThroughALink)
{
    std::string target = temp_path("target.txt");
    std::string link = temp_path("link.smt2");
    {
        std::ofstream t(target);
        t << "keep";
    }
    // symlink fails when the name exists, so a link left by an earlier run has to go first.
    std::remove(link.c_str());
    ASSERT_EQ(0, ::symlink(target.c_str(), link.c_str()));
    // Capturing has to start before the environment is made, or a warning printed during its
    // construction would be missed.
    testing::internal::CaptureStdout();
    {
        auto env = envtest::make_env({{"verbosity", "1"},
                                      {"debug.api_call_trace", "1"},
                                      {"debug.api_call_trace_filename", link}});
        auto p = envtest::bool_inputs(*env, 1);
        env->assert_formula(p[0]);
        EXPECT_EQ(1, env->check());
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos,
              out.find("WARNING: can't open file `" + link + "' for writing, tracing of API calls disabled\n"));
    // The old content shows that the target was neither truncated nor appended to.
    EXPECT_EQ("keep", read_file(target));
    // Removing a symbolic link takes away the link itself, so the target needs a call of its own.
    std::remove(link.c_str());
    std::remove(target.c_str());
}

TEST(EnvironmentTrace, AFailingTracerLeavesTheCallAsItIs)
{
    // The C trace cannot name a floating-point sort; the declaration must
    // still succeed, and the trace ends as a complete program that fails
    // where tracing stopped instead of passing for the whole run.
    std::string path = temp_path("failing.c");
    testing::internal::CaptureStdout();
    {
        auto env = envtest::make_env({{"verbosity", "1"},
                                      {"debug.api_call_trace", "2"},
                                      {"debug.api_call_trace_filename", path},
                                      {"debug.api_call_trace_dump_config", "false"}});
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 1);
        env->assert_formula(p[0]);
        Symbol const* f = env->declare_function("f", m->get_fp_type(8, 24));
        EXPECT_NE(nullptr, f);
        // Asserted after the tracer has given up: the answer 0 below needs both p and (not p), so
        // it shows that calls from before and after the failure took effect.
        env->assert_formula(m->make_not(p[0]));
        EXPECT_EQ(0, env->check());
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("WARNING: API call tracing failed (Not a simple type!), tracing of API "
                                          "calls disabled\n"));
    std::string trace = read_file(path);
    std::remove(path.c_str());
    // The declaration that failed leaves no half-written text behind.
    EXPECT_EQ(std::string::npos, trace.find("\"f\""));
    std::string const end = "    bron_destroy_env(env);\n    mpz_clear(num);\n    return 0;\n}\n";
    // Guards the subtraction in the next line, which would wrap around for a trace shorter than
    // the expected end.
    ASSERT_GE(trace.size(), end.size());
    EXPECT_EQ(end, trace.substr(trace.size() - end.size()));
    std::string const stop = "    fprintf(stderr, \"API call tracing stopped: %s\\n\", \"Not a simple type!\");\n"
                             "    return 1;\n";
    // The early return stands before the closing lines checked above, so the program still
    // compiles as a whole but leaves with status 1 when it gets here.
    std::size_t at = trace.find(stop);
    ASSERT_NE(std::string::npos, at) << trace;
    // Nothing of the calls after the failure is written.
    EXPECT_EQ(std::string::npos, trace.find("bron_solve", at));
    EXPECT_EQ(std::string::npos, trace.find("bron_assert_formula", at));
}

TEST(EnvironmentTrace, AScriptStopsReadablyAtATermItCannotWrite)
{
    // The bit pattern of a float has no SMT-LIB operator: the script keeps
    // what came before, reads back, and ends by naming why it stopped.
    for (char const* mode : {"1", "3"}) {
        std::string path = temp_path(std::string("ieee") + mode + ".smt2");
        std::vector<int> answers;
        {
            auto env = envtest::make_env({{"debug.api_call_trace", mode},
                                          {"debug.api_call_trace_filename", path},
                                          {"debug.api_call_trace_dump_config", "false"}});
            TermManager* m = env->get_manager();
            auto p = envtest::bool_inputs(*env, 1);
            env->assert_formula(p[0]);
            answers.push_back(env->check());
            Term_ const* f = m->make_constant(env->declare_function("f", m->get_fp_type(3, 3)));
            Term_ const* bits = m->make_fp_as_ieeebv(f);
            std::size_t w = 0;
            // The width is asked of the type instead of being written down, so the number 5 is
            // made with the sort that the equality needs.
            ASSERT_TRUE(m->is_bv_type(bits->get_symbol()->get_output_type(), &w));
            env->assert_formula(m->make_equal(bits, m->make_bv_number(QNumber(5), w)));
            env->assert_formula(m->make_not(p[0]));
            // This answer is not recorded: the trace stopped at the assertion before it, so the
            // replay has no matching check.
            EXPECT_EQ(0, env->check());
        }
        std::string trace = read_file(path);
        std::remove(path.c_str());
        std::size_t stop = trace.find(";; API call tracing stopped: can't trace interpreted symbol ");
        ASSERT_NE(std::string::npos, stop) << trace;
        // The first line end after the message is the last character of the file, so nothing
        // follows the reason for stopping.
        EXPECT_EQ(trace.size(), trace.find('\n', stop) + 1) << trace;
        EXPECT_EQ(std::string::npos, trace.find("FP_AS_IEEEBV")) << trace;
        EXPECT_EQ(answers, replay(trace)) << "mode " << mode << "\n" << trace;
    }
}

// A collection frees no term while a tracer, of this environment or of one
// sharing its manager, may have written it.
TEST(EnvironmentTrace, CollectionKeepsTracedTerms)
{
    envtest::Options const tracing = {{"debug.api_call_trace", "1"},
                                      {"debug.api_call_trace_filename", temp_path("gc.smt2")},
                                      {"debug.api_call_trace_dump_config", "false"}};
    // First the collecting environment traces by itself; then it does not, and a second
    // environment built on it does. In the second round the collection must respect a tracer that
    // is not its own.
    for (bool shared : {false, true}) {
        auto env = envtest::make_env(shared ? envtest::Options() : tracing);
        std::unique_ptr<Environment> other;
        if (shared) {
            other.reset(new Environment(envtest::make_config(tracing), *env));
        }
        TermManager* m = env->get_manager();
        auto p = envtest::bool_inputs(*env, 2);
        Term_ const* traced = m->make_or(p[0], p[1]);
        // Traced, then out of every stack again.
        Environment& tracing_env = shared ? *other : *env;
        tracing_env.push_backtrack_point();
        tracing_env.assert_formula(traced);
        tracing_env.pop_backtrack_point();
        // The address alone would prove little, since a new term could be placed where a freed one
        // was. The same id as well shows that the term survived.
        std::uint64_t id = traced->get_id();
        env->gc(hsh::HashSet<Term_ const*>());
        Term_ const* again = m->make_or(p[0], p[1]);
        EXPECT_TRUE(again == traced && again->get_id() == id) << shared;
        // The only assertion was popped, so the check is satisfiable; it also shows that the
        // environment still works after the collection.
        EXPECT_EQ(1, env->check());
    }
    std::remove(temp_path("gc.smt2").c_str());
}

} // namespace
} // namespace bron
