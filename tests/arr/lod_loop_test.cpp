// The engine inside a small lemma loop: the search enumerates the truth
// values of the atoms, the EUF solver gives the other theories' model, and
// the engine's lemmas are added until a model passes or none is left.
// Random scripts are compared with z3, run as a program, and every lemma is
// checked valid by it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/array_interpolator.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/lod_engine.h"
#include "theories/euf/euf_solver_interface.h"
#include "arr/lod_test_util.h"
#include "z3_oracle.h"

namespace bron {
namespace {

// LemmaLoop records the same steps twice: as calls to the array engine and the EUF solver, and as
// an SMT-LIB script that z3 can answer. check_sat alternates between taking lemmas and searching
// for an assignment that falsifies no clause; a full assignment goes to the EUF solver first,
// whose classes become scalar values, and then to the engine. Atoms, clauses and assertions carry
// their push depth so that a pop can take them back. The tests run fixed and random scripts,
// compare answers, evaluate models, and check lemmas and their interpolants with z3.
typedef std::vector<TheoryLit> Clause;

// z3's output lines for a script.
std::vector<std::string> z3_lines(std::string const& script)
{
    // mkstemp overwrites the six X in place, so this must be a writable array and not a pointer to
    // a literal.
    char path[] = "/tmp/brontal_lod_XXXXXX";
    int fd = mkstemp(path);
    std::vector<std::string> lines;
    // Without a file the result is empty, which lemma_report counts as a failure of each lemma.
    if (fd < 0) {
        return lines;
    }
    close(fd);
    // The unnamed stream is flushed and closed at the end of this statement, before z3 opens the
    // file.
    std::ofstream(path) << script;
    // Error output is merged in, so a complaint from z3 shows up as a line that differs from the
    // expected answer.
    std::string cmd = std::string("z3 -smt2 ") + path + " 2>&1";
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof(buf), p) != nullptr) {
            std::string l(buf);
            while (!l.empty() && (l.back() == '\n' || l.back() == '\r')) {
                l.pop_back();
            }
            lines.push_back(l);
        }
        // pclose waits for z3 to end, so the file is removed after its last use.
        pclose(p);
    }
    std::remove(path);
    return lines;
}

struct LemmaLoop : testutil::LodEngineBase {

    // An atom with the push depth at which the engines heard of it. Depths never decrease along
    // the atoms vector, so pop can retract from its back and stop at the first atom to keep.
    struct Told {
        Term_ const* atom;
        int depth;
    };
    std::vector<Told> atoms;
    // The same atoms as in the vector above, for a fast duplicate test; tell and pop must change
    // both together.
    std::set<Term_ const*> told;
    // The lemmas that prune the search now, each with the depth at which it was taken. A pop
    // removes entries from here but not from lemmas, which keeps the full list for lemma_report.
    std::vector<std::pair<Clause, int>> clauses;
    std::vector<std::pair<TheoryLit, int>> asserted;
    std::vector<Clause> lemmas;
#if BRON_LINUX_BUILD
    // The proof of each lemma, when proof generation is on.
    std::vector<arr::LemmaProof*> proofs;
    // The loop owns the proofs it took from the engine. This body runs before the base class is
    // destroyed, so the term manager still exists while they are released.
    ~LemmaLoop()
    {
        for (arr::LemmaProof* p : proofs) {
            proof::Proof::release(p);
        }
    }
#endif
    // Number terms made by num, with their values. smt prints from this map, and value and
    // set_values use it to tell a numeral from other terms, so numerals have to be made through
    // num.
    std::map<Term_ const*, long> numerals;
    // Constants already declared in the script. A pop does not clear this set, so variables have
    // to be made before the first push, or z3 would forget a declaration that is not written
    // again.
    std::set<Term_ const*> declared;
    int depth = 0;
    std::string script;
    // One line for each asserted literal that a found model makes false; empty means that no such
    // literal was seen.
    std::string model_error;

