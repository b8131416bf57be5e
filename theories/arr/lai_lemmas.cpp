// The lazy-axiom engine's final check: write, constant-array and
// read-over-write lemmas from the E-graph's classes, their hand-out and
// retraction, models and statistics. Extensionality is in lai_ext.cpp.
#include "theories/arr/array_solver_lai.h"

#if BRON_LINUX_BUILD

#include <string>

#include "itp/atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/array_parts.h"
#include "theories/arr/linked_constants.h"
#include "theories/euf/egraph.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace arr {

// The flag sits two levels above the array configuration. Both parents are tested, so a
// configuration without them counts as proofs off.
bool ArraySolverLAI::proofs_on() const
{
    Configuration::Theory const* theory = config->parent;
    return theory != nullptr && theory->parent != nullptr && theory->parent->proof_generation;
}

bool ArraySolverLAI::is_true(Term_ const* t) const { return t->get_symbol() == mgr->get_true_symbol(); }

bool ArraySolverLAI::is_false(Term_ const* t) const { return t->get_symbol() == mgr->get_false_symbol(); }

// Builds the literal for x = y together with its sign. Non-Boolean terms get an equality atom. A
// truth constant on one side folds into the other side: same(true, p) is p and same(false, p) is
// not p. The result can itself be a constant literal, which append filters out or uses to drop the
// clause.
TheoryLit ArraySolverLAI::same(Term_ const* x, Term_ const* y)
{
    if (x->get_symbol()->get_output_type() != mgr->get_bool_type()) {
        return TheoryLit(mgr->make_equal(x, y), false);
    }
    // The manager builds no equality of truth values.
    if (is_true(x) || is_false(x)) {
        return TheoryLit(y, is_false(x));
    }
    if (is_true(y) || is_false(y)) {
        return TheoryLit(x, is_false(y));
    }
    // Two identical Boolean terms give true, so append later drops a clause that holds this
    // literal.
    return TheoryLit(x == y ? mgr->make_true() : mgr->make_iff(x, y), false);
}

bool ArraySolverLAI::lit_false(TheoryLit l) const { return l.is_negated() ? is_true(l.atom()) : is_false(l.atom()); }

bool ArraySolverLAI::lit_true(TheoryLit l) const { return l.is_negated() ? is_false(l.atom()) : is_true(l.atom()); }

// Takes over the lemma with its proof. On false the proof is already released and nothing was
// queued. The clause is filtered in place: [a, false, a, b] becomes [a, b], while [a, not a] is
// dropped. A clause whose literals are all false is still queued, as an empty clause.
bool ArraySolverLAI::append(PendingLemma&& lemma)
{
    // The search takes no clause with a literal twice; a clause with a
    // literal and its negation (or a true literal) says nothing.
    std::vector<TheoryLit>& c = lemma.clause;
    hsh::HashSet<TheoryLit> seen;
    std::size_t n = 0;
    for (TheoryLit l : c) {
        if (lit_true(l) || seen.find(TheoryLit(l.atom(), !l.is_negated())) != seen.end()) {
            proof::Proof::release(lemma.proof);
            return false;
        }
        // The write position n cannot overtake the literal being read, so filtering within the
        // same vector loses nothing.
        if (!lit_false(l) && seen.insert(l).second) {
            c[n++] = l;
        }
    }
    c.resize(n);
    pending.push_back(std::move(lemma));
    return true;
}

// --- check -------------------------------------------------------------------------

bool ArraySolverLAI::check(bool approximate)
{
    // Lemmas show up in pending and not in the result, which is true on every path. Lemmas that
    // tell_term has queued must be handed out before new ones are computed.
    if (approximate || !abstract_model_ready || !pending.empty()) {
        return true;
    }
    // A kind of lemma goes to the next only when none of it is pending: a
    // lemma the assignment already satisfies is dropped, and the check then
    // stood for one that had checked nothing further (the extensionality of
    // an array kept apart from a constant one, an invalid model).
    generate_write_lemmas();
    if (pending.empty()) {
        generate_const_lemmas();
    }
    if (pending.empty()) {
        generate_row_lemmas();
    }
    if (pending.empty()) {
        generate_ext_lemmas();
    }
    return true;
}

