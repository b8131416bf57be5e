// Development tool: reads a DIMACS CNF file into the DPLL engine and answers
// like a SAT competition solver ("s SATISFIABLE" / "s UNSATISFIABLE").
// Usage: bench_dpll_dimacs [file.cnf]   (standard input without a file)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"

namespace {

bool read_dimacs(std::istream& in, bron::DpllSolver& s)
{
    std::vector<bron::dpll::Lit> clause;
    std::string tok;
    while (in >> tok) {
        if (tok == "c") {
            std::getline(in, tok);
            continue;
        }
        if (tok == "p") {
            std::string fmt;
            long vars = 0;
            long clauses = 0;
            in >> fmt >> vars >> clauses;
            while (s.next_var() < vars) {
                s.new_var();
            }
            continue;
        }
        long v = std::strtol(tok.c_str(), nullptr, 10);
        if (v == 0) {
            s.add_clause_inplace(clause, false, false);
            clause.clear();
            continue;
        }
        long a = v < 0 ? -v : v;
        while (s.next_var() < a) {
            s.new_var();
        }
        clause.push_back(bron::dpll::mk_lit(static_cast<int>(a - 1), v < 0));
    }
    return clause.empty();
}

} // namespace

int main(int argc, char** argv)
{
    bron::Configuration conf;
    // Optional second argument: the SAT preprocessor mode (0, 1 or 2).
    if (argc > 2) {
        conf.dpll.preprocessor.mode = std::atoi(argv[2]);
    }
    bron::DpllSolver s(&conf.dpll, nullptr);
    auto start = std::chrono::steady_clock::now();
    bool ok;
    if (argc > 1) {
        std::ifstream in(argv[1]);
        if (!in) {
            std::cerr << "cannot open " << argv[1] << "\n";
            return 1;
        }
        ok = read_dimacs(in, s);
    } else {
        ok = read_dimacs(std::cin, s);
    }
    if (!ok) {
        std::cerr << "c clause without terminating 0\n";
    }
    bool sat = s.solve();
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    bron::DpllSolver::stats st = s.get_stats();
    std::printf("c conflicts %llu decisions %llu propagations %llu time %.3f s\n",
                static_cast<unsigned long long>(st.conflicts), static_cast<unsigned long long>(st.decisions),
                static_cast<unsigned long long>(st.propagations), secs);
    std::printf("s %s\n", sat ? "SATISFIABLE" : "UNSATISFIABLE");
    return sat ? 10 : 20;
}
