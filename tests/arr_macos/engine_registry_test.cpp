// The lazy-axiom engine's registries: instance counts per atom, the sort
// registry, the statistics record, the log and the structure dumps.
#if BRON_MACOS_BUILD

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <unistd.h>

#include "arr_macos_test_util.h"
#include "theories/arr/unsimplified_read.h"
#include "theories/euf/egraph.h"

namespace bron {
namespace {

using arrmac::Front;

// A missing term reads as 0, so this alone cannot tell an erased entry from one left at zero;
// tests that care check empty() as well.
std::uint64_t count_of(arr::Solver::CountMap const& m, Term_ const* t)
{
    auto it = m.find(t);
    return it == m.end() ? 0 : it->second;
}

// Two lookups, first the array and then the read filed under it; a miss at either level gives 0.
std::uint64_t read_count(arr::Solver& e, Term_ const* a, Term_ const* r)
{
    auto it = e.get_reads_map().find(a);
    return it == e.get_reads_map().end() ? 0 : count_of(it->second, r);
}

TEST(ArrMacEngine, AtomsWithoutArraysPassAndChangeNothing)
{
    Front f;
    f.build();
    Term_ const* atom = f.eq(f.var("x"), f.num(3));
    // False is the answer for an atom with no array in it; the log line confirms that it was
    // looked at and passed over.
    EXPECT_FALSE(f.engine().tell_atom(atom));
    EXPECT_TRUE(f.logged("ARRs - tell_atom: (= x 3): passed"));
    EXPECT_TRUE(f.engine().get_arrays().empty());
    EXPECT_FALSE(f.engine().remove_atom(atom));
    EXPECT_TRUE(f.logged("ARRs - remove_atom: (= x 3): passed"));
}

TEST(ArrMacEngine, CountsFollowTellingAndRetractingEachAtomInstance)
{
    Front f;
    // Set before build(), and it makes telling an atom dump the structures to the log, which the
    // checks on the log below rely on.
    f.conf.theory.arr.debug_data = true;
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* b = f.arr("b");
    Term_ const* ab = f.eq(a, b);
    EXPECT_TRUE(f.engine().tell_atom(ab));
    EXPECT_EQ(1u, count_of(f.engine().get_arrays(), a));
    EXPECT_EQ(1u, count_of(f.engine().get_arrays(), b));
    EXPECT_TRUE(f.logged("ARRs - -------[ Data Structures ]------"));
    EXPECT_TRUE(f.logged("ARRs - arrays.size = 2\n"));
    // Twice told: everything counts 2; one retraction keeps all of it.
    Term_ const* i = f.var("i");
    // The written value reads the same array at the same index, so one atom holds a write, a read
    // and two occurrences of a.
    Term_ const* w = f.wr(a, i, f.rd(a, i));
    Term_ const* atom = f.eq(w, b);
    f.engine().tell_atom(atom);
    f.engine().tell_atom(atom);
    EXPECT_EQ(2u, count_of(f.engine().get_writes(), w));
    // a occurs twice in the atom but counts once per telling, plus the first atom.
    EXPECT_EQ(3u, count_of(f.engine().get_arrays(), a));
    // The read is filed under a, the array it reads, with one count for each of the two tellings.
    EXPECT_EQ(2u, read_count(f.engine(), a, f.rd(a, i)));
    f.engine().remove_atom(atom);
    EXPECT_EQ(1u, count_of(f.engine().get_writes(), w));
    EXPECT_EQ(1u, read_count(f.engine(), a, f.rd(a, i)));
    f.engine().remove_atom(atom);
    // The count of a falls from 3 to 1 over the two retractions of the atom, and this last one
    // takes it to 0.
    f.engine().remove_atom(ab);
    // Empty maps, not just zero counts: an entry has to be erased when its last use goes.
    EXPECT_TRUE(f.engine().get_arrays().empty());
    EXPECT_TRUE(f.engine().get_writes().empty());
    EXPECT_TRUE(f.engine().get_reads_map().empty());
}

TEST(ArrMacEngine, NothingBelowATermIfThenElseIsRegistered)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* b = f.arr("b");
    // The then-branch is a write over a, so a walk that went into the branches would register a, b
    // and the write.
    Term_ const* ite = f.tm.make_term_ite(f.eq(f.var("x"), f.num(0)), f.wr(a, f.var("i"), f.num(1)), b);
    f.engine().tell_atom(f.eq(ite, f.arr("c")));
    // The if-then-else has an array sort itself and is counted as one opaque array.
    EXPECT_EQ(1u, count_of(f.engine().get_arrays(), ite));
    EXPECT_EQ(0u, count_of(f.engine().get_arrays(), a));
    EXPECT_EQ(0u, count_of(f.engine().get_arrays(), b));
    EXPECT_TRUE(f.engine().get_writes().empty());
}

TEST(ArrMacEngine, AWriteRegistersItsOwnReadUnsimplifiedWhenAsked)
{
    // (automatic, an atom over the read itself too): the read's count.
    struct Case {
        bool automatic;
        bool read_atom;
        // The count is the sum of the two sources: 1 if the write adds its own read, plus 1 if the
        // atom contains that read, hence 2 for {true, true}.
        std::uint64_t count;
    } const cases[] = {{true, false, 1}, {false, false, 0}, {true, true, 2}, {false, true, 1}};
    for (Case const& c : cases) {
        Front f;
        f.conf.theory.arr.auto_wr_lemma = c.automatic;
        f.build();
        Term_ const* i = f.var("i");
        Term_ const* w = f.wr(f.arr("a"), i, f.num(5));
        Term_ const* own = nullptr;
        {
            // With simplification on, reading write(a, i, 5) at i would fold to 5 and there would
            // be no read term to look up. The block keeps the guard to this one term.
            arr::SimplificationOff off(&f.tm);
            own = f.rd(w, i);
        }
        // Guards the setup: if the read had folded to 5, the counts below would be about the wrong
        // term.
        ASSERT_NE(f.num(5), own);
        // Either atom contains w: the first inside the read, the second directly. So the automatic
        // registration is triggered in both cases.
        f.engine().tell_atom(c.read_atom ? f.eq(own, f.var("x")) : f.eq(w, f.arr("b")));
        EXPECT_EQ(c.count, read_count(f.engine(), w, own)) << c.automatic << c.read_atom;
    }
}

TEST(ArrMacEngine, WritesOverAConstantArrayShareItsBase)
{
    Front f;
    f.build();
    Term_ const* c = f.cst(0);
    Term_ const* w1 = f.wr(c, f.var("i"), f.num(1));
    Term_ const* w2 = f.wr(w1, f.var("j"), f.num(2));
    Term_ const* a1 = f.eq(w1, f.arr("a"));
    Term_ const* a2 = f.eq(w2, f.arr("b"));
    f.engine().tell_atom(a1);
    f.engine().tell_atom(a2);
    auto const& base = f.engine().get_const_base();
    EXPECT_EQ(c, base.find(c)->second);
    EXPECT_EQ(c, base.find(w1)->second);
    // w2 is written over w1, yet its base is c: the base is carried through the whole chain of
    // writes, not taken one step down.
    EXPECT_EQ(c, base.find(w2)->second);
    // The atom with the longer chain goes first; w1 is part of both atoms, so its entries are
    // released only by the second retraction.
    f.engine().remove_atom(a2);
    f.engine().remove_atom(a1);
    EXPECT_TRUE(f.engine().get_const_base().empty());
    EXPECT_TRUE(f.engine().get_consts().empty());
}

TEST(ArrMacEngine, ApplicationsOverArraysAreFiledPerArgumentAndKeptWhileUsed)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    Symbol const* g = f.tm.make_symbol("g", f.tm.get_function_type({f.array, f.array}, f.tm.get_integer_type()));
    // Both arguments are the same array, which tests whether the application is filed once or
    // twice under a.
    Term_ const* gaa = f.tm.make_term(g, {a, a});
    Term_ const* first = f.eq(gaa, f.num(1));
    Term_ const* second = f.eq(gaa, f.var("y"));
    EXPECT_TRUE(f.engine().tell_atom(first));
    ASSERT_EQ(1u, f.engine().get_foreign().size());
    // The outer key is the argument array and the inner key the application; a fills two positions
    // but the count is 1.
    EXPECT_EQ(1u, f.engine().get_foreign().find(a)->second.find(gaa)->second);
    // Another atom over the same application: retracting one keeps the entry.
    f.engine().tell_atom(second);
    f.engine().remove_atom(first);
    // The second atom still uses g(a, a), so the entry has to survive the first retraction.
    ASSERT_EQ(1u, f.engine().get_foreign().size());
    f.engine().remove_atom(second);
    EXPECT_TRUE(f.engine().get_foreign().empty());
}