// --- write lemmas ------------------------------------------------------------------

bool ArraySolverLAI::generate_write_lemmas()
{
    poll();
    bool queued = false;
    for (auto const& w : writes) {
        // The entry in write_lemma_done blocks a second lemma for the same write. tell_term makes
        // that entry itself, so this loop acts on writes whose entry is gone, for example after
        // retract_lemma.
        if (write_lemma_done.insert(w.first).second) {
            append(make_write_lemma(w.first));
            // Set even when append drops the lemma, which is why check looks at pending and not at
            // this result.
            queued = true;
        }
    }
    return queued;
}

// For w = write(a, i, v) the clause is the single literal read(w, i) = v: write(a, 3, 7) gives
// read(write(a, 3, 7), 3) = 7. The source is set to w so that retract_lemma can find the write
// again from the handle.
ArraySolverLAI::PendingLemma ArraySolverLAI::make_write_lemma(Term_ const* w)
{
    Term_ const* i = w->get_child(1);
    Term_ const* r = make_unsimplified_read(mgr, w, i);
    PendingLemma l;
    l.clause.push_back(same(r, w->get_child(2)));
    if (proofs_on()) {
        l.proof = new WriteProof(w, i);
    }
    l.source = w;
    ++num_write_lemmas;
    return l;
}

// --- constant-array lemmas ---------------------------------------------------------

bool ArraySolverLAI::compatible(Term_ const* x, Term_ const* y) const
{
    // Without a classifier any two terms count as compatible.
    return classifier == nullptr || classifier->are_compatible(x, y, false);
}

bool ArraySolverLAI::generate_const_lemmas()
{
    poll();
    if (const_arrays.empty()) {
        return false;
    }
    bool queued = false;
    // Element form: a read of an array equal to const(v) reads v.
    for (auto const& entry : const_arrays) {
        Term_ const* c = entry.first;
        Term_ const* v = c->get_child(0);
        // A read already in the class of v agrees with the constant array and needs no lemma.
        Term_ const* d = rep(v);
        for (auto m = euf->congruence_class_begin(c), end = euf->congruence_class_end(c); m != end; ++m) {
            Term_ const* l = *m;
            auto reads = reads_of.find(l);
            if (l == c || reads == reads_of.end()) {
                continue;
            }
            for (auto const& r : reads->second) {
                if (rep(r.first) == d) {
                    continue;
                }
                // With c = const(0), l = b and read(b, 4) outside the class of 0, the clause is:
                // const(0) differs from b, or 0 = read(b, 4). When the partition is respected,
                // both atoms must be compatible or this read is passed over.
                Term_ const* e = make_interface_equality(mgr, c, l);
                TheoryLit f = same(v, r.first);
                if (respect_partition && !compatible(e, f.atom())) {
                    continue;
                }
                append(make_const_lemma(e, f));
                queued = true;
            }
        }
    }
    // Two-constant form: arrays over const(v) and const(u) in one class need
    // v = u, unless their writes may cover a finite index type.
    auto same_class = [this](Term_ const* i, Term_ const* j) {
        Term_ const* ri = rep(i);
        // Two terms unknown to the E-graph both have a null representative; the null test keeps
        // them from counting as equal.
        return ri != nullptr && ri == rep(j);
    };
    std::vector<std::pair<Term_ const*, Term_ const*>> merged;
    // const_base maps a constant array to itself and a write over a mapped array to the same
    // constant, so get_child(0) of the mapped term is the constant's value.
    for (auto const& entry : const_base) {
        Term_ const* g = entry.first;
        Term_ const* v = entry.second->get_child(0);
        Term_ const* d = rep(v);
        for (auto m = euf->congruence_class_begin(g), end = euf->congruence_class_end(g); m != end; ++m) {
            Term_ const* h = *m;
            auto other = const_base.find(h);
            if (h == g || other == const_base.end()) {
                continue;
            }
            Term_ const* u = other->second->get_child(0);
            if (rep(u) == d || chains_may_cover(mgr, g, h, same_class, &merged)) {
                continue;
            }
            Term_ const* e = make_interface_equality(mgr, g, h);
            TheoryLit f = same(v, u);
            if (respect_partition && !compatible(e, f.atom())) {
                continue;
            }
            PendingLemma l = make_const_lemma(e, f);
            // The lemma then also rests on the index equalities in merged, so each one joins the
            // clause negated. The proof made by make_const_lemma knows only e and f, so it is
            // released and replaced by one over the longer clause.
            if (!merged.empty()) {
                for (auto const& p : merged) {
                    l.clause.push_back(TheoryLit(make_interface_equality(mgr, p.first, p.second), true));
                }
                if (proofs_on()) {
                    proof::Proof::release(l.proof);
                    l.proof = new RoWProof(l.clause);
                }
            }
            append(std::move(l));
            queued = true;
        }
    }
    // Linked form: constant arrays that writes link across classes.
    if (!respect_partition) {
        queued = generate_linked_const_lemmas() || queued;
    }
    return queued;
}

