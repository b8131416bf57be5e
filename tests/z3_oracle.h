#ifndef BRON_TESTS_Z3_ORACLE_H
#define BRON_TESTS_Z3_ORACLE_H

// z3 run as a program on a script: an independent answer for tests. Tests
// that need it skip where z3 is not installed.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <unistd.h>

namespace bron {
namespace test {

inline bool z3_installed()
{
    return std::system("command -v z3 >/dev/null 2>&1") == 0;
}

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

} // namespace test
} // namespace bron

#endif
