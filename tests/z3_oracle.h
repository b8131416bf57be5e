#ifndef BRON_TESTS_Z3_ORACLE_H
#define BRON_TESTS_Z3_ORACLE_H

// z3 (and cvc5) run as programs on a script: independent answers for tests.
// A test that needs one starts with BRON_REQUIRE_ORACLE: it skips where the
// program is not installed, but fails when CI is set, since CI installs them
// (scripts/deps.sh) and a skip there would pass silently.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

namespace bron {
namespace test {

inline bool program_installed(const char* name)
{
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool z3_installed() { return program_installed("z3"); }

// A script file for the oracles, removed when the test leaves its scope
// (also through a failed ASSERT), so runs leave nothing in the temp folder.
struct ScratchFile {
    std::string path;
    explicit ScratchFile(std::string p) : path(std::move(p)) {}
    ScratchFile(ScratchFile const&) = delete;
    ScratchFile& operator=(ScratchFile const&) = delete;
    ~ScratchFile() { std::remove(path.c_str()); }
};

// Whether a missing oracle is a failure rather than a skip.
inline bool oracle_required()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && ci[0] != '\0';
}

// In a test body or SetUp: returns from it, skipped or failed, when the
// program is missing.
#define BRON_REQUIRE_ORACLE(name)                                                    \
    do {                                                                             \
        if (!::bron::test::program_installed(name)) {                                \
            if (::bron::test::oracle_required()) {                                   \
                FAIL() << name << " not installed (CI is set: scripts/deps.sh installs it)"; \
            }                                                                        \
            GTEST_SKIP() << name << " not installed";                                \
        }                                                                            \
    } while (0)

// z3's answer to a script: its output, trimmed.
inline std::string run_z3(const std::string& script)
{
    char path[] = "/tmp/brontal_oracle_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) {
        return "<no temp file>";
    }
    close(fd);
    std::ofstream(path) << script;
    std::string cmd = std::string("z3 -smt2 ") + path + " 2>&1";
    std::string result;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof(buf), p) != nullptr) {
            result += buf;
        }
        pclose(p);
    }
    std::remove(path);
    while (!result.empty() && (result.back() == '\n' || result.back() == '\r')) {
        result.pop_back();
    }
    return result;
}

// z3 confirms all-SAT cubes: each satisfiable with `context` and, when the
// enumeration finished, together covering it (no model outside them).
inline void expect_cubes_hold(const std::string& context, const std::vector<std::string>& cubes,
                              bool complete)
{
    std::string script = context;
    std::string expected;
    for (const std::string& cube : cubes) {
        script += "(push)(assert " + cube + ")(check-sat)(pop)";
        expected += "sat\n";
    }
    if (complete) {
        for (const std::string& cube : cubes) {
            script += "(assert (not " + cube + "))";
        }
        script += "(check-sat)";
        expected += "unsat\n";
    }
    if (!expected.empty()) {
        expected.pop_back();
        EXPECT_EQ(expected, run_z3(script)) << script;
    }
}

// A solver program's answers on a script file, one per check: 1 sat, 0 unsat,
// -1 unknown; other lines (errors, values) are left out.
inline std::vector<int> solver_answers(const std::string& command, const std::string& path)
{
    std::vector<int> answers;
    if (FILE* p = popen((command + " " + path + " 2>/dev/null").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof(buf), p) != nullptr) {
            const std::string line(buf);
            if (line.rfind("unsat", 0) == 0) {
                answers.push_back(0);
            } else if (line.rfind("sat", 0) == 0) {
                answers.push_back(1);
            } else if (line.rfind("unknown", 0) == 0) {
                answers.push_back(-1);
            }
        }
        pclose(p);
    }
    return answers;
}

// A number for runs by hand from the environment, else the CI default.
inline unsigned knob(const char* name, unsigned fallback)
{
    const char* text = std::getenv(name);
    return text != nullptr && text[0] != '\0' ? static_cast<unsigned>(std::strtoul(text, nullptr, 10)) : fallback;
}

// One item of an options knob: key=value, or a bare key without a value.
struct KnobOption {
    std::string key;
    std::string value;
    bool has_value;
};

// The comma-separated items of an options knob for runs by hand (none when unset).
inline std::vector<KnobOption> knob_options(const char* name)
{
    const char* text = std::getenv(name);
    std::istringstream items(text != nullptr ? text : "");
    std::vector<KnobOption> out;
    std::string kv;
    while (std::getline(items, kv, ',')) {
        const std::size_t eq = kv.find('=');
        out.push_back({kv.substr(0, eq), eq == std::string::npos ? "" : kv.substr(eq + 1), eq != std::string::npos});
    }
    return out;
}

} // namespace test
} // namespace bron

#endif