TEST(ArrMacEngine, ModelQuestionsWithoutTheGraphOrABuilder)
{
    Front f;
    f.build();
    Term_ const* a = f.arr("a");
    Term_ const* b = f.arr("b");
    // Terms the E-graph never saw are not equal in the model.
    EXPECT_FALSE(f.engine().equal_in_model(a, b));
    // Even a term compared with itself gives false, since the answer depends on the E-graph
    // knowing the term.
    EXPECT_FALSE(f.engine().equal_in_model(a, a));
    // The E-graph must be told the atom before assume() can push it as a constraint.
    f.graph().tell_atom(f.eq(a, b));
    f.assume(f.eq(a, b));
    EXPECT_TRUE(f.engine().equal_in_model(a, b));
    // The front answers with an int in the opposite sense to the engine's bool: 0 for the equal
    // pair, 1 for the pair with the unseen c.
    EXPECT_EQ(0, f.front->equal_in_model(a, b));
    EXPECT_EQ(1, f.front->equal_in_model(a, f.arr("c")));
    // No model computer (model_generation off): no builder, no value.
    EXPECT_EQ(nullptr, f.engine().get_model_value(a));
    // Must cope with having no model computer: it leaves the builder null, and the value queries
    // then return null too.
    f.front->build_model();
    EXPECT_EQ(nullptr, f.engine().get_model_builder());
    EXPECT_EQ(nullptr, f.front->get_model_value(a));
}

