// The bit-level method. Everything it builds (engine, groups, clausifier,
// sink) lives for one call; the lazy solver's own engine is not touched. The
// leaves of the conflict are bit-blasted first and are the only variables
// the two sides share: the A atoms' circuits are dropped from the
// clausifier's cache before the B atoms are encoded.
#include "theories/bv/bv_itp_bit.h"

#include <memory>
#include <sstream>

#include "dpll/dpll_proof.h"
#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "foundation/logger.h"
#include "itp/atom_classifier.h"
#include "itp/theory_atom_classifier.h"
#include "proof/proof.h"
#include "simplify/term_aig_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_driver.h"
#include "theories/bv/clause_sink.h"
#include "theories/bv/word_clausifier.h"
#include "theory/theory_lit.h"

namespace bron {
namespace bv {
namespace lazy {

namespace {

// Clauses of the private clausifier into the private engine, each clause and
// each of its variables filed under the current group.
class DpllResSink : public ClauseSink {
public:
    DpllResSink(DpllSolver* s, itp::AtomClassifier* g) : solver(s), groups(g) {}

    BvLit new_atom() override { return from_dpll_var(solver->new_var()); }
    bool get_proxy(Term_ const*, BvLit*) override { return false; }
    // Translates the pending clause for the engine: l_false literals are dropped and an l_true
    // makes the whole clause redundant. For example {l_false, b} goes in as the unit clause b,
    // while {b, l_true} is not passed on. Each way out leaves clause empty for the next caller.
    void add_clause() override
    {
        // After an empty clause the input is already contradictory, so later clauses are thrown
        // away; nothing sets ok back to true during the sink's life.
        if (!ok) {
            clause.clear();
            return;
        }
        lits.clear();
        for (BvLit b : clause) {
            if (b == l_false) {
                continue;
            }
            if (b == l_true) {
                clause.clear();
                lits.clear();
                return;
            }
            dpll::Lit l = to_dpll_lit(b);
            // Filing the variable with the clause that uses it is what separates shared from local
            // variables later: a leaf bit used by both sides is filed under both groups, a gate of
            // A's circuits under A alone.
            groups->add_atom(dpll::var(l), -1);
            lits.push_back(l);
        }
        clause.clear();
        // A clause such as {l_false} has nothing left. It is reported through ok instead of being
        // given to the engine, and get_interpolant then answers without a proof.
        if (lits.empty()) {
            ok = false;
            return;
        }
        dpll::Clause* c = solver->add_clause_inplace(lits, false, true);
        lits.clear();
        if (c != nullptr) {
            groups->add_clause(c, -1);
        }
    }

