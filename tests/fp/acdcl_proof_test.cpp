// Conflict proofs of the interval solver: random conjunctions on a tiny
// format are refuted under every conflict analysis setting; each proof
// checks as a refutation, rests only on the conflict's literals, and the
// conflict alone has no solution by enumeration. The export is checked
// node by node.

#include "foundation/configuration.h"
#include "itp/eq_itp_map.h"
#include "proof/proof_manager.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_solver.h"
#include "theories/fp/fp_acdcl_proof.h"
#include "theories/fp/fp_interval_domain.h"
#include "theories/fp/fp_interval_proof.h"
#include "theories/fp/fp_model_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// Draws random conjunctions over two variables of a 5-bit format (sign, 2 exponent bits, 2 stored
// fraction bits), small enough to settle a claim of unsatisfiability by trying every pair of
// values. literal() builds its atoms through operand() and numeral() from one shared generator; a
// test tells and assumes them, then hands the reported conflict to satisfiable(). The proof goes
// through hypotheses(), which also counts its nodes, and then through check_export(), which needs
// that count. The other tests reuse the term manager and configuration for hand-built proofs and
// refused requests.
class AcdclProofTest : public ::testing::Test {
protected:
    AcdclProofTest()
    {
        tm.simplifier = &simplifier;
        conf.proof_generation = true;
        for (const char* n : {"x", "y"}) {
            // The order matters: satisfiable() assigns through vars[0] and vars[1], so a third
            // variable here would also need a third loop there.
            vars.push_back(tm.make_constant(tm.make_symbol(n, tm.get_fp_type(2, 2))));
        }
        // Every value of the format once (NaN once).
        for (long bits = 0; bits < 32; ++bits) {
            const IEEEFloat v = IEEEFloat::from_bits(QNumber(bits), IEEEFloat::format(2, 2));
            // Six of the 32 patterns are NaN (exponent bits 11, fraction not 00). Keeping 0x1d = 1
            // 11 01 alone for them leaves 27 values, so satisfiable() tries at most 27 * 27 = 729
            // pairs.
            if (!v.is_nan() || bits == 0x1d) {
                values.push_back(v);
            }
        }
    }

    TermManager tm;
    StdTermSimplifier simplifier{&tm};
    Configuration conf;
    std::vector<const Term_*> vars;
    std::vector<IEEEFloat> values;
    // The seed is fixed so that a failing trial comes back on the next run of the same build, and
    // so that the minimum counts at the end of the random test are not left to chance.
    std::mt19937 rng{7};

    const Term_* numeral() { return tm.make_fp_bits_number(values[rng() % values.size()].get_bits(), 2, 2); }
    const Term_* operand()
    {
        // The rounding mode and the variable are drawn before the switch, even for the cases that
        // ignore them. Three of the seven outcomes fall to the default, so a bare variable is the
        // commonest operand.
        const Term_* rm = rng() % 2 == 0 ? tm.make_fprounding_even() : tm.make_fprounding_zero();
        const Term_* v = vars[rng() % vars.size()];
        switch (rng() % 7) {
        case 0: return tm.make_fp_add(rm, v, vars[rng() % vars.size()]);
        case 1: return tm.make_fp_mul(rm, v, numeral());
        case 2: return tm.make_fp_neg(v);
        case 3: return numeral();
        default: return v;
        }
    }
    TheoryLit literal()
    {
        const Term_* a = operand();
        const Term_* atom;
        switch (rng() % 7) {
        case 0: atom = tm.make_fp_lt(a, operand()); break;
        case 1: atom = tm.make_fp_le(a, operand()); break;
        case 2: atom = tm.make_fp_equal(a, operand()); break;
        // This is term equality, not the floating-point one of the case above: under it NaN equals
        // NaN and the two zeros differ, so both readings of equality reach the solver.
        case 3: atom = tm.make_equal(vars[rng() % vars.size()], operand()); break;
        case 4: atom = tm.make_fp_isnan(a); break;
        case 5: atom = tm.make_fp_iszero(a); break;
        default: atom = tm.make_fp_lt(vars[rng() % vars.size()], numeral());
        }
        return TheoryLit(atom, rng() % 3 == 0);
    }

