// The congruence graph of an EUF conflict and its colouring: every
// hypothesis edge takes the side of its atom, and a congruence edge between
// an A-side and a B-side application is split through a middle application
// whose arguments are shared terms of the argument paths.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"
#include "theories/euf/euf_interpolator.h"

namespace bron {
namespace euf {

// Opens a scope on the solver. The destructor closes it, so whatever is pushed while the guard
// lives is undone even when an exception leaves the function.
Interpolator::CheckpointGuard::CheckpointGuard(Solver* s) : s(s) { s->push_checkpoint(); }

// Backtracks one level, the one the constructor opened, so pushes made by hand in between have to
// be popped before the guard ends.
Interpolator::CheckpointGuard::~CheckpointGuard() { s->backtrack(1); }

// One argument path may hang under several edges, so the paths are gathered in a set first and
// deleted once each. The main path is kept out of that set because it has its own delete and may
// also serve as an argument path.
Interpolator::EufItpGraph::~EufItpGraph()
{
    hsh::HashSet<Path*> owned;
    for (auto& kv : parents) {
        for (Path* p : kv.second) {
            if (p != nullptr && p != path) {
                owned.insert(p);
            }
        }
    }
    delete path;
    parents.clear(false);
    colors.clear(false);
    for (Path* p : owned) {
        delete p;
    }
}

Interpolator::Interpolator(TermManager* manager, Solver* egraph)
    : manager_(manager), egraph_(egraph), reproof_solver_(new Solver(manager)), split_solver_(nullptr)
{
    // The destructor does not run for an object whose constructor throws, so the first solver has
    // to be freed by hand if the second cannot be built.
    try {
        split_solver_ = new Solver(manager);
    } catch (...) {
        delete reproof_solver_;
        throw;
    }
    for (Solver* s : {reproof_solver_, split_solver_}) {
        s->deduction_level_ = 0;
        // Both private solvers are there to hand back EqProof trees through get_congruence_reason
        // and get_conflict, so proofs are switched on before the first atom is told.
        s->proofs_enabled_ = true;
    }
}

Interpolator::~Interpolator()
{
    delete split_solver_;
    delete reproof_solver_;
    clear_factorization_cache();
    clear_premise_cache();
}

namespace {

// Collects the subterms of the roots, not below an if-then-else term.
class SubtermExtractor {
public:
    explicit SubtermExtractor(TermManager* tm) : tm_(tm) {}
    // Walks the term with an explicit stack, so deep terms cannot exhaust the call stack. `seen`
    // is kept between calls, and subterms shared by several roots are expanded once.
    void visit(Term_ const* root)
    {
        std::vector<Term_ const*> stack{root};
        while (!stack.empty()) {
            Term_ const* t = stack.back();
            stack.pop_back();
            // The insertion comes before the if-then-else test, so such a term is itself recorded
            // and just its children are left out.
            if (!seen.insert(t).second || tm_->is_term_ite(t->get_symbol(), nullptr)) {
                continue;
            }
            for (std::size_t i = 0; i < t->get_arity(); ++i) {
                stack.push_back(t->get_child(i));
            }
        }
    }
    hsh::HashSet<Term_ const*> seen;

private:
    TermManager* tm_;
};

} // namespace

// Turns the proof into paths, children first. A node stays on the stack until its sub-proofs have
// a path in `memo`, so a shared sub-proof is built once. A hypothesis gives a one-edge path,
// transitivity joins the paths of its steps, and congruence gives one edge whose argument paths go
// into graph->parents. Returns false with an emptied graph when an end of a congruence edge is not
// a subterm of the roots or, without roots, of `atom` and the hypothesis atoms.
bool Interpolator::do_make_graph(Term_ const* atom, EqProof* proof, EufItpGraph* graph,
                                 hsh::HashSet<Term_ const*> const* roots)
{
    std::vector<EqProof*> stack{proof};
    hsh::HashMap<EqProof*, Path*> memo;
    // Paths the graph points to and therefore owns. The others were copied into longer paths and
    // are freed at the end.
    hsh::HashSet<Path*> used;
    hsh::HashSet<Term_ const*> ends;
    SubtermExtractor subterms(manager_);
    if (roots != nullptr) {
        for (Term_ const* t : *roots) {
            subterms.visit(t);
        }
    } else if (atom != nullptr) {
        subterms.visit(atom);
    }
    // Paths that no graph took are freed however the walk ends.
    auto free_unused = [&] {
        for (auto& kv : memo) {
            if (used.find(kv.second) == used.end()) {
                delete kv.second;
            }
        }
    };
    bool ok = true;
    try {
        while (!stack.empty()) {
            EqProof* n = stack.back();
            // Two parents may both push a node before it is handled; the later visit finds the
            // path in `memo` and drops the entry.
            if (n != nullptr && memo.find(n) != memo.end()) {
                stack.pop_back();
                continue;
            }
            if (auto* h = dynamic_cast<EqHyp*>(n)) {
                stack.pop_back();
                EufItpEdge e{h->left, h->right};
                memo[n] = new Path{e};
                AbClassifier::status st = classifier_->classify_atom(h->atom);
                if (st == AbClassifier::AB_MIXED || st == AbClassifier::UNKNOWN) {
                    throw error("AB-mixed or UNKNOWN basic edge");
                }
                // Colours are booleans, true for the B side. An atom that B can take is coloured B
                // even if A could take it too.
                graph->colors[e] = AbClassifier::is_B_colorable(st);
                if (roots == nullptr) {
                    subterms.visit(h->atom);
                }
            } else if (auto* t = dynamic_cast<EqTrans*>(n)) {
                bool pushed = false;
                for (EqProof* s : t->steps) {
                    // A null step is pushed like an unfinished one, so it comes to the top,
                    // matches none of the casts and ends in the error below. A null argument of a
                    // congruence step is accepted instead.
                    if (s == nullptr || memo.find(s) == memo.end()) {
                        stack.push_back(s);
                        pushed = true;
                    }
                }
                if (pushed) {
                    continue;
                }
                stack.pop_back();
                Path* p = new Path;
                memo[n] = p;
                Term_ const* cursor = t->left;
                for (EqProof* s : t->steps) {
                    Path const* sp = memo[s];
                    // A step's path may face either way, so it is compared with the term reached
                    // so far. Starting at x with step paths x-y and z-y, the first is copied and
                    // the cursor moves to y; the second starts at z, so it is walked backwards
                    // with its edge turned round, giving x-y, y-z.
                    if (!sp->empty() && sp->front().left == cursor) {
                        p->insert(p->end(), sp->begin(), sp->end());
                    } else {
                        for (auto it = sp->rbegin(); it != sp->rend(); ++it) {
                            p->push_back(EufItpEdge{it->right, it->left});
                        }
                    }
                    if (!p->empty()) {
                        cursor = p->back().right;
                    }
                }
            } else if (auto* c = dynamic_cast<EqCongr*>(n)) {
                bool pushed = false;
                for (EqProof* a : c->args) {
                    if (a != nullptr && memo.find(a) == memo.end()) {
                        stack.push_back(a);
                        pushed = true;
                    }
                }
                if (pushed) {
                    continue;
                }
                stack.pop_back();
                EufItpEdge e{c->left, c->right};
                ends.insert(c->left);
                ends.insert(c->right);
                std::vector<Path*>& args = graph->parents[e];
                for (EqProof* a : c->args) {
                    // An argument without a proof still gets a null entry, which keeps position j
                    // of the list in step with argument j.
                    Path* ap = a != nullptr ? memo[a] : nullptr;
                    args.push_back(ap);
                    if (ap != nullptr) {
                        used.insert(ap);
                    }
                }
                memo[n] = new Path{e};
            } else {
                throw error("Unrecognized proof step");
            }
        }
        // This check has to wait for the end of the walk, since a hypothesis met late can still
        // add the subterms that an earlier congruence edge needs.
        for (Term_ const* t : ends) {
            if (subterms.seen.find(t) == subterms.seen.end()) {
                ok = false;
                break;
            }
        }
        if (ok) {
            graph->path = memo[proof];
            used.insert(graph->path);
        } else {
            graph->path = nullptr;
            // Emptying `parents` and `used` together hands the paths back to free_unused, which
            // then deletes them all. The graph is left blank, ready for a second attempt.
            graph->parents.clear(false);
            graph->colors.clear(false);
            used.clear(false);
        }
    } catch (...) {
        // Paths in `used` are spared here because they already hang in graph->parents, and the
        // graph's destructor frees them.
        free_unused();
        throw;
    }
    free_unused();
    return ok;
}

// Tries the proof as it stands. If its congruence steps go through terms foreign to the atoms, the
// proof is derived again from those atoms alone and they become the roots of the subterm check. A
// second failure throws, so a normal return means that the graph is filled.
bool Interpolator::make_graph(Term_ const* atom, EqProof* proof, EufItpGraph* graph)
{
    if (do_make_graph(atom, proof, graph, nullptr)) {
        return true;
    }
    hsh::HashSet<Term_ const*> atoms;
    EqProof* again = recompute_proof(atom, proof, &atoms);
    bool ok = false;
    try {
        ok = do_make_graph(atom, again, graph, &atoms);
    } catch (...) {
        proof::Proof::release(again);
        throw;
    }
    // The graph holds terms and paths of its own but no proof nodes, so the new proof can go as
    // soon as the walk is over.
    proof::Proof::release(again);
    if (!ok) {
        throw error("impossible to build a suitable congruence graph!");
    }
    return true;
}

// Asserts the hypotheses of `proof` in the private solver and asks it to explain the equality of
// the same two ends. `atoms` receives the hypothesis atoms, plus `atom` if there is one. The
// caller has to release the returned proof.
EqProof* Interpolator::recompute_proof(Term_ const* atom, EqProof* proof, hsh::HashSet<Term_ const*>* atoms)
{
    Solver* g = reproof_solver_;
    CheckpointGuard guard(g);
    Term_ const* f = manager_->make_false();
    each_hypothesis(proof, "Unrecognized proof step", [&](EqHyp* h) {
        // A hypothesis joining its atom to false stands for the atom asserted false.
        g->tell_atom(h->atom);
        g->push_constraint(h->atom, h->left != f && h->right != f);
        atoms->insert(h->atom);
    });
    // The atom is told but not asserted: its terms must be known to the E-graph, while its truth
    // value plays no part in the explanation.
    if (atom != nullptr) {
        if (g->find_node(atom) == nullptr) {
            g->tell_atom(atom);
        }
        atoms->insert(atom);
    }
    reason_atoms_.clear();
    if (g->check()) {
        return g->get_congruence_reason(proof->get_left(), proof->get_right(), reason_atoms_);
    }
    // The hypotheses clash by themselves. For a numeric conflict, the equality proof inside it is
    // the result; another kind of conflict has no such proof to offer and is an error.
    bool first_negated = false;
    EqProof* conflict = g->get_conflict(reason_atoms_, first_negated);
    auto* numeric = dynamic_cast<EqNumericNeq*>(conflict);
    if (numeric == nullptr) {
        proof::Proof::release(conflict);
        throw error("unexpected conflict in recomputing a proof");
    }
    EqProof* result = numeric->proof;
    // The conflict holds the inner proof, so the extra reference must be taken before the conflict
    // is released.
    result->retain();
    proof::Proof::release(conflict);
    return result;
}

// Tells whether a single side can hold both terms, which is what an edge between them needs to
// have one colour. An A-only term and a shared one pass, an A-only and a B-only one do not. A
// mixed term fits neither side, and an unknown one throws.
bool Interpolator::are_compatible(Term_ const* a, Term_ const* b)
{
    AbClassifier::status sa = classifier_->classify(a, true);
    AbClassifier::status sb = classifier_->classify(b, true);
    if (sa == AbClassifier::UNKNOWN || sb == AbClassifier::UNKNOWN) {
        throw error("UKNOWN reported by the classifier");
    }
    if (sa == AbClassifier::AB_MIXED || sb == AbClassifier::AB_MIXED) {
        return false;
    }
    if (AbClassifier::is_B_colorable(sa) && AbClassifier::is_B_colorable(sb)) {
        return true;
    }
    return AbClassifier::is_A_colorable(sa) && AbClassifier::is_A_colorable(sb);
}

// Cuts the path at the first left end that is shared and returns that term. For edges p-q, q-r
// with q the first shared term, k is 1, `first` gets p-q and `second` gets q-r. If p is shared,
// `first` stays null and `second` is a full copy. If no left end qualifies, `first` is the full
// copy, `second` stays null and the last right end is returned. An empty path gives null. The
// caller owns both pieces.
Term_ const* Interpolator::split_AB_mixed_path(Path* path, Path** first, Path** second)
{
    *first = nullptr;
    *second = nullptr;
    for (std::size_t k = 0; k < path->size(); ++k) {
        Term_ const* t = (*path)[k].left;
        AbClassifier::status st = classifier_->classify(t, true);
        // A numeral the classifier does not know is accepted as a shared term.
        bool split = st == AbClassifier::AB_COMMON ||
                     (st == AbClassifier::UNKNOWN && manager_->is_number(t->get_symbol(), nullptr));
        if (!split) {
            continue;
        }
        auto at = path->begin() + static_cast<std::ptrdiff_t>(k);
        if (k > 0) {
            *first = new Path(path->begin(), at);
        }
        *second = new Path(at, path->end());
        return t;
    }
    *first = new Path(*path);
    return path->empty() ? nullptr : path->back().right;
}

// Builds the application exactly as given, so that a middle term keeps its symbol and its
// arguments stay lined up with the argument paths. The simplified form is stored beside it in
// nosimpl_map_, from which get_interpolant puts it back into the result.
Term_ const* Interpolator::make_term_nosimpl(Symbol const* symbol, std::vector<Term_ const*> const& args)
{
    Symbol const* s = symbol;
    SymbolTag::tag tag = manager_->get_tag(symbol);
    auto type_of = [](Term_ const* t) { return t->get_symbol()->get_output_type(); };
    // The arguments come from different paths, so their types may no longer agree with each other.
    // In that case the symbol is exchanged for its rational version before the term is built.
    bool differ01 = args.size() >= 2 && type_of(args[0]) != type_of(args[1]);
    switch (tag) {
    case SymbolTag::PLUS:
    case SymbolTag::TIMES:
    case SymbolTag::LEQ:
        if (differ01) {
            s = tag == SymbolTag::PLUS    ? manager_->get_rat_plus_symbol()
                : tag == SymbolTag::TIMES ? manager_->get_rat_times_symbol()
                                          : manager_->get_rat_leq_symbol();
        }
        break;
    case SymbolTag::EQ:
        if (differ01 && manager_->is_subtype(type_of(args[0]), manager_->get_rational_type())) {
            s = manager_->make_equality_symbol(manager_->get_rational_type());
        }
        break;
    case SymbolTag::ITE:
        if (args.size() >= 3 && type_of(args[1]) != type_of(args[2]) &&
            manager_->is_subtype(type_of(args[1]), manager_->get_rational_type())) {
            s = manager_->make_term_ite_symbol(manager_->get_rational_type());
        }
        break;
    default:
        break;
    }
    std::vector<Term_ const*> copy(args);
    Term_ const* simplified = manager_->make_term(s, copy);
    // The flag belongs to the shared manager, so it is put back both on success and when make_term
    // throws.
    bool saved = manager_->simplification_enabled;
    manager_->simplification_enabled = false;
    Term_ const* raw = nullptr;
    try {
        raw = manager_->make_term(s, args);
    } catch (...) {
        manager_->simplification_enabled = saved;
        throw;
    }
    manager_->simplification_enabled = saved;
    // Where simplification changes nothing, both calls give the same term and no replacement is
    // needed.
    if (raw != simplified) {
        nosimpl_map_[raw] = simplified;
    }
    return raw;
}

// Rebuilds the graph so that each edge has one colour. Argument paths are handled before the path
// that uses them, and `image` maps an old path to its new one. Edges without argument paths are
// copied with their colour, congruence edges that one side can hold are kept, and the others
// become two edges through a middle term. Failure is reported by exception, not by the return
// value.
bool Interpolator::make_colored(EufItpGraph& graph, EufItpGraph* colored)
{
    hsh::HashMap<Path*, Path*> image;
    hsh::HashSet<Path*> in_use;
    std::vector<Path*> stack{graph.path};
    auto color_of = [&](EufItpEdge const& e) {
        auto it = graph.colors.find(e);
        return it != graph.colors.end() && it->second;
    };
    auto b_side = [&](Term_ const* t) { return AbClassifier::is_B_colorable(classifier_->classify(t, true)); };
    // New paths are owned here until the graph takes them at the end.
    std::vector<Path*> made;
    try {
        while (!stack.empty()) {
            Path* old = stack.back();
            if (old == nullptr || image.find(old) != image.end()) {
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            for (EufItpEdge const& e : *old) {
                auto it = graph.parents.find(e);
                if (it == graph.parents.end()) {
                    continue;
                }
                for (Path* a : it->second) {
                    if (a != nullptr && image.find(a) == image.end()) {
                        stack.push_back(a);
                        pushed = true;
                    }
                }
            }
            if (pushed) {
                continue;
            }
            stack.pop_back();
            Path* np = new Path;
            made.push_back(np);
            for (EufItpEdge const& e : *old) {
                auto it = graph.parents.find(e);
                if (it == graph.parents.end()) {
                    np->push_back(e);
                    colored->colors[e] = color_of(e);
                    continue;
                }
                std::vector<Path*> const& args = it->second;
                if (are_compatible(e.left, e.right)) {
                    np->push_back(e);
                    std::vector<Path*>& list = colored->parents[e];
                    for (Path* a : args) {
                        Path* na = a != nullptr ? image[a] : nullptr;
                        list.push_back(na);
                        if (na != nullptr) {
                            in_use.insert(na);
                        }
                    }
                    // If one end is not B-colourable, are_compatible has already shown that A can
                    // hold both, so the edge can go to A.
                    colored->colors[e] = b_side(e.left) && b_side(e.right);
                    continue;
                }
                // Split through m = f(t1..tn): each tj a shared term of argument path j.
                Term_ const* l = e.left;
                Term_ const* r = e.right;
                std::vector<Term_ const*> middle;
                std::vector<Path*> h1s;
                std::vector<Path*> h2s;
                // Take f(a) = f(b) with a A-only, b B-only and argument path a-s, s-b, where s is
                // shared. The cut at s gives the halves a-s and s-b, the middle term is f(s), and
                // the edge becomes f(a)-f(s) on the A side and f(s)-f(b) on the B side.
                for (std::size_t j = 0; j < l->get_arity(); ++j) {
                    Path* a = j < args.size() ? args[j] : nullptr;
                    // Without an argument path, the child is taken from the left term and neither
                    // half gets a path for this position.
                    if (a == nullptr) {
                        middle.push_back(l->get_child(j));
                        h1s.push_back(nullptr);
                        h2s.push_back(nullptr);
                        continue;
                    }
                    Path* na = image[a];
                    Path* h1 = nullptr;
                    Path* h2 = nullptr;
                    Term_ const* tj = split_AB_mixed_path(na, &h1, &h2);
                    // Both pieces are recorded at once, so a later throw still frees them. One may
                    // be null, which delete accepts.
                    made.push_back(h1);
                    made.push_back(h2);
                    if (tj == nullptr) {
                        throw error("empty argument path in a congruence step");
                    }
                    middle.push_back(tj);
                    // h1 must belong to the edge l-m and h2 to m-r. When the path starts at the
                    // child of r instead, the two pieces come out the other way round.
                    if (na->empty() || na->front().left != l->get_child(j)) {
                        std::swap(h1, h2);
                    }
                    h1s.push_back(h1);
                    h2s.push_back(h2);
                }
                Term_ const* m = make_term_nosimpl(l->get_symbol(), middle);
                EufItpEdge lm{l, m};
                EufItpEdge mr{m, r};
                np->push_back(lm);
                np->push_back(mr);
                for (auto const& half : {std::make_pair(lm, &h1s), std::make_pair(mr, &h2s)}) {
                    // Another path may already have produced this half edge. Its first argument
                    // list stays, since replacing it would leave the paths marked in `in_use`
                    // without an owner.
                    if (colored->parents.find(half.first) != colored->parents.end()) {
                        continue; // the halves stay in `made` and are freed below
                    }
                    colored->parents[half.first] = *half.second;
                    for (Path* h : *half.second) {
                        if (h != nullptr) {
                            in_use.insert(h);
                        }
                    }
                }
                colored->colors[lm] = b_side(l);
                colored->colors[mr] = b_side(r);
            }
            image[old] = np;
        }
    } catch (...) {
        for (Path* p : made) {
            if (in_use.find(p) != in_use.end()) {
                continue; // owned by the coloured graph
            }
            delete p;
        }
        throw;
    }
    auto main = graph.path == nullptr ? image.end() : image.find(graph.path);
    colored->path = main == image.end() ? nullptr : main->second;
    // What is left over are paths that no argument list took, such as an argument path that was
    // cut and replaced by its two halves.
    for (Path* p : made) {
        if (p != nullptr && p != colored->path && in_use.find(p) == in_use.end()) {
            delete p;
        }
    }
    return true;
}

} // namespace euf
} // namespace bron
