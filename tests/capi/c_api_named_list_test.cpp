// Named term lists written as SMT-LIB v2 and read back: each name comes back
// with the term it was given, in the writing environment and in a fresh one,
// or the writer refuses the list with a message when no text could do that.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "api/brontal.h"

namespace {

char const* const kDecls = "(declare-fun p () Bool)(declare-fun q () Bool)(declare-fun x () Int)"
                           "(declare-fun f (Int) Int)(declare-fun unused () Bool)";

bron_env fresh_env()
{
    bron_config cfg = bron_create_config();
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    EXPECT_FALSE(BRON_ERROR_TERM(bron_from_smtlib2(e, kDecls))) << bron_last_error_message(e);
    return e;
}

std::string text_of(bron_env e, bron_term t)
{
    char* s = bron_to_smtlib2_term(e, t);
    std::string r = s != nullptr ? s : "<error>";
    bron_free(s);
    return r;
}

// The list read from text into e, name to term text; false when refused.
bool read_list(bron_env e, std::string const& text, std::map<std::string, std::string>& out,
               std::vector<bron_term>* terms = nullptr)
{
    std::size_t n = 0;
    char** names = nullptr;
    bron_term* got = nullptr;
    if (bron_named_list_from_smtlib2(e, text.c_str(), &n, &names, &got) != 0) {
        ADD_FAILURE() << "read back refused: " << bron_last_error_message(e) << "\n" << text;
        return false;
    }
    out.clear();
    for (std::size_t i = 0; i < n; ++i) {
        EXPECT_EQ(0u, out.count(names[i])) << names[i] << " listed twice\n" << text;
        out[names[i]] = text_of(e, got[i]);
        if (terms != nullptr) {
            terms->push_back(got[i]);
        }
        bron_free(names[i]);
    }
    bron_free(names);
    bron_free(got);
    return true;
}

struct Entry {
    char const* name;
    char const* term;
};

// The list written in e; empty with *refused set when the writer refuses.
std::string write_list(bron_env e, std::vector<Entry> const& list, std::vector<bron_term>& terms, bool* refused)
{
    std::vector<char const*> names;
    terms.clear();
    for (Entry const& k : list) {
        names.push_back(k.name);
        terms.push_back(bron_from_string(e, k.term));
        EXPECT_FALSE(BRON_ERROR_TERM(terms.back())) << k.term << ": " << bron_last_error_message(e);
    }
    char* text = bron_named_list_to_smtlib2(e, list.size(), names.data(), terms.data());
    *refused = text == nullptr;
    std::string r = text != nullptr ? text : "";
    bron_free(text);
    return r;
}

// Written, then read back in the same environment (the same terms) and in a
// fresh one (terms of the same text).
void check_round_trip(std::vector<Entry> const& list)
{
    bron_env e = fresh_env();
    std::vector<bron_term> terms;
    bool refused = false;
    std::string text = write_list(e, list, terms, &refused);
    ASSERT_FALSE(refused) << bron_last_error_message(e);
    std::map<std::string, std::string> same, other;
    std::vector<bron_term> back;
    if (read_list(e, text, same, &back)) {
        ASSERT_EQ(list.size(), same.size()) << text;
        for (std::size_t i = 0; i < list.size(); ++i) {
            EXPECT_EQ(text_of(e, terms[i]), same[list[i].name]) << list[i].name << "\n" << text;
        }
        for (bron_term t : back) {
            bool listed = false;
            for (bron_term u : terms) {
                listed = listed || u.ptr == t.ptr;
            }
            EXPECT_TRUE(listed) << text_of(e, t) << " is not a term of the list\n" << text;
        }
    }
    bron_env f = fresh_env();
    if (read_list(f, text, other)) {
        EXPECT_EQ(same, other) << text;
    }
    bron_destroy_env(f);
    bron_destroy_env(e);
}

TEST(CApiNamedList, NamesComeBackWithTheirTerms)
{
    std::vector<std::vector<Entry>> lists = {
        {{"first", "(and p q)"}, {"second", "(<= (f x) 3)"}},
        // A constant named by its own symbol: the name means it already.
        {{"p", "p"}, {"x", "x"}, {"both", "(or p (= x 0))"}},
        {{"q", "q"}, {"p", "p"}},
        // Names that need quoting, and words of the reader not in the text.
        {{"a b", "p"}, {"a|b", "q"}, {"", "(= x 1)"}, {"true", "(not p)"}, {"12", "(= (f x) x)"}},
        {{"and", "p"}, {"=", "q"}, {"extract", "(not q)"}},
        // Two names of one term.
        {{"one", "(and p q)"}, {"two", "(and p q)"}},
    };
    for (auto const& list : lists) {
        SCOPED_TRACE(list.front().name);
        check_round_trip(list);
    }
}

// The printed form of plain names is kept.
TEST(CApiNamedList, PlainNamesArePrintedAsBefore)
{
    bron_env e = fresh_env();
    std::vector<bron_term> terms;
    bool refused = false;
    std::string text = write_list(e, {{"first", "(and p q)"}, {"p", "p"}}, terms, &refused);
    EXPECT_NE(std::string::npos, text.find(":named first)")) << text;
    EXPECT_NE(std::string::npos, text.find("(! p :named p)")) << text;
    bron_destroy_env(e);
}

// A name spelled like the label the writer gives a shared term: the label
// moves aside.
TEST(CApiNamedList, LabelsGiveWayToNames)
{
    bron_env e = fresh_env();
    std::vector<bron_term> terms;
    bool refused = false;
    std::string text = write_list(e, {{"n", "(and p q)"}}, terms, &refused);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex("\\.def_[0-9]+"))) << text;
    std::string label = m.str();
    bron_destroy_env(e);
    check_round_trip({{label.c_str(), "(and p q)"}, {"m", "(or p q)"}});
}

// No text reads back with these: the writer says so instead of writing one.
TEST(CApiNamedList, NamesThatCannotReadBackAreRefused)
{
    std::vector<std::vector<Entry>> lists = {
        {{"q", "p"}, {"r", "q"}},             // a symbol of the text
        {{"x", "(<= x 1)"}},                  // the term's own symbol, not the term
        {{"unused", "p"}},                    // a symbol of the environment
        {{"f", "(= (f x) 0)"}},               // a function of the text
        {{"and", "p"}, {"y", "(and p q)"}},   // an operator of the text
        {{"ite", "(= (ite p x 1) 0)"}},       // an operator of the named term
        {{"RNE", "p"}},                       // a name the reader defines
        {{"s", "p"}, {"s", "q"}},             // one name, two terms
        {{"d\\", "p"}},                       // no quoted form
    };
    for (auto const& list : lists) {
        SCOPED_TRACE(list.front().name);
        bron_env e = fresh_env();
        std::vector<bron_term> terms;
        bool refused = false;
        std::string text = write_list(e, list, terms, &refused);
        EXPECT_TRUE(refused) << text;
        EXPECT_NE(std::string(), bron_last_error_message(e));
        // The file form refuses alike.
        std::vector<char const*> names;
        for (Entry const& k : list) {
            names.push_back(k.name);
        }
        FILE* tmp = std::tmpfile();
        ASSERT_NE(nullptr, tmp);
        EXPECT_EQ(-1, bron_named_list_to_smtlib2_file(e, list.size(), names.data(), terms.data(), tmp));
        std::fclose(tmp);
        bron_destroy_env(e);
    }
}

} // namespace
