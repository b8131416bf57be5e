/*
 * Checks how option values travel from a registered key into a Configuration record: they are
 * given through set_option or filed by load, then parsed, range checked and copied by
 * update_config, and dump writes the record back as text. Setter supplies a setter with its
 * options registered, while tests that only file or dump text use a bare ConfigurationSetter.
 * Small helpers turn errors and filed sections into strings, so that table-driven cases can
 * compare plain text. The expected option count, the data files and some of the cases depend on
 * the platform macro. Each test builds its own setters and records, so no state passes between
 * tests.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/configuration_setter.h"

namespace bron {
namespace {

#if BRON_MACOS_BUILD
// Goes into the data file names, so this build reads option_table_macos.tsv and
// config_dump_macos.txt.
const char* const build_name = "macos";
// Has to change together with the data files: it must equal the rows of the option table and the
// entries of a dump.
const int option_count = 131;
#else
const char* const build_name = "linux";
const int option_count = 126;
#endif

// A file that cannot be opened is reported but does not stop the test; the result is then empty,
// and the caller's comparison fails too. Line breaks are stripped, and a last line without one is
// still returned.
std::vector<std::string> read_lines(const std::string& path)
{
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Empty parts are kept: a row with an empty help text still gives five fields, and text ending in
// a separator gives a trailing empty part, which callers splitting a dump have to skip.
std::vector<std::string> split(const std::string& s, char sep)
{
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

// Help texts as the listing writes them: line breaks and quotes escaped.
std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '"') {
            out += "\\\"";
        } else {
            out += c;
        }
    }
    return out;
}

// Indexed by the number get_kind() returns, so the order must follow the option kinds' numeric
// values.
const char* const kind_names[] = {"bool", "int", "signed", "float", "string", "flag", "enum"};

// Indexed by get_group(). Entry 0 is the empty title, which the listing holds for options of group
// 0 and which the help test leaves out.
const char* const group_titles[] = {"",
                                    "General options:",
                                    "Debug options:",
                                    "Printer options:",
                                    "Preprocessor options:",
                                    "DPLL options:",
                                    "Theory options:"};

// Registers the options on construction. A plain ConfigurationSetter has none and refuses even
// "verbosity" as unknown.
struct Setter : ConfigurationSetter {
    Setter() { initialize_options(); }
};

//-----------------------------------------------------------------------------
// The option table
//-----------------------------------------------------------------------------

// The listing holds, per line: number, group title, key, kind and help text.
TEST(ConfigurationSetter, OptionTableMatchesTheListing)
{
    Setter s;
    // The path pieces are joined as adjacent literals, so BRON_TEST_DATA_DIR must expand to a
    // string literal.
    const std::vector<std::string> rows = read_lines(std::string(BRON_TEST_DATA_DIR "/foundation/data/option_table_") + build_name + ".tsv");
    ASSERT_EQ(static_cast<size_t>(option_count), rows.size());
    for (const std::string& row : rows) {
        const std::vector<std::string> f = split(row, '\t');
        // Checked before the fields are indexed. Tabs are not escaped in the listing, so a help
        // text holding one would give a sixth field and fail here.
        ASSERT_EQ(5u, f.size()) << row;
        SCOPED_TRACE(f[2]);
        const Option* opt = s.parser.get_option(f[2]);
        ASSERT_NE(nullptr, opt);
        EXPECT_EQ(std::stoi(f[0]), opt->get_number());
        EXPECT_EQ(f[1], group_titles[opt->get_group()]);
        EXPECT_EQ(f[3], kind_names[opt->get_kind()]);
        EXPECT_EQ(f[4], escaped(opt->get_help()));
        EXPECT_EQ(f[2], opt->get_name());
        // Registering an option must not count as setting it, since update_config is expected to
        // leave the record alone when nothing was set.
        EXPECT_FALSE(opt->is_set());
    }
    // Nothing else was registered: the next registration gets the next number.
    ASSERT_TRUE(s.parser.add_option("probe", OPT_BOOL, ""));
    // With 126 options the probe must become number 127, and with 131 number 132; an option
    // missing from the listing would push it higher.
    EXPECT_EQ(option_count + 1, s.parser.get_option("probe")->get_number());
}

TEST(ConfigurationSetter, HelpListsTheSixGroups)
{
    Setter s;
    std::ostringstream out;
    // Sorting by group makes each title appear once, ahead of its options, so the collected titles
    // can be compared in order.
    s.parser.print_help(out, "", ORDER_GROUP_NAME, PRINT_TAB);
    std::vector<std::string> titles;
    for (const std::string& line : split(out.str(), '\n')) {
        // Option lines begin with a blank or a dash, so what remains are the group titles. A help
        // text wrapped to the first column would be taken for a title.
        if (!line.empty() && line[0] != ' ' && line[0] != '-') {
            titles.push_back(line);
        }
    }
    EXPECT_EQ(std::vector<std::string>(group_titles + 1, group_titles + 7), titles);
}

// Guards against keys being registered by accident. The list differs by platform because some keys
// exist on one build only.
TEST(ConfigurationSetter, UnregisteredKeysAreUnknown)
{
    Setter s;
    const char* const keys[] = {
        "debug.log_sections", "shallow_incrementality",
        "allow_bool_function_args", "theory.arr.debug_data", "theory.arr.debug_lemmas", "theory.arr.debug_filename",
        "debug.term_simplifications",
#if BRON_LINUX_BUILD
        "theory.arr.check_on_approx", "theory.arr.permanent_lemma_inst",
#else
        "theory.na.enabled",
#endif
    };
    for (const char* key : keys) {
        try {
            s.set_option(key, "true", 0);
            // Reached only when set_option did not throw; without it an accepted key would pass
            // unnoticed.
            ADD_FAILURE() << key << " was accepted";
        } catch (OptionParser::error& e) {
            EXPECT_EQ(std::string("unknown option: ") + key + ", value: true", e.what());
        }
    }
    // The key is a valid one, so the refusal comes from the missing registration and not from the
    // name.
    ConfigurationSetter bare;
    EXPECT_THROW(bare.set_option("verbosity", "1", 0), OptionParser::error);
}

//-----------------------------------------------------------------------------
// Applying options
//-----------------------------------------------------------------------------

std::string apply_error(ConfigurationSetter& s, Configuration& c)
{
    try {
        // An empty result means success, so callers compare with "" and see the whole message when
        // the call fails.
        s.update_config(&c);
    } catch (Exception& e) {
        return e.what();
    }
    return "";
}

// The values are text because set_option takes text. The expected message is put together from
// these strings, so a rejected float must be spelled just as the error prints it.
struct RangeCase {
    std::string key;
    std::string good;  // the largest (or smallest) accepted value
    std::string bad;   // the nearest rejected value, as the error writes it
    std::string range; // what the error says the option takes
};

// Sets at priority 0, as the other tests do for values given through the API, and returns the
// message of a refusal or "" when the value was taken.
std::string set_error(ConfigurationSetter& s, const std::string& key, const std::string& value)
{
    try {
        s.set_option(key, value, 0);
    } catch (Exception& e) {
        return e.what();
    }
    return "";
}

// A value out of range is refused where it is set, naming the option and its
// range, and the option keeps its value; in configuration text it is refused
// with the same message when the text is applied.
TEST(ConfigurationSetter, RangesAreCheckedWhenSetAndWhenApplied)
{
    // Each row probes one edge of a range from both sides, so moving a limit by one breaks either
    // the good or the bad value. Most rows test the upper edge; the restart and elimination_phase
    // rows test the lower one, and random_seed excludes just 0.
    const RangeCase cases[] = {
        {"verbosity", "2", "3", "at most 2"},
        {"unsat_core_generation", "3", "4", "at most 3"},
        {"random_seed", "1", "0", "any value other than 0"},
        {"debug.api_call_trace", "3", "4", "at most 3"},
        {"printer.bv_number_format", "2", "3", "at most 2"},
        {"printer.fp_number_format", "2", "3", "at most 2"},
#if BRON_MACOS_BUILD
        {"preprocessor.simplification", "15", "16", "at most 15"},
#else
        {"preprocessor.simplification", "31", "32", "at most 31"},
#endif
        {"theory.arr.mode", "1", "2", "at most 1"},
        {"dpll.restart_strategy", "3", "4", "at most 3"},
        {"theory.bv.lazydpll.restart_strategy", "3", "4", "at most 3"},
        {"theory.fp.dpll.restart_strategy", "3", "4", "at most 3"},
        // limits below one conflict would restart before every conflict, forever
        {"dpll.restart_initial", "1", "0", "at least 1"},
        {"theory.bv.lazydpll.restart_initial", "1", "0", "at least 1"},
        {"theory.fp.dpll.restart_initial", "1", "0", "at least 1"},
        {"dpll.restart_geometric_factor", "1.0", "0.99", "at least 1"},
        {"theory.bv.lazydpll.restart_geometric_factor", "1", "0.5", "at least 1"},
        {"theory.fp.dpll.restart_geometric_factor", "1.5", "0", "at least 1"},
        {"dpll.branching_random_frequency", "1.0", "1.5", "at most 1"},
        {"theory.bv.lazydpll.branching_random_frequency", "1", "1.00001", "at most 1"},
        {"theory.fp.dpll.branching_random_frequency", "0", "2", "at most 1"},
        {"dpll.branching_initial_phase", "2", "3", "at most 2"},
        {"dpll.branching_cache_phase", "2", "3", "at most 2"},
        {"theory.bv.lazydpll.branching_initial_phase", "2", "3", "at most 2"},
        {"theory.bv.lazydpll.branching_cache_phase", "2", "3", "at most 2"},
        {"theory.fp.dpll.branching_initial_phase", "2", "3", "at most 2"},
        {"theory.fp.dpll.branching_cache_phase", "2", "3", "at most 2"},
        {"dpll.preprocessor.mode", "2", "3", "0 to 2"},
        {"dpll.preprocessor.elimination_phase", "1", "0", "at least 1"},
        {"dpll.interpolation_mode", "2", "3", "at most 2"},
        {"theory.interface_eq_policy", "3", "4", "at most 3"},
        {"theory.la.laz_cuts_from_proofs_mode", "3", "4", "at most 3"},
        {"theory.la.interpolation_mode", "2", "3", "at most 2"},
        {"theory.euf.dyn_ack", "2", "3", "at most 2"},
        {"theory.bv.bit_blast_mode", "2", "3", "at most 2"},
        {"theory.bv.interpolation_mode", "4", "5", "at most 4"},
        {"theory.bv.div_by_zero_mode", "1", "2", "at most 1"},
        {"theory.fp.mode", "2", "3", "at most 2"},
        {"theory.fp.bit_blast_mode", "2", "3", "at most 2"},
        {"theory.fp.acdcl_conflict_generalization", "3", "4", "at most 3"},
        {"theory.fp.interpolation_mode", "5", "6", "at most 5"},
        {"theory.fp.minmax_zero_mode", "4", "5", "at most 4"},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(c.key);
        // For the first row this gives "invalid value for option verbosity: verbosity, value: 3
        // (at most 2)". The key appears twice.
        const std::string message =
            "invalid value for option " + c.key + ": " + c.key + ", value: " + c.bad + " (" + c.range + ")";
        Setter s;
        Configuration rec;
        // The good value goes in first, so that the checks further down can show that the refused
        // one did not replace it.
        EXPECT_EQ("", set_error(s, c.key, c.good));
        EXPECT_EQ(message, set_error(s, c.key, c.bad));
        // The edge value has to pass the check made on applying as well, so the two checks cannot
        // disagree about the limit.
        EXPECT_EQ("", apply_error(s, rec));
        OptionType kind = OPT_STR;
        // Fills in the registered kind, which decides whether the kept value is read back as a
        // float or as an int.
        ASSERT_TRUE(s.parser.has_option(c.key, &kind));
        int i = 0;
        float f = 0.0f;
        if (kind == OPT_FLOAT) {
            EXPECT_TRUE(s.parser.get_float_option(c.key, f));
            // Exact comparison works because the good float values in the table are 0, 1 and 1.5,
            // which single precision holds exactly.
            EXPECT_EQ(std::stof(c.good), f);
        } else {
            EXPECT_TRUE(s.parser.get_int_option(c.key, i));
            EXPECT_EQ(std::stoi(c.good), i);
        }
        // A second setter is needed: in the first one the value set at priority 0 would outrank
        // the text entry, and the bad value would never be looked at.
        Setter text;
        std::istringstream in(c.key + " = " + c.bad + "\n");
        // Loading only files the entry; the range error is expected from update_config below.
        text.load(in, 2);
        Configuration from_text;
        EXPECT_EQ(message, apply_error(text, from_text));
    }
}

// These keys have no range check, so the largest int and a plain 0 must go through both setting
// and applying without an error.
TEST(ConfigurationSetter, UncheckedKeysTakeAnyNumber)
{
    Setter s;
    Configuration rec;
    s.set_option("preprocessor.ite_minimization_call_limit", "2147483647", 0);
    s.set_option("theory.la.lazy_expl_threshold", "4000000", 0);
    s.set_option("theory.arr.max_ext_lemmas", "0", 0);
    EXPECT_EQ("", apply_error(s, rec));
    EXPECT_EQ(2147483647, rec.preprocessor.ite_minimization_call_limit);
    EXPECT_EQ(4000000u, rec.theory.la.lazy_expl_threshold);
}

// The text lists the bad minmax_zero_mode first, yet random_seed is the one reported: the fixed
// order in which update_config visits the options decides, not the order of the text. The record
// is left partly updated after such an error.
TEST(ConfigurationSetter, FirstRangeErrorInApplyOrderStopsAndKeepsEarlierValues)
{
    Setter s;
    Configuration rec;
    std::istringstream text("theory.fp.minmax_zero_mode = 9\nrandom_seed = 0\n");
    s.load(text, 2);
    s.set_option("verbosity", "2", 0);
    s.set_option("theory.euf.dyn_ack_limit", "5", 0);
    EXPECT_EQ("invalid value for option random_seed: random_seed, value: 0 (any value other than 0)", apply_error(s, rec));
    EXPECT_EQ(2u, rec.verbosity);                      // visited before the error
    EXPECT_EQ(1000u, rec.theory.euf.dyn_ack_limit); // visited after it
}

// Several keys have twins in other parts of the record. Setting one of a pair and checking that
// the other keeps its default shows that a value did not land in the wrong place.
TEST(ConfigurationSetter, ValuesReachTheirFields)
{
    Setter s;
    Configuration rec;
    const std::pair<const char*, const char*> settings[] = {
        {"printer.defines_prefix", "tmp!"},
        {"debug.api_call_trace_filename", "t.smt2"},
        {"theory.euf.dyn_ack_threshold", "7"},
        {"dpll.restart_geometric_factor", "1.3"},
        {"theory.fp.bit_blast_mode", "0"},
        {"theory.fp.dpll.restart_initial", "11"},
        {"theory.bv.lazydpll.glucose_var_activity", "true"},
        {"dpll.preprocessor.subsumption_size_limit", "12"},
        {"theory.la.enabled", "false"},
    };
    for (const auto& kv : settings) {
        s.set_option(kv.first, kv.second, 0);
    }
    s.update_config(&rec);
    EXPECT_EQ("tmp!", rec.printer.defines_prefix);
    EXPECT_EQ("t.smt2", rec.api_call_trace_filename);
    EXPECT_EQ(7u, rec.theory.euf.dyn_ack_threshold);
    // Stored as the single-precision value, widened.
    EXPECT_EQ(static_cast<double>(1.3f), rec.dpll.restart_geometric_factor);
    // 1.3 has no exact binary form. The nearest float is 1.2999999523162842, and widening it to
    // double keeps that number instead of restoring 1.3.
    EXPECT_EQ(1.2999999523162842, rec.dpll.restart_geometric_factor);
    // The theory.fp keys are stored in the nested theory.fp.bv record, and theory.fp.dpll in its
    // lazydpll part. The separate theory.bv record keeps its default of 1.
    EXPECT_EQ(0, rec.theory.fp.bv.bit_blast_mode);
    EXPECT_EQ(1, rec.theory.bv.bit_blast_mode);
    EXPECT_EQ(11, rec.theory.fp.bv.lazydpll.restart_initial);
    EXPECT_EQ(200, rec.dpll.restart_initial);
    EXPECT_TRUE(rec.theory.bv.lazydpll.glucose_var_activity);
    EXPECT_FALSE(rec.dpll.glucose_var_activity);
    EXPECT_EQ(12, rec.dpll.preprocessor.subsumption_size_limit);
    EXPECT_FALSE(rec.theory.la.enabled);

    // Applying again gives the same record.
    Configuration again;
    s.update_config(&again);
    std::ostringstream a, b;
    // Comparing two dumps compares all dumped options at once, without naming each field.
    s.dump(&rec, a, "");
    s.dump(&again, b, "");
    EXPECT_EQ(a.str(), b.str());
}

// Settings are kept in a vector because they are applied in the order written, and two of the
// cases check that this order makes no difference.
struct ImplicationCase {
    std::vector<std::pair<std::string, std::string>> settings;
    bool proof_generation;
    bool toplevel_propagation;
    bool store_tlemmas;
};

// Interpolation or unsat core mode 1 turns proof generation on and top-level propagation off, even
// against explicit settings. Modes 2 and 3 only turn propagation off, and mode 2 also stores
// theory lemmas unless dpll.store_tlemmas was given. Proof generation asked for by itself leaves
// propagation on.
TEST(ConfigurationSetter, SomeOptionsImplyOthers)
{
    const ImplicationCase cases[] = {
        {{}, false, true, false},
        {{{"interpolation", "true"}}, true, false, false},
        {{{"interpolation", "true"}, {"proof_generation", "false"}, {"preprocessor.toplevel_propagation", "true"}},
         true,
         false,
         false},
        {{{"preprocessor.toplevel_propagation", "true"}, {"interpolation", "true"}}, true, false, false},
        {{{"interpolation", "false"}, {"proof_generation", "true"}}, true, true, false},
        {{{"unsat_core_generation", "1"}}, true, false, false},
        {{{"unsat_core_generation", "2"}}, false, false, true},
        {{{"unsat_core_generation", "2"}, {"dpll.store_tlemmas", "false"}}, false, false, false},
        {{{"unsat_core_generation", "3"}}, false, false, false},
        {{{"unsat_core_generation", "0"}, {"dpll.store_tlemmas", "true"}}, false, true, true},
    };
    for (const ImplicationCase& c : cases) {
        Setter s;
        std::string trace;
        for (const auto& kv : c.settings) {
            s.set_option(kv.first, kv.second, 0);
            trace += kv.first + "=" + kv.second + " ";
        }
        SCOPED_TRACE(trace);
        Configuration rec;
        s.update_config(&rec);
        EXPECT_EQ(c.proof_generation, rec.proof_generation);
        EXPECT_EQ(c.toplevel_propagation, rec.preprocessor.toplevel_propagation);
        EXPECT_EQ(c.store_tlemmas, rec.dpll.store_tlemmas);
        // Only the record changes, never the parser's values.
        bool given = false;
        for (const auto& kv : c.settings) {
            given = given || kv.first == "proof_generation";
        }
        // get_flag_option tells whether a key was given, not its value. In the third case
        // proof_generation is set to "false" and still counts as given; in the second it is only
        // implied, so the parser must not know of it.
        EXPECT_EQ(given, s.parser.get_flag_option("proof_generation"));
    }
}

#if BRON_MACOS_BUILD
// The implied setting wins even over an explicit "false" for enable_nonlinear.
TEST(ConfigurationSetter, NonlinearStratificationTurnsOnNonlinear)
{
    Setter s;
    s.set_option("theory.arr.enable_nonlinear", "false", 0);
    s.set_option("theory.arr.enable_nonlinear_strat", "true", 0);
    Configuration rec;
    s.update_config(&rec);
    EXPECT_TRUE(rec.theory.arr.enable_nonlinear);
}
#endif

// An environment is built from a fresh copy of the handle's record, so an
// implied setting goes away with the option that implied it.
TEST(ConfigurationSetter, ImplicationsDoNotStickToTheHandle)
{
    Setter s;
    Configuration handle;
    s.set_option("interpolation", "true", 0);
    s.set_option("unsat_core_generation", "2", 0);
    Configuration first;
    // The handle is only the source; the copy and the implied settings go into the second
    // argument.
    s.update_config_copy(handle, &first);
    EXPECT_TRUE(first.proof_generation);
    EXPECT_FALSE(first.preprocessor.toplevel_propagation);
    EXPECT_TRUE(first.dpll.store_tlemmas);

    // The same setter is reused with the options switched off, so an implication left behind in
    // the setter or in the handle would show up in the second record.
    s.set_option("interpolation", "false", 0);
    s.set_option("unsat_core_generation", "0", 0);
    Configuration second;
    s.update_config_copy(handle, &second);
    EXPECT_FALSE(second.proof_generation);
    EXPECT_TRUE(second.preprocessor.toplevel_propagation);
    EXPECT_FALSE(second.dpll.store_tlemmas);

    // The handle's own record never saw the implications.
    EXPECT_FALSE(handle.proof_generation);
    EXPECT_TRUE(handle.preprocessor.toplevel_propagation);
    // The dpll part points back to the record that holds it. After copying, the pointer must name
    // the new record, or it would still refer to the handle.
    EXPECT_EQ(&second, second.dpll.parent);
}

// Options that were not set must not be written over the record's defaults, so a dump of the
// applied record equals that of a fresh one.
TEST(ConfigurationSetter, NothingSetLeavesTheRecordAlone)
{
    Setter s;
    Configuration defaults, rec;
    s.update_config(&rec);
    std::ostringstream a, b;
    s.dump(&defaults, a, "");
    s.dump(&rec, b, "");
    EXPECT_EQ(a.str(), b.str());
}

// A lower priority number outranks a higher one. At equal priority the active section wins over
// the unnamed one.
TEST(ConfigurationSetter, PrioritiesOfTextAndApiValues)
{
    Setter s;
    std::istringstream text("verbosity = 1\n[mine]\nverbosity = 2\n");
    s.load(text, 2);
    s.set_active_config("mine");
    Configuration rec;
    s.update_config(&rec);
    EXPECT_EQ(2u, rec.verbosity); // the active section wins over the unnamed one

    // The record still holds 2 from the step before, so reading 0 proves that the value was
    // written and is not just the default.
    s.set_option("verbosity", "0", 0);
    s.update_config(&rec);
    EXPECT_EQ(0u, rec.verbosity); // an API value wins over both

    // Here the API value is set before the text is loaded. Priority 0 must still beat priority 2,
    // so rank counts and not the time of arrival.
    Setter other;
    other.set_option("verbosity", "1", 0);
    std::istringstream later("verbosity = 2\n");
    other.load(later, 2);
    other.update_config(&rec);
    EXPECT_EQ(1u, rec.verbosity); // whatever the order
}

// Declared early because the next test needs it, while its definition stands with the tests for
// configuration text.
std::string sections_text(const ConfigurationSetter& s);

// A value set for a key replaces the text entries it outranks, so a bad entry
// does not fail every later application.
TEST(ConfigurationSetter, SettingAnOptionAgainReplacesABadTextEntry)
{
    // The priority is the one given to set_option. The text is loaded at 2, so 0 and 1 outrank it
    // and 2 ties with it, which is enough to replace an entry.
    struct Case {
        const char* text;
        const char* key;
        const char* value;
        int priority;
        const char* sections; // left filed afterwards
    };
    // Only entries for the same key go away: the third case keeps model_generation. The fourth
    // files its entry under both s and b, and both copies must be removed while the emptied
    // sections stay.
    const Case cases[] = {
        {"verbosity = x\n", "verbosity", "1", 0, "[]\n"},
        {"verbosity = x\n", "verbosity", "1", 2, "[]\n"},
        {"[s]\nverbosity = 9x\nmodel_generation = true\n", "verbosity", "1", 0,
         "[]\n[s] model_generation=true@2;\n"},
        {"[s, b]\nrandom_seed = -1\n", "random_seed", "7", 1, "[]\n[b]\n[s]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Setter s;
        std::istringstream text(c.text);
        s.load(text, 2);
        s.set_active_config("s");
        Configuration rec;
        // Shows that the entry really blocks applying; otherwise the success after set_option
        // would prove nothing.
        EXPECT_ANY_THROW(s.update_config(&rec));
        s.set_option(c.key, c.value, c.priority);
        EXPECT_EQ("", apply_error(s, rec));
        EXPECT_EQ(c.sections, sections_text(s));
    }
    // An entry the new value does not outrank stays, and still wins.
    Setter s;
    std::istringstream text("verbosity = 2\n");
    s.load(text, 1);
    // Text loaded at priority 1 outranks this value set at 2, so the entry stays filed and the
    // record gets 2, not 1.
    s.set_option("verbosity", "1", 2);
    Configuration rec;
    s.update_config(&rec);
    EXPECT_EQ(2u, rec.verbosity);
}

// Configuration text keeps neither line breaks nor the blanks around a
// value, so string values holding them are refused where they are set.
TEST(ConfigurationSetter, StringValuesThatTextCannotKeepAreRefused)
{
    // Covers line breaks at either end and inside, a lone carriage return, and blanks or tabs at
    // the edges. Blanks within a value are allowed, as DumpedTextReadsBack shows.
    for (const char* value : {"a\nverbosity = 2", "x\r", "\n", "p\r\nq", "  spaced prefix ", " x", "x\t", " "}) {
        Setter s;
        try {
            s.set_option("printer.defines_prefix", value, 0);
            ADD_FAILURE() << "accepted";
        } catch (const OptionParser::error& e) {
            EXPECT_EQ("bad value for option: printer.defines_prefix, value: " + std::string(value), e.what());
        }
        // The refused value must leave the option unset, not merely raise an error.
        EXPECT_FALSE(s.parser.get_flag_option("printer.defines_prefix"));
    }
    // A record changed directly still dumps one line per entry.
    Setter s;
    Configuration rec;
    // Writing to the field bypasses the check in set_option, so dump has to cope with the line
    // break itself. It cuts the value there and writes "printer.defines_prefix = p".
    rec.printer.defines_prefix = "p\nverbosity = 2";
    std::ostringstream text;
    s.dump(&rec, text, "");
    EXPECT_NE(std::string::npos, text.str().find("printer.defines_prefix = p\n"));
    Setter back;
    std::istringstream in(text.str());
    back.load(in, 2);
    Configuration again;
    back.update_config(&again);
    // If the rest of the value were dumped as well, it would read back as an entry of its own and
    // set verbosity to 2.
    EXPECT_EQ(0u, again.verbosity);
    EXPECT_EQ("p", again.printer.defines_prefix);
}

// Naming a section that does not exist is no error, and the entries of the unnamed section still
// apply.
TEST(ConfigurationSetter, UndefinedActiveSectionIsIgnored)
{
    Setter s;
    std::istringstream text("model_generation = true\n");
    s.load(text, 2);
    s.set_active_config("nowhere");
    Configuration rec;
    EXPECT_EQ("", apply_error(s, rec));
    EXPECT_TRUE(rec.model_generation);
}

#if BRON_MACOS_BUILD

TEST(ConfigurationSetter, FirstBadEntryStopsTheParse)
{
    Setter s;
    std::istringstream text("nope = 1\nverbosity = 2\n");
    s.load(text, 2);
    Configuration rec;
    EXPECT_EQ("unknown option: nope, value: 1", apply_error(s, rec));
    // The valid entry after the bad one never reaches the parser on this build.
    EXPECT_FALSE(s.parser.get_flag_option("verbosity"));
}

#else

// The report is compared as a whole, so the count, the order of the messages and the lack of a
// final line break all matter.
struct CollectCase {
    std::string text;
    std::string active;
    std::string report; // empty: no error
};

// Errors of the unnamed section come first, then those of the active one. Sections that are not
// active are not parsed, so the bad verbosity in s is reported only when s is active. The same bad
// key in two parsed sections counts twice.
TEST(ConfigurationSetter, EveryBadEntryIsReportedAtOnce)
{
    const CollectCase cases[] = {
        {"verbosity = 1\n", "", ""},
        {"nope = 1\n[s]\nverbosity = x\n", "s",
         "2 error(s) while parsing the configuration file:\n"
         "unknown option: nope, value: 1\n"
         "bad value for option: verbosity, value: x"},
        {"nope = 1\n[s]\nverbosity = x\n", "", "1 error(s) while parsing the configuration file:\n"
                                              "unknown option: nope, value: 1"},
        {"nope = 1\n[s]\nverbosity = x\n", "other", "1 error(s) while parsing the configuration file:\n"
                                                   "unknown option: nope, value: 1"},
        {"bad = 1\n[a]\nbad = 1\n", "a", "2 error(s) while parsing the configuration file:\n"
                                         "unknown option: bad, value: 1\n"
                                         "unknown option: bad, value: 1"},
    };
    for (const CollectCase& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.active);
        Setter s;
        std::istringstream text(c.text);
        s.load(text, 2);
        s.set_active_config(c.active);
        Configuration rec;
        std::string report;
        try {
            s.update_config(&rec);
        } catch (ConfigurationSetter::warning& w) {
            report = w.what();
        }
        EXPECT_EQ(c.report, report);
    }
}

// Parsing goes on past bad entries, so the good ones before and after them are stored in the
// parser. The warning is thrown before anything is copied, so the record keeps its defaults.
TEST(ConfigurationSetter, GoodEntriesAroundBadOnesReachTheParserButNotTheRecord)
{
    Setter s;
    std::istringstream text("model_generation = true\nnope = 1\nverbosity = 2\nrandom_seed = -3\n");
    s.load(text, 2);
    Configuration rec;
    EXPECT_THROW(s.update_config(&rec), ConfigurationSetter::warning);
    int v = 0;
    EXPECT_TRUE(s.parser.get_int_option("verbosity", v));
    EXPECT_EQ(2, v);
    EXPECT_TRUE(s.parser.get_flag_option("model_generation"));
    EXPECT_EQ(0u, rec.verbosity);
    EXPECT_FALSE(rec.model_generation);
}

#endif

//-----------------------------------------------------------------------------
// Configuration text
//-----------------------------------------------------------------------------

// The sections as text: "[name] key=value@priority; ..." per section, by name.
std::string sections_text(const ConfigurationSetter& s)
{
    // Sorting by name makes the result independent of how the setter orders its sections. Entries
    // within a section keep the order in which they were filed.
    std::map<std::string, std::string> by_name;
    for (auto it = s.sections.begin(); it != s.sections.end(); ++it) {
        std::string entries;
        for (const ConfigurationSetter::OptEntry& e : it->second) {
            entries += " " + e.name + "=" + e.value + "@" + std::to_string(e.priority) + ";";
        }
        by_name[it->first] = entries;
    }
    std::string out;
    for (const auto& kv : by_name) {
        out += "[" + kv.first + "]" + kv.second + "\n";
    }
    return out;
}

// A line is split at its first "=", so "k = x = y" gives the value "x = y", and a line without one
// gets an empty value. "#" starts a comment only at the beginning of a line. "[default]" alone
// returns to the unnamed section, but inside a list it is an ordinary name. The unnamed section
// exists from the start, hence the leading "[]".
TEST(ConfigurationSetter, LoadFilesEntriesBySection)
{
    struct Case {
        std::string text;
        std::string sections;
    };
    const Case cases[] = {
        {"", "[]\n"},
        {"a = 1\nb=2", "[] a=1@2; b=2@2;\n"},
        {"k = x = y\n", "[] k=x = y@2;\n"},
        {"flag\n", "[] flag=@2;\n"},
        {"= v\n", "[] =v@2;\n"},
        {"  k\t=\tv \r\n\r\n \t \n", "[] k=v@2;\n"},
        {"# comment\n  # indented comment\nk = v # kept\n", "[] k=v # kept@2;\n"},
        {"[s]\na=1\n[default]\nb=2\n", "[] b=2@2;\n[s] a=1@2;\n"},
        {"[ spaced ]\r\na=1\n", "[]\n[spaced] a=1@2;\n"},
        {"[x, y]\nk=v\n[z]\nm=n\n", "[]\n[x] k=v@2;\n[y] k=v@2;\n[z] m=n@2;\n"},
        {"[a, default]\nk=v\n", "[]\n[a] k=v@2;\n[default] k=v@2;\n"},
        {"[empty]\n", "[]\n[empty]\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigurationSetter s;
        std::istringstream in(c.text);
        s.load(in, 2);
        EXPECT_EQ(c.sections, sections_text(s));
    }
}

// An unclosed bracket, a blank header or an empty name anywhere in a list is refused. The message
// shows the header without the blanks around it.
TEST(ConfigurationSetter, MalformedHeadersFail)
{
    const char* const headers[] = {"[", "[x", "[   ]", "[a,,b]", "[,a]", "[a,]", "[a, ,b]"};
    for (const char* header : headers) {
        SCOPED_TRACE(header);
        ConfigurationSetter s;
        // The header stands between two good lines: k must be filed already when the error is
        // thrown, and m must not be reached.
        std::istringstream in(std::string("k=1\n  ") + header + "  \nm=2\n");
        try {
            s.load(in, 2);
            ADD_FAILURE() << "accepted";
        } catch (OptionParser::error& e) {
            EXPECT_EQ(std::string("bad format of configuration file: ") + header + ", value: ", e.what());
        }
        ASSERT_EQ(1u, s.sections[""].size()); // entries before the bad line stay
        EXPECT_EQ("k", s.sections[""][0].name);
    }
}

// Loading the same key twice keeps both entries, each with the priority of its own load, and
// leaves the choice between them to update_config.
TEST(ConfigurationSetter, LoadingAppends)
{
    ConfigurationSetter s;
    std::istringstream first("k=1\n"), second("k=1\n");
    s.load(first, 2);
    s.load(second, 3);
    EXPECT_EQ("[] k=1@2; k=1@3;\n", sections_text(s));

    std::istringstream failed("k=2\n");
    // A stream that has already failed yields no lines; load must neither throw nor disturb what
    // was filed before.
    failed.setstate(std::ios::failbit);
    s.load(failed, 2);
    EXPECT_EQ("[] k=1@2; k=1@3;\n", sections_text(s));
}

TEST(ConfigurationSetter, DefaultTextFilesNothing)
{
    ConfigurationSetter s;
    s.load_default();
    EXPECT_EQ("[]\n", sections_text(s));
    EXPECT_STREQ("# default configuration settings (empty)\n", bron_default_config[0]);
    // The default text is an array of lines ended by a null pointer, so a reader has to stop
    // there.
    EXPECT_EQ(nullptr, bron_default_config[1]);
}

TEST(ConfigurationSetter, DumpOfTheDefaultRecord)
{
    ConfigurationSetter bare; // dumping needs no registered option
    Configuration rec;
    std::ostringstream out;
    bare.dump(&rec, out, "");
    std::string expected;
    for (const std::string& line : read_lines(std::string(BRON_TEST_DATA_DIR "/foundation/data/config_dump_") + build_name + ".txt")) {
        // read_lines strips the line breaks, so each is put back to compare the dump byte for
        // byte.
        expected += line + "\n";
    }
    EXPECT_EQ(expected, out.str());
    EXPECT_EQ(0u, out.str().find("verbosity = 0\n"));
    EXPECT_NE(std::string::npos, out.str().find("\nrandom_seed = 91648253\n"));
    EXPECT_NE(std::string::npos, out.str().find("\ndpll.branching_random_frequency = 0.001\n"));
    // An empty string value still leaves the blank after "=", so the expected dump file has to
    // keep that trailing blank.
    EXPECT_NE(std::string::npos, out.str().find("\nprinter.defines_prefix = \n"));

    std::ostringstream headed;
    bare.dump(&rec, headed, "mine");
    // The header line takes 7 characters and "verbosity = 0" with its line break 14, which gives
    // the 21 compared here.
    EXPECT_EQ("[mine]\nverbosity = 0\n", headed.str().substr(0, 21));
}

TEST(ConfigurationSetter, DumpKeysMatchTheRegisteredOnes)
{
    Setter s;
    Configuration rec;
    std::ostringstream out;
    s.dump(&rec, out, "");
    int count = 0;
    for (const std::string& line : split(out.str(), '\n')) {
        if (line.empty()) {
            continue;
        }
        ++count;
        // Cuts the line at the first " = " and looks up the key before it, so a dumped name that
        // was never registered fails here.
        EXPECT_TRUE(s.parser.has_option(line.substr(0, line.find(" = ")), nullptr)) << line;
    }
    EXPECT_EQ(option_count, count);
}

// Records which overload each key went to.
struct TypeRecorder : ConfigurationSetter::ConfigEntryPrinter {
    // Mutable because the call operators are const and still have to record what they were given.
    mutable std::map<std::string, std::string> types;
    void operator()(std::ostream&, const std::string& n, bool) const override { types[n] = "bool"; }
    void operator()(std::ostream&, const std::string& n, int) const override { types[n] = "int"; }
    void operator()(std::ostream&, const std::string& n, unsigned int) const override { types[n] = "unsigned"; }
    void operator()(std::ostream&, const std::string& n, double) const override { types[n] = "double"; }
    void operator()(std::ostream&, const std::string& n, const std::string&) const override { types[n] = "string"; }
};

// An overload picked by a wrong field type would still print plausible text, so the types
// themselves are compared with the registered kinds.
TEST(ConfigurationSetter, DumpHandsEachValueToItsTypesPrinter)
{
    Setter s;
    Configuration rec;
    TypeRecorder rec_types;
    std::ostringstream out;
    s.dump(&rec, out, rec_types);
    EXPECT_TRUE(out.str().empty());
    std::map<std::string, int> per_type;
    for (const auto& kv : rec_types.types) {
        ++per_type[kv.second];
        const Option* opt = s.parser.get_option(kv.first);
        ASSERT_NE(nullptr, opt) << kv.first;
        // There is no unsigned kind to match: keys printed as unsigned are registered as int, so
        // both fall into the last branch.
        const std::string expected_kind = kv.second == "bool"     ? "bool"
                                          : kv.second == "double" ? "float"
                                          : kv.second == "string" ? "string"
                                                                  : "int";
        EXPECT_EQ(expected_kind, kind_names[opt->get_kind()]) << kv.first;
    }
    // These are the four keys named below; a field changed between int and unsigned alters the
    // count.
    EXPECT_EQ(4, per_type["unsigned"]);
    EXPECT_EQ(2, per_type["string"]);
    EXPECT_EQ("unsigned", rec_types.types["verbosity"]);
    EXPECT_EQ("unsigned", rec_types.types["theory.euf.dyn_ack_threshold"]);
    EXPECT_EQ("unsigned", rec_types.types["theory.euf.dyn_ack_limit"]);
    EXPECT_EQ("unsigned", rec_types.types["theory.la.lazy_expl_threshold"]);
}

// Counts the flushes that reach the buffer.
struct SyncCounter : std::stringbuf {
    int syncs = 0;
    // Flushing an ostream calls this on its buffer, so counting here counts flushes and not
    // writes.
    int sync() override
    {
        ++syncs;
        return std::stringbuf::sync();
    }
};

TEST(ConfigurationSetter, DumpFlushesTheStreamAfterTheLastEntry)
{
    ConfigurationSetter bare;
    Configuration rec;
    // Writes nothing and does not flush, so the count comes from dump alone.
    TypeRecorder printer;
    SyncCounter buf;
    std::ostream out(&buf);
    bare.dump(&rec, out, printer);
    // Exactly one flush is expected; flushing after each entry would give a far higher count.
    EXPECT_EQ(1, buf.syncs);
}

TEST(ConfigurationSetter, DumpedTextReadsBack)
{
    Setter s;
    // 1.25 and 0.5 are exact in single precision, so they survive being written as text and read
    // again. The double blank inside the prefix must survive too.
    const std::pair<const char*, const char*> settings[] = {
        {"verbosity", "2"},
        {"printer.defines_prefix", "inner  blanks"},
        {"dpll.restart_geometric_factor", "1.25"},
        {"theory.fp.dpll.branching_random_frequency", "0.5"},
        {"theory.bv.eager", "false"},
        {"theory.la.lazy_expl_threshold", "3"},
    };
    for (const auto& kv : settings) {
        s.set_option(kv.first, kv.second, 0);
    }
    Configuration rec;
    s.update_config(&rec);
    std::ostringstream text;
    s.dump(&rec, text, "saved");

    Setter back;
    std::istringstream in(text.str());
    back.load(in, 2);
    // The text was dumped under [saved], so without this its entries would be filed but not
    // applied, and the defaults would come back.
    back.set_active_config("saved");
    Configuration again;
    back.update_config(&again);
    std::ostringstream again_text;
    back.dump(&again, again_text, "saved");
    EXPECT_EQ(text.str(), again_text.str());
    EXPECT_EQ("inner  blanks", again.printer.defines_prefix);
    EXPECT_EQ(1.25, again.dpll.restart_geometric_factor);
}

} // namespace
} // namespace bron
