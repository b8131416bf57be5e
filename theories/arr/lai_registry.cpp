// The lazy-axiom engine's term registry: which array terms the told atoms
// hold, counted so that atoms told and removed one by one stay balanced,
// with direct links from an array to its reads, to the writes over it and
// to the applications that take it.
#include "theories/arr/array_solver_lai.h"

#if BRON_LINUX_BUILD

#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "terms/term_visitor.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/array_parts.h"
#include "theories/euf/egraph.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace arr {

// Prints a term that may be missing, such as the representative of a term the E-graph does not
// know.
std::ostream& operator<<(std::ostream& out, outopt const& t)
{
    if (t.term == nullptr) {
        return out << "null";
    }
    return out << outterm{t.manager, t.term};
}

// --- counted tables ----------------------------------------------------------------

bool ArraySolverLAI::TermCounts::add(Term_ const* t) { return map[t]++ == 0; }

// True only when the last reference goes, which is the callers' cue to undo their links. After two
// adds the first drop returns false and the second true. An unknown term returns false and changes
// nothing.
bool ArraySolverLAI::TermCounts::drop(Term_ const* t)
{
    auto it = map.find(t);
    if (it == map.end()) {
        return false;
    }
    if (it->second > 1) {
        --it->second;
        return false;
    }
    map.erase(t);
    return true;
}

// Looks the term up with find, since map[t] would create an entry.
std::size_t ArraySolverLAI::TermCounts::count(Term_ const* t) const
{
    auto it = map.find(t);
    return it == map.end() ? 0 : it->second;
}

// Orders the two terms by id, so that (a, b) and (b, a) are the same key.
ArraySolverLAI::TermPair::TermPair(Term_ const* a, Term_ const* b)
    : first(b->get_id() < a->get_id() ? b : a), second(b->get_id() < a->get_id() ? a : b)
{
}

std::uint64_t ArraySolverLAI::TermPairHash::operator()(TermPair const& p) const
{
    // The smaller id goes into the upper half, so a pair hashes alike whichever way it was given.
    // The shift needs get_id to return a type wider than 32 bits.
    return (p.first->get_id() << 32) + p.second->get_id();
}

// --- life --------------------------------------------------------------------------

ArraySolverLAI::ArraySolverLAI(Configuration::Theory::Arr const* config, TermManager* tm, euf::Solver* euf)
    : config(config), mgr(tm), euf(euf), logger(new Logger()), owns_logger(true)
{
}

// Releases the proof that was handed out but not fetched and those of lemmas still queued. The
// term manager, the E-graph and the model computer are not deleted here.
ArraySolverLAI::~ArraySolverLAI()
{
    proof::Proof::release(last_proof);
    for (PendingLemma& l : pending) {
        proof::Proof::release(l.proof);
    }
    delete model_builder;
    if (owns_logger) {
        delete logger;
    }
}

// From here on the logger belongs to the caller, who must keep it alive as long as the engine
// logs. It must not be null, because log dereferences it.
void ArraySolverLAI::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    owns_logger = false;
    logger = l;
}

// Writes the prefix only when the level is active. Callers test is_active before they print terms,
// which spares the printing, and finish the message with endlog.
Logger& ArraySolverLAI::log(int level)
{
    Logger& l = (*logger)("ARR") << loglevel(level);
    if (l.is_active()) {
        l << "ARR - ";
    }
    return l;
}

// The test is optional. Nothing is returned, so a request to stop has to take effect inside the
// call itself.
void ArraySolverLAI::poll() const
{
    if (termination_test != nullptr) {
        (*termination_test)();
    }
}

bool ArraySolverLAI::is_array_term(Term_ const* t) const
{
    return mgr->is_array_type(t->get_symbol()->get_output_type(), nullptr, nullptr);
}

// Callers must allow for null, which stands for a term outside the E-graph. Two equal results that
// are not null mean one congruence class.
Term_ const* ArraySolverLAI::rep(Term_ const* t) const { return euf->get_representative(t); }