// Turns each link between two constant arrays into a clause: the equalities the link rests on
// imply that the two constants have the same value. The result tells whether links were found, not
// whether append kept their lemmas.
bool ArraySolverLAI::generate_linked_const_lemmas()
{
    auto by_class = [this](Term_ const* t) { return rep(t); };
    std::vector<ConstLink> links = linked_constants_of(mgr, writes, const_arrays, by_class, apart_classes(by_class));
    for (ConstLink const& link : links) {
        // reasons is scratch space shared with make_row_lemma, and explain_equality only appends
        // to it. Without clearing, a clause would carry the literals of the previous link.
        reasons.clear();
        for (auto const& s : link.same) {
            explain_equality(s.first, s.second);
        }
        PendingLemma l;
        for (TheoryLit r : reasons) {
            // The reasons are premises, so r1 and r2 implying v = u becomes the clause: not r1, or
            // not r2, or v = u.
            l.clause.push_back(TheoryLit(r.atom(), !r.is_negated()));
        }
        l.clause.push_back(same(link.from->get_child(0), link.to->get_child(0)));
        if (proofs_on()) {
            l.proof = new RoWProof(l.clause);
        }
        ++num_const_lemmas;
        append(std::move(l));
    }
    return !links.empty();
}

// Builds the clause "not e, or f" and leaves out a literal that is already false, so with e true
// only f remains. The proof still gets both parts, with the sign of f turned into a term by
// make_not. The caller must pass the lemma to append or release its proof.
ArraySolverLAI::PendingLemma ArraySolverLAI::make_const_lemma(Term_ const* e, TheoryLit f)
{
    PendingLemma l;
    if (!is_true(e)) {
        l.clause.push_back(TheoryLit(e, true));
    }
    if (!lit_false(f)) {
        l.clause.push_back(f);
    }
    if (proofs_on()) {
        l.proof = new ConstProof(e, f.is_negated() ? mgr->make_not(f.atom()) : f.atom());
    }
    ++num_const_lemmas;
    return l;
}

// --- read-over-write lemmas --------------------------------------------------------

bool ArraySolverLAI::generate_row_lemmas()
{
    if (array_terms.empty()) {
        return false;
    }
    bool queued = false;
    for (Term_ const* r : read_set) {
        if (find_row_conflict(r)) {
            queued = true;
            // In lazy mode one queued lemma ends the scan; otherwise each read can add one.
            if (config->lazy_lemmas) {
                return true;
            }
        }
    }
    return queued;
}