    // Model generation is needed because try_assignment calls build_model and then reads array
    // values back from the engine.
    LemmaLoop()
    {
        conf.model_generation = true;
        conf.theory.arr.mode = 1;
        make();
    }

    Term_ const* var(std::string const& name, DataType const* t)
    {
        Term_ const* c = tm.make_constant(tm.make_symbol(name, t));
        if (declared.insert(c).second) {
            script += "(declare-fun |" + name + "| () " + (t == I ? "Int" : "(Array Int Int)") + ")\n";
        }
        return c;
    }
    // v must not be negative: smt prints it with to_string, and SMT-LIB has no negative literals.
    Term_ const* num(long v)
    {
        Term_ const* t = tm.make_number(QNumber(v));
        numerals[t] = v;
        return t;
    }
    bool is_read(Term_ const* t) const { return tm.is_array_read(t->get_symbol(), nullptr, nullptr); }
    bool is_write(Term_ const* t) const { return tm.is_array_write(t->get_symbol(), nullptr, nullptr); }
    bool is_const(Term_ const* t) const { return tm.is_array_const(t->get_symbol(), nullptr, nullptr); }

    // Prints a term by recursion. Numerals and the truth constants are tested before the arity,
    // since they have no children either and would be printed as quoted names. A read at j of a
    // write of 1 to a at i gives (select (store |a| |i| 1) |j|).
    std::string smt(Term_ const* t) const
    {
        auto n = numerals.find(t);
        if (n != numerals.end()) {
            return std::to_string(n->second);
        }
        if (t == tm.make_true() || t == tm.make_false()) {
            return t == tm.make_true() ? "true" : "false";
        }
        if (t->get_arity() == 0) {
            return std::string("|") + t->get_symbol()->get_name() + "|";
        }
        std::string args;
        for (std::size_t k = 0; k < t->get_arity(); ++k) {
            args += " " + smt(t->get_child(k));
        }
        if (is_read(t)) {
            return "(select" + args + ")";
        }
        if (is_write(t)) {
            return "(store" + args + ")";
        }
        if (is_const(t)) {
            return "((as const (Array Int Int))" + args + ")";
        }
        Symbol const* f = t->get_symbol();
        // Whatever is not matched before is printed as an equality, so other function symbols must
        // not reach this point.
        char const* op = f == tm.get_and_symbol() ? "and"
                         : f == tm.get_or_symbol() ? "or"
                         : f == tm.get_not_symbol() ? "not"
                         : "=";
        return std::string("(") + op + args + ")";
    }
    std::string smt(TheoryLit l) const { return l.is_negated() ? "(not " + smt(l.atom()) + ")" : smt(l.atom()); }

