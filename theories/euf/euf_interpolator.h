// Craig interpolants of EUF conflicts, and the splitting of EUF proofs whose
// atoms mix the A and B sides. A conflict's proof becomes a congruence graph
// of equality edges; coloured A or B (congruence edges between the sides are
// split through a middle term), it is summarised from the side of the
// conflicting disequality.
#ifndef BRON_THEORIES_EUF_EUF_INTERPOLATOR_H
#define BRON_THEORIES_EUF_EUF_INTERPOLATOR_H

#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "theories/euf/ab_classifier.h"
#include "theories/euf/euf_proof.h"

namespace bron {

class Symbol;
class Term_;
class TermManager;

namespace euf {

class Solver;

class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    // An equality edge; undirected as a key.
    struct EufItpEdge {
        Term_ const* left;
        Term_ const* right;
        bool operator==(EufItpEdge const& o) const
        {
            return (left == o.left && right == o.right) || (left == o.right && right == o.left);
        }
    };
    // Hashes an edge the same in both directions.
    struct EdgeHash {
        std::uint64_t operator()(EufItpEdge const& e) const
        {
            return reinterpret_cast<std::uintptr_t>(e.left) ^ reinterpret_cast<std::uintptr_t>(e.right);
        }
    };
    // A chain of edges proving its first left equal to its last right; handled by pointer.
    typedef std::vector<EufItpEdge> Path;
    // Maximal runs of one colour (true = B); a single run is (null, colour).
    typedef std::vector<std::pair<Path*, bool>> Factorization;
    typedef hsh::HashSet<Path*> PremiseSet;

    // A congruence graph: the main path, the argument paths of each congruence
    // edge (null for identical arguments) and the edge colours (true = B).
    struct EufItpGraph {
        EufItpGraph() = default;
        EufItpGraph(EufItpGraph const&) = delete;
        EufItpGraph& operator=(EufItpGraph const&) = delete;
        // Deletes the main path and every distinct argument path.
        ~EufItpGraph();

        Path* path = nullptr;
        hsh::HashMap<EufItpEdge, std::vector<Path*>, EdgeHash> parents;
        hsh::HashMap<EufItpEdge, bool, EdgeHash> colors;
    };

    // An interpolator over the manager's terms; `egraph` is the owner's graph.
    Interpolator(TermManager* manager, Solver* egraph);
    Interpolator(Interpolator const&) = delete;
    Interpolator& operator=(Interpolator const&) = delete;
    ~Interpolator();

    // Stores the classifier (not owned).
    void set_classifier(AbClassifier* classifier) { classifier_ = classifier; }

