// Time and peak memory of the SMT-LIB v2 readers on deeply nested verbatim
// text (get-value arguments, :pattern values, arguments of an unknown
// command) and on one distinct over n constants, each case in a child
// process of its own so that its peak resident size is its own.
// Usage: bench_smtlib2_nesting [CASE SIZE]   (without arguments: every case
// at depth 10^3, 10^4, 10^5 and distinct at n = 10^3, 10^4)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "api/brontal.h"

namespace {

std::string nested(long depth, const std::string& inner)
{
    return std::string(depth, '(') + inner + std::string(depth, ')');
}

// The script of one case, and whether reading it must fail.
std::string script(const std::string& name, long size, bool& must_fail)
{
    must_fail = false;
    const std::string decl = "(declare-fun x () Int)(declare-fun p () Bool)\n";
    if (name == "get-value") {
        return decl + "(assert p)(check-sat)(get-value (" + nested(size, "x") + "))\n";
    }
    if (name == "pattern" || name == "named-list" || name == "annotated-list") {
        return decl + "(assert (! p :named n :pattern " + nested(size, "x") + "))\n";
    }
    if (name == "unknown-command") {
        must_fail = true;
        return decl + "(frobnicate " + nested(size, "x") + ")\n";
    }
    if (name == "distinct") {
        std::string s;
        for (long i = 0; i < size; ++i) {
            s += "(declare-fun x" + std::to_string(i) + " () Int)";
        }
        s += "\n(assert (distinct";
        for (long i = 0; i < size; ++i) {
            s += " x" + std::to_string(i);
        }
        return s + "))\n";
    }
    std::fprintf(stderr, "unknown case %s\n", name.c_str());
    std::exit(2);
}

// Reads the case's script once through the C interface; 0 when the reader
// answered as it must.
int run(const std::string& name, long size)
{
    bool must_fail = false;
    std::string text = script(name, size, must_fail);
    bron_config cfg = bron_create_config();
    bron_env env = bron_create_env(cfg);
    bron_destroy_config(cfg);
    auto start = std::chrono::steady_clock::now();
    bool ok = false;
    if (name == "named-list" || name == "annotated-list") {
        size_t n = 0;
        char** texts = nullptr;
        bron_term* terms = nullptr;
        int rc = name == "named-list" ? bron_named_list_from_smtlib2(env, text.c_str(), &n, &texts, &terms)
                                      : bron_annotated_list_from_smtlib2(env, text.c_str(), &n, &terms, &texts);
        ok = rc == 0;
        std::size_t count = name == "named-list" ? n : 2 * n;
        for (std::size_t i = 0; ok && i < count; ++i) {
            bron_free(texts[i]);
        }
        bron_free(texts);
        bron_free(terms);
    } else {
        ok = !BRON_ERROR_TERM(bron_from_smtlib2(env, text.c_str())) != must_fail;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!ok) {
        std::fprintf(stderr, "%s %ld: %s\n", name.c_str(), size, bron_last_error_message(env));
    }
    bron_destroy_env(env);
    std::printf("%-16s %8ld %10.3f s", name.c_str(), size, seconds);
    std::fflush(stdout);
    return ok ? 0 : 1;
}

// Runs one case in a child and adds its peak resident size to the line.
int run_child(const std::string& name, long size)
{
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        std::_Exit(run(name, size));
    }
    int status = 0;
    struct rusage usage;
    std::memset(&usage, 0, sizeof usage);
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid) {
        std::perror("fork");
        return 1;
    }
    std::printf(" %10.1f MB%s\n", usage.ru_maxrss / 1024.0,
                WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "  FAILED");
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3) {
        return run_child(argv[1], std::atol(argv[2]));
    }
    int failures = 0;
    std::printf("%-16s %8s %12s %13s\n", "case", "size", "time", "peak memory");
    for (const char* name : {"get-value", "pattern", "unknown-command", "named-list", "annotated-list"}) {
        for (long depth : {1000L, 10000L, 100000L}) {
            failures += run_child(name, depth) != 0;
        }
    }
    for (long n : {1000L, 10000L}) {
        failures += run_child("distinct", n) != 0;
    }
    return failures == 0 ? 0 : 1;
}