TEST(ArrMacEngine, TheSortRegistryNumbersArraySortsAndTheirComponents)
{
    Front f;
    f.conf.theory.arr.enable_nonlinear_strat = true;
    f.build();
    DataType const* bv2 = f.tm.get_bv_type(2);
    DataType const* bvarr = f.tm.get_array_type(f.tm.get_integer_type(), bv2);
    Term_ const* p = f.tm.make_constant(f.tm.make_symbol("p", bvarr));
    Term_ const* atom = f.eq(f.arr("a"), f.arr("b"));
    f.engine().tell_atom(atom);
    // A reference to the live registry, so the later checks see each telling and retraction
    // without fetching it again.
    auto const& sorts = f.engine().get_sorts();
    ASSERT_EQ(2u, sorts.size());
    // Array sorts and component sorts are numbered separately, each from 1, which is why the array
    // sort and Int both have id 1.
    EXPECT_EQ(1u, sorts.find(f.array)->second.id);
    EXPECT_EQ(1u, sorts.find(f.tm.get_integer_type())->second.id);
    // Index and element are one sort: its record gains two uses per array sort.
    EXPECT_EQ(2u, sorts.find(f.tm.get_integer_type())->second.uses);
    Term_ const* patom = f.eq(p, f.tm.make_constant(f.tm.make_symbol("q", bvarr)));
    f.engine().tell_atom(patom);
    // The new array sort takes the next array number; Int is already registered and keeps its 1,
    // while the bit-vector sort becomes component 2.
    EXPECT_EQ(2u, sorts.find(bvarr)->second.id);
    EXPECT_EQ(1u, sorts.find(f.tm.get_integer_type())->second.id);
    EXPECT_EQ(2u, sorts.find(bv2)->second.id);
    f.engine().remove_atom(patom);
    f.engine().remove_atom(atom);
    // Sorts are released with the atoms that brought them in, components included.
    EXPECT_TRUE(sorts.empty());
}

