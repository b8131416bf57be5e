// Random conjunctions of integer constraints in a box, decided by the LA
// solver with its integer layer under a small search that asserts the
// layer's lemmas, with the internal branch and bound, the unit-cube test and
// proofs each on and off and branch limits 0, 1 and 5: the answer must match
// enumeration of the box, every lemma must hold at every integer point of a
// wider box, every conflict must have no integer point there, every
// equational conflict's proof must combine its equalities into one whose gcd
// does not divide its constant, and every model, after the mutation for
// theory combination, must be integral and satisfy the conjunction,
// disequalities included.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "foundation/configuration.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/laz/diophantine_system.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace {

constexpr long kBox = 3;  // the problem's box
constexpr long kWide = 5; // where lemmas and conflicts are checked

struct Differential {
    Configuration conf;
    TermManager tm;
    std::unique_ptr<LaSolverInterface> la;
    std::vector<Term_ const*> vars;
    hsh::HashMap<int, int> index; // LA variable -> position in vars
    hsh::HashSet<Term_ const*> told;
    std::vector<std::vector<TheoryLit>> lemmas;
    int eq_sub_proofs = 0;
    int bb_lemmas = 0;
    int conflicts = 0;
    int models = 0;

    // A literal as integer data: coefficients by position, relation, constant.
    struct Lin {
        std::vector<QNumber> coeffs;
        la::LinearTerm::op op;
        QNumber k;
    };

    Lin linear(TheoryLit l)
    {
        la::LinearTerm t = la->get_mapper().make_linear(l.atom(), l.is_negated());
        Lin out{std::vector<QNumber>(vars.size()), t.relation, t.constant};
        for (const la::Equation::VarCoeff& vc : t.sum) {
            auto found = index.find(vc.var);
            EXPECT_TRUE(found != index.end()) << "unknown variable " << vc.var;
            if (found != index.end()) {
                out.coeffs[static_cast<std::size_t>(found->second)] = vc.coeff;
            }
        }
        return out;
    }

    static bool holds(const Lin& l, const std::vector<long>& p)
    {
        QNumber sum;
        for (std::size_t i = 0; i < p.size(); ++i) {
            sum += l.coeffs[i] * QNumber(p[i]);
        }
        const int c = sum < l.k ? -1 : sum == l.k ? 0 : 1;
        switch (l.op) {
        case la::LinearTerm::LT:
            return c < 0;
        case la::LinearTerm::LE:
            return c <= 0;
        case la::LinearTerm::EQ:
            return c == 0;
        case la::LinearTerm::NE:
            return c != 0;
        case la::LinearTerm::GE:
            return c >= 0;
        default:
            return c > 0;
        }
    }

    // Calls f on every point of [-r, r]^n until it answers false; whether it never did.
    bool all_points(long r, const std::function<bool(const std::vector<long>&)>& f) const
    {
        std::vector<long> p(vars.size(), -r);
        for (;;) {
            if (!f(p)) {
                return false;
            }
            std::size_t i = 0;
            while (i < p.size() && p[i] == r) {
                p[i++] = -r;
            }
            if (i == p.size()) {
                return true;
            }
            ++p[i];
        }
    }

    void tell(Term_ const* atom)
    {
        if (told.insert(atom).second) {
            la->tell_atom(atom);
        }
    }