    // Gives an atom to both solvers once, however often it occurs; after a pop has retracted it,
    // it can be told again.
    void tell(Term_ const* atom)
    {
        if (told.insert(atom).second) {
            atoms.push_back(Told{atom, depth});
            lod->tell_atom(atom);
            euf->tell_atom(atom);
        }
    }
    // The solvers hear of the atom but not of its sign. The sign goes into asserted, from which
    // check_sat fixes the truth value in each assignment it tries.
    void assert_lit(TheoryLit l)
    {
        tell(l.atom());
        asserted.emplace_back(l, depth);
        script += "(assert " + smt(l) + ")\n";
    }
    void push()
    {
        // Raised first, so that whatever is added from here on carries the new depth and falls to
        // the matching pop.
        ++depth;
        lod->push_backtrack_point();
        euf->push_backtrack_point();
        script += "(push 1)\n";
    }
    // Undoes everything of the current depth; needs an open push. At depth 2, entries of depth 0
    // and 1 stay and those of depth 2 go.
    void pop()
    {
        // The lambda reads depth when it is called, so the filtering below has to come before the
        // decrement.
        auto keep = [this](int d) { return d < depth; };
        // Running backwards, an erase moves only entries that were already looked at.
        for (std::size_t k = clauses.size(); k-- > 0;) {
            if (!keep(clauses[k].second)) {
                clauses.erase(clauses.begin() + static_cast<long>(k));
            }
        }
        for (std::size_t k = asserted.size(); k-- > 0;) {
            if (!keep(asserted[k].second)) {
                asserted.erase(asserted.begin() + static_cast<long>(k));
            }
        }
        // Atoms are retracted newest first, while the solvers are still at the level where they
        // were told.
        while (!atoms.empty() && !keep(atoms.back().depth)) {
            lod->retract_atom(atoms.back().atom);
            euf->retract_atom(atoms.back().atom);
            told.erase(atoms.back().atom);
            atoms.pop_back();
        }
        --depth;
        lod->pop_backtrack_point();
        euf->pop_backtrack_point();
        script += "(pop 1)\n";
    }
    // Moves the engine's waiting lemmas into the clauses. Their atoms can be new; telling them
    // makes them free atoms of the next search.
    void take_lemmas()
    {
        while (lod->has_lemmas()) {
            Clause c;
            lod->get_lemma(c);
            for (TheoryLit l : c) {
                tell(l.atom());
            }
            clauses.emplace_back(c, depth);
            lemmas.push_back(c);
#if BRON_LINUX_BUILD
            // Taken right after its lemma, so that proofs[k] belongs to lemmas[k].
            proofs.push_back(lod->take_last_proof());
#endif
        }
    }

    // The value of every scalar subterm: its class's numeral, else a number of its own.
    void set_values()
    {
        // Values belong to one assignment; those of the last one must not leak into this one.
        mc.values.clear();
        euf::Solver* g = euf->get_solver();
        std::vector<Term_ const*> stack;
        std::set<Term_ const*> seen;
        for (Told const& t : atoms) {
            stack.push_back(t.atom);
        }
        while (!stack.empty()) {
            Term_ const* t = stack.back();
            stack.pop_back();
            // Terms share subterms, so each is handled once.
            if (!seen.insert(t).second) {
                continue;
            }
            for (std::size_t k = 0; k < t->get_arity(); ++k) {
                stack.push_back(t->get_child(k));
            }
            DataType const* type = t->get_symbol()->get_output_type();
            // A term that the E-graph does not know has no representative and gets no value, as do
            // arrays and truth values.
            Term_ const* rep = g->get_representative(t);
            if (type != I || rep == nullptr) {
                continue;
            }
            // The number depends on the representative alone, so members of a class agree and two
            // classes differ: id 37 gives 1037. The offset keeps these numbers apart from the
            // small numerals of the scripts.
            Term_ const* value = num(1000 + static_cast<long>(rep->get_id()));
            std::vector<Term_ const*> members;
            g->get_congruence_class(rep, members);
            for (Term_ const* m : members) {
                // A numeral in the class wins over the made-up number: if x equals 0 in the
                // E-graph, x must evaluate to 0.
                if (numerals.count(m) != 0) {
                    value = m;
                }
            }
            mc.values[t] = value;
        }
    }