    // Whether some values of the variables make every literal true.
    bool satisfiable(const std::vector<TheoryLit>& lits)
    {
        // One map serves all pairs; both entries are overwritten in each round, so nothing carries
        // over from the pair before.
        hsh::HashMap<const Term_*, IEEEFloat> model;
        for (const IEEEFloat& a : values) {
            for (const IEEEFloat& b : values) {
                model[vars[0]] = a;
                model[vars[1]] = b;
                bool all = true;
                for (TheoryLit l : lits) {
                    const Term_* v = evaluate_with_model(&tm, model, l.atom());
                    // Terms are compared by pointer with the constant the sign asks for. An atom
                    // that evaluated to anything else would count as not satisfied.
                    if (v != (l.is_negated() ? tm.make_false() : tm.make_true())) {
                        all = false;
                        break;
                    }
                }
                if (all) {
                    return true;
                }
            }
        }
        return false;
    }
};

// The hypotheses of a proof, each once.
std::vector<TheoryLit> hypotheses(FpIntervalProof* p, std::size_t* nodes)
{
    std::vector<TheoryLit> out;
    // Keyed by node address, so a premise shared by several parents is expanded once. Two separate
    // nodes with the same literal would still give two entries in the result. The size of this set
    // is the node count returned through the pointer.
    hsh::HashSet<const FpIntervalProof*> seen;
    std::vector<FpIntervalProof*> stack{p};
    while (!stack.empty()) {
        FpIntervalProof* n = stack.back();
        stack.pop_back();
        if (!seen.insert(n).second) {
            continue;
        }
        if (FpIntervalHyp* h = dynamic_cast<FpIntervalHyp*>(n)) {
            out.push_back(h->lit);
        } else if (FpIntervalRes* r = dynamic_cast<FpIntervalRes*>(n)) {
            // The premises of a resolution are its first proof and the second member of each step.
            // Lemmas have no premises, so they are counted but add nothing to the stack.
            stack.push_back(r->first);
            for (const FpIntervalRes::Step& s : r->steps) {
                stack.push_back(s.second);
            }
        }
    }
    *nodes = seen.size();
    return out;
}

// Checks the exported graph against the proof it came from: one node per
// proof node, rule names and arities as the node kinds say.
void check_export(TermManager* tm, FpAcdclSolver& solver, FpIntervalProof* p, std::size_t proof_nodes)
{
    ProofManager pm(tm, nullptr, nullptr, p);
    ExternalProof* root = solver.get_external_proof(&pm, p);
    ASSERT_NE(root, nullptr);
    hsh::HashSet<const ExternalProof*> seen;
    std::vector<const ExternalProof*> stack{root};
    while (!stack.empty()) {
        const ExternalProof* n = stack.back();
        stack.pop_back();
        // Terms are children of the exported nodes too, but have no counterpart among the proof
        // nodes. They are dropped before the insertion, or the count compared at the end would be
        // too high.
        if (n->is_term() || !seen.insert(n).second) {
            continue;
        }
        const std::string rule = n->get_name();
        if (rule == "fp-hyp") {
            EXPECT_EQ(n->get_arity(), 1u);
        } else if (rule == "fp-acdcl-res") {
            // The first premise is followed by a pivot and a premise for each step, so two steps
            // give 1 + 2 * 2 = 5 children. Pivots therefore sit at odd positions and premises at
            // even ones.
            EXPECT_EQ(n->get_arity() % 2, 1u);
            for (std::size_t i = 1; i < n->get_arity(); i += 2) {
                EXPECT_TRUE(n->get_child(i)->is_term()); // the pivot
                EXPECT_FALSE(n->get_child(i + 1)->is_term());
            }
        } else {
            EXPECT_EQ(rule, "fp-icp-lemma");
        }
        for (std::size_t i = 0; i < n->get_arity(); ++i) {
            ASSERT_NE(n->get_child(i), nullptr) << rule;
            stack.push_back(n->get_child(i));
        }
    }
    EXPECT_EQ(seen.size(), proof_nodes);
    EXPECT_EQ(solver.get_external_proof(&pm, p), root); // cached
}