    void check_conflict(const std::vector<TheoryLit>& lits)
    {
        ++conflicts;
        std::vector<Lin> ls;
        for (TheoryLit l : lits) {
            ls.push_back(linear(l));
        }
        const bool none = all_points(kWide, [&](const std::vector<long>& p) {
            for (Lin const& l : ls) {
                if (!holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(none) << "a conflict with an integer point";
        proof::Proof* proof = la->get_conflict_proof();
        if (auto* sub = dynamic_cast<laz::LaZEqSubProof*>(proof)) {
            ++eq_sub_proofs;
            EXPECT_EQ(sub->constraints.size(), sub->coeffs.size());
            laz::Equation sum;
            for (std::size_t i = 0; i < sub->constraints.size(); ++i) {
                la::LinearTerm t = la->get_mapper().linear_term(sub->constraints[i]);
                EXPECT_EQ(la::LinearTerm::EQ, t.relation);
                laz::Equation e(t.sum);
                e.add_const(t.constant.neg());
                sum.comb_with(e, sub->coeffs[i]);
            }
            EXPECT_TRUE(laz::DiophantineSystem::infeasible(sum)) << sum;
        }
        proof::Proof::release(proof);
    }

    void check_lemma(const std::vector<TheoryLit>& lits, bool bb)
    {
        bb_lemmas += bb ? 1 : 0;
        std::vector<Lin> ls;
        for (TheoryLit l : lits) {
            ls.push_back(linear(l));
        }
        const bool valid = all_points(kWide, [&](const std::vector<long>& p) {
            for (Lin const& l : ls) {
                if (holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(valid) << "a lemma false at an integer point";
    }

    // Whether the literal set decides l: 1 true, -1 false, 0 open.
    static int value(const std::vector<TheoryLit>& set, TheoryLit l)
    {
        for (TheoryLit s : set) {
            if (s == l) {
                return 1;
            }
            if (s.atom() == l.atom()) {
                return -1;
            }
        }
        return 0;
    }

    // Depth-first search over the lemmas; lits are assumed from level `level` on.
    bool search(std::vector<TheoryLit> lits, int level, int depth)
    {
        if (depth > 60) {
            ADD_FAILURE() << "search too deep";
            return false;
        }
        la->new_decision_level();
        bool ok = true;
        for (TheoryLit l : lits) {
            tell(l.atom());
            ok = la->assume(l) && ok;
        }
        for (int round = 0; round < 30; ++round) {
            ok = ok && la->check(false);
            if (!ok) {
                std::vector<TheoryLit> conflict;
                la->get_conflict(conflict);
                check_conflict(conflict);
                la->cancel_until(level);
                return false;
            }
            bool fetched = false;
            while (la->has_lemmas()) {
                std::vector<TheoryLit> lemma;
                TheoryLemmaInfo info = la->get_lemma(lemma);
                proof::Proof* p = la->get_lemma_proof(info.handle);
                check_lemma(lemma, dynamic_cast<laz::LaZBBLemma*>(p) != nullptr);
                proof::Proof::release(p);
                lemmas.push_back(lemma);
                fetched = true;
            }
            for (auto const& clause : lemmas) {
                bool satisfied = false;
                for (TheoryLit l : clause) {
                    satisfied = satisfied || value(lits, l) == 1;
                }
                if (satisfied) {
                    continue;
                }
                la->cancel_until(level);
                for (TheoryLit l : clause) {
                    if (value(lits, l) == 0) {
                        std::vector<TheoryLit> more = lits;
                        more.push_back(l);
                        if (search(more, level, depth + 1)) {
                            return true;
                        }
                    }
                }
                return false;
            }
            if (!fetched) {
                check_model(lits);
                la->cancel_until(level);
                return true;
            }
        }
        ADD_FAILURE() << "lemmas never settled";
        la->cancel_until(level);
        return false;
    }

    void check_model(const std::vector<TheoryLit>& lits)
    {
        la->build_abstract_model();
        // The mutation keeps the main assignment within every bound.
        la::Solver* s = la->get_simplex();
        for (int v : s->tableau_.get_all_variables()) {
            la::DNumber value;
            if (!s->get_abstract_value(v, &value)) {
                continue;
            }
            EXPECT_TRUE(s->lower(v) <= value && value <= s->upper(v)) << "variable " << v << " out of bounds";
        }
        // Two variables the abstract model calls equal are equal in the model.
        std::vector<std::pair<std::size_t, std::size_t>> same;
        for (std::size_t i = 0; i < vars.size(); ++i) {
            for (std::size_t j = i + 1; j < vars.size(); ++j) {
                if (la->equal_in_model(vars[i], vars[j]) == 0) {
                    same.emplace_back(i, j);
                }
            }
        }
        la->build_model();
        std::vector<long> p;
        for (Term_ const* v : vars) {
            Term_ const* value = la->get_model_value(v);
            QNumber q;
            ASSERT_TRUE(value != nullptr && tm.is_number(value->get_symbol(), &q));
            ASSERT_TRUE(q.is_integral()) << q;
            p.push_back(q.small_num());
        }
        for (TheoryLit l : lits) {
            EXPECT_TRUE(holds(linear(l), p)) << (l.is_negated() ? "not " : "") << l.atom()->to_str();
        }
        for (auto const& ij : same) {
            EXPECT_EQ(p[ij.first], p[ij.second]);
        }
        ++models;
    }

    uint64_t stat(const char* name) const
    {
        for (auto const& kv : la->get_stats()) {
            if (kv.first == name) {
                return std::stoull(kv.second);
            }
        }
        return 0;
    }
};

TEST(LazDifferential, ConjunctionsInABoxAgreeWithEnumeration)
{
    std::mt19937 rng(515);
    int sat = 0;
    int eq_sub = 0;
    int bb = 0;
    uint64_t internal_calls = 0;
    uint64_t internal_conflicts = 0;
    uint64_t internal_timeouts = 0;
    const int limits[] = {0, 1, 5};
    const int rounds = 240;
    for (int round = 0; round < rounds; ++round) {
        Differential d;
        d.conf.proof_generation = round % 2 == 0;
        d.conf.theory.la.laz_cuts_from_proofs_mode = (round / 3) % 4;
        d.conf.theory.la.laz_equality_elimination = round % 5 != 4;
        d.conf.theory.la.laz_internal_branch_and_bound = (round / 2) % 4 != 3;
        d.conf.theory.la.laz_unit_cube_test = (round / 8) % 2 == 0;
        d.conf.theory.la.laz_internal_branch_and_bound_limit = limits[round % 3];
        d.la.reset(new LaSolverInterface(&d.conf.theory.la, &d.tm));
        const int n = 2 + static_cast<int>(rng() % 3);
        std::vector<TheoryLit> lits;
        for (int v = 0; v < n; ++v) {
            Term_ const* x = d.tm.make_constant(d.tm.make_symbol("x" + std::to_string(v), d.tm.get_integer_type()));
            d.vars.push_back(x);
            lits.emplace_back(d.tm.make_leq(d.tm.make_number(QNumber(-kBox)), x), false);
            lits.emplace_back(d.tm.make_leq(x, d.tm.make_number(QNumber(kBox))), false);
        }
        for (TheoryLit l : lits) {
            d.tell(l.atom());
        }
        for (int v = 0; v < n; ++v) {
            d.index[d.la->get_mapper().variable(d.vars[static_cast<std::size_t>(v)], true)] = v;
            d.la->notify_interface_term(d.vars[static_cast<std::size_t>(v)]);
        }
        const int atoms = 2 + static_cast<int>(rng() % 3);
        for (int a = 0; a < atoms; ++a) {
            Term_ const* sum = d.tm.make_number(QNumber(0));
            for (Term_ const* x : d.vars) {
                const long c = rng() % 3 == 0 ? 0 : static_cast<long>(rng() % 11) - 5;
                sum = d.tm.make_plus(sum, d.tm.make_times(d.tm.make_number(QNumber(c)), x));
            }
            Term_ const* k = d.tm.make_number(QNumber(static_cast<long>(rng() % 13) - 6));
            const int kind = static_cast<int>(rng() % 3);
            Term_ const* atom = kind == 0 ? d.tm.make_leq(sum, k) : kind == 1 ? d.tm.make_leq(k, sum) : d.tm.make_equal(sum, k);
            if (atom == d.tm.make_true() || atom == d.tm.make_false()) {
                continue;
            }
            const TheoryLit l(atom, rng() % 3 == 0);
            lits.push_back(l);
        }
        // The oracle over the box.
        std::vector<Differential::Lin> ls;
        for (TheoryLit l : lits) {
            d.tell(l.atom());
            ls.push_back(d.linear(l));
        }
        const bool expected = !d.all_points(kBox, [&](const std::vector<long>& p) {
            for (auto const& l : ls) {
                if (!Differential::holds(l, p)) {
                    return true;
                }
            }
            return false;
        });
        SCOPED_TRACE("round " + std::to_string(round));
        EXPECT_EQ(expected, d.search(lits, 0, 0));
        sat += expected ? 1 : 0;
        eq_sub += d.eq_sub_proofs;
        bb += d.bb_lemmas;
        internal_calls += d.stat("num internal branch and bound calls");
        internal_conflicts += d.stat("num internal branch and bound conflicts");
        internal_timeouts += d.stat("num internal branch and bound timeouts");
    }
    EXPECT_GT(internal_calls, 0u);
    EXPECT_GT(internal_conflicts, 0u);
    EXPECT_GT(internal_timeouts, 0u);
    EXPECT_GT(sat, 0);
    EXPECT_LT(sat, rounds);
    EXPECT_GT(bb, 0);
    EXPECT_GT(eq_sub, 0);
}

} // namespace
} // namespace bron