// Searches breadth first through the array classes that must agree with r's array at r's index. It
// crosses a write in either direction as long as the write's index lies in another class than r's
// index. A read at the same index with another value, or a constant array with another value, is a
// conflict, and the first one that yields a lemma ends the search.
bool ArraySolverLAI::find_row_conflict(Term_ const* r)
{
    poll();
    Term_ const* pa = rep(r->get_child(0));
    Term_ const* pi = rep(r->get_child(1));
    Term_ const* pr = rep(r);
    if (pa == nullptr || pi == nullptr || pr == nullptr) {
        // Not in the E-graph (yet): nothing is known about it.
        return false;
    }
    search_queue.clear();
    search_steps.clear();
    // The start class gets a step without a parent; make_row_lemma stops its walk back there.
    search_steps[pa] = RowStep();
    search_queue.push_back(pa);
    while (!search_queue.empty()) {
        Term_ const* e = search_queue.front();
        search_queue.pop_front();
        // Each class taken from the queue has to hold r's value at r's index, so the model builder
        // is told of r for that class too.
        if (model_builder != nullptr) {
            model_builder->add_read(r, e);
        }
        auto class_end = euf->congruence_class_end(e);
        // In the start class a read at the same index is already equal to r by congruence, and
        // constant arrays there belong to generate_const_lemmas. Only classes reached over a write
        // can bring news.
        if (e != pa) {
            for (auto m = euf->congruence_class_begin(e); m != class_end; ++m) {
                Term_ const* l = *m;
                auto reads = reads_of.find(l);
                if (reads != reads_of.end()) {
                    for (auto const& r2 : reads->second) {
                        if (rep(r2.first->get_child(1)) != pi || rep(r2.first) == pr) {
                            continue;
                        }
                        Logger& lg = log(4);
                        if (lg.is_active()) {
                            lg << "conflict on index: " << outterm{mgr, pi};
                        }
                        lg << endlog;
                        // False means that no compatible terms were found or that append dropped
                        // the clause. The search then goes on to other conflicts.
                        if (make_row_lemma(e, r2.first, r)) {
                            return true;
                        }
                    }
                }
                // A constant array has the same value at every index, so only the values are
                // compared here.
                if (const_arrays.contains(l) && rep(l->get_child(0)) != pr) {
                    Logger& lg = log(4);
                    if (lg.is_active()) {
                        lg << "conflict on const: " << outterm{mgr, l};
                    }
                    lg << endlog;
                    if (make_row_lemma(e, l, r)) {
                        return true;
                    }
                }
            }
        }
        for (auto m = euf->congruence_class_begin(e); m != class_end; ++m) {
            Term_ const* l = *m;
            // From write(b, j, v) the search goes down to b, since the two agree everywhere but at
            // j. The entry in search_steps records the way back and also marks the class as
            // visited, so each class is queued at most once.
            if (writes.contains(l) && rep(l->get_child(1)) != pi) {
                Term_ const* pb = rep(l->get_child(0));
                if (pb != nullptr && search_steps.find(pb) == search_steps.end()) {
                    search_steps[pb] = RowStep{e, l, true};
                    search_queue.push_back(pb);
                }
            }
            auto over = writes_over.find(l);
            if (over == writes_over.end()) {
                continue;
            }
            // The same step upwards, from an array to the writes over it.
            for (auto const& w : over->second) {
                if (rep(w.first->get_child(1)) == pi) {
                    continue;
                }
                Term_ const* pw = rep(w.first);
                if (pw != nullptr && search_steps.find(pw) == search_steps.end()) {
                    search_steps[pw] = RowStep{e, w.first, false};
                    search_queue.push_back(pw);
                }
            }
        }
    }
    return false;
}

// y itself is skipped because the callers have already tested it against x.
Term_ const* ArraySolverLAI::find_compatible_member(Term_ const* x, Term_ const* y) const
{
    for (auto m = euf->congruence_class_begin(y), end = euf->congruence_class_end(y); m != end; ++m) {
        if (*m != y && compatible(x, *m)) {
            return *m;
        }
    }
    return nullptr;
}

// Finds members of the classes of x and y that may share an atom, trying the given pair first,
// then another y, then another x with each y. out is set only on true. A caller that gets other
// terms than it passed must explain why they equal the originals, as make_row_lemma does.
bool ArraySolverLAI::select_compatible_pair(Term_ const* x, Term_ const* y,
                                            std::pair<Term_ const*, Term_ const*>& out) const
{
    if (!respect_partition || compatible(x, y)) {
        out = {x, y};
        return true;
    }
    if (Term_ const* m = find_compatible_member(x, y)) {
        out = {x, m};
        return true;
    }
    for (auto m = euf->congruence_class_begin(x), end = euf->congruence_class_end(x); m != end; ++m) {
        Term_ const* x2 = *m;
        if (x2 == x) {
            continue;
        }
        if (compatible(x2, y)) {
            out = {x2, y};
            return true;
        }
        if (Term_ const* m2 = find_compatible_member(x2, y)) {
            out = {x2, m2};
            return true;
        }
    }
    return false;
}

