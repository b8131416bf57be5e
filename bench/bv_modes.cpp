// Clauses and variables that the two bit-blast modes write for the atoms of
// QF_BV files (bench/gen_qfbv.py writes some), and the time they take:
//     bench_bv_modes FILE.smt2 ...
// Each atom is blasted with its own proxy literal, as the eager solver does.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "terms/term.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/word_clausifier.h"

namespace {

using bron::bv::BvLit;

// Counts clauses and variables; every atom gets a fresh proxy.
struct CountingSink : bron::bv::ClauseSink {
    // Numbering starts at 2 and moves up by one for each variable, so next - 2 is the number
    // handed out, proxies included.
    BvLit next = 2;
    long clauses = 0;
    BvLit new_atom() override { return next++; }
    // Returning true tells the caller a proxy exists. No term is remembered, so asking twice for
    // the same term would yield two different literals.
    bool get_proxy(bron::Term_ const*, BvLit* out) override
    {
        *out = new_atom();
        return true;
    }
    void add_clause() override
    {
        ++clauses;
        clause.clear();
    }
};

// An equality counts only when its left side has a bit-vector type. One between Booleans gives
// false, so the walk in main goes on into its children.
bool is_bv_atom(bron::TermManager* tm, bron::Term_ const* t)
{
    switch (tm->get_tag(t->get_symbol())) {
    case bron::SymbolTag::BV_ULT:
    case bron::SymbolTag::BV_SLT:
    case bron::SymbolTag::BV_ULE:
    case bron::SymbolTag::BV_SLE:
        return true;
    case bron::SymbolTag::EQ:
        return tm->is_bv_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr);
    default:
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    std::printf("%-22s %10s %10s %10s %10s %8s %8s\n", "file", "clauses0", "vars0", "clauses1", "vars1", "ms0", "ms1");
    for (int i = 1; i < argc; ++i) {
        bron::Configuration conf;
        bron::Environment env(conf);
        std::ifstream in(argv[i]);
        bron::Term_ const* f = env.from_smt2_script(in);
        bron::TermManager* tm = env.get_manager();
        std::vector<bron::Term_ const*> atoms;
        std::vector<bron::Term_ const*> todo{f};
        bron::hsh::HashSet<bron::Term_ const*> seen;
        while (!todo.empty()) {
            bron::Term_ const* t = todo.back();
            todo.pop_back();
            // Subterms can be shared, so each is expanded once; without this the walk could grow
            // exponentially and the same atom be blasted twice.
            if (!seen.insert(t).second) {
                continue;
            }
            if (is_bv_atom(tm, t)) {
                atoms.push_back(t);
                // The walk stops at an atom, since bit_blast is given the whole atom with its
                // operands.
                continue;
            }
            for (std::size_t k = 0; k < t->get_arity(); ++k) {
                todo.push_back(t->get_child(k));
            }
        }
        long clauses[2];
        long vars[2];
        double ms[2];
        for (int mode = 0; mode < 2; ++mode) {
            // The mode is set before the clausifier is built, because that receives a pointer to
            // this same configuration.
            conf.theory.bv.bit_blast_mode = mode;
            std::unique_ptr<bron::bv::WordClausifierInterface> c;
            if (mode == 0) {
                c.reset(new bron::bv::WordClausifier(tm, &conf.theory.bv));
            } else {
                c.reset(new bron::bv::AigWordClausifier(tm, &conf.theory.bv));
            }
            // One sink and one clausifier serve all atoms of a mode, so the counts are totals for
            // the file, and neither object carries over to the other mode.
            CountingSink sink;
            // Parsing, collecting atoms and building the clausifier stay outside the measured
            // time.
            auto start = std::chrono::steady_clock::now();
            for (bron::Term_ const* a : atoms) {
                c->bit_blast(a, &sink);
            }
            ms[mode] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            clauses[mode] = sink.clauses;
            vars[mode] = sink.next - 2;
        }
        char const* name = argv[i];
        for (char const* p = name; *p != 0; ++p) {
            if (*p == '/') {
                // Ends just past the last slash: "a/b/x.smt2" becomes "b/x.smt2", then "x.smt2".
                name = p + 1;
            }
        }
        std::printf("%-22s %10ld %10ld %10ld %10ld %8.2f %8.2f\n", name, clauses[0], vars[0], clauses[1], vars[1], ms[0],
                    ms[1]);
    }
    return 0;
}