    // Array values: the engine's for array constants, built up for the rest.
    Term_ const* array_value(Term_ const* t)
    {
        // A write is evaluated from the values of its three parts, so the result is a chain of
        // writes over what the engine gave for the innermost array.
        if (is_write(t)) {
            return tm.make_array_write(array_value(t->get_child(0)), value(t->get_child(1)), value(t->get_child(2)));
        }
        if (is_const(t)) {
            return tm.make_array_const(AI, value(t->get_child(0)));
        }
        // Needs a model, so holds may be called only between build_model and the cancelling of the
        // assignment.
        return lod->get_model_value(t);
    }
    // Reads an array value at an index value. The outermost write to that index counts, since it
    // hides those below it; if none matches, the element of the constant array at the bottom is
    // the answer. With 7 written at 2 and then 8 at 1 over zeros, index 2 gives 7 and index 5
    // gives 0.
    Term_ const* lookup(Term_ const* a, Term_ const* idx)
    {
        while (is_write(a) && a->get_child(1) != idx) {
            a = a->get_child(0);
        }
        return is_write(a) ? a->get_child(2) : a->get_child(0);
    }
    Term_ const* value(Term_ const* t)
    {
        if (numerals.count(t) != 0) {
            return t;
        }
        // A read is computed from the array's model value, not taken from mc.values, so holds
        // really tests the arrays that the engine built.
        if (is_read(t)) {
            return lookup(array_value(t->get_child(0)), value(t->get_child(1)));
        }
        auto v = mc.values.find(t);
        return v == mc.values.end() ? nullptr : v->second;
    }
    // Evaluates a literal in the current model; its atom must be an equality of two scalars or two
    // arrays.
    bool holds(TheoryLit l)
    {
        Term_ const* x = l.atom()->get_child(0);
        Term_ const* y = l.atom()->get_child(1);
        bool equal;
        if (x->get_symbol()->get_output_type() == I) {
            // Comparing pointers is enough, because values are shared number terms.
            equal = value(x) == value(y);
        } else {
            // Two different chains of writes can be the same array, such as zeros and zeros with 0
            // written at 1. They are equal when their base elements agree and so do their elements
            // at each index written on either side; elsewhere both have their base element.
            Term_ const* vx = array_value(x);
            Term_ const* vy = array_value(y);
            std::vector<Term_ const*> indices;
            for (Term_ const* a : {vx, vy}) {
                for (; is_write(a); a = a->get_child(0)) {
                    indices.push_back(a->get_child(1));
                }
            }
            // No write has a null index, so this lookup passes through to the base element.
            equal = lookup(vx, nullptr) == lookup(vy, nullptr);
            for (Term_ const* idx : indices) {
                equal = equal && lookup(vx, idx) == lookup(vy, idx);
            }
        }
        return equal != l.is_negated();
    }

    // Tries one full assignment: false when some lemma came.
    bool try_assignment(std::vector<TheoryLit> const& lits, bool& model)
    {
        // There are three outcomes: the EUF solver refuses the assignment (true, no model), the
        // engine has a lemma (false, no model), or both accept it (true, with a model).
        model = false;
        euf->new_decision_level();
        for (TheoryLit l : lits) {
            euf->assume(l);
        }
        bool fresh = false;
        if (euf->check(false)) {
            // The values must be in place before the engine's check, which works against the other
            // theories' model.
            set_values();
            lod->new_decision_level();
            for (TheoryLit l : lits) {
                lod->assume(l);
            }
            lod->check(false);
            fresh = lod->has_lemmas();
            if (!fresh) {
                model = true;
                // Built while the literals are still assumed, and only when no lemma is waiting.
                lod->build_model();
                for (auto const& a : asserted) {
                    if (!holds(a.first)) {
                        model_error += "model breaks " + smt(a.first) + "\n";
                    }
                }
            }
            // This takes back the assumptions; the lemmas are fetched later, by the take_lemmas
            // call of the next round.
            lod->cancel_until(0);
        }
        euf->cancel_until(0);
        return !fresh;
    }

    // Whether some clause has all its literals assigned and false.
    bool falsified(std::map<Term_ const*, bool> const& truth) const
    {
        // An empty clause has no open literal and so counts as falsified under any assignment.
        for (auto const& c : clauses) {
            bool open = false;
            for (TheoryLit l : c.first) {
                auto v = truth.find(l.atom());
                // A literal keeps its clause open if its atom is unassigned or the literal is
                // true: for a negated literal, an atom that is false gives false != true, which is
                // true.
                open = open || v == truth.end() || v->second != l.is_negated();
            }
            if (!open) {
                return true;
            }
        }
        return false;
    }
    // Depth-first over the free atoms, pruned by the clauses; stops at a lemma or a model.
    void search(std::vector<Term_ const*> const& free, std::size_t k, std::map<Term_ const*, bool>& truth,
                bool& lemma, bool& model)
    {
        if (lemma || model || falsified(truth)) {
            return;
        }
        if (k == free.size()) {
            std::vector<TheoryLit> lits;
            // At a leaf each told atom is in truth, either fixed by an assertion or set on the way
            // down. The second argument of TheoryLit is the sign, hence the negation.
            for (Told const& t : atoms) {
                lits.push_back(TheoryLit(t.atom, !truth[t.atom]));
            }
            lemma = !try_assignment(lits, model);
            return;
        }
        for (bool v : {false, true}) {
            truth[free[k]] = v;
            search(free, k + 1, truth, lemma, model);
            if (lemma || model) {
                break;
            }
        }
        // The caller tests the clauses against this map, so a value left behind would prune
        // branches where the atom is still free.
        truth.erase(free[k]);
    }