TEST_F(AcdclProofTest, ConflictProofsAreRefutationsOfTheConflict)
{
    Logger quiet;
    FpIntervalDomain domain(&tm);
    FpIntervalProofManager checker(&tm, &domain);
    int proved = 0, sat = 0;
    for (int trial = 0; trial < 120; ++trial) {
        // The analysis setting cycles through 0 to 3, and every eighth trial, one with setting 3,
        // runs without proofs. Of the 120 trials, 30 have setting 0 and 15 have proofs off, which
        // leaves 75 that can yield a proof.
        const int generalization = trial % 4;
        conf.theory.fp.acdcl_conflict_generalization = generalization;
        conf.proof_generation = trial % 8 != 7;
        // Built after both settings are in place, and anew for each trial, so that no atom,
        // literal or status of an earlier trial remains.
        FpAcdclSolver solver(&conf.theory.fp, &tm);
        std::vector<TheoryLit> lits;
        for (int n = 2 + static_cast<int>(rng() % 3); n > 0; --n) {
            lits.push_back(literal());
            solver.tell_atom(lits.back().atom());
            solver.assume(lits.back());
        }
        if (solver.check(false)) {
            ++sat;
            EXPECT_EQ(solver.get_conflict_proof(), nullptr);
            continue;
        }
        std::vector<TheoryLit> conflict;
        solver.get_conflict(conflict);
        std::string text;
        for (TheoryLit l : conflict) {
            text += (l.is_negated() ? "not " : "") + l.atom()->to_str() + "\n";
        }
        // The enumeration shares no search with the solver. It looks at the conflict and not at
        // all the literals, so a conflict that left out a needed literal is caught here.
        EXPECT_FALSE(satisfiable(conflict)) << "a satisfiable conflict:\n" << text;
        proof::Proof* p = solver.get_conflict_proof();
        EXPECT_EQ(solver.get_conflict_proof(), nullptr); // handed over once
        if (!conf.proof_generation || generalization == 0) {
            // No proofs asked for, or no analysis to record one.
            EXPECT_EQ(p, nullptr);
            // A failed EXPECT does not leave the test, so a proof returned against expectation is
            // still given back before the next trial.
            proof::Proof::release(p);
            continue;
        }
        FpIntervalProof* ip = dynamic_cast<FpIntervalProof*>(p);
        ASSERT_NE(ip, nullptr) << text;
        ++proved;
        EXPECT_TRUE(checker.debug_check_unsat_proof(ip, nullptr)) << text;
        std::size_t nodes = 0;
        // The inclusion is checked in one direction: a conflict may hold literals the proof does
        // not use, but a hypothesis outside the conflict would make the proof refute something
        // else. The call also fills in the node count that the export check takes.
        for (TheoryLit h : hypotheses(ip, &nodes)) {
            EXPECT_NE(std::find(conflict.begin(), conflict.end(), h), conflict.end())
                << "hypothesis " << h.atom()->to_str() << " is no conflict literal\n"
                << text;
        }
        // Must come before the release, since the export reads the proof's nodes. An ASSERT that
        // fails inside returns from the helper alone, so the release below still runs.
        check_export(&tm, solver, ip, nodes);
        proof::Proof::release(p);
    }
    // Guards against a run that passes because hardly any trial reached the checks above.
    EXPECT_GT(proved, 20);
    EXPECT_GT(sat, 10);
}

