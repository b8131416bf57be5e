/*
 * Checks the scripts that the theory manager writes when theory lemma dumping is on. A fixture
 * enters a fresh directory, then builds a manager over fake solvers; each test scripts a solver's
 * answer, makes the manager describe it, and reads the numbered file back. The parser works on the
 * fixture's own term manager, so the parsed formula and the expected one are compared as pointers.
 * The number moves on with each dump attempted, whether or not its file could be written.
 */
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "smtlib/smtlib2_parser.h"
#include "theory_test_util.h"

namespace bron {
namespace {

using dpll::Lit;
using dpll::mk_lit;
using testutil::ManagerFixture;

// Runs the test inside a fresh directory, since dumps go to the current one.
struct InTempDir {
    InTempDir()
    {
        char buf[4096];
        EXPECT_NE(nullptr, ::getcwd(buf, sizeof buf));
        old = buf;
        std::string tmpl = (std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp");
        tmpl += "/tlemma_test_XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so it needs a writable buffer that ends in a null
        // byte.
        std::vector<char> name(tmpl.begin(), tmpl.end());
        name.push_back('\0');
        EXPECT_NE(nullptr, ::mkdtemp(name.data()));
        dir = name.data();
        EXPECT_EQ(0, ::chdir(dir.c_str()));
    }
    ~InTempDir()
    {
        // Leaves the directory before deleting it, and puts later tests back where they started.
        EXPECT_EQ(0, ::chdir(old.c_str()));
        std::string cmd = "rm -rf '" + dir + "'";
        EXPECT_EQ(0, std::system(cmd.c_str()));
    }
    std::string old;
    std::string dir;
};

// A file that cannot be opened reads as an empty string, so an absent dump fails the length check
// in expect_script_of.
std::string read(char const* name)
{
    std::ifstream in(name);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write(char const* name, char const* text) { std::ofstream(name) << text; }

// The dump is a script whose assertion reads back as the formula.
void expect_script_of(TermManager& tm, Term_ const* formula, std::string const& text)
{
    std::string const tail = "(check-sat)\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(tail, text.substr(text.size() - tail.size()));
    std::istringstream in(text);
    SmtLib2Parser reader(&tm, false);
    EXPECT_EQ(formula, reader.parse(in)) << text;
}

struct DumpFixture : ::testing::Test {
    void SetUp() override
    {
        f.conf.dump_theory_lemmas = true;
        f.build();
        a = f.atom("a");
        b = f.atom("b");
        va = f.var(a);
        vb = f.var(b);
    }
    // A conflict {a, not b} of the LA solver, dumped on description.
    void conflict()
    {
        f.solver(1).conflict = {TheoryLit(a, false), TheoryLit(b, true)};
        f.solver(1).refuse_check = true;
        f.mgr->check_complete();
        std::vector<Lit> out;
        f.mgr->get_conflict(out);
        f.mgr->cancel_until(0);
        f.solver(1).refuse_check = false;
    }
    // Declared before the manager, so the directory is entered first and removed last.
    InTempDir tmp;
    ManagerFixture f;
    Term_ const* a = nullptr;
    Term_ const* b = nullptr;
    int va = -1;
    int vb = -1;
};

TEST_F(DumpFixture, EveryConflictExplanationAndLemmaGetsItsOwnScript)
{
    conflict();
    std::string first = read("tlemma_1.smt2");
    Term_ const* f1 = f.tm.make_and(f.tm.make_and(f.tm.make_true(), a), f.tm.make_not(b));
    expect_script_of(f.tm, f1, first);

    // An explanation: the implied literal negated, and its reasons.
    f.solver(0).implied = {TheoryLit(b, false)};
    f.solver(0).explanation = {TheoryLit(a, false)};
    f.mgr->check_approx();
    ASSERT_EQ(mk_lit(vb), f.mgr->get_next_implied());
    std::vector<Lit> out;
    ASSERT_TRUE(f.mgr->get_explanation(mk_lit(vb), true, out));
    // b follows from a, so not b together with a must be unsatisfiable; that is the claim the
    // script lets another solver test.
    Term_ const* f2 = f.tm.make_and(f.tm.make_not(b), a);
    expect_script_of(f.tm, f2, read("tlemma_2.smt2"));

    // A lemma: the negation of the clause.
    TheoryLemmaInfo info;
    f.solver(2).lemmas.push_back({{TheoryLit(a, true), TheoryLit(b, false)}, info});
    ASSERT_TRUE(f.mgr->has_lemmas());
    bool x;
    bool y;
    f.mgr->get_lemma(out, &x, &y);
    // The clause (not a or b) negates to a and not b: the same formula as the first conflict, yet
    // under its own number.
    Term_ const* f3 = f.tm.make_and(f.tm.make_and(f.tm.make_true(), a), f.tm.make_not(b));
    expect_script_of(f.tm, f3, read("tlemma_3.smt2"));
    struct stat st;
    EXPECT_NE(0, ::stat("tlemma_4.smt2", &st));
}

TEST_F(DumpFixture, DumpsFollowNoLinkAndTruncateOnlyTheirOwnFiles)
{
    write("elsewhere", "keep me\n");
    // Writing through the symbolic link, or through the hard link below, would change the content
    // of another file.
    ASSERT_EQ(0, ::symlink("elsewhere", "tlemma_1.smt2"));
    write("shared", "keep me too\n");
    ASSERT_EQ(0, ::link("shared", "tlemma_2.smt2"));
    // Longer than the new script: without truncation its tail would remain after the final
    // check-sat line, where expect_script_of looks.
    write("tlemma_3.smt2", "an old dump that is much longer than the new one ...............................\n");
    // The three conflicts aim at files 1, 2 and 3. The first two are skipped because of the links,
    // and only the third is written.
    conflict();
    conflict();
    conflict();
    EXPECT_EQ("keep me\n", read("elsewhere"));
    struct stat st;
    ASSERT_EQ(0, ::lstat("tlemma_1.smt2", &st));
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ("keep me too\n", read("shared"));
    Term_ const* dumped = f.tm.make_and(f.tm.make_and(f.tm.make_true(), a), f.tm.make_not(b));
    expect_script_of(f.tm, dumped, read("tlemma_3.smt2"));
}

TEST_F(DumpFixture, AnUnwritableDirectoryOnlySkipsTheDumps)
{
    // Opening a directory for writing fails. The first conflict still uses up number 1, so the
    // second one lands in tlemma_2.smt2.
    ASSERT_EQ(0, ::mkdir("tlemma_1.smt2", 0755)); // not a file
    conflict();
    conflict();
    Term_ const* dumped = f.tm.make_and(f.tm.make_and(f.tm.make_true(), a), f.tm.make_not(b));
    expect_script_of(f.tm, dumped, read("tlemma_2.smt2"));
}

} // namespace
} // namespace bron
