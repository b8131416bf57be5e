// Development tool: reads a DIMACS CNF file into the DPLL engine and answers
// like a SAT competition solver ("s SATISFIABLE" with the model as "v" lines,
// or "s UNSATISFIABLE"; exit code 10 or 20). The reader is strict, so that an
// answer is always about the file as written: a malformed file prints an
// error and exits with 1.
// Usage: bench_dpll_dimacs [file.cnf [mode [key=value ...]]]   (standard input
// without a file; mode is the SAT preprocessor mode, 0, 1 or 2; the options are
// the library's, e.g. dpll.restart_strategy=1)
#include <cctype>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "foundation/exception.h"

namespace {

// Most variables a file may declare: literals must fit the engine's encoding.
const long long MAX_VARS = 1LL << 26;

class DimacsReader {
public:
    DimacsReader(std::istream& in, bron::DpllSolver& s) : in_(in), s_(s) {}

    // Reads the whole input into the engine; throws bron::Exception with the
    // line of the first fault.
    void read()
    {
        std::string tok;
        bool open = false;
        while (next(tok)) {
            if (tok == "%") {
                // SATLIB trailer: "%" then "0" ends the input.
                if (next(tok) && tok != "0") {
                    fail("expected 0 after %");
                }
                break;
            }
            if (tok == "p") {
                header();
                continue;
            }
            if (!header_seen_) {
                fail("clause before the \"p cnf\" header");
            }
            long long v = number(tok, "literal");
            if (v == 0) {
                end_clause();
                open = false;
                continue;
            }
            long long a = v < 0 ? -v : v;
            if (a > vars_) {
                fail("literal " + tok + " outside the declared " + std::to_string(vars_) + " variables");
            }
            mention(a);
            lits_.push_back(static_cast<int>(v));
            open = true;
        }
        if (!header_seen_) {
            throw bron::Exception("no \"p cnf\" header");
        }
        if (open) {
            throw bron::Exception("end of input: last clause not ended by 0");
        }
        if (clauses_ != declared_clauses_) {
            throw bron::Exception("end of input: ") << clauses_ << " clauses for " << declared_clauses_
                                                    << " declared";
        }
        load();
    }

    long long vars() const { return vars_; }

    // The engine's variable for file variable v (1-based), -1 when no clause mentions it.
    int engine_var_of(long long v) const
    {
        std::size_t i = static_cast<std::size_t>(v - 1);
        return i < engine_vars_.size() ? engine_vars_[i] : -1;
    }

private:
    [[noreturn]] void fail(std::string const& what) const
    {
        throw bron::Exception("line ") << line_ << ": " << what;
    }

    // The next token; a line whose first token begins with 'c' is a comment.
    bool next(std::string& tok)
    {
        tok.clear();
        int ch;
        while ((ch = in_.get()) != EOF) {
            if (ch == '\n') {
                ++line_;
                line_start_ = true;
                continue;
            }
            if (std::isspace(ch) != 0) {
                continue;
            }
            if (line_start_ && ch == 'c') {
                while ((ch = in_.get()) != EOF && ch != '\n') {
                }
                ++line_;
                continue;
            }
            line_start_ = false;
            tok.push_back(static_cast<char>(ch));
            while ((ch = in_.peek()) != EOF && std::isspace(ch) == 0) {
                tok.push_back(static_cast<char>(in_.get()));
            }
            return true;
        }
        return false;
    }

    // Whether only blanks remain on the current line (consumed).
    bool rest_of_line_blank()
    {
        int ch;
        while ((ch = in_.peek()) != EOF && ch != '\n' && std::isspace(ch) != 0) {
            in_.get();
        }
        return ch == EOF || ch == '\n';
    }

    // A decimal integer, optionally negative, without overflow.
    long long number(std::string const& tok, char const* what) const
    {
        std::size_t i = tok[0] == '-' ? 1 : 0;
        if (i == tok.size()) {
            fail(std::string("bad ") + what + " \"" + tok + "\"");
        }
        long long n = 0;
        for (; i < tok.size(); ++i) {
            if (std::isdigit(static_cast<unsigned char>(tok[i])) == 0) {
                fail(std::string("bad ") + what + " \"" + tok + "\"");
            }
            if (n > MAX_VARS * 16) {
                fail(std::string(what) + " " + tok + " out of range");
            }
            n = n * 10 + (tok[i] - '0');
        }
        return tok[0] == '-' ? -n : n;
    }