TEST_F(AcdclProofTest, ExportRulesAndSharing)
{
    // (RES (LEMMA ~a b) b (RES h ...)) where one hypothesis is shared by two parents.
    const Term_* x = vars[0];
    const TheoryLit a(tm.make_fp_isnan(x), false), b(tm.make_fp_iszero(x), true);
    auto* ha = new FpIntervalHyp(a);
    auto* hb = new FpIntervalHyp(b);
    // The clause says that x is not NaN or is zero, which fails for NaN. That does no harm here,
    // as this test looks at the shape of the export and does not check the proof.
    auto* lemma = new FpIntervalLemma({FpBoundLit::of(a.negation()), FpBoundLit::of(b.negation())});
    // Each parent takes over one reference to its premise. This node gets two parents, so it needs
    // a second reference; releasing the top node later gives back both.
    ha->retain();
    auto* inner = new FpIntervalRes(lemma, {{FpBoundLit::of(a), ha}});
    // The inner step leaves ~b, and resolving with b empties the clause. The further step on a has
    // nothing left to remove; it is there to give the hypothesis its second parent.
    auto* top = new FpIntervalRes(inner, {{FpBoundLit::of(b), hb}, {FpBoundLit::of(a), ha}});
    conf.proof_generation = true;
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    ProofManager pm(&tm, nullptr, nullptr, top);
    ExternalProof* root = solver.get_external_proof(&pm, top);
    ASSERT_NE(root, nullptr);
    auto text = [](const ExternalProof* n) {
        std::string out;
        // The lambda calls itself, which it can do through a named std::function captured by
        // reference.
        std::function<void(const ExternalProof*)> go = [&](const ExternalProof* e) {
            if (e->is_term()) {
                out += e->get_term()->to_str();
                return;
            }
            out += std::string(e->get_name()) + "(";
            for (std::size_t i = 0; i < e->get_arity(); ++i) {
                out += i > 0 ? ", " : "";
                go(e->get_child(i));
            }
            out += ")";
        };
        go(n);
        return out;
    };
    const std::string isnan = a.atom()->to_str(), notzero = tm.make_not(b.atom())->to_str();
    const std::string hyp_a = "fp-hyp(" + isnan + ")";
    EXPECT_EQ(text(root), "fp-acdcl-res(fp-acdcl-res(fp-icp-lemma(" + tm.make_not(a.atom())->to_str() + ", " +
                              b.atom()->to_str() + "), " + isnan + ", " + hyp_a + "), " + notzero + ", fp-hyp(" +
                              notzero + "), " + isnan + ", " + hyp_a + ")");
    // The shared hypothesis became one node.
    EXPECT_EQ(root->get_child(4), root->get_child(0)->get_child(2));
    proof::Proof::release(top);

    // A node of no known kind: nothing at the root, an error below a resolution.
    struct Other : FpIntervalProof { };
    auto* other = new Other();
    ProofManager pm2(&tm, nullptr, nullptr, other);
    EXPECT_EQ(solver.get_external_proof(&pm2, other), nullptr);
    EXPECT_EQ(solver.get_external_proof(&pm2, nullptr), nullptr);
    // One reference goes to the resolution built next, the other stays with the test, which is why
    // both nodes are released at the end.
    other->retain();
    auto* above = new FpIntervalRes(other, {});
    ProofManager pm3(&tm, nullptr, nullptr, above);
    EXPECT_THROW(solver.get_external_proof(&pm3, above), TheorySolver::error);
    proof::Proof::release(above);
    proof::Proof::release(other);
}

TEST_F(AcdclProofTest, InterpolationRequestsOutsideItsProofs)
{
    FpAcdclSolver solver(&conf.theory.fp, &tm);
    itp::EqItpMap eqs(&tm);
    // Caught by hand because the message is checked too, not just the type of the exception.
    try {
        solver.split_mixed_proof(nullptr, nullptr, eqs);
        ADD_FAILURE() << "no error";
    } catch (const TheorySolver::error& e) {
        EXPECT_STREQ(e.what(), "unimplemented");
    }
    EXPECT_THROW(solver.get_theory_interpolant(nullptr, nullptr), TheorySolver::error);
    // The mode table: even modes inline, algorithms pair up.
    const itp::Interpolator::Algorithm algorithms[] = {
        itp::Interpolator::MCMILLAN,  itp::Interpolator::MCMILLAN,       itp::Interpolator::SYMMETRIC,
        itp::Interpolator::SYMMETRIC, itp::Interpolator::MCMILLAN_PRIME, itp::Interpolator::MCMILLAN_PRIME};
    for (int m = 0; m < 6; ++m) {
        EXPECT_EQ(itp_mode_inlines(m), m % 2 == 0) << m;
        EXPECT_EQ(itp_mode_algorithm(m), algorithms[m]) << m;
    }
    // 6 lies just past the table; such a mode falls back to the first algorithm.
    EXPECT_EQ(itp_mode_algorithm(6), itp::Interpolator::MCMILLAN);
}

} // namespace