    // The interpolant of a conflict (EqNeq or EqNumericNeq).
    Term_ const* get_interpolant(AbClassifier* classifier, EqProof* proof);
    // The conflict rewritten over split equalities: (proof, second proof or null); one reference each.
    std::pair<EqProof*, EqProof*> split_mixed_proof(AbClassifier* classifier, EqProof* proof, EqSplitMap& map);
    // Adds every hypothesis atom of the proof to the set.
    void extract_constraints(EqProof* proof, hsh::HashSet<Term_ const*>& out);
    // Calls f on each hypothesis of the proof once, depth first; any other
    // step than a transitivity or a congruence fails with `unknown_step`.
    template <typename F>
    void each_hypothesis(EqProof* proof, char const* unknown_step, F&& f)
    {
        std::vector<EqProof*> stack{proof};
        hsh::HashSet<EqProof*> seen;
        while (!stack.empty()) {
            EqProof* n = stack.back();
            stack.pop_back();
            if (n != nullptr && !seen.insert(n).second) {
                continue;
            }
            if (auto* h = dynamic_cast<EqHyp*>(n)) {
                f(h);
            } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
                stack.insert(stack.end(), t->steps.begin(), t->steps.end());
            } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
                for (EqProof* a : c->args) {
                    if (a != nullptr) {
                        stack.push_back(a);
                    }
                }
            } else {
                throw error(unknown_step);
            }
        }
    }

    // Fills an empty graph from the proof of an equality (atom: the disequality or null).
    bool make_graph(Term_ const* atom, EqProof* proof, EufItpGraph* graph);
    // One attempt; false when a congruence end is not a subterm of the roots.
    bool do_make_graph(Term_ const* atom, EqProof* proof, EufItpGraph* graph,
                       hsh::HashSet<Term_ const*> const* roots);
    // Re-derives the proof's equality from its hypotheses alone, collecting them (one reference to the caller).
    EqProof* recompute_proof(Term_ const* atom, EqProof* proof, hsh::HashSet<Term_ const*>* atoms);
    // Colours an uncoloured graph into an empty one.
    bool make_colored(EufItpGraph& graph, EufItpGraph* colored);
    // Whether an edge between the terms may keep one colour.
    bool are_compatible(Term_ const* a, Term_ const* b);
    // Cuts a path at its first shared term; returns that term.
    Term_ const* split_AB_mixed_path(Path* path, Path** first, Path** second);
    // The literal application, its simplified form remembered.
    Term_ const* make_term_nosimpl(Symbol const* symbol, std::vector<Term_ const*> const& args);

    // The B-side summary of a path.
    Term_ const* get_B_interpolant(EufItpGraph& graph, Path* path);
    // The interpolant of a conflict whose disequality is on the A side.
    Term_ const* get_A_interpolant(EufItpGraph& graph);
    // The factorization of a path (cached).
    Factorization* get_factorization(EufItpGraph& graph, Path* path);
    // The B-premise set of a path (cached).
    PremiseSet* get_B_premise_set(EufItpGraph& graph, Path* path);
    // The path's B-premises imply its equality.
    Term_ const* get_A_justification(EufItpGraph& graph, Path* path);
    // The equality of a path's ends (true for an empty path).
    Term_ const* path_to_term(Path* path);

    // Cache access: the value of a path or null; a fresh empty value; deleting all.
    Factorization* find_in_factorization_cache(Path* path);
    PremiseSet* find_in_premise_cache(Path* path);
    Factorization* store_in_factorization_cache(Path* path);
    PremiseSet* store_in_premise_cache(Path* path);
    void clear_factorization_cache();
    void clear_premise_cache();

    // Diagnostics for a developer; nothing calls them.
    // Writes "(left -- right)".
    void dump_edge(EufItpEdge const& e, std::ostream& os);
    // Writes "[ edge edge ]".
    std::ostream& dump_path(Path const* p, std::ostream& os);
    // Writes the main path, the argument paths and the colours.
    std::ostream& dump_graph(EufItpGraph const& g, std::ostream& os);
    // The texts of the three dumps.
    std::string edge_to_str(EufItpEdge const& e);
    std::string path_to_str(Path const* p);
    std::string graph_to_str(EufItpGraph const& g);
    // Writes "euf_a_imp_itp.NNN.smt" (A and not I) and "euf_b_and_itp.NNN.smt" (B and I).
    void debug_dump_interpolation_check(EqProof* proof, Term_ const* interpolant);
    // Writes the proof tree to standard output.
    std::ostream& dump_proof(EqProof* proof);
    // Writes one node and its subtree, indented.
    std::ostream& do_dump_proof(EqProof* proof, int depth);

private:
    // The private E-graph goes back by the checkpoint it opened, however the use ends.
    struct CheckpointGuard {
        explicit CheckpointGuard(Solver* s);
        ~CheckpointGuard();
        CheckpointGuard(CheckpointGuard const&) = delete;
        CheckpointGuard& operator=(CheckpointGuard const&) = delete;
        Solver* s;
    };

    hsh::HashMap<Path*, Factorization*> factorization_cache_;
    hsh::HashMap<Path*, PremiseSet*> premise_cache_;
    TermManager* manager_;
    Solver* egraph_;
    AbClassifier* classifier_ = nullptr;
    Solver* reproof_solver_;
    Solver* split_solver_;
    hsh::HashMap<Term_ const*, Term_ const*> nosimpl_map_;
    std::vector<Term_ const*> reason_atoms_;
    hsh::HashSet<Term_ const*> split_constraints_;
};

} // namespace euf
} // namespace bron

#endif