// --- atoms -------------------------------------------------------------------------

namespace {

// Tells or removes every subterm of an atom, children first; the arguments
// of a term if-then-else stay out.
struct AtomTermCallback {
    ArraySolverLAI* engine;
    TermManager* tm;
    bool tell;
    bool result;
    int visit(Term_ const* t, bool preorder)
    {
        // For a term if-then-else the code 1 keeps the walk from its arguments; the code 2 lets it
        // go into the children of other terms.
        if (preorder) {
            return tm->is_term_ite(t->get_symbol(), nullptr) ? 1 : 2;
        }
        // The call stands left of the "or" on purpose: it must run for each term visited. With
        // result first, the first term taken would keep the later ones from being registered or
        // removed.
        result = (tell ? engine->tell_term(t) : engine->remove_term(t)) || result;
        return 1;
    }
};

} // namespace

// Telling and removing share one walk, so an atom's removal lowers the counts that its telling
// raised. The result is true if at least one subterm was taken or removed.
bool ArraySolverLAI::walk_atom(Term_ const* atom, bool tell)
{
    AtomTermCallback cb{this, mgr, tell, false};
    TermVisitor<AtomTermCallback> walk(&cb, true);
    walk.visit(atom, true);
    Logger& l = log(5);
    if (l.is_active()) {
        l << (tell ? "tell_atom: " : "remove_atom: ") << outterm{mgr, atom} << ": "
          << (cb.result ? (tell ? "taken" : "removed") : "passed");
    }
    l << endlog;
    return cb.result;
}

bool ArraySolverLAI::tell_atom(Term_ const* atom) { return walk_atom(atom, true); }

bool ArraySolverLAI::remove_atom(Term_ const* atom) { return walk_atom(atom, false); }

// --- terms -------------------------------------------------------------------------

void ArraySolverLAI::register_write(Term_ const* w, Term_ const* a)
{
    // add runs on each call and raises the count; the model computer hears of the index only at
    // the first reference.
    if (writes_over[a].add(w) && model_computer != nullptr) {
        model_computer->notify(w->get_child(1));
    }
}

// read_set is not counted, so it may change only when the count under a leaves or reaches zero.
// Here that is the first reference, in unregister_read the last.
void ArraySolverLAI::register_read(Term_ const* r, Term_ const* a)
{
    if (reads_of[a].add(r)) {
        if (model_computer != nullptr) {
            model_computer->notify(r->get_child(1));
        }
        read_set.insert(r);
    }
}

void ArraySolverLAI::unregister_write(Term_ const* w, Term_ const* a)
{
    auto it = writes_over.find(a);
    // The order matters: the count is dropped first, and the table of a goes only if that removed
    // its last write. An entry in writes_over thus has at least one write.
    if (it != writes_over.end() && it->second.drop(w) && it->second.empty()) {
        writes_over.erase(a);
    }
}

void ArraySolverLAI::unregister_read(Term_ const* r, Term_ const* a)
{
    auto it = reads_of.find(a);
    // False from drop also covers a read that is still referenced, which must stay in read_set.
    if (it == reads_of.end() || !it->second.drop(r)) {
        return;
    }
    read_set.erase(r);
    if (it->second.empty()) {
        reads_of.erase(a);
    }
}

