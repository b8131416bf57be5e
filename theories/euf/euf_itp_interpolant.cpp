// Interpolants from a coloured congruence graph. Paths are factored into
// runs of one colour; B runs contribute the summaries of their argument
// paths, A runs the implication from their B-premises to their equality.
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_interpolator.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace euf {

Interpolator::Factorization* Interpolator::find_in_factorization_cache(Path* path)
{
    auto it = factorization_cache_.find(path);
    return it == factorization_cache_.end() ? nullptr : it->second;
}

Interpolator::PremiseSet* Interpolator::find_in_premise_cache(Path* path)
{
    auto it = premise_cache_.find(path);
    return it == premise_cache_.end() ? nullptr : it->second;
}

// Gives the path a fresh, empty factorization and frees the one it had. The segment paths belong
// to the cache, so they are deleted with it; a null segment is harmless here.
Interpolator::Factorization* Interpolator::store_in_factorization_cache(Path* path)
{
    Factorization*& slot = factorization_cache_[path];
    if (slot != nullptr) {
        for (auto& seg : *slot) {
            delete seg.first;
        }
        delete slot;
    }
    slot = new Factorization;
    return slot;
}

// Premise sets merely borrow their paths, so just the set itself is deleted.
Interpolator::PremiseSet* Interpolator::store_in_premise_cache(Path* path)
{
    PremiseSet*& slot = premise_cache_[path];
    delete slot;
    slot = new PremiseSet;
    return slot;
}

// Premise sets may point to the segments freed here, so the premise cache must not be used after
// this call until it has been cleared too. get_interpolant clears both together.
void Interpolator::clear_factorization_cache()
{
    for (auto& kv : factorization_cache_) {
        for (auto& seg : *kv.second) {
            delete seg.first;
        }
        delete kv.second;
    }
    factorization_cache_.clear(false);
}

void Interpolator::clear_premise_cache()
{
    for (auto& kv : premise_cache_) {
        delete kv.second;
    }
    premise_cache_.clear(false);
}

// States the equality of the two outer ends of a path. A null or empty path joins a term to itself
// and gives true. Boolean ends are joined by an equivalence, others by an interface equality.
Term_ const* Interpolator::path_to_term(Path* path)
{
    if (path == nullptr || path->empty()) {
        return manager_->make_true();
    }
    Term_ const* s = path->front().left;
    Term_ const* t = path->back().right;
    if (s->get_symbol()->get_output_type() == manager_->get_bool_type()) {
        return manager_->make_iff(s, t);
    }
    return make_interface_equality(manager_, s, t);
}

// Cuts a path into maximal runs of one colour and caches the list under the path's address. With
// colours B, B, A the colour changes at i = 2, which closes edges 0 to 1 as a B segment; the end
// of the path then closes edge 2 as an A segment. An empty path has an empty list.
Interpolator::Factorization* Interpolator::get_factorization(EufItpGraph& graph, Path* path)
{
    if (Factorization* f = find_in_factorization_cache(path)) {
        return f;
    }
    Factorization* f = store_in_factorization_cache(path);
    if (path->empty()) {
        return f;
    }
    std::size_t start = 0;
    bool color = graph.colors[path->front()];
    for (std::size_t i = 1; i <= path->size(); ++i) {
        // One step past the end the colour is taken as the opposite one, which forces the last run
        // to close.
        bool c = i < path->size() ? graph.colors[(*path)[i]] : !color;
        if (i < path->size() && c == color) {
            continue;
        }
        // A path of a single colour is not copied: its one segment is null, and callers must use
        // the path itself. They recognise this case by a list of size 1.
        if (start == 0 && i == path->size()) {
            f->emplace_back(nullptr, color);
        } else {
            auto b = path->begin() + static_cast<std::ptrdiff_t>(start);
            auto e = path->begin() + static_cast<std::ptrdiff_t>(i);
            f->emplace_back(new Path(b, e), color);
        }
        start = i;
        color = c;
    }
    return f;
}

// Collects the B-coloured paths that the A side relies on to derive this path. A B run is its own
// premise, an A run takes the premises of its argument paths, and a mixed path takes those of its
// segments. The work is done bottom-up on an explicit stack, and the returned set stays owned by
// the cache.
Interpolator::PremiseSet* Interpolator::get_B_premise_set(EufItpGraph& graph, Path* path)
{
    if (PremiseSet* s = find_in_premise_cache(path)) {
        return s;
    }
    std::vector<Path*> stack{path};
    PremiseSet scratch;
    while (!stack.empty()) {
        Path* q = stack.back();
        if (find_in_premise_cache(q) != nullptr) {
            stack.pop_back();
            continue;
        }
        Factorization* f = get_factorization(graph, q);
        if (f->size() == 1 && (*f)[0].second) {
            stack.pop_back();
            store_in_premise_cache(q)->insert(q);
            continue;
        }
        std::vector<Path*> parts;
        if (f->size() == 1) {
            // An A-side hypothesis edge has no entry in `parents` and adds nothing, because A can
            // assert it without help from B.
            for (EufItpEdge const& e : *q) {
                auto it = graph.parents.find(e);
                if (it != graph.parents.end()) {
                    for (Path* a : it->second) {
                        if (a != nullptr) {
                            parts.push_back(a);
                        }
                    }
                }
            }
        } else {
            for (auto const& seg : *f) {
                parts.push_back(seg.first);
            }
        }
        // The union is gathered afresh on each visit. If a part is still missing, the partial
        // result is dropped and the path is visited again once its parts are cached.
        scratch.clear(false);
        bool pushed = false;
        for (Path* r : parts) {
            PremiseSet* rs = find_in_premise_cache(r);
            if (rs == nullptr) {
                stack.push_back(r);
                pushed = true;
            } else if (!pushed) {
                for (Path* x : *rs) {
                    scratch.insert(x);
                }
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        PremiseSet* s = store_in_premise_cache(q);
        for (Path* x : scratch) {
            s->insert(x);
        }
    }
    return find_in_premise_cache(path);
}

// Builds the clause that A can vouch for: if the premises from B hold, so does the equality of
// this path. With no premises, the condition is true and the clause amounts to the equality alone.
Term_ const* Interpolator::get_A_justification(EufItpGraph& graph, Path* path)
{
    PremiseSet* premises = get_B_premise_set(graph, path);
    Term_ const* c = manager_->make_true();
    for (Path* q : *premises) {
        c = manager_->make_and(c, path_to_term(q));
    }
    return manager_->make_or(manager_->make_not(c), path_to_term(path));
}

// Sums up what A contributes to a path that B needs. Segments of a mixed path are joined by
// conjunction, a B run passes the question on to its argument paths, and an A run adds its
// justification along with the summaries of its B premises. `memo` is local to the call, so shared
// paths are worked out once per call.
Term_ const* Interpolator::get_B_interpolant(EufItpGraph& graph, Path* path)
{
    hsh::HashMap<Path*, Term_ const*> memo;
    std::vector<Path*> stack{path};
    std::vector<Path*> parts;
    while (!stack.empty()) {
        Path* q = stack.back();
        if (memo.find(q) != memo.end()) {
            stack.pop_back();
            continue;
        }
        Factorization* f = get_factorization(graph, q);
        parts.clear();
        Term_ const* base = manager_->make_true();
        // This test also takes in the empty path, whose list has size 0: it has no parts and its
        // summary is true.
        if (f->size() != 1) {
            for (auto const& seg : *f) {
                parts.push_back(seg.first);
            }
        } else if ((*f)[0].second) {
            for (EufItpEdge const& e : *q) {
                auto it = graph.parents.find(e);
                if (it != graph.parents.end()) {
                    for (Path* a : it->second) {
                        if (a != nullptr) {
                            parts.push_back(a);
                        }
                    }
                }
            }
        } else {
            // A justification is an implication from these premises, so what A contributes to
            // proving each of them has to be included as well.
            for (Path* p : *get_B_premise_set(graph, q)) {
                parts.push_back(p);
            }
        }
        bool pushed = false;
        for (Path* r : parts) {
            if (memo.find(r) == memo.end()) {
                stack.push_back(r);
                pushed = true;
            }
        }
        if (pushed) {
            continue;
        }
        stack.pop_back();
        if (f->size() == 1 && !(*f)[0].second) {
            base = get_A_justification(graph, q);
        }
        Term_ const* summary = base;
        for (Path* r : parts) {
            summary = manager_->make_and(summary, memo[r]);
        }
        memo[q] = summary;
    }
    return memo[path];
}

// Interpolant for a disequality on the A side. The path is cut into an A-only prefix, a middle
// from the first B edge to the last, and an A-only suffix. The result joins the summary of the
// middle, the summaries of the B premises of both outer parts, and a clause saying that those
// premises rule out the equality of the middle.
Term_ const* Interpolator::get_A_interpolant(EufItpGraph& graph)
{
    Path empty;
    Path* pi = graph.path != nullptr ? graph.path : &empty;
    std::size_t n = pi->size();
    std::size_t i = n;
    long k = -1;
    for (std::size_t j = 0; j < n; ++j) {
        // i becomes the first B edge and k the last; i stays n and k stays -1 if there is none.
        // Colours A, B, A, B, A give i = 1 and k = 3, hence prefix [0,1), middle [1,4) and suffix
        // [4,5).
        if (graph.colors[(*pi)[j]]) {
            if (i == n) {
                i = j;
            }
            k = static_cast<long>(j);
        }
    }
    // Here B edges stand at both ends, so nothing is left for a prefix or suffix. An empty path
    // lands here too, since i = 0 and k = -1 = n - 1; its equality is true, so the negation makes
    // the result false.
    if (i == 0 && k == static_cast<long>(n) - 1) {
        return manager_->make_and(get_B_interpolant(graph, pi), manager_->make_not(path_to_term(pi)));
    }
    Path prefix;
    Path middle;
    Path suffix;
    // With no B edge the whole path is the prefix. The empty middle then reads as true, and the
    // final clause shrinks to the negation of the premises.
    if (i == n) {
        prefix = *pi;
    } else {
        auto b = pi->begin();
        prefix.assign(b, b + static_cast<std::ptrdiff_t>(i));
        middle.assign(b + static_cast<std::ptrdiff_t>(i), b + k + 1);
        suffix.assign(b + k + 1, pi->end());
    }
    Term_ const* m = middle.empty() ? manager_->make_true() : get_B_interpolant(graph, &middle);
    Term_ const* itp = manager_->make_true();
    Term_ const* eqs = manager_->make_true();
    for (Path* side : {&prefix, &suffix}) {
        if (side->empty()) {
            continue;
        }
        for (Path* q : *get_B_premise_set(graph, side)) {
            itp = manager_->make_and(itp, get_B_interpolant(graph, q));
            eqs = manager_->make_and(eqs, path_to_term(q));
        }
    }
    // The local paths are cache keys: drop their entries before they go.
    Term_ const* result = manager_->make_and(
        m, manager_->make_and(itp, manager_->make_or(manager_->make_not(eqs), manager_->make_not(path_to_term(&middle)))));
    for (Path* local : {&prefix, &middle, &suffix}) {
        auto f = factorization_cache_.find(local);
        if (f != factorization_cache_.end()) {
            for (auto& seg : *f->second) {
                delete seg.first;
            }
            delete f->second;
            factorization_cache_.erase(local);
        }
        auto s = premise_cache_.find(local);
        if (s != premise_cache_.end()) {
            delete s->second;
            premise_cache_.erase(local);
        }
    }
    return result;
}

// Colours the conflict's graph and reads the interpolant off it. The side of the disequality picks
// the method: if B can hold it, the summary of the main path is enough, otherwise
// get_A_interpolant has to bring the disequality in.
Term_ const* Interpolator::get_interpolant(AbClassifier* classifier, EqProof* proof)
{
    classifier_ = classifier;
    nosimpl_map_.clear(false);
    EufItpGraph graph;
    Term_ const* atom = nullptr;
    EqProof* inner = nullptr;
    bool b_side = false;
    if (auto* neq = dynamic_cast<EqNeq*>(proof)) {
        AbClassifier::status st = classifier_->classify_atom(neq->atom);
        if (st == AbClassifier::AB_MIXED || st == AbClassifier::UNKNOWN) {
            throw error("AB-mixed term in get_interpolant");
        }
        b_side = AbClassifier::is_B_colorable(st);
        atom = neq->atom;
        inner = neq->proof;
    } else if (auto* num = dynamic_cast<EqNumericNeq*>(proof)) {
        // A numeric conflict has no atom to classify, so its two ends decide: it counts as B's if
        // both are B-colourable, and as A's otherwise.
        b_side = AbClassifier::is_B_colorable(classifier_->classify(num->get_left(), true)) &&
                 AbClassifier::is_B_colorable(classifier_->classify(num->get_right(), true));
        inner = num->proof;
    } else if (dynamic_cast<EqNumericRel*>(proof) != nullptr) {
        throw error("EqNumericRel unsupported");
    } else {
        throw error("unrecognized proof");
    }
    make_graph(atom, inner, &graph);
    EufItpGraph colored;
    make_colored(graph, &colored);
    // The caches are keyed by path address. They are emptied before use because a new path may get
    // the address of a freed one, and again afterwards because the graph's paths die with this
    // call.
    clear_premise_cache();
    clear_factorization_cache();
    Term_ const* itp = nullptr;
    try {
        Path empty;
        itp = b_side ? get_B_interpolant(colored, colored.path != nullptr ? colored.path : &empty)
                     : get_A_interpolant(colored);
    } catch (...) {
        clear_premise_cache();
        clear_factorization_cache();
        throw;
    }
    clear_premise_cache();
    clear_factorization_cache();
    // Middle terms were built without simplification and may occur in the result, so they are
    // replaced by their simplified forms here.
    if (nosimpl_map_.size() != 0) {
        std::vector<Term_ const*> raw;
        std::vector<Term_ const*> simplified;
        for (auto const& kv : nosimpl_map_) {
            raw.push_back(kv.first);
            simplified.push_back(kv.second);
        }
        itp = manager_->substitute(itp, raw, simplified, nosimpl_map_, manager_->get_scratch_marks());
        nosimpl_map_.clear(false);
    }
    return itp;
}

} // namespace euf
} // namespace bron