// Appends to reasons the signed atoms that make s and t equal. Only the atoms are wanted, so the
// proof that comes with them is released at once.
void ArraySolverLAI::explain_equality(Term_ const* s, Term_ const* t)
{
    if (s == t) {
        return;
    }
    std::vector<Term_ const*> atoms;
    proof::Proof::release(euf->get_congruence_reason(s, t, atoms));
    // Polarities now: the next explanation forgets them.
    for (Term_ const* a : atoms) {
        reasons.push_back(TheoryLit(a, euf->explained_negated(a)));
    }
}

// Turns a path found by find_row_conflict into a clause. It ends in class e, where c is the
// conflicting read or constant array. The clause says that the two values are equal, or a premise
// fails, or some write on the path hits the index. For r = read(write(b, j, v), i) and c = read(b,
// i), with no equalities needed, it is: read(b, i) = read(write(b, j, v), i), or i = j.
bool ArraySolverLAI::make_row_lemma(Term_ const* e, Term_ const* c, Term_ const* r)
{
    Term_ const* a = r->get_child(0);
    Term_ const* i = r->get_child(1);
    bool is_const = const_arrays.contains(c);
    std::pair<Term_ const*, Term_ const*> xy;
    if (is_const) {
        // The value of the constant array stands in for c, so only r's side can be swapped for
        // another member of its class.
        xy = {c->get_child(0), r};
        if (respect_partition && !compatible(c, r)) {
            xy.second = find_compatible_member(c, r);
            if (xy.second == nullptr) {
                return false;
            }
        }
    } else if (!select_compatible_pair(c, r, xy)) {
        return false;
    }
    reasons.clear();
    index_atoms.clear();
    // tracked is the index compared with each write on the path. A conflicting read brings its own
    // index, whose equality with i is explained below; a constant array has none, so i stays.
    Term_ const* tracked = i;
    if (is_const) {
        explain_equality(c, e);
        explain_equality(r, xy.second);
    } else {
        explain_equality(c->get_child(0), e);
        explain_equality(r, xy.second);
        explain_equality(c, xy.first);
        explain_equality(c->get_child(1), i);
        tracked = c->get_child(1);
    }
    Term_ const* s = e;
    for (;;) {
        // Walks back from e to the class of r's array. search_steps must still be the table filled
        // for this same r.
        RowStep step = search_steps[s];
        if (step.parent == nullptr) {
            break;
        }
        Term_ const* w = step.write;
        Term_ const* h = w->get_child(0);
        Term_ const* lw = w->get_child(1);
        std::pair<Term_ const*, Term_ const*> xl;
        if (!select_compatible_pair(tracked, lw, xl)) {
            return false;
        }
        TheoryLit g = same(xl.first, xl.second);
        // An index equality that is already false adds nothing to the clause.
        if (!lit_false(g)) {
            index_atoms.push_back(g);
        }
        explain_equality(tracked, xl.first);
        explain_equality(lw, xl.second);
        // A step down came from the write's class into that of the array under it, a step up the
        // other way round. The explanations tie the write and its array to the classes on the
        // matching sides.
        if (step.down) {
            explain_equality(s, h);
            explain_equality(step.parent, w);
        } else {
            explain_equality(s, w);
            explain_equality(step.parent, h);
        }
        s = step.parent;
    }
    // s is now the start class, and this ties it to the array that r names.
    explain_equality(s, a);
    PendingLemma l;
    l.clause.push_back(same(xy.first, xy.second));
    hsh::HashSet<TheoryLit> seen;
    // Steps through the same class can give the same reason twice; each is negated into the clause
    // once.
    for (TheoryLit t : reasons) {
        if (seen.insert(t).second) {
            l.clause.push_back(TheoryLit(t.atom(), !t.is_negated()));
        }
    }
    for (TheoryLit g : index_atoms) {
        l.clause.push_back(g);
    }
    if (proofs_on()) {
        // The proof is built from the clause before append filters it.
        l.proof = new RoWProof(l.clause);
    }
    // A dropped lemma resolved nothing: the lazy scan goes on to the next read.
    if (!append(std::move(l))) {
        return false;
    }
    ++num_row_lemmas;
    return true;
}