TEST(ArrMacEngine, AFreshEngineReportsEighteenZeroStatisticsInOrder)
{
    Front f;
    f.build();
    // The order is part of the check: each name is compared by position, so a new or moved
    // statistic needs the same change here.
    char const* names[] = {"write lemmas added", "row lemmas added",   "ext lemmas added",   "const lemmas added",
                           "write lemmas removed", "row lemmas removed", "ext lemmas removed", "const lemmas removed",
                           "wit execs",          "wit impact",         "nonlinear execs",    "nonlinear impact",
                           "ext_arg execs",      "ext_arg impact",     "foreign execs",      "foreign impact",
                           "row type 1 added",   "row type 2 added"};
    TheorySolver::Stats stats = f.front->get_stats();
    ASSERT_EQ(18u, stats.size());
    for (std::size_t k = 0; k < 18; ++k) {
        EXPECT_EQ(names[k], stats[k].first);
        EXPECT_EQ("0", stats[k].second);
    }
}

TEST(ArrMacEngine, TheLogWritesOnlyEnabledSections)
{
    Front f;
    f.build();
    f.engine().log(3, "ARRs") << "shown" << endlog;
    f.logger.disable_section("ARRs");
    f.engine().log(3, "ARRs") << "hidden " << 42 << endlog;
    // Compares the whole text, so it also shows that build() wrote nothing to the log and that the
    // disabled section left no partial line.
    EXPECT_EQ("ARRs - shown\n", f.text.str());
}

TEST(ArrMacEngine, StructureDumpsGoToTheLogAndToAFile)
{
    Front f;
    f.conf.theory.arr.debug_lemmas = true;
    f.build();
    // The process id keeps test processes running at the same time from sharing a dump file.
    std::string path = ::testing::TempDir() + "arr_macos_dump_" + std::to_string(::getpid()) + ".txt";
    // Set after build() and still honoured, because the engine works from the shared configuration
    // rather than a copy of this name.
    f.conf.theory.arr.debug_filename = path;
    // Called for its side effect: with debug_lemmas on, asking for statistics writes the
    // structures to debug_filename.
    f.front->get_stats();
    std::ifstream in(path);
    std::stringstream body;
    body << in.rdbuf();
    EXPECT_EQ("-------[ Data Structures ]------\narrays.size = 0\nbowtie.size = 0\nreads_map_.size = 0\n"
              "--------------------------------\n",
              body.str());
    // Removing the file lets the next dump start from nothing, so its line count holds whether the
    // writer appends or truncates.
    std::remove(path.c_str());
    // Two reads of one array take three lines in the file.
    Term_ const* a = f.arr("a");
    f.engine().tell_atom(f.eq(f.rd(a, f.var("i")), f.rd(a, f.var("j"))));
    f.engine().show_structures(path);
    std::ifstream again(path);
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(again, line)) {
        lines.push_back(line);
    }
    std::remove(path.c_str());
    // The empty dump had 5 lines. Here the reads add three, at indices 5 to 7, one more line comes
    // before them, and the closing rule is last.
    ASSERT_EQ(9u, lines.size());
    EXPECT_EQ("    reads_map_[0] = a {", lines[5]);
    // The line between the braces is padded with 18 spaces before its colon; the order of the two
    // reads is not checked.
    EXPECT_EQ(std::string(18, ' ') + ": ", lines[6].substr(0, 20));
    // (1) is the count of the last read, and the size after the brace is the number of different
    // reads of a, here 2.
    EXPECT_NE(std::string::npos, lines[7].find("(1)}.size = 2"));
    // A file that cannot be opened is reported in the log; the statistics still come.
    f.conf.theory.arr.debug_filename = "/nonexistent-dir/x/dump.txt";
    EXPECT_EQ(18u, f.front->get_stats().size());
    EXPECT_TRUE(f.logged("ARRs - ERROR, Unable to write to filename:/nonexistent-dir/x/dump.txt\n"));
    // The lemma-structure lines.
    f.engine().log_lemma_structures();
    EXPECT_TRUE(f.logged("ARRs - ------[ Lemma Structures ]------\nARRs -   DISABLED \nARRs - ----"));
}

} // namespace
} // namespace bron

#endif