    DpllSolver* solver;
    itp::AtomClassifier* groups;
    std::vector<dpll::Lit> lits;
    bool ok = true;
};

// Forgets the call's group classifier on every exit.
struct CurrentGroups {
    // Keeps a reference to the member itself so that the destructor can reset it. The reset is to
    // null, not to the former value: a classifier given through set_groups is gone after
    // get_interpolant, and get_bit_interpolant throws until another is set.
    CurrentGroups(itp::AtomClassifier*& slot, itp::AtomClassifier* g) : s(slot) { s = g; }
    ~CurrentGroups() { s = nullptr; }
    CurrentGroups(CurrentGroups const&) = delete;
    CurrentGroups& operator=(CurrentGroups const&) = delete;
    itp::AtomClassifier*& s;
};

} // namespace

BitInterpolator::BitInterpolator(TermManager* tm, bool simplification)
    : manager(tm), proof_simplification(simplification)
{
}

Logger& BitInterpolator::log()
{
    return logger != nullptr ? *logger : quiet;
}

// Depth-first walk with an explicit stack, so deep terms cannot exhaust the call stack. The marks
// outlive the call: get_interpolant clears them once per conflict, so a leaf that occurs in
// several literals is appended once.
void BitInterpolator::collect_leaves(Term_ const* root, std::vector<Term_ const*>& out)
{
    std::vector<Term_ const*> stack{root};
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        const std::size_t id = static_cast<std::size_t>(t->get_id());
        // A term uses slot 2 * id, and the vector grows on demand: id 3 needs slot 6 and extends
        // the size to 8.
        if (marks.size() <= 2 * id + 1) {
            marks.resize(2 * id + 2, false);
        }
        if (marks[2 * id]) {
            continue;
        }
        marks[2 * id] = true;
        const SymbolTag::tag tag = manager->get_tag(t->get_symbol());
        // The walk does not go below a leaf. In a sum of a variable and an ite, the leaves are the
        // variable and the ite as a whole; the ite's condition and branches are not visited.
        if (tag == SymbolTag::UNKNOWN || tag == SymbolTag::ITE || tag == SymbolTag::ARRAY_READ ||
            tag == SymbolTag::ARRAY_WRITE) {
            out.push_back(t);
            continue;
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
}

// Sorts the literals into A and B, encodes the leaves, then A, then B, and refutes the lot in the
// private engine; get_bit_interpolant turns the refutation into a term. The order matters, because
// leaf variables must exist before either side's circuits and each side's clauses must be added
// while its group is current.
Term_ const* BitInterpolator::get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    Configuration conf;
    conf.proof_generation = true;
    conf.interpolation = true;
    if (proof_simplification) {
        conf.dpll.proof_simplification = true;
    }
    DpllSolver solver(&conf.dpll, manager);
    itp::AtomClassifier call_groups;
    call_groups.set_solver(&solver);
    // Declared after call_groups, hence destroyed before it: the member is back to null before the
    // classifier it points to dies, also when something below throws.
    CurrentGroups current(groups, &call_groups);

    std::vector<Term_ const*> leaves;
    std::vector<TheoryLit> A;
    std::vector<TheoryLit> B;
    marks.clear();
    for (TheoryLit l : conflict) {
        collect_leaves(l.atom(), leaves);
        const bool on_B = literal_on_B(manager, k, l);
        (on_B ? B : A).push_back(l);
        log()("BV") << loglevel(4) << "TLIT: " << outtlit{manager, l} << (on_B ? " B" : " A") << endlog;
    }
    marks.clear();

    DpllResSink sink(&solver, &call_groups);
    WordClausifier clausifier(manager, nullptr);
    if (logger != nullptr) {
        solver.set_logger(logger, "BVITP", "");
    }
    bit_map.clear();
    std::vector<BvLit> bits;
    for (Term_ const* leaf : leaves) {
        bits.clear();
        // A bit-vector leaf yields one literal per bit, other leaves a single literal that is
        // recorded as bit 0.
        if (manager->is_bv_type(leaf->get_symbol()->get_output_type(), nullptr)) {
            clausifier.notify_interface_term(leaf, &sink);
            clausifier.get_bits(leaf, bits);
        } else {
            bits.push_back(clausifier.bit_blast(leaf, &sink));
        }
        for (std::size_t i = 0; i < bits.size(); ++i) {
            if (bits[i] != l_true && bits[i] != l_false) {
                // Keys are engine variables, which lie two below the clausifier's literal numbers:
                // literal 7 or -7 is stored under 5, the number make_global gets from dpll::var.
                // Constant bits have no variable and are skipped.
                bit_map[std::abs(bits[i]) - 2] = {leaf, i};
            }
        }
    }
    const int gA = call_groups.new_group_index();
    const int gB = call_groups.new_group_index();
    // Encodes each literal's atom and asserts the outcome as a unit clause, in the group that the
    // caller has made current. The circuit clauses reach the sink during bit_blast, before the
    // unit.
    auto add_side = [&](std::vector<TheoryLit> const& lits, char const* side) {
        for (TheoryLit l : lits) {
            BvLit b = clausifier.bit_blast(l.atom(), &sink);
            if (l.is_negated()) {
                b = -b;
            }
            log()("BV") << loglevel(4) << "TLIT: " << outtlit{manager, l} << " BvLit: " << b << side << endlog;
            sink.clause.clear();
            sink.clause.push_back(b);
            sink.add_clause();
        }
    };
    call_groups.set_current_group(gA);
    // Position in the trail after the leaves and before A's circuits; retracting from here on
    // keeps the leaves' bits.
    const std::size_t mark = clausifier.get_trail().size();
    add_side(A, " A");
    if (!sink.ok) {
        // A is contradictory by itself, so false follows from A and is inconsistent with B.
        return manager->make_false();
    }
    if (A.empty()) {
        // With no A literals the conflict is B's alone, and true is an interpolant: it follows
        // from an empty A, and B refutes it.
        return manager->make_true();
    }
    // The B atoms get circuits of their own: only the leaves' bits are shared.
    if (clausifier.get_trail().size() > mark) {
        clausifier.retract_upto(clausifier.get_trail()[mark]);
    }
    call_groups.set_current_group(gB);
    add_side(B, " B");
    if (!sink.ok) {
        // An empty clause while adding B gives true for the same reason as an empty A.
        return manager->make_true();
    }
    // The conflict's literals are meant to be inconsistent, so a model means that there is no
    // refutation to interpolate.
    if (solver.solve()) {
        throw Interpolator::error("bit-level encoding of the conflict is satisfiable");
    }
    // Marks gA as the end of the A side. This has to precede the proof walk, whose is_of_A and
    // is_of_B questions depend on it.
    call_groups.set_frontier(gA);
    return get_bit_interpolant(solver.get_unsat_proof());
}

// With a local to A, the clause (not x[3]) or a or y[0] becomes the 1-bit term not x[3:3] |
// y[0:0]. Local literals are left out because the interpolant may mention shared bits only.
Term_ const* BitInterpolator::make_global(dpll::proof::ClauseHyp* hyp)
{
    Term_ const* res = nullptr;
    dpll::Clause const* c = hyp->clause;
    for (std::uint32_t i = 0; i < c->size(); ++i) {
        const dpll::Lit l = (*c)[i];
        const int v = dpll::var(l);
        if (!groups->atom_is_of_B(v)) {
            continue;
        }
        auto found = bit_map.find(v);
        // The two sides share leaf bits alone, so a variable visible to B must be in bit_map. A
        // circuit variable found here would mean that the sides shared a gate.
        if (found == bit_map.end()) {
            throw Exception("Unknown bit variable in hypothesis: " + std::to_string(v));
        }
        const std::size_t bit = found->second.second;
        Term_ const* b = manager->make_bv_extract(bit, bit, found->second.first);
        if (dpll::sign(l) != 0) {
            b = manager->make_bv_not(b);
        }
        res = res == nullptr ? b : manager->make_bv_or(res, b);
    }
    // A clause with local literals only contributes the empty disjunction, the 1-bit constant 0.
    return res != nullptr ? res : manager->make_bv_number(QNumber(0), 1);
}

// Computes one partial interpolant per proof node, premises before conclusions, using an explicit
// stack and a memo so that shared subproofs are handled once. For the A clause x and the B clause
// not x, resolved on the shared x, the partials are x and 1; their conjunction is x, and the
// result is x = 1.
Term_ const* BitInterpolator::get_bit_interpolant(proof::Proof* root)
{
    if (groups == nullptr) {
        throw Interpolator::error("no bit-level interpolation in progress");
    }
    if (root == nullptr) {
        throw Interpolator::error("Unknown proof step in resolution");
    }
    // Releases the reference on each way out, exceptions included, so the proof nodes stay alive
    // while memo holds their addresses.
    struct Hold {
        proof::Proof* p;
        ~Hold() { proof::Proof::release(p); }
    } hold{root};
    root->retain();
    Term_ const* one = manager->make_bv_number(QNumber(1), 1);
    // A walk that threw has left entries behind, keyed by addresses that may since belong to other
    // nodes.
    memo.clear();
    std::vector<proof::Proof*> stack{root};
    while (!stack.empty()) {
        proof::Proof* p = stack.back();
        // Several parents can push the same node before it is done, so a second copy is just
        // dropped.
        if (memo.find(p) != memo.end()) {
            stack.pop_back();
            continue;
        }
        if (auto* hyp = dynamic_cast<dpll::proof::ClauseHyp*>(p)) {
            stack.pop_back();
            if (groups->is_of_A(hyp->clause)) {
                memo[p] = make_global(hyp);
            } else if (groups->is_of_B(hyp->clause)) {
                memo[p] = one;
            } else {
                throw Interpolator::error("Hypothesis belongs neither to A nor to B");
            }
            continue;
        }
        auto* chain = dynamic_cast<dpll::proof::BooleanResolutionChain*>(p);
        if (chain == nullptr || chain->first == nullptr) {
            throw Interpolator::error("Unknown proof step in resolution");
        }
        bool pending = false;
        if (memo.find(chain->first) == memo.end()) {
            stack.push_back(chain->first);
            pending = true;
        }
        for (auto const& step : chain->chain) {
            if (step.second == nullptr) {
                throw Interpolator::error("Unknown proof step in resolution");
            }
            if (memo.find(step.second) == memo.end()) {
                stack.push_back(step.second);
                pending = true;
            }
        }
        // The node stays on the stack beneath its premises and is looked at again once they have
        // their terms.
        if (pending) {
            continue;
        }
        stack.pop_back();
        // Folds the chain from the left, one pivot at a time: the partial of first is combined
        // with that of each step in order.
        Term_ const* I = memo[chain->first];
        for (auto const& step : chain->chain) {
            const int v = dpll::var(step.first);
            // B is asked first because a shared pivot belongs to A as well and needs the
            // conjunction; only a pivot local to A gets the disjunction. Swapping the tests would
            // give wrong interpolants for shared pivots.
            if (groups->atom_is_of_B(v)) {
                I = manager->make_bv_and(I, memo[step.second]);
            } else if (groups->atom_is_of_A(v)) {
                I = manager->make_bv_or(I, memo[step.second]);
            } else {
                throw Interpolator::error("Unclassified pivot variable");
            }
        }
        memo[p] = I;
    }
    Term_ const* top = memo[root];
    // The keys are raw proof pointers that may dangle once the root is released.
    memo.clear();
    std::vector<Term_ const*> conjuncts;
    extract_toplevel_conjuncts(top, conjuncts);
    Term_ const* res = manager->make_true();
    for (Term_ const* c : conjuncts) {
        // Turns 1-bit terms into formulas: a top of x & y gives (x = 1) and (y = 1).
        res = manager->make_and(res, manager->make_equal(c, one));
    }
    return res;
}

// Splits nested conjunctions into distinct parts, then rewrites each part in place through the
// graph. Entries that out held before the call are left as they are.
void BitInterpolator::extract_toplevel_conjuncts(Term_ const* t, std::vector<Term_ const*>& out)
{
    split_done.clear();
    split_stack.assign(1, t);
    const std::size_t first = out.size();
    while (!split_stack.empty()) {
        Term_ const* u = split_stack.back();
        split_stack.pop_back();
        if (!split_done.insert(u).second) {
            continue;
        }
        if (manager->get_tag(u->get_symbol()) == SymbolTag::BV_AND) {
            split_stack.push_back(u->get_child(0));
            split_stack.push_back(u->get_child(1));
        } else {
            out.push_back(u);
        }
    }
    split_done.clear();
    // Each conjunct through an and-inverter graph and back, over 1-bit terms.
    TermAigSimplifier simp(manager, nullptr);
    AigManager* aig = simp.get_aig_manager();
    Term_ const* one = manager->make_bv_number(QNumber(1), 1);
    Term_ const* zero = manager->make_bv_number(QNumber(0), 1);
    for (std::size_t k = first; k < out.size(); ++k) {
        // Memo for this conjunct, seeded with both constants so that they enter as graph constants
        // and not as variables.
        hsh::HashMap<Term_ const*, unsigned long> to_graph;
        to_graph[one] = aig->aig_true();
        to_graph[zero] = aig->aig_false();
        std::vector<Term_ const*> stack{out[k]};
        while (!stack.empty()) {
            Term_ const* u = stack.back();
            if (to_graph.find(u) != to_graph.end()) {
                stack.pop_back();
                continue;
            }
            const SymbolTag::tag tag = manager->get_tag(u->get_symbol());
            const bool is_eq1 = tag == SymbolTag::EQ && manager->is_bv_type(u->get_child(0)->get_symbol()->get_output_type(), nullptr);
            const bool inner = tag == SymbolTag::BV_NOT || tag == SymbolTag::BV_AND || tag == SymbolTag::BV_OR || is_eq1;
            if (!inner) {
                stack.pop_back();
                // Anything that is not a 1-bit connective, such as a bit extraction, becomes a
                // graph variable.
                to_graph[u] = simp.aig_var(u);
                continue;
            }
            bool pending = false;
            for (std::size_t i = 0; i < u->get_arity(); ++i) {
                if (to_graph.find(u->get_child(i)) == to_graph.end()) {
                    stack.push_back(u->get_child(i));
                    pending = true;
                }
            }
            if (pending) {
                continue;
            }
            stack.pop_back();
            const unsigned long a = to_graph[u->get_child(0)];
            unsigned long r = 0;
            if (tag == SymbolTag::BV_NOT) {
                r = AigManager::aig_not(a);
            } else {
                const unsigned long b = to_graph[u->get_child(1)];
                if (tag == SymbolTag::BV_AND) {
                    r = aig->aig_and(a, b);
                } else if (tag == SymbolTag::BV_OR) {
                    r = AigManager::aig_not(aig->aig_and(AigManager::aig_not(a), AigManager::aig_not(b)));
                } else {
                    // Equality as (a and b) or (not a and not b), written with and and not. For a
                    // = b = 1 the first conjunction is 1 and the result 1; for a = 1, b = 0 both
                    // are 0 and the result is 0.
                    r = AigManager::aig_not(aig->aig_and(AigManager::aig_not(aig->aig_and(a, b)),
                                                         AigManager::aig_not(aig->aig_and(AigManager::aig_not(a),
                                                                                          AigManager::aig_not(b)))));
                }
            }
            to_graph[u] = r;
        }
        const unsigned long root = to_graph[out[k]];
        hsh::HashMap<unsigned long, Term_ const*> to_term;
        to_term[aig->aig_true()] = one;
        to_term[aig->aig_false()] = zero;
        std::vector<unsigned long> gstack{root};
        while (!gstack.empty()) {
            const unsigned long f = gstack.back();
            if (to_term.find(f) != to_term.end()) {
                gstack.pop_back();
                continue;
            }
            Term_ const* term = nullptr;
            // A negated edge is built from its positive node, which is queued first if it has no
            // term yet.
            if (AigManager::is_negated(f)) {
                const unsigned long g = AigManager::aig_not(f);
                auto it = to_term.find(g);
                if (it == to_term.end()) {
                    gstack.push_back(g);
                    continue;
                }
                Term_ const* x = it->second;
                auto is_not = [&](Term_ const* y) { return manager->get_tag(y->get_symbol()) == SymbolTag::BV_NOT; };
                // Undoes the encoding of disjunction: not (not p & not q) comes back as p | q, so
                // the round trip does not leave disjunctions spelled out with negations.
                if (manager->get_tag(x->get_symbol()) == SymbolTag::BV_AND && is_not(x->get_child(0)) &&
                    is_not(x->get_child(1))) {
                    term = manager->make_bv_or(x->get_child(0)->get_child(0), x->get_child(1)->get_child(0));
                } else {
                    term = manager->make_bv_not(x);
                }
            } else {
                AigManager::Aig_ const* n = AigManager::node(f);
                // In a leaf, left holds the variable's number and not an edge, so this test must
                // come before left and right are followed.
                if (AigManager::is_leaf(n)) {
                    term = simp.aig_term(static_cast<int>(static_cast<std::int64_t>(n->left)));
                } else {
                    auto l = to_term.find(n->left);
                    auto r = to_term.find(n->right);
                    const bool missing = l == to_term.end() || r == to_term.end();
                    if (l == to_term.end()) {
                        gstack.push_back(n->left);
                    }
                    if (r == to_term.end()) {
                        gstack.push_back(n->right);
                    }
                    if (missing) {
                        continue;
                    }
                    term = manager->make_bv_and(l->second, r->second);
                }
            }
            gstack.pop_back();
            to_term[f] = term;
        }
        out[k] = to_term[root];
    }
}

} // namespace lazy
} // namespace bv
} // namespace bron