// Enters one term into the tables for its kind and tells whether the array engine takes it.
// Children must come first, as walk_atom arranges, because a write looks up the constant base of
// its array. A Boolean index other than true and false throws before this term changes a table.
bool ArraySolverLAI::tell_term(Term_ const* t)
{
    Symbol const* sym = t->get_symbol();
    if (mgr->is_array_write(sym, nullptr, nullptr) || mgr->is_array_read(sym, nullptr, nullptr)) {
        Term_ const* i = t->get_child(1);
        if (i->get_symbol()->get_output_type() == mgr->get_bool_type() && i != mgr->make_true() &&
            i != mgr->make_false()) {
            // Its lemmas would name equivalences of such indices, which the
            // search takes for fresh variables: answers and models went wrong.
            throw TheorySolver::error("the lazy-axiom array engine (theory.arr.mode 0) decides no Boolean index "
                                      "but true and false: " +
                                      t->to_shallow_str());
        }
    }
    bool result = false;
    if (is_array_term(t)) {
        // Counted on each call, before the early return for a repeated write, because remove_term
        // drops it on each call too.
        array_terms.add(t);
        Logger& l = log(5);
        if (l.is_active()) {
            l << "tell_term: take array output: " << outterm{mgr, t} << ".";
        }
        l << endlog;
        result = true;
    }
    Symbol const* s = t->get_symbol();
    if (mgr->is_array_write(s, nullptr, nullptr)) {
        // A write told again only raises its count; its links and its lemma are there already.
        if (!writes.add(t)) {
            return result;
        }
        Term_ const* a = t->get_child(0);
        register_write(t, a);
        // The read of the write at its own index is registered although no atom needs to hold it.
        // The write lemma names it, and find_row_conflict can start from it.
        register_read(make_unsimplified_read(mgr, t, t->get_child(1)), t);
        Logger& l = log(5);
        if (l.is_active()) {
            l << "tell_term: take array write:" << outterm{mgr, t} << ".";
        }
        l << endlog;
        // The lemma is queued at once and the write marked as done, so that generate_write_lemmas
        // does not queue it a second time.
        append(make_write_lemma(t));
        write_lemma_done.insert(t);
        auto base = const_base.find(a);
        if (base != const_base.end()) {
            log(5) << "tell_term: added constwrite" << endlog;
            // The base is copied out first, because the insertion into the same table may
            // invalidate the iterator. For write(write(const(0), 1, 5), 2, 6) both writes end up
            // mapped to const(0).
            Term_ const* c = base->second;
            const_base[t] = c;
        }
        return true;
    }
    if (mgr->is_array_read(s, nullptr, nullptr)) {
        register_read(t, t->get_child(0));
        Logger& l = log(5);
        if (l.is_active()) {
            l << "tell_term: take array read:" << outterm{mgr, t} << ".";
        }
        l << endlog;
        return true;
    }
    if (mgr->is_array_const(s, nullptr, nullptr)) {
        log(5) << "tell_term: added const array" << endlog;
        // Only the first reference enters the constant array as its own base; remove_term erases
        // that at the last one.
        if (const_arrays.add(t)) {
            const_base[t] = t;
        }
        return true;
    }
    if (s->get_arity() > 0 && mgr->is_uninterpreted_function(s)) {
        for (std::size_t k = 0; k < t->get_arity(); ++k) {
            Term_ const* x = t->get_child(k);
            if (!is_array_term(x)) {
                continue;
            }
            // Counted per reference: another atom may still hold the application.
            ArgUse& use = array_args[x][t];
            // For f(a, a) the count becomes 2 and the position kept is the last one, 1.
            use.position = k;
            ++use.count;
            Logger& l = log(5);
            if (l.is_active()) {
                l << "tell_term: take function argument array output: " << outterm{mgr, x} << ".";
            }
            l << endlog;
            result = true;
        }
    }
    return result;
}