// --- hand-out ----------------------------------------------------------------------

void ArraySolverLAI::write_clause(Logger& l, std::vector<TheoryLit> const& clause)
{
    l << "[ ";
    for (TheoryLit t : clause) {
        l << outtlit{mgr, t} << " ";
    }
    l << "]";
}

// Hands out the oldest lemma. Its proof moves to last_proof, where get_lemma_proof must fetch it
// before the next call releases it. An empty queue throws.
TheoryLemmaInfo ArraySolverLAI::get_lemma(std::vector<TheoryLit>& out)
{
    if (pending.empty()) {
        throw TheorySolver::error("no pending array lemma");
    }
    PendingLemma& front = pending.front();
    out.swap(front.clause);
    proof::Proof::release(last_proof);
    last_proof = front.proof;
    TheoryLemmaInfo info;
    // The handle identifies the term the lemma was made for; passing it to retract_lemma lets that
    // lemma be made again.
    info.handle = const_cast<Term_*>(front.source);
    info.flags = respect_partition ? (TLEMMA_PROBLEM_CLAUSE | TLEMMA_CLASSIFY_ATOMS) : TLEMMA_PROBLEM_CLAUSE;
    pending.pop_front();
    Logger& l = log(4);
    if (l.is_active()) {
        l << "LEMMA: ";
        write_clause(l, out);
    }
    l << endlog;
    return info;
}

// The caller takes over the proof. A second call for the same lemma returns null.
proof::Proof* ArraySolverLAI::get_lemma_proof()
{
    LemmaProof* p = last_proof;
    last_proof = nullptr;
    return p;
}

// Forgets that a lemma was made, so a later check can make it again. An equality as handle stands
// for an extensionality instance, any other term for a write. Lemmas without a source have nothing
// to forget.
void ArraySolverLAI::retract_lemma(void* handle)
{
    if (handle == nullptr) {
        return;
    }
    Term_ const* t = static_cast<Term_ const*>(handle);
    if (mgr->is_equality(t->get_symbol())) {
        ext_instances.erase(TermPair(t->get_child(0), t->get_child(1)));
    } else {
        write_lemma_done.erase(t);
    }
}

void ArraySolverLAI::drop_pending_lemmas()
{
    for (PendingLemma& l : pending) {
        // A lemma dropped before its hand-out must be retracted as well, or its write would stay
        // marked as done although the search did not get the clause.
        retract_lemma(const_cast<Term_*>(l.source));
        proof::Proof::release(l.proof);
    }
    pending.clear();
}

// --- models and statistics ---------------------------------------------------------

void ArraySolverLAI::build_abstract_model()
{
    log(5) << "build_abstract_model()" << endlog;
    if (model_computer != nullptr) {
        delete model_builder;
        // Cleared before the new builder is made, so that an exception there leaves no dangling
        // pointer for the destructor to delete again.
        model_builder = nullptr;
        model_builder = make_model_builder(mgr, model_computer, euf);
    }
}

void ArraySolverLAI::build_model()
{
    log(5) << "build_model()" << endlog;
    // Does nothing unless build_abstract_model has made a builder, which find_row_conflict then
    // feeds with reads.
    if (model_builder != nullptr) {
        model_builder->build_model();
    }
}

Term_ const* ArraySolverLAI::get_model_value(Term_ const* t)
{
    return model_builder != nullptr ? model_builder->get_value(t) : nullptr;
}

bool ArraySolverLAI::equal_in_model(Term_ const* s, Term_ const* t) const
{
    // A term the E-graph does not know equals nothing.
    Term_ const* a = rep(s);
    return a != nullptr && a == rep(t);
}

TheorySolver::Stats ArraySolverLAI::get_stats() const
{
    // Write and constant-array lemmas are counted when made, even if append drops them;
    // read-over-write lemmas are counted only once queued.
    return {{"write lemmas added", std::to_string(num_write_lemmas)},
            {"row lemmas added", std::to_string(num_row_lemmas)},
            {"ext lemmas added", std::to_string(num_ext_lemmas)},
            {"const lemmas added", std::to_string(num_const_lemmas)}};
}

} // namespace arr
} // namespace bron

#endif