    // "sat" or "unsat" for the assertions so far.
    std::string check_sat()
    {
        script += "(check-sat)\n";
        for (int round = 0; round < 200; ++round) {
            // Comes first, since new lemmas can bring new atoms, and the split into fixed and free
            // atoms below must include them.
            take_lemmas();
            std::map<Term_ const*, bool> fixed;
            for (auto const& a : asserted) {
                // insert keeps the earlier sign. A repeated assertion is harmless, but if the atom
                // was stored as true and is now negated, the assertions contradict each other and
                // no search is needed.
                auto res = fixed.insert({a.first.atom(), !a.first.is_negated()});
                if (!res.second && res.first->second == a.first.is_negated()) {
                    return "unsat";
                }
            }
            std::vector<Term_ const*> free;
            for (Told const& t : atoms) {
                if (fixed.count(t.atom) == 0) {
                    free.push_back(t.atom);
                }
            }
            // Eighteen free atoms already allow 2^18 = 262144 full assignments, so larger cases
            // are given up with an answer of their own.
            if (free.size() > 18) {
                return "too many atoms";
            }
            std::map<Term_ const*, bool> truth = fixed;
            bool lemma = false;
            bool model = false;
            search(free, 0, truth, lemma, model);
            if (model) {
                return "sat";
            }
            // The search ended without a lemma or a model, so each assignment was ruled out by a
            // clause or by the EUF solver.
            if (!lemma) {
                return "unsat";
            }
        }
        return "no answer";
    }

    // The uninterpreted constants under the roots.
    std::set<Term_ const*> constants(std::vector<Term_ const*> stack) const
    {
        std::set<Term_ const*> out;
        while (!stack.empty()) {
            Term_ const* t = stack.back();
            stack.pop_back();
            // Numerals and truth constants have no children either, but they need no declaration
            // and belong to no side of a split.
            if (t->get_arity() == 0 && numerals.count(t) == 0 && t != tm.make_true() && t != tm.make_false()) {
                out.insert(t);
            }
            for (std::size_t k = 0; k < t->get_arity(); ++k) {
                stack.push_back(t->get_child(k));
            }
        }
        return out;
    }
    // Used instead of the script's own declarations, because lemmas can mention constants that the
    // engine made itself.
    std::string declarations(std::set<Term_ const*> const& consts) const
    {
        std::string text;
        for (Term_ const* t : consts) {
            text += std::string("(declare-fun |") + t->get_symbol()->get_name() + "| () " +
                    (t->get_symbol()->get_output_type() == I ? "Int" : "(Array Int Int)") + ")\n";
        }
        return text;
    }