// Undoes tell_term for one term and must be called as often as that was. The result tells whether
// the term is of a kind the engine handles, so it is true even while other references keep the
// term registered.
bool ArraySolverLAI::remove_term(Term_ const* t)
{
    bool result = false;
    Symbol const* s = t->get_symbol();
    if (mgr->is_array_write(s, nullptr, nullptr)) {
        // The links go only with the last reference. write_lemma_done keeps its entry, but
        // tell_term does not consult it, so a write told anew gets its lemma again.
        if (writes.drop(t)) {
            unregister_write(t, t->get_child(0));
            // The tables are keyed by term pointer, so this has to yield the very term that
            // tell_term registered.
            unregister_read(make_unsimplified_read(mgr, t, t->get_child(1)), t);
            const_base.erase(t);
        }
        Logger& l = log(5);
        if (l.is_active()) {
            l << "remove_term: remove array write:" << outterm{mgr, t} << ".";
        }
        l << endlog;
        result = true;
    } else if (mgr->is_array_read(s, nullptr, nullptr)) {
        unregister_read(t, t->get_child(0));
        Logger& l = log(5);
        if (l.is_active()) {
            l << "remove_term: remove array read:" << outterm{mgr, t} << ".";
        }
        l << endlog;
        result = true;
    } else if (mgr->is_array_const(s, nullptr, nullptr)) {
        if (const_arrays.drop(t)) {
            const_base.erase(t);
        }
        result = true;
    } else if (s->get_arity() > 0 && mgr->is_uninterpreted_function(s)) {
        for (std::size_t k = 0; k < t->get_arity(); ++k) {
            Term_ const* x = t->get_child(k);
            if (!is_array_term(x)) {
                continue;
            }
            auto table = array_args.find(x);
            if (table != array_args.end()) {
                auto use = table->second.find(t);
                // The count falls once per array argument, as it rose: f(a, a) goes from 2 to 1 to
                // 0 within this loop, and only then is the use erased. An array without uses loses
                // its table as well.
                if (use != table->second.end() && --use->second.count == 0) {
                    table->second.erase(t);
                }
                if (table->second.empty()) {
                    array_args.erase(x);
                }
            }
            Logger& l = log(5);
            if (l.is_active()) {
                l << "remove_term: remove function argument array output: " << outterm{mgr, x} << ".";
            }
            l << endlog;
            result = true;
        }
    }
    if (is_array_term(t)) {
        // Matches the add at the start of tell_term and runs for each array term, writes and
        // constant arrays included.
        array_terms.drop(t);
        Logger& l = log(5);
        if (l.is_active()) {
            l << "remove_term: remove array output: " << outterm{mgr, t} << ".";
        }
        l << endlog;
        return true;
    }
    return result;
}

// --- index merge test --------------------------------------------------------------

bool ArraySolverLAI::unmergeable_indicies(hsh::HashSet<Term_ const*> const& s1, hsh::HashSet<Term_ const*> const& s2)
{
    poll();
    // Without a read on both sides there is no common index to compare.
    if (s1.empty() || s2.empty()) {
        return false;
    }
    for (Term_ const* r1 : s1) {
        for (Term_ const* r2 : s2) {
            // Both sets hold reads, so child 1 is the index. Only reads whose indices are in the
            // same class say anything about the two arrays.
            Term_ const* p1 = rep(r1->get_child(1));
            Term_ const* p2 = rep(r2->get_child(1));
            Logger& l = log(5);
            if (l.is_active()) {
                l << "unmergeable_indicies: " << "Compare representatives:" << outopt{mgr, p1} << " == "
                  << outopt{mgr, p2};
            }
            l << endlog;
            if (p1 != p2) {
                continue;
            }
            Logger& m = log(5);
            if (m.is_active()) {
                m << "unmergeable_indicies: " << "Check merging terms:" << outterm{mgr, r1} << " <=merge=> "
                  << outterm{mgr, r2};
            }
            m << endlog;
            // Reads of arrays kept apart by a pure disequality get no
            // extensionality lemma: the model may make them equal, and then
            // they witness no difference (arrays of arrays).
            if (euf->unmergeable_terms(r1, r2) && !(is_array_term(r1) && disequality_is_pure(rep(r1), rep(r2)))) {
                log(5) << "unmergeable indicies: " << "cannot merge. " << endlog;
                // One pair is enough: two reads at the same index that cannot be merged already
                // show a difference between the arrays.
                return true;
            }
        }
    }
    // False means only that no such pair was found, not that the arrays are equal.
    return false;
}

} // namespace arr
} // namespace bron

#endif