    void header()
    {
        if (header_seen_) {
            fail("second \"p\" line");
        }
        int line = line_;
        std::string fmt;
        std::string v;
        std::string c;
        if (!next(fmt) || line_ != line || fmt != "cnf" || !next(v) || line_ != line || !next(c) ||
            line_ != line) {
            fail("header is not \"p cnf <variables> <clauses>\"");
        }
        // A fourth token would otherwise be read as the first literal.
        if (!rest_of_line_blank()) {
            fail("header is not \"p cnf <variables> <clauses>\": more on the line");
        }
        vars_ = number(v, "variable count");
        declared_clauses_ = number(c, "clause count");
        if (vars_ < 0 || declared_clauses_ < 0) {
            fail("negative count in the header");
        }
        if (vars_ > MAX_VARS) {
            fail("more than " + std::to_string(MAX_VARS) + " variables");
        }
        header_seen_ = true;
    }

    void mention(long long v)
    {
        std::size_t i = static_cast<std::size_t>(v - 1);
        if (i >= engine_vars_.size()) {
            engine_vars_.resize(i + 1, -1);
        }
        engine_vars_[i] = 0;
    }

    void end_clause()
    {
        ++clauses_;
        if (clauses_ > declared_clauses_) {
            fail("more clauses than the " + std::to_string(declared_clauses_) + " declared");
        }
        lits_.push_back(0);
    }

    // Engine variables are made only for the variables clauses mention, so a
    // declared range no clause uses costs nothing (any value suits it); they
    // are made in the file's numbering, which the branching heuristic's ties follow.
    void load()
    {
        for (int& e : engine_vars_) {
            e = e < 0 ? -1 : s_.new_var();
        }
        std::vector<bron::dpll::Lit> clause;
        for (int l : lits_) {
            if (l == 0) {
                s_.add_clause_inplace(clause, false, false);
                clause.clear();
            } else {
                clause.push_back(bron::dpll::mk_lit(engine_var_of(l < 0 ? -l : l), l < 0));
            }
        }
    }

    std::istream& in_;
    bron::DpllSolver& s_;
    int line_ = 1;
    bool line_start_ = true;
    bool header_seen_ = false;
    long long vars_ = 0;
    long long declared_clauses_ = 0;
    long long clauses_ = 0;
    // File variable (0-based) to engine variable, -1 when unmentioned.
    std::vector<int> engine_vars_;
    // The clauses' literals as read, each clause ended by 0.
    std::vector<int> lits_;
};

// The model as "v" lines, ended by 0; unmentioned variables are false.
void print_model(bron::DpllSolver const& s, DimacsReader const& r)
{
    std::string line = "v";
    for (long long v = 1; v <= r.vars(); ++v) {
        int e = r.engine_var_of(v);
        bool value = e >= 0 && s.get_model_value(e) == bron::l_True;
        std::string lit = " " + std::string(value ? "" : "-") + std::to_string(v);
        if (line.size() + lit.size() > 78) {
            std::printf("%s\n", line.c_str());
            line = "v";
        }
        line += lit;
    }
    std::printf("%s 0\n", line.c_str());
}

int run(int argc, char** argv)
{
    bron::Configuration conf;
    if (argc > 2) {
        std::string m = argv[2];
        if (m != "0" && m != "1" && m != "2") {
            throw bron::Exception("preprocessor mode must be 0, 1 or 2, not ") << m;
        }
        conf.dpll.preprocessor.mode = m[0] - '0';
    }
    if (argc > 3) {
        bron::ConfigurationSetter setter;
        setter.initialize_options();
        for (int i = 3; i < argc; ++i) {
            std::string opt = argv[i];
            std::size_t eq = opt.find('=');
            if (eq == std::string::npos) {
                throw bron::Exception("option ") << opt << " is not of the form key=value";
            }
            setter.set_option(opt.substr(0, eq), opt.substr(eq + 1), 0);
        }
        setter.update_config(&conf);
    }
    bron::DpllSolver s(&conf.dpll, nullptr);
    auto start = std::chrono::steady_clock::now();
    std::ifstream file;
    std::istream* in = &std::cin;
    if (argc > 1) {
        file.open(argv[1]);
        if (!file) {
            throw bron::Exception("cannot open ") << argv[1];
        }
        in = &file;
    }
    DimacsReader r(*in, s);
    r.read();
    bool sat = s.solve();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bron::DpllSolver::stats st = s.get_stats();
    std::printf("c conflicts %llu decisions %llu propagations %llu time %.3f s\n",
                static_cast<unsigned long long>(st.conflicts), static_cast<unsigned long long>(st.decisions),
                static_cast<unsigned long long>(st.propagations), secs);
    std::printf("c clauses visited %llu (binary %llu)\n", static_cast<unsigned long long>(st.watched_clauses_visited),
                static_cast<unsigned long long>(st.binary_watched_clauses_visited));
    std::printf("s %s\n", sat ? "SATISFIABLE" : "UNSATISFIABLE");
    if (sat) {
        print_model(s, r);
    }
    return sat ? 10 : 20;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return run(argc, argv);
    } catch (bron::Exception const& e) {
        std::fprintf(stderr, "error: %s\n", e.what());
    } catch (std::bad_alloc const&) {
        std::fprintf(stderr, "error: out of memory\n");
    }
    return 1;
}