    // Every lemma valid: one z3 run, one check per lemma.
    std::string lemma_report()
    {
        std::vector<Term_ const*> roots;
        for (Clause const& c : lemmas) {
            for (TheoryLit l : c) {
                roots.push_back(l.atom());
            }
        }
        std::set<Term_ const*> consts = constants(roots);
        std::string text = declarations(consts);
        for (Clause const& c : lemmas) {
            // The leading false keeps the text well-formed for a lemma without literals, which is
            // then rightly reported as not valid.
            std::string disj = "(or false";
            for (TheoryLit l : c) {
                disj += " " + smt(l);
            }
            disj += ")";
            // An extensionality lemma holds for some witness index, not for every one.
            for (Term_ const* w : consts) {
                std::string name = std::string("|") + w->get_symbol()->get_name() + "|";
                if (name.find("|.array_witness") == 0 && disj.find(name) != std::string::npos) {
                    // Ends because the new name does not contain the old one.
                    for (std::size_t at; (at = disj.find(name)) != std::string::npos;) {
                        disj.replace(at, name.size(), "w_");
                    }
                    disj = "(exists ((w_ Int)) " + disj + ")";
                }
            }
            // A formula is valid when its negation is unsat. The push and pop keep the lemmas
            // apart, so that one cannot help to prove the next.
            text += "(push 1)\n(assert (not " + disj + "))\n(check-sat)\n(pop 1)\n";
        }
        std::string bad;
        std::vector<std::string> out = z3_lines(text);
        for (std::size_t k = 0; k < lemmas.size(); ++k) {
            // Declarations print nothing, so line k answers lemma k; a missing line or an error
            // text counts as a failure.
            if (k >= out.size() || out[k] != "unsat") {
                std::string lits;
                for (TheoryLit l : lemmas[k]) {
                    lits += " " + smt(l);
                }
                bad += "lemma not valid:" + lits + "\n";
            }
        }
        return bad;
    }
};

TEST(LodLoopTest, ReadOverWriteAtADifferentIndexIsUnsat)
{
    // i ≠ j ∧ select(store(a, i, e), j) ≠ select(a, j)
    LemmaLoop s;
    Term_ const* a = s.var("a", s.AI);
    Term_ const* i = s.var("i", s.I);
    Term_ const* j = s.var("j", s.I);
    Term_ const* e = s.var("e", s.I);
    s.assert_lit(TheoryLit(s.tm.make_equal(i, j), true));
    Term_ const* r = s.tm.make_array_read(s.tm.make_array_write(a, i, e), j);
    s.assert_lit(TheoryLit(s.tm.make_equal(r, s.tm.make_array_read(a, j)), true));
    EXPECT_EQ("unsat", s.check_sat());
    EXPECT_EQ("", s.model_error);
}

// The check inside the push takes its lemmas at depth 1, and the pop drops them from the clauses.
// The last answer can be unsat only if the engine gives again the lemma that reading b at i yields
// e.
TEST(LodLoopTest, WriteLemmaTakenByAPopComesBack)
{
    // b = store(a, i, e); push; check; pop; select(b, i) ≠ e
    LemmaLoop s;
    Term_ const* a = s.var("a", s.AI);
    Term_ const* b = s.var("b", s.AI);
    Term_ const* i = s.var("i", s.I);
    Term_ const* e = s.var("e", s.I);
    s.assert_lit(TheoryLit(s.tm.make_equal(b, s.tm.make_array_write(a, i, e)), false));
    s.push();
    EXPECT_EQ("sat", s.check_sat());
    s.pop();
    s.assert_lit(TheoryLit(s.tm.make_equal(s.tm.make_array_read(b, i), e), true));
    EXPECT_EQ("unsat", s.check_sat());
    EXPECT_EQ("", s.model_error);
}

// Five variables, a constant array, reads, writes, asserted literals, push,
// pop and checks; the answers of every check.
std::vector<std::string> random_script(LemmaLoop& s, std::mt19937& rng)
{
    std::vector<Term_ const*> arrays = {s.var("a", s.AI), s.var("b", s.AI),
                                        s.tm.make_array_const(s.AI, s.num(0))};
    std::vector<Term_ const*> scalars = {s.var("i", s.I), s.var("j", s.I), s.var("x", s.I), s.num(0),
                                         s.num(1)};
    auto pick = [&](std::vector<Term_ const*> const& v) { return v[rng() % v.size()]; };
    auto array = [&]() {
        Term_ const* t = pick(arrays);
        // The expression is 0, 0 or 1 for the remainders 0, 1 and 2, so about one array in three
        // gets a write.
        for (unsigned d = rng() % 3 / 2; d > 0; --d) {
            t = s.tm.make_array_write(t, pick(scalars), pick(scalars));
        }
        return t;
    };
    auto atom = [&]() -> Term_ const* {
        switch (rng() % 3) {
        case 0:
            return s.tm.make_equal(array(), array());
        case 1:
            return s.tm.make_equal(s.tm.make_array_read(array(), pick(scalars)), pick(scalars));
        default:
            return s.tm.make_equal(s.tm.make_array_read(array(), pick(scalars)),
                                   s.tm.make_array_read(array(), pick(scalars)));
        }
    };
    std::vector<std::string> answers;
    int open = 0;
    for (int step = 0; step < 6; ++step) {
        // Three of the six values assert an atom. A push with two already open, or a pop with none
        // open, falls through to that case too.
        unsigned what = rng() % 6;
        if (what == 0 && open < 2) {
            s.push();
            ++open;
        } else if (what == 1 && open > 0) {
            s.pop();
            --open;
        } else if (what == 2) {
            answers.push_back(s.check_sat());
        } else {
            Term_ const* t = atom();
            // Building an equality can simplify it away. holds expects two sides, so such a result
            // is dropped, and the step is used up.
            if (t == s.tm.make_true() || t == s.tm.make_false() || t->get_arity() != 2) {
                continue;
            }
            s.assert_lit(TheoryLit(t, rng() % 3 == 0));
        }
    }
    // Each script ends with a check, so there is at least one answer to compare.
    answers.push_back(s.check_sat());
    return answers;
}

TEST(LodLoopTest, RandomScriptsAgreeWithZ3)
{
    BRON_REQUIRE_ORACLE("z3");
    int scripts = 12;
    // Allows longer runs from the environment. Text that is no number gives 0 scripts, and then
    // the count of unsat answers at the end fails the test.
    if (char const* n = std::getenv("LOD_LOOP_SCRIPTS")) {
        scripts = std::atoi(n);
    }
    // A fixed seed, shared by the scripts of one run, so that they differ from each other.
    std::mt19937 rng(20261213);
    int skipped = 0;
    long unsat = 0;
    for (int n = 0; n < scripts; ++n) {
        SCOPED_TRACE("script " + std::to_string(n));
        LemmaLoop s;
        std::vector<std::string> answers = random_script(s, rng);
        // Models and lemmas are checked before the skip below, so a script that was given up still
        // has these tested.
        EXPECT_EQ("", s.model_error) << s.script;
        EXPECT_EQ("", s.lemma_report()) << s.script;
        // The enumeration of the search gives up on scripts with many atoms.
        if (std::find(answers.begin(), answers.end(), "too many atoms") != answers.end()) {
            ++skipped;
            continue;
        }
        std::vector<std::string> expected = z3_lines(s.script);
        // Compares the answers in order; an answer of its own, such as "no answer", matches
        // nothing z3 prints for a check and fails here.
        EXPECT_EQ(expected, answers) << s.script;
        unsat += std::count(answers.begin(), answers.end(), "unsat");
    }
    // At most a quarter may be skipped, 3 of 12, and some answer must be unsat, so that the test
    // cannot pass on too few or one-sided cases.
    EXPECT_LE(skipped * 4, scripts);
    EXPECT_LT(0, unsat);
}

#if BRON_LINUX_BUILD
// Each lemma under random A/B splits of its symbols: A implies the
// interpolant, the interpolant and B are unsat, and it speaks of shared
// symbols only.
TEST(LodLoopTest, LemmaInterpolantsOfRandomSplits)
{
    BRON_REQUIRE_ORACLE("z3");
    typedef itp::TheoryAtomClassifier TAC;
    std::mt19937 rng(7);
    int checked = 0;
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE("script " + std::to_string(n));
        LemmaLoop s;
        // Set before the script runs, so that its lemmas come with proofs. The answers are ignored
        // here; the script only serves to produce lemmas.
        s.conf.proof_generation = true;
        random_script(s, rng);
        DpllSolver solver{&s.conf.dpll, &s.tm};
        itp::AtomClassifier groups;
        groups.set_solver(&solver);
        arr::Interpolator interpolator(&s.tm);
        std::string queries;
        std::vector<Term_ const*> roots;
        for (std::size_t k = 0; k < s.lemmas.size(); ++k) {
            Clause const& c = s.lemmas[k];
            // The two queries below being unsat would prove the lemma for each value of its
            // symbols, which does not hold for an extensionality lemma and its witness.
            if (dynamic_cast<arr::ExtProof*>(s.proofs[k]) != nullptr) {
                continue;
            }
            for (int split = 0; split < 3; ++split) {
                // 0 A only, 1 B only, 2 both.
                std::map<Term_ const*, unsigned> side;
                std::vector<Term_ const*> atoms;
                for (TheoryLit l : c) {
                    atoms.push_back(l.atom());
                }
                for (Term_ const* t : s.constants(atoms)) {
                    side[t] = rng() % 3;
                }
                // An atom fits a side if each of its constants is that side's own or shared.
                auto on = [&](Term_ const* atom, unsigned own) {
                    for (Term_ const* t : s.constants({atom})) {
                        if (side[t] != own && side[t] != 2) {
                            return false;
                        }
                    }
                    return true;
                };
                TAC k_sides(&groups);
                for (Term_ const* atom : atoms) {
                    // The two tests are independent: an atom with shared constants alone is added
                    // to both sides, and one that mixes A-only with B-only constants to neither.
                    if (on(atom, 0)) {
                        k_sides.add_A_atom(atom);
                    }
                    if (on(atom, 1)) {
                        k_sides.add_B_atom(atom);
                    }
                }
                Term_ const* itp = nullptr;
                try {
                    itp = interpolator.get_interpolant(&k_sides, s.proofs[k]);
                } catch (arr::Interpolator::error const&) {
                    continue;
                }
                for (Term_ const* t : s.constants({itp})) {
                    // A constant that is not in the lemma gets side 0 from the map's default, so
                    // it fails here as well.
                    EXPECT_EQ(2u, side[t]) << s.smt(itp);
                }
                std::string a_part = "(and true";
                std::string b_part = "(and true";
                for (TheoryLit l : c) {
                    TAC::status st = k_sides.classify_atom(l.atom());
                    // The negated literals of the lemma form A and B. Shared ones go to A if the
                    // interpolant is false, since A alone must then be unsat, and to B if it is
                    // true. Otherwise they are left out, which makes unsat harder to reach, not
                    // easier.
                    bool to_a = itp == s.tm.make_false() ? k_sides.is_A_colorable(st)
                                                         : st == TAC::A_LOCAL;
                    bool to_b = itp == s.tm.make_true() ? k_sides.is_B_colorable(st)
                                                        : st == TAC::B_LOCAL;
                    (to_a ? a_part : b_part) += to_a || to_b ? " " + s.smt(l.negation()) : "";
                }
                a_part += ")";
                b_part += ")";
                // A implies the interpolant exactly when A with its negation is unsat; the second
                // query tests it against B.
                queries += "(push 1)\n(assert (and " + a_part + " (not " + s.smt(itp) + ")))\n(check-sat)\n(pop 1)\n";
                queries += "(push 1)\n(assert (and " + b_part + " " + s.smt(itp) + "))\n(check-sat)\n(pop 1)\n";
                roots.push_back(itp);
                roots.insert(roots.end(), atoms.begin(), atoms.end());
                checked += 2;
            }
        }
        // One z3 run serves the whole script, with each constant declared once ahead of the
        // queries.
        std::vector<std::string> out = z3_lines(s.declarations(s.constants(roots)) + queries);
        for (std::string const& line : out) {
            EXPECT_EQ("unsat", line) << queries;
        }
    }
    EXPECT_LT(0, checked);
}
#endif

} // namespace
} // namespace bron
