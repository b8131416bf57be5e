// The lemmas-on-demand engine never decides array constraints itself: the
// other theories' values give every index and element a value, reads walk
// the arrays of that candidate model, and each place the model breaks an
// array axiom becomes a lemma for the SAT engine.
#include "theories/arr/lod_engine.h"

#include <algorithm>
#include <climits>
#include <sstream>

#include "foundation/qnumber.h"
#include "foundation/sort.h"
#include "simplify/termsimpl.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/array_model_builder.h"
#include "theories/arr/linked_constants.h"
#include "theories/arr/unsimplified_read.h"
#include "theories/euf/euf_solver_interface.h"
#include "theory/array_model_computer.h"
#if BRON_LINUX_BUILD
#include "itp/atom_classifier.h"
#endif

namespace bron {
namespace arr {

namespace {

DataType const* type_of(Term_ const* t) { return t->get_symbol()->get_output_type(); }

// A null term prints as X, so an equality queued by the check, which has no array and no parent,
// shows up in the log with c:X and p:X.
void print_term(std::ostream& out, Term_ const* t)
{
    if (t == nullptr) {
        out << "X";
    } else {
        out << t->to_shallow_str() << " (" << t->get_id() << ") ";
    }
}

std::string lits_str(TermManager const* tm, std::vector<TheoryLit> const& lits)
{
    std::ostringstream out;
    out << "[ ";
    for (TheoryLit l : lits) {
        out << outtlit{tm, l} << " ";
    }
    out << "]";
    return out.str();
}

// Undoes the check's checkpoint of the private E-graph also when the check is interrupted.
struct CheckpointGuard {
    euf::Solver& g;
    // Pairs with the single push_checkpoint in check, so the guard has to be built right after
    // that push: built earlier, an exception in between would take back a checkpoint that was not
    // pushed.
    ~CheckpointGuard() { g.backtrack(1); }
};

} // namespace

std::string ArraySolverLOD::ToCheck::to_str() const
{
    std::ostringstream out;
    out << "[r:";
    print_term(out, read);
    out << " c:";
    print_term(out, array);
    out << " p:";
    print_term(out, parent);
    out << " t: " << (kind == EQ ? "EQ" : kind == UP ? "UP" : kind == DOWN ? "DOWN" : "INIT") << " ]";
    return out.str();
}

int ArraySolverLOD::ArrTermVisitor::visit(Term_ const* t, bool preorder)
{
    if (preorder) {
        return engine->mgr->is_term_ite(t->get_symbol(), nullptr) ? 1 : 2;
    }
    if (mode == VISIT_REGISTER) {
        // The call stands on the left of || on purpose: with `owned` first, short-circuiting would
        // skip register_term for the remaining subterms once one of them had returned true.
        owned = engine->register_term(t, atom) || owned;
    } else {
        engine->remove_term(t, atom);
    }
    return 2;
}

bool ArraySolverLOD::TermLevelLt::operator()(Term_ const* a, Term_ const* b) const
{
    // Reads without a level go last: the check feeds the lowest levels first.
    auto key = [this](Term_ const* t) {
        auto it = levels->find(t);
        std::int64_t l = it == levels->end() ? -1 : it->second;
        // A missing or negative level becomes INT_MAX + 1, computed in 64 bits so that it does not
        // overflow and still sorts after every 32-bit level. Levels 0, 2 and -1 give the keys 0, 2
        // and 2147483648.
        return l < 0 ? std::int64_t(INT_MAX) + 1 : l;
    };
    std::int64_t la = key(a);
    std::int64_t lb = key(b);
    // Ties fall back to term ids, which gives reads of one level a fixed order, whatever order the
    // hash map listed them in.
    return la != lb ? la < lb : a->get_id() < b->get_id();
}

ArraySolverLOD::ArraySolverLOD(Configuration::Theory::Arr* config, TermManager* mgr, EufSolverInterface* euf)
    : config(config), mgr(mgr), logger(new Logger()), euf(euf), array_egraph(mgr)
{
    // With the EUF theory switched off there is no shared solver to ask about array equalities, so
    // the engine makes one of its own. From then on owns_euf decides whether assumptions, levels,
    // backtrack points and checks are passed on to it.
    if (config->parent != nullptr && !config->parent->euf.enabled) {
        try {
            this->euf = new EufSolverInterface(&private_config.theory.euf, mgr);
        } catch (...) {
            // The destructor does not run for an object whose constructor throws, so the logger
            // made in the initialiser list has to be freed by hand here.
            delete logger;
            throw;
        }
        owns_euf = true;
        // Nobody asks the private solver for lemmas.
        this->euf->get_solver()->track_transitivity_ = false;
    }
}

ArraySolverLOD::~ArraySolverLOD()
{
    delete model_builder;
    if (owns_euf) {
        delete euf;
    }
    if (owns_logger) {
        delete logger;
    }
#if BRON_LINUX_BUILD
    // A proof that nobody fetched with take_last_proof still belongs to the engine.
    proof::Proof::release(last_proof);
#endif
}

// From here on the logger belongs to the caller: the engine frees the one it owned, and the
// destructor leaves `l` alone. A second call finds owns_logger false and deletes nothing.
void ArraySolverLOD::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    owns_logger = false;
    logger = l;
}

Logger& ArraySolverLOD::log()
{
    Logger& l = (*logger)("ARR");
    return l << loglevel(4);
}

bool ArraySolverLOD::is_array_term(Term_ const* t) const { return mgr->is_array_type(type_of(t), nullptr, nullptr); }

bool ArraySolverLOD::is_array_equality(Term_ const* t) const
{
    return mgr->is_equality(t->get_symbol()) && t->get_arity() == 2 && is_array_term(t->get_child(0));
}

// ---------------------------------------------------------------- registration

void ArraySolverLOD::walk_atom(Term_ const* atom, ArrVisitMode mode, bool& owned)
{
    ArrTermVisitor cb{this, mode, atom, false};
    // Own marks: registration calls out (model computer, term building),
    // which may walk terms with the manager's shared marks.
    std::vector<bool> marks;
    TermVisitor<ArrTermVisitor> walk(&cb, true);
    walk.set_marks(&marks);
    walk.visit(atom, true);
    owned = cb.owned;
}

std::pair<bool, bool> ArraySolverLOD::tell_atom(Term_ const* atom)
{
    bool owned = false;
    walk_atom(atom, VISIT_REGISTER, owned);
    // Entered whether or not the atom holds array terms: the conflict clauses choose between two
    // index equalities by asking which of them is already a known atom.
    known_atoms.insert(atom);
    return {owned, true};
}

void ArraySolverLOD::retract_atom(Term_ const* atom)
{
    // Only a private EUF solver hears of the retraction from here. The walk below then visits the
    // same subterms as tell_atom did, this time undoing their entries.
    if (owns_euf) {
        euf->retract_atom(atom);
    }
    bool owned = false;
    walk_atom(atom, VISIT_REMOVE, owned);
    known_atoms.erase(atom);
}

Term_ const* ArraySolverLOD::make_witness_index(DataType const* index_type, Term_ const* eq)
{
    // One witness per equality, kept by reference in the map. remove_term and ext_lemma_of ask
    // again later and have to get the same constant, since they find or rebuild the witness reads
    // from it.
    Term_ const*& w = witnesses[eq];
    if (w == nullptr) {
        // Never a caller's symbol: a user's ".array_witness57" would make the
        // extensionality lemma speak of a constrained index.
        std::string name = std::string(".") + "array_witness" + std::to_string(eq->get_id());
        w = mgr->make_constant(mgr->make_unique_symbol(name, index_type));
        witness_terms.insert(w);
    }
    return w;
}

bool ArraySolverLOD::is_witness(Term_ const* t) const { return witness_terms.count(t) != 0; }

void ArraySolverLOD::witness_reads_of(Term_ const* eq, Term_ const*& r1, Term_ const*& r2)
{
    DataType const* index = nullptr;
    mgr->is_array_type(type_of(eq->get_child(0)), &index, nullptr);
    Term_ const* w = make_witness_index(index, eq);
    r1 = make_unsimplified_read(mgr, eq->get_child(0), w);
    r2 = make_unsimplified_read(mgr, eq->get_child(1), w);
}

bool ArraySolverLOD::has_bool_index(Term_ const* array) const
{
    DataType const* index = nullptr;
    return mgr->is_array_type(type_of(array), &index, nullptr) && index == mgr->get_bool_type();
}

// The pair holds the equality of the two witness reads and the array equality itself. For a = b
// with witness w it is (b[w] = a[w], a = b), which get_lemma hands out as the clause "b[w] != a[w]
// or a = b": arrays that differ must differ at w. A null first half marks Boolean indices and
// sends get_lemma to bool_ext_cells instead.
std::pair<Term_ const*, Term_ const*> ArraySolverLOD::ext_lemma_of(Term_ const* eq)
{
    if (has_bool_index(eq->get_child(0))) {
        // Two cells: the clause names both, built when it is handed out.
        return {nullptr, eq};
    }
    Term_ const* r1;
    Term_ const* r2;
    witness_reads_of(eq, r1, r2);
    SimplificationOff off(mgr);
    return {mgr->make_equal(r2, r1), eq};
}

// Sorts a subterm into the table for its kind and tells the model computer of the indices and
// elements whose values the check will need. The result says whether the engine counts the term as
// its own. Children have to come before their parents, as the write case looks up what was stored
// for the array below. remove_term undoes these entries kind by kind, so the two have to change
// together.
bool ArraySolverLOD::register_term(Term_ const* t, Term_ const* atom)
{
    Symbol const* s = t->get_symbol();
    // The insertion makes the lemma and the witness once per equality, however many atoms contain
    // it; a later sighting falls through to the tests below.
    if (is_array_equality(t) && ext_equalities.insert(t).second) {
        std::pair<Term_ const*, Term_ const*> lemma = ext_lemma_of(t);
        pending_ext_lemmas.push_back(lemma);
        if (lemma.first == nullptr) {
            // The reads at true and false are no witness: they are always checked.
            return true;
        }
        Term_ const* r1;
        Term_ const* r2;
        witness_reads_of(t, r1, r2);
        for (Term_ const* r : {r2, r1}) {
            // The side of a constant array gives its element, no read at the
            // witness: that element may be a read the problem has (a row of
            // an array of arrays), which must still reach its array.
            if (mgr->is_array_read(r->get_symbol(), nullptr, nullptr) && r->get_child(1) == witnesses[t]) {
                witness_reads[r] = t;
            }
        }
        if (model_computer != nullptr) {
            model_computer->notify(witnesses[t]);
        }
        return true;
    }
    if ((mgr->is_constant(s) || mgr->is_term_ite(s, nullptr)) && is_array_term(t)) {
        return true;
    }
    if (mgr->is_array_write(s, nullptr, nullptr)) {
        if (write_atoms.find(t) != write_atoms.end()) {
            return false;
        }
        Term_ const* a = t->get_child(0);
        // A write remembers just the atom that registered it, and remove_term drops it with that
        // atom. Reads keep a set of atoms instead and go when the last one goes.
        write_atoms[t] = atom;
        // The reverse of the write's first child. check_queue needs it to carry a read upwards
        // from an array to the writes made over it.
        writes_over[a].insert(t);
        pending_write_lemmas.push_back(t);
        if (model_computer != nullptr) {
            model_computer->notify(t->get_child(1));
        }
        auto base = const_base.find(a);
        if (base != const_base.end()) {
            // The value is taken out before const_base[t] inserts, because an insertion may move
            // the entry that `base` points at. The effect is that a chain of writes inherits the
            // constant array at its bottom: for store(store(const(e), i, u), j, v), both writes
            // map to const(e).
            Term_ const* c = base->second;
            const_base[t] = c;
        }
        return true;
    }
    if (mgr->is_array_read(s, nullptr, nullptr)) {
        auto found = read_atoms.find(t);
        if (found == read_atoms.end()) {
            if (model_computer != nullptr) {
                model_computer->notify(t->get_child(1));
            }
            found = read_atoms.insert({t, hsh::HashSet<Term_ const*>()}).first;
        }
        found->second.insert(atom);
        return true;
    }
    if (mgr->is_array_const(s, nullptr, nullptr)) {
        // Counted once per visit, and remove_term counts down the same way, so the constant array
        // stays a base until its last use is gone. It is its own base, which starts the chains
        // that writes inherit.
        ++const_refs[t];
        const_base[t] = t;
        if (model_computer != nullptr) {
            model_computer->notify(t->get_child(0));
        }
        return true;
    }
    if (mgr->is_uninterpreted_function(s)) {
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            if (is_array_term(t->get_child(i))) {
                // Recorded once, at the first array argument, for separate_array_arguments. The
                // application itself does not make the atom the engine's own, hence the false
                // below.
                array_arg_apps[t].insert(atom);
                break;
            }
        }
    }
    return false;
}

void ArraySolverLOD::remove_term(Term_ const* t, Term_ const* atom)
{
    Symbol const* s = t->get_symbol();
    if (is_array_equality(t) && ext_equalities.find(t) != ext_equalities.end()) {
        // Equalities over Boolean indices never got witness reads; asking for them here would
        // create a witness just to erase nothing.
        if (!has_bool_index(t->get_child(0))) {
            Term_ const* r1;
            Term_ const* r2;
            witness_reads_of(t, r1, r2);
            witness_reads.erase(r1);
            witness_reads.erase(r2);
        }
        ext_equalities.erase(t);
    } else if (mgr->is_array_write(s, nullptr, nullptr)) {
        auto found = write_atoms.find(t);
        if (found != write_atoms.end() && found->second == atom) {
            auto over = writes_over.find(t->get_child(0));
            if (over != writes_over.end()) {
                over->second.erase(t);
                // Empty sets are removed, so an entry in writes_over means that at least one
                // registered write lies over the array.
                if (over->second.empty()) {
                    writes_over.erase(t->get_child(0));
                }
            }
            write_atoms.erase(t);
            const_base.erase(t);
        }
    } else if (mgr->is_array_read(s, nullptr, nullptr)) {
        auto found = read_atoms.find(t);
        if (found != read_atoms.end()) {
            found->second.erase(atom);
            if (found->second.empty()) {
                read_atoms.erase(t);
            }
        }
    } else if (mgr->is_array_const(s, nullptr, nullptr)) {
        auto found = const_refs.find(t);
        if (found != const_refs.end() && --found->second == 0) {
            const_refs.erase(t);
            const_base.erase(t);
        }
    } else {
        auto found = array_arg_apps.find(t);
        if (found != array_arg_apps.end()) {
            found->second.erase(atom);
            if (found->second.empty()) {
                array_arg_apps.erase(t);
            }
        }
    }
}

// ---------------------------------------------------------------- trail and backtracking

bool ArraySolverLOD::assume(TheoryLit lit)
{
    // The full trail is kept, not only array equalities, because assign_term_levels reads the
    // decision level of ordinary atoms from it. The private EUF solver gets just the array
    // equalities. A contradiction is not reported here but comes out of the next check.
    trail.push_back(lit);
    if (owns_euf && is_array_equality(lit.atom())) {
        euf->assume(lit);
    }
    return true;
}

void ArraySolverLOD::new_decision_level()
{
    // An empty literal marks where a level begins. cancel_until pops back through these marks and
    // assign_term_levels counts them, so an empty literal must not be pushed for another purpose.
    trail.push_back(TheoryLit());
    ++decision_level;
    if (owns_euf) {
        euf->new_decision_level();
    }
}

void ArraySolverLOD::cancel_until(int level)
{
    lemma_lits.clear();
    if (owns_euf) {
        euf->cancel_until(level);
    }
    // Negative levels count as 0, which keeps the literals below the first mark. With the trail
    // [a, mark, b, mark, c] at level 2, cancel_until(1) pops c and one mark and leaves [a, mark,
    // b].
    std::uint64_t target = level < 0 ? 0 : static_cast<std::uint64_t>(level);
    while (decision_level > target) {
        while (!trail.empty()) {
            TheoryLit l = trail.back();
            trail.pop_back();
            if (l == TheoryLit()) {
                break;
            }
        }
        --decision_level;
    }
}

void ArraySolverLOD::push_backtrack_point()
{
    // Opens a list for the write and extensionality lemmas handed out from now on. get_lemma adds
    // to the innermost list, and the matching pop reads it to learn which clauses went away.
    handed_out_writes.emplace_back();
    handed_out_exts.emplace_back();
    if (owns_euf) {
        euf->push_backtrack_point();
    }
}

void ArraySolverLOD::pop_backtrack_point()
{
    // The reads and the half-built clause belong to the last check; the next complete check fills
    // them afresh from read_atoms.
    reads.clear();
    lemma_lits.clear();
    for (std::size_t k = 0; k < pending_write_lemmas.size();) {
        if (write_atoms.find(pending_write_lemmas[k]) == write_atoms.end()) {
            // The last entry takes the place of the dropped one, so k stays where it is and the
            // entry moved in gets tested next. The order of pending lemmas does not matter, only
            // that terms no longer registered lose theirs.
            pending_write_lemmas[k] = pending_write_lemmas.back();
            pending_write_lemmas.pop_back();
        } else {
            ++k;
        }
    }
    for (std::size_t k = 0; k < pending_ext_lemmas.size();) {
        if (ext_equalities.find(pending_ext_lemmas[k].second) == ext_equalities.end()) {
            pending_ext_lemmas[k] = pending_ext_lemmas.back();
            pending_ext_lemmas.pop_back();
        } else {
            ++k;
        }
    }
    // The pop removed the clauses of lemmas handed out under the point; the
    // terms still registered need theirs again.
    if (!handed_out_writes.empty()) {
        for (Term_ const* w : handed_out_writes.back()) {
            if (write_atoms.find(w) != write_atoms.end()) {
                pending_write_lemmas.push_back(w);
            }
        }
        handed_out_writes.pop_back();
    }
    if (!handed_out_exts.empty()) {
        for (Term_ const* eq : handed_out_exts.back()) {
            if (ext_equalities.find(eq) != ext_equalities.end()) {
                // Built again from the equality, not remembered. The witness comes from the map,
                // so the new lemma speaks of the same index as the one the pop removed.
                pending_ext_lemmas.push_back(ext_lemma_of(eq));
            }
        }
        handed_out_exts.pop_back();
    }
    if (owns_euf) {
        euf->pop_backtrack_point();
    }
}

// check returns false only when the private EUF solver finds a contradiction. A broken array axiom
// becomes a lemma instead, so the conflict can be read from EUF.
void ArraySolverLOD::get_conflict(std::vector<TheoryLit>& out) { euf->get_conflict(out); }

// ---------------------------------------------------------------- model values

Term_ const* ArraySolverLOD::compute_model_value(Term_ const* t, ValueCache& cache)
{
    // With no model computer a term stands for itself, and comparing values then amounts to
    // comparing terms.
    if (model_computer == nullptr) {
        return t;
    }
    auto found = cache.find(t);
    if (found != cache.end()) {
        return found->second;
    }
    ModelEvaluator eval(mgr, cache, model_computer);
    TermVisitor<ModelEvaluator> walk(&eval, true);
    // The marks belong to the engine and last from call to call, so subterms evaluated for one
    // term are not walked again for the next.
    walk.set_marks(&value_marks);
    walk.visit(t, true);
    return cache[t];
}

bool ArraySolverLOD::build_internal_model()
{
    // The cache and the marks have to be cleared together: a mark that outlived its cached value
    // would claim that a subterm has been evaluated under the new model when it has not.
    value_cache.clear();
    value_marks.clear();
    return model_computer != nullptr && model_computer->compute();
}

void ArraySolverLOD::build_model()
{
    if (model_builder != nullptr) {
        model_builder->build_model();
    }
}

Term_ const* ArraySolverLOD::get_model_value(Term_ const* t)
{
    return model_builder != nullptr ? model_builder->get_value(t) : nullptr;
}

// ---------------------------------------------------------------- the check

bool ArraySolverLOD::check(bool approx)
{
    // The old builder describes the candidate model of an earlier check. It goes first, so that no
    // exit below leaves get_model_value answering from a stale model.
    delete model_builder;
    model_builder = nullptr;
    // The approximate check only consults a private EUF solver. False means a conflict to fetch
    // with get_conflict. True does not promise consistent arrays: the complete check also returns
    // true after queueing lemmas, so a caller has to ask has_lemmas too.
    if (approx) {
        if (owns_euf && !euf->check(true)) {
            ++euf_conflicts;
            return false;
        }
        return true;
    }
    if (owns_euf && !euf->check(false)) {
        ++euf_conflicts;
        return false;
    }
    // Everything below compares values, so without a candidate model there is nothing to walk and
    // the check ends without a lemma.
    if (!build_internal_model()) {
        return true;
    }
    // The walk files reads under the value of their index. While a Boolean index has no truth
    // value, the missing atoms are queued as lemmas and the walk waits for a later check.
    if (!bool_indices_decided()) {
        return true;
    }
    // Runs before any read is walked, because two constant arrays can clash at cells that no read
    // reaches. Its lemmas do not end the check.
    constant_base_lemmas();
    array_egraph.push_checkpoint();
    CheckpointGuard guard{array_egraph};
    visited.clear();
    queue.clear();
    reads.clear();
    for (auto const& entry : read_atoms) {
        reads.push_back(entry.first);
    }
    for (TheoryLit l : trail) {
        if (l != TheoryLit() && !l.is_negated() && is_array_equality(l.atom())) {
            // Equalities go into the queue ahead of the reads, so the arrays are already joined
            // when the first read spreads. The kind has no meaning for them: check_queue
            // recognises an equality by its term.
            queue.push_back(ToCheck{l.atom(), nullptr, nullptr, ToCheck::DOWN});
        }
    }
    queue_congruent_arrays();
    if (reads.empty() && queue.empty()) {
        separate_array_arguments();
        return true;
    }
    Configuration const* top = config->parent != nullptr ? config->parent->parent : nullptr;
    if (top != nullptr && top->model_generation) {
        model_builder = new ModelBuilder(mgr, model_computer, euf->get_solver());
    }
    assign_term_levels(reads);
    TermLevelLt less{&levels};
    sortimpl::sort(reads.begin(), reads.size(), less);
    auto level_of = [this](Term_ const* t) {
        auto it = levels.find(t);
        return it == levels.end() ? -1 : it->second;
    };
    lemma_lits.clear();
    // Starting at the first read's level keeps the loop from draining the queue before a read is
    // in it. Reads at levels 0, 0 and 1 make the loop drain once, on reaching the third, and the
    // call after the loop handles that last batch.
    std::int32_t current = reads.empty() ? -1 : level_of(reads.front());
    for (Term_ const* r : reads) {
        std::int32_t level = level_of(r);
        if (level != current) {
            bool ok = check_queue();
            current = level;
            // Lower levels are walked first, so a lemma found here rests on the reads that were
            // fixed earliest. A true result from queue_refinement_lemma means one lemma is enough
            // for this check; otherwise the walk goes on with what the queue still holds.
            if (!ok && queue_refinement_lemma()) {
                // Without this, the check_queue call after the loop would go on with the leftover
                // entries and could queue a second lemma.
                queue.clear();
                break;
            }
        }
        auto witness = witness_reads.find(r);
        if (witness != witness_reads.end()) {
            Term_ const* eq = witness->second;
            if (euf->equal_in_model(eq->get_child(0), eq->get_child(1)) == 0) {
                continue;
            }
        }
        // The starting step: the read at its own array, with no parent. Walks back along a path
        // stop at this entry.
        queue.push_back(ToCheck{r, r->get_child(0), nullptr, ToCheck::INIT});
    }
    if (!check_queue()) {
        queue_refinement_lemma();
    }
    // Equating array arguments adds new atoms to the search, so it waits until no refinement lemma
    // is left to hand out.
    if (refinement_lemmas.empty()) {
        separate_array_arguments();
    }
    return true;
}

bool ArraySolverLOD::separate_array_arguments()
{
    // EUF keeps two arrays apart that no equality the engine knows of
    // names, and the model may still make them equal: applications over
    // them with different values then break congruence. Their equality
    // becomes a variable of the search: false, its extensionality lemma
    // gives the arrays a cell apart; true, EUF joins the applications.
    euf::Solver* g = euf->get_solver();
    // Only applications of one symbol can break congruence with each other, and those EUF has no
    // node for cannot be compared by class, so they are left out.
    hsh::HashMap<Symbol const*, std::vector<Term_ const*>> by_symbol;
    for (auto const& entry : array_arg_apps) {
        if (g->find_node(entry.first) != nullptr) {
            by_symbol[entry.first->get_symbol()].push_back(entry.first);
        }
    }
    // A value to compare, or null when the terms may be equal for all the
    // check knows (arrays have no value before the model is built).
    auto known = [this](Term_ const* t) -> Term_ const* {
        if (is_array_term(t)) {
            return nullptr;
        }
        Term_ const* v = value(t);
        return v != nullptr && termsimpl::is_value(mgr, v, true) ? v : nullptr;
    };
    bool queued = false;
    for (auto& entry : by_symbol) {
        std::vector<Term_ const*>& apps = entry.second;
        sortimpl::sort(apps.begin(), apps.size(), [](Term_ const* x, Term_ const* y) { return x->get_id() < y->get_id(); });
        for (std::size_t p = 0; p < apps.size(); ++p) {
            for (std::size_t q = p + 1; q < apps.size(); ++q) {
                Term_ const* s = apps[p];
                Term_ const* t = apps[q];
                if (g->get_representative(s) == g->get_representative(t)) {
                    continue;
                }
                Term_ const* vs = known(s);
                // Two applications with one known value agree already, whatever their arguments
                // are. An unknown value counts as possibly different, which keeps the pair.
                if (vs != nullptr && vs == known(t)) {
                    continue;
                }
                std::vector<Term_ const*> apart;
                // Stays true while the arguments may coincide. For f(a, x) and f(b, y) with x and
                // y both 3, the arrays a and b are all that keeps the points apart, and a = b is
                // queued. With x = 3 and y = 4 the points differ anyway and the pair is dropped,
                // even though a = b was already collected.
                bool same_point = true;
                for (std::uint64_t i = 0; i < s->get_arity() && same_point; ++i) {
                    Term_ const* x = s->get_child(i);
                    Term_ const* y = t->get_child(i);
                    if (g->find_node(x) != nullptr && g->find_node(y) != nullptr &&
                        g->get_representative(x) == g->get_representative(y)) {
                        continue;
                    }
                    if (is_array_term(x)) {
                        apart.push_back(mgr->make_equal(x, y));
                        continue;
                    }
                    Term_ const* vx = known(x);
                    Term_ const* vy = known(y);
                    same_point = vx == nullptr || vy == nullptr || vx == vy;
                }
                if (!same_point) {
                    continue;
                }
                for (Term_ const* eq : apart) {
                    // Skips an equality that simplified to something else, one that already has
                    // its extensionality lemma, and one that is waiting; otherwise each complete
                    // check would ask for the same atom again.
                    if (!mgr->is_equality(eq->get_symbol()) || ext_equalities.count(eq) != 0 ||
                        std::find(pending_bool_atoms.begin(), pending_bool_atoms.end(), eq) != pending_bool_atoms.end()) {
                        continue;
                    }
                    // Simplified to an equality of elements (constant arrays):
                    // false in the model keeps the arrays apart already, and
                    // the lemma would come back at every complete check.
                    if (!is_array_equality(eq) && value(eq) == mgr->make_false()) {
                        continue;
                    }
                    pending_bool_atoms.push_back(eq);
                    queued = true;
                }
            }
        }
    }
    return queued;
}

void ArraySolverLOD::queue_congruent_arrays()
{
    // EUF also merges array terms by congruence: row reads of equal arrays
    // at equal indices, writes of equal arguments. No array equality on the
    // trail joins them, so their reads never met, and the model gave one
    // array two values at an index.
    std::vector<Term_ const*> arrays;
    auto add = [&](Term_ const* t) {
        if (is_array_term(t)) {
            arrays.push_back(t);
        }
    };
    for (auto const& entry : read_atoms) {
        add(entry.first);
        add(entry.first->get_child(0));
    }
    for (auto const& entry : write_atoms) {
        add(entry.first);
        add(entry.first->get_child(0));
        // The written value matters when the elements are arrays themselves: it can then be
        // congruent to a row read elsewhere.
        add(entry.first->get_child(2));
    }
    euf::Solver* egraph = euf->get_solver();
    hsh::HashMap<Term_ const*, Term_ const*> first;
    hsh::HashSet<Term_ const*> done;
    for (Term_ const* t : arrays) {
        if (!done.insert(t).second || egraph->find_node(t) == nullptr) {
            continue;
        }
        // Holds the first array met in each EUF class. Later members are equated with that one
        // only, so a class with a, b and c queues a = b and a = c, and the array E-graph derives b
        // = c.
        Term_ const*& f = first[egraph->get_representative(t)];
        if (f == nullptr) {
            f = t;
            continue;
        }
        if (array_egraph.find_node(f) != nullptr && array_egraph.find_node(t) != nullptr &&
            array_egraph.get_representative(f) == array_egraph.get_representative(t)) {
            continue;
        }
        Term_ const* eq = mgr->make_equal(f, t);
        if (mgr->is_equality(eq->get_symbol())) {
            queue.push_back(ToCheck{eq, nullptr, nullptr, ToCheck::DOWN});
        }
    }
}

bool ArraySolverLOD::check_queue()
{
    // Takes entries first in, first out, until the queue is empty or a conflict has filled
    // lemma_lits. An entry is either an equality to join or a read arriving at an array. The loop
    // ends because a read spreads on only when it is the first at its array and index value, and
    // there are finitely many of those pairs.
    while (!queue.empty()) {
        ToCheck x = queue.front();
        queue.pop_front();
        log() << "Handling " << x.to_str() << " .." << endlog;
        if (mgr->is_equality(x.read->get_symbol())) {
            if (array_egraph.find_node(x.read) == nullptr) {
                array_egraph.tell_atom(x.read);
            }
            array_egraph.push_constraint(x.read, true);
            array_egraph.check();
            Term_ const* a = x.read->get_child(0);
            Term_ const* b = x.read->get_child(1);
            // Reads that passed one side before the join have not met those of the other, so they
            // are sent across in both directions. Other members of the joined class get them when
            // the moved read spreads from its new array.
            for (auto const& side : {std::make_pair(a, b), std::make_pair(b, a)}) {
                auto found = visited.find(side.first);
                if (found == visited.end()) {
                    continue;
                }
                std::vector<ToCheck> moved;
                for (auto const& entry : found->second) {
                    moved.push_back(ToCheck{entry.second.read, side.second, side.first, ToCheck::EQ});
                }
                queue.insert(queue.end(), moved.begin(), moved.end());
            }
            continue;
        }
        Term_ const* r = x.read;
        Term_ const* c = x.array;
        if (model_builder != nullptr) {
            model_builder->add_read(r, c);
        }
        Term_ const* vi = index_value(r->get_child(1));
        Term_ const* vr = value(r);
        if (mgr->is_array_const(c->get_symbol(), nullptr, nullptr)) {
            Term_ const* e = c->get_child(0);
            // A constant array holds its element at every index, so a read that arrives here with
            // another value breaks the axiom, whatever its index is.
            if (value(e) != vr) {
                constant_conflict(x, e);
                return false;
            }
        }
        IndexMap& at = visited[c];
        auto seen = at.find(vi);
        if (seen != at.end()) {
            // An earlier read with the same index value and the same value has already spread from
            // this array, so following this one would repeat its path. With a different value the
            // two reads give one cell two contents.
            if (value(seen->second.read) == vr) {
                continue;
            }
            ToCheck y = seen->second;
            two_read_conflict(x, y);
            return false;
        }
        at.insert({vi, x});
        // A read passes below a write only when the indices have different values. For w =
        // store(a, i, v) with i = 1, a read at 2 goes on to a, while a read at 1 stays at w, where
        // the write lemma's read w[i] supplies the value to compare with.
        if (mgr->is_array_write(c->get_symbol(), nullptr, nullptr) && index_value(c->get_child(1)) != vi) {
            queue.push_back(ToCheck{r, c->get_child(0), c, ToCheck::DOWN});
        }
        auto over = writes_over.find(c);
        if (over != writes_over.end()) {
            for (Term_ const* w : over->second) {
                // The same condition upwards: a write over c leaves the cell alone unless it hits
                // the same index value. Here the write is the new array and c the parent;
                // calculate_reason relies on that to find the write's index.
                if (index_value(w->get_child(1)) != vi) {
                    queue.push_back(ToCheck{r, w, c, ToCheck::UP});
                }
            }
        }
        // An array that no joined equality mentions has no node here and hence no class to spread
        // through.
        if (array_egraph.find_node(c) != nullptr) {
            std::vector<Term_ const*> members;
            array_egraph.get_congruence_class(c, members);
            for (Term_ const* d : members) {
                if (d != c) {
                    queue.push_back(ToCheck{r, d, c, ToCheck::EQ});
                }
            }
        }
    }
    return true;
}

bool ArraySolverLOD::previous_step(ToCheck& step)
{
    auto at = visited.find(step.parent);
    if (at == visited.end()) {
        return false;
    }
    // Reads spread only from entries stored in `visited`, so the entry at the parent under this
    // index value is the step by which the same read got there. False means that no such entry
    // exists and the path ends.
    auto prev = at->second.find(index_value(step.read->get_child(1)));
    if (prev == at->second.end()) {
        return false;
    }
    step = prev->second;
    return true;
}

void ArraySolverLOD::calculate_reason(ToCheck const& x, std::vector<Term_ const*>& reasons,
                                      std::vector<Term_ const*>& indices)
{
    ToCheck step = x;
    // Follows the path back to the read's own array, appending to both lists without clearing
    // them, so that a two-read conflict can gather two paths. Equality steps add the equalities
    // that joined the arrays; write steps add the index of the write that was crossed. For a read
    // of w = store(a, i, v) that went down to a, `indices` gets i.
    while (step.parent != nullptr) {
        if (step.kind == ToCheck::EQ) {
            proof::Proof::release(array_egraph.get_congruence_reason(step.array, step.parent, reasons));
        } else if (step.kind == ToCheck::UP) {
            indices.push_back(step.array->get_child(1));
        } else if (step.kind == ToCheck::DOWN) {
            indices.push_back(step.parent->get_child(1));
        }
        if (!previous_step(step)) {
            break;
        }
    }
}

void ArraySolverLOD::assign_term_levels(std::vector<Term_ const*> const& terms)
{
    // Atoms take the level of their place on the trail: in [p, mark, q], p has 0 and q has 1. A
    // read takes the model computer's hint or, without one, the lowest level among its atoms, so a
    // read in both p and q gets 0. One with neither keeps -1 and is sorted last.
    levels.clear();
    std::int32_t counter = 0;
    for (TheoryLit l : trail) {
        if (l == TheoryLit()) {
            ++counter;
        } else {
            levels[l.atom()] = counter;
        }
    }
    for (Term_ const* t : terms) {
        auto atoms = read_atoms.find(t);
        if (atoms == read_atoms.end()) {
            continue;
        }
        std::int32_t level = model_computer != nullptr ? model_computer->get_hint(t) : -1;
        if (level == -1) {
            for (Term_ const* a : atoms->second) {
                auto found = levels.find(a);
                if (found != levels.end() && (level == -1 || found->second < level)) {
                    level = found->second;
                }
            }
        }
        levels[t] = level;
    }
}

// Takes pairs of equal arrays that are each a chain of writes over a constant array. If the writes
// cannot reach every cell, the two constants share an untouched cell and their elements must be
// equal. Where the model gives the elements different values, the clause says: the arrays are not
// equal, or some indices counted as one differ, or the elements are equal.
void ArraySolverLOD::constant_base_lemmas()
{
    euf::Solver* g = euf->get_solver();
    std::vector<Term_ const*> members;
    // Writes at indices of one value change one cell.
    auto same_value = [this](Term_ const* i, Term_ const* j) { return value(i) == value(j); };
    std::vector<std::pair<Term_ const*, Term_ const*>> merged;
    for (auto const& entry : const_base) {
        Term_ const* x = entry.first;
        Term_ const* c = entry.second;
        Term_ const* vc = value(c->get_child(0));
        members.clear();
        if (g->find_node(x) == nullptr) {
            continue;
        }
        g->get_congruence_class(x, members);
        for (Term_ const* y : members) {
            auto other = const_base.find(y);
            if (y == x || other == const_base.end()) {
                continue;
            }
            Term_ const* c2 = other->second;
            if (value(c2->get_child(0)) == vc || chains_may_cover(mgr, x, y, same_value, &merged)) {
                continue;
            }
            reason_terms.clear();
            proof::Proof::release(g->get_congruence_reason(x, y, reason_terms));
            lemma_lits.clear();
            lemma_seen.clear();
            for (Term_ const* reason : reason_terms) {
                add_lemma_lit(reason, true);
            }
            // Counting these indices as one cell holds only in this candidate model. Without the
            // literals the clause would claim that the elements are equal even where the indices
            // differ and the writes do cover the sort.
            for (auto const& p : merged) {
                Term_ const* at = mgr->make_equal(p.first, p.second);
                if (at != mgr->make_true()) {
                    add_lemma_lit(at, true);
                }
            }
            Term_ const* eq = mgr->make_equal(c->get_child(0), c2->get_child(0));
            if (eq != mgr->make_false()) {
                add_lemma_lit(eq, false);
            }
            refinement_lemmas.push_back(std::move(lemma_lits));
            lemma_lits.clear();
        }
    }
#if BRON_LINUX_BUILD
    if (group_filter) {
        // The links cross the interpolation groups as they go.
        return;
    }
#endif
    linked_constant_lemmas();
}

void ArraySolverLOD::linked_constant_lemmas()
{
    // Reads check the cells they reach; two constant arrays that writes link
    // across classes also differ at the cells no read reaches.
    euf::Solver* g = euf->get_solver();
    auto rep = [g](Term_ const* t) { return g->find_node(t) != nullptr ? g->get_representative(t) : nullptr; };
    auto apart = [this](Term_ const* u, Term_ const* v) { return value(u) != value(v); };
    for (ConstLink const& link : linked_constants_of(mgr, write_atoms, const_refs, rep, apart)) {
        lemma_lits.clear();
        lemma_seen.clear();
        // The pairs cover the EUF steps along the link and also the indices merged into one cell.
        // Both kinds are in one EUF class by construction, so the same call explains them; a pair
        // of identical terms needs no reason.
        for (auto const& s : link.same) {
            if (s.first == s.second) {
                continue;
            }
            reason_terms.clear();
            proof::Proof::release(g->get_congruence_reason(s.first, s.second, reason_terms));
            for (Term_ const* reason : reason_terms) {
                add_lemma_lit(reason, true);
            }
        }
        add_lemma_lit(mgr->make_equal(link.from->get_child(0), link.to->get_child(0)), false);
        refinement_lemmas.push_back(std::move(lemma_lits));
        // A vector that has been moved from has an unspecified content, so it is cleared
        // explicitly before its next use.
        lemma_lits.clear();
    }
}

// ---------------------------------------------------------------- conflicts and lemmas

Term_ const* ArraySolverLOD::equality(Term_ const* x, Term_ const* y)
{
    return x == y ? mgr->make_true() : mgr->make_equal(x, y);
}

void ArraySolverLOD::add_lemma_lit(Term_ const* atom, bool negated)
{
    // A literal that is plainly false, "not true" or "false", adds nothing to a clause and is left
    // out. Duplicates are caught through lemma_seen, so whoever starts a new clause has to clear
    // both lemma_lits and lemma_seen: a stale set would swallow literals the new clause needs.
    if (atom == (negated ? mgr->make_true() : mgr->make_false())) {
        return;
    }
    TheoryLit l(atom, negated);
    if (lemma_seen.insert(l).second) {
        lemma_lits.push_back(l);
    }
}

#if !BRON_LINUX_BUILD

void ArraySolverLOD::constant_conflict(ToCheck const& x, Term_ const* e)
{
    if (has_bool_index(x.array)) {
        bool_index_conflict(x, nullptr, e);
        return;
    }
    Term_ const* r = x.read;
    Term_ const* i = r->get_child(1);
    std::vector<Term_ const*> reasons;
    std::vector<Term_ const*> indices;
    calculate_reason(x, reasons, indices);
    lemma_lits.clear();
    lemma_seen.clear();
    for (Term_ const* t : reasons) {
        add_lemma_lit(t, true);
    }
    // Each write on the path was crossed because its index differs from the read's. For r =
    // store(const(e), j, v)[i] the clause comes to "i = j or e = r".
    for (Term_ const* j : indices) {
        add_lemma_lit(equality(i, j), false);
    }
    add_lemma_lit(equality(e, r), false);
}

void ArraySolverLOD::two_read_conflict(ToCheck const& x, ToCheck const& y)
{
    if (has_bool_index(x.array)) {
        bool_index_conflict(x, &y, y.read);
        return;
    }
    Term_ const* r = x.read;
    Term_ const* i = r->get_child(1);
    Term_ const* r2 = y.read;
    Term_ const* i2 = r2->get_child(1);
    std::vector<Term_ const*> reasons;
    std::vector<Term_ const*> indices;
    calculate_reason(y, reasons, indices);
    calculate_reason(x, reasons, indices);
    lemma_lits.clear();
    lemma_seen.clear();
    for (Term_ const* t : reasons) {
        add_lemma_lit(t, true);
    }
    seen_index_eqs.clear();
    for (Term_ const* j : indices) {
        // The clause also carries "i2 != i", so the two reads share one index whenever it matters,
        // and either i = j or i2 = j can state that the write at j was hit. One of them is enough,
        // and none is added when one is false or already in the clause.
        Term_ const* u = equality(i, j);
        Term_ const* v = equality(i2, j);
        if (u == mgr->make_false() || seen_index_eqs.count(u) != 0 || v == mgr->make_false() ||
            seen_index_eqs.count(v) != 0) {
            continue;
        }
        // Prefers an equality that is already an atom, to spare the search new variables. If only
        // i = j is known it is taken, if both are known the smaller id wins, and otherwise i2 = j
        // is used.
        Term_ const* chosen = v;
        if (known_atoms.count(u) != 0) {
            chosen = known_atoms.count(v) != 0 && v->get_id() < u->get_id() ? v : u;
        }
        add_lemma_lit(chosen, false);
        seen_index_eqs.insert(chosen);
        known_atoms.insert(chosen);
    }
    Term_ const* same = equality(i2, i);
    if (same != mgr->make_true()) {
        add_lemma_lit(same, true);
    }
    add_lemma_lit(equality(r2, r), false);
}

bool ArraySolverLOD::queue_refinement_lemma()
{
    refinement_lemmas.push_back(std::move(lemma_lits));
    lemma_lits.clear();
    // Tells check whether to stop after this lemma or go on collecting more from the same
    // candidate model.
    return config->lazy_lemmas;
}

#else

std::vector<int> ArraySolverLOD::groups_of(Term_ const* t) { return classifier->get_compatible_groups(t, false); }

// Merges two lists in step, so both have to be in ascending order: {1, 2, 4} and {2, 3, 4} give
// {2, 4}. Unsorted input would lose common groups.
std::vector<int> ArraySolverLOD::intersect(std::vector<int> const& a, std::vector<int> const& b)
{
    std::vector<int> out;
    std::size_t p = 0;
    std::size_t q = 0;
    while (p < a.size() && q < b.size()) {
        if (a[p] < b[q]) {
            ++p;
        } else if (b[q] < a[p]) {
            ++q;
        } else {
            out.push_back(a[p]);
            ++p;
            ++q;
        }
    }
    return out;
}

void ArraySolverLOD::start_colouring(Term_ const* first, Term_ const* second)
{
    lemma_lits.clear();
    lemma_seen.clear();
    seen_index_eqs.clear();
    // Colour 0 means that groups are not followed, or that none is left in common. Colour 1 means
    // that the literals so far share the groups in lemma_groups. Colour 2 means that some equality
    // had to be split through a value. queue_refinement_lemma reads the result.
    lemma_colour = 0;
    lemma_groups.clear();
    if (group_filter && classifier != nullptr) {
        lemma_groups = intersect(groups_of(first), groups_of(second));
        lemma_colour = lemma_groups.empty() ? 0 : 1;
    }
}

void ArraySolverLOD::colour_reasons(std::vector<Term_ const*> const& reasons)
{
    for (Term_ const* t : reasons) {
        add_lemma_lit(t, true);
        if (lemma_colour != 0) {
            // The shared groups only ever shrink as literals are added. Once none is left, the
            // colour drops to 0 and later literals are chosen without regard to groups.
            lemma_groups = intersect(lemma_groups, groups_of(t));
            if (lemma_groups.empty()) {
                lemma_colour = 0;
            }
        }
    }
}

void ArraySolverLOD::add_value_substitute(Term_ const* j, Term_ const* idx)
{
    // Replaces the literal j = idx by two that go through the model value x: "idx != x or j = x".
    // With idx valued 5 that reads "idx != 5 or j = 5". Where idx is x the two forms say the same,
    // and neither new literal mentions both j and idx, which had no group in common.
    Term_ const* x = value(idx);
    Term_ const* holds = equality(idx, x);
    if (holds != mgr->make_true()) {
        add_lemma_lit(holds, true);
    }
    Term_ const* lit = equality(j, x);
    add_lemma_lit(lit, false);
    seen_index_eqs.insert(lit);
    known_atoms.insert(lit);
}

void ArraySolverLOD::add_index_literal(Term_ const* j, Term_ const* i, Term_ const* i2)
{
    if (i2 == nullptr) {
        // A constant conflict: only the read's own index.
        Term_ const* cand = equality(j, i);
        if (lemma_colour != 0) {
            std::vector<int> common = intersect(lemma_groups, groups_of(cand));
            if (!common.empty()) {
                lemma_groups = common;
            } else {
                lemma_colour = 2;
                add_value_substitute(j, i);
                return;
            }
        }
        if (cand != mgr->make_true()) {
            add_lemma_lit(cand, false);
        }
        return;
    }
    Term_ const* v = equality(i2, j);
    Term_ const* u = equality(i, j);
    if (lemma_colour != 0) {
        std::vector<int> gv = intersect(lemma_groups, groups_of(v));
        std::vector<int> gu = intersect(lemma_groups, groups_of(u));
        // The equality that leaves more groups open is taken, and a tie goes to i2 = j. With {1}
        // for i2 = j and {1, 2} for i = j, the choice is i = j. If the larger set is empty, both
        // are, and the value has to stand in.
        bool take_v = gv.size() >= gu.size();
        std::vector<int>& g = take_v ? gv : gu;
        if (g.empty()) {
            lemma_colour = 2;
            add_value_substitute(j, i2);
            return;
        }
        lemma_groups = g;
        Term_ const* chosen = take_v ? v : u;
        add_lemma_lit(chosen, false);
        seen_index_eqs.insert(chosen);
        known_atoms.insert(chosen);
        return;
    }
    if (v == mgr->make_false() || seen_index_eqs.count(v) != 0 || u == mgr->make_false() ||
        seen_index_eqs.count(u) != 0) {
        return;
    }
    bool kv = known_atoms.count(v) != 0;
    bool ku = known_atoms.count(u) != 0;
    // When neither equality is a known atom this takes i = j; with one known it takes that one,
    // and with both the smaller id.
    Term_ const* chosen = !kv ? u : !ku ? v : (v->get_id() < u->get_id() ? v : u);
    add_lemma_lit(chosen, false);
    seen_index_eqs.insert(chosen);
    known_atoms.insert(chosen);
}

void ArraySolverLOD::add_path_literals(ToCheck const& x, Term_ const* i, Term_ const* i2)
{
    // The same walk back as calculate_reason, but literals are added at each step, because the
    // choice for an index depends on the groups that the steps before it left.
    ToCheck step = x;
    while (step.parent != nullptr) {
        if (step.kind == ToCheck::EQ) {
            reason_terms.clear();
            proof::Proof::release(array_egraph.get_congruence_reason(step.array, step.parent, reason_terms));
            colour_reasons(reason_terms);
        } else if (step.kind == ToCheck::UP) {
            add_index_literal(step.array->get_child(1), i, i2);
        } else if (step.kind == ToCheck::DOWN) {
            add_index_literal(step.parent->get_child(1), i, i2);
        }
        if (!previous_step(step)) {
            break;
        }
    }
}

void ArraySolverLOD::constant_conflict(ToCheck const& x, Term_ const* e)
{
    if (has_bool_index(x.array)) {
        bool_index_conflict(x, nullptr, e);
        return;
    }
    Term_ const* r = x.read;
    // The groups start from the two terms of the closing equality, which has to be in the clause
    // whatever the path adds.
    start_colouring(e, r);
    add_path_literals(x, r->get_child(1), nullptr);
    Term_ const* last = equality(e, r);
    if (last != mgr->make_true()) {
        add_lemma_lit(last, false);
    }
}

void ArraySolverLOD::two_read_conflict(ToCheck const& x, ToCheck const& y)
{
    if (has_bool_index(x.array)) {
        bool_index_conflict(x, &y, y.read);
        return;
    }
    Term_ const* r = x.read;
    Term_ const* i = r->get_child(1);
    Term_ const* r2 = y.read;
    Term_ const* i2 = r2->get_child(1);
    start_colouring(r2, r);
    add_path_literals(y, i, i2);
    add_path_literals(x, i, i2);
    Term_ const* q = equality(i2, i);
    std::vector<int> common;
    if (lemma_colour != 0) {
        common = intersect(lemma_groups, groups_of(q));
    }
    if (lemma_colour != 0 && common.empty()) {
        lemma_colour = 2;
        // Both reads sit under one key in `visited`, so i and i2 have the same model value.
        // Stating i2 = xv and xv = i, both negated, therefore replaces "i2 != i" without a literal
        // that holds both indices.
        Term_ const* xv = value(i2);
        for (Term_ const* t : {equality(i2, xv), equality(xv, i)}) {
            if (t != mgr->make_true()) {
                add_lemma_lit(t, true);
            }
        }
    } else {
        if (lemma_colour != 0) {
            lemma_groups = common;
        }
        if (q != mgr->make_true()) {
            add_lemma_lit(q, true);
        }
    }
    Term_ const* last = equality(r2, r);
    if (last != mgr->make_true()) {
        add_lemma_lit(last, false);
    }
}

bool ArraySolverLOD::queue_refinement_lemma()
{
    // An uncolourable lemma is still queued: dropping it would let the check
    // accept a candidate model that breaks the array axioms.
    refinement_lemmas.push_back(std::move(lemma_lits));
    lemma_lits.clear();
    // While groups matter, only a lemma of colour 1 is good enough to stop at; after another
    // colour the check keeps looking through the same candidate model.
    return config->lazy_lemmas && (!group_filter || lemma_colour == 1);
}

LemmaProof* ArraySolverLOD::take_last_proof()
{
    // Ownership passes to the caller, and clearing the field keeps the destructor and
    // set_last_proof from releasing the same proof again.
    LemmaProof* p = last_proof;
    last_proof = nullptr;
    return p;
}

void ArraySolverLOD::set_last_proof(LemmaProof* p)
{
    proof::Proof::release(last_proof);
    last_proof = p;
}

#endif

// ---------------------------------------------------------------- lemmas

bool ArraySolverLOD::has_lemmas() const
{
    return !refinement_lemmas.empty() || !pending_write_lemmas.empty() || !pending_ext_lemmas.empty() ||
           !pending_bool_atoms.empty();
}

TheoryLemmaInfo ArraySolverLOD::get_lemma(std::vector<TheoryLit>& out)
{
    out.clear();
    std::uint32_t flags = TLEMMA_PROBLEM_CLAUSE;
#if BRON_LINUX_BUILD
    Configuration const* top = config->parent != nullptr ? config->parent->parent : nullptr;
    bool proofs = top != nullptr && top->proof_generation;
#endif
    // Hands out one lemma per call: write lemmas first, then extensionality, then Boolean atoms,
    // then refinements. The first two are axioms of registered terms and hold in any model, so
    // they come before clauses drawn from one candidate.
    if (!pending_write_lemmas.empty()) {
        Term_ const* w = pending_write_lemmas.back();
        pending_write_lemmas.pop_back();
        // The unit clause w[i] = v for w = store(a, i, v). It also brings the read w[i] into the
        // problem, where the walk can compare it with other reads that reach w at the same index
        // value.
        Term_ const* e = mgr->make_equal(make_unsimplified_read(mgr, w, w->get_child(1)), w->get_child(2));
        out.push_back(TheoryLit(e, false));
        ++write_lemmas_added;
        // Remembered under the innermost backtrack point so that its pop can queue the lemma
        // again. Refinement lemmas are not recorded: a later check derives them afresh if its
        // model breaks the same axiom.
        if (!handed_out_writes.empty()) {
            handed_out_writes.back().push_back(w);
        }
        log() << "Generate Write Lemma: " << outtlit{mgr, out[0]} << " ==> " << e->get_id() << " .." << endlog;
#if BRON_LINUX_BUILD
        if (proofs) {
            set_last_proof(new WriteProof(w, w->get_child(1)));
        }
#endif
    } else if (!pending_ext_lemmas.empty()) {
        std::pair<Term_ const*, Term_ const*> lemma = pending_ext_lemmas.back();
        pending_ext_lemmas.pop_back();
        if (lemma.first != nullptr) {
            out.push_back(TheoryLit(lemma.first, true));
        } else {
            bool_ext_cells(lemma.second, out);
        }
        out.push_back(TheoryLit(lemma.second, false));
        ++ext_lemmas_added;
        if (!handed_out_exts.empty()) {
            handed_out_exts.back().push_back(lemma.second);
        }
        log() << "Generate Ext Lemm: " << lits_str(mgr, out) << " ==> " << out[0].atom()->get_id() << ", "
              << lemma.second->get_id() << " .." << endlog;
#if BRON_LINUX_BUILD
        if (proofs) {
            auto w = witnesses.find(lemma.second);
            set_last_proof(new ExtProof(lemma.second->get_child(0), lemma.second->get_child(1),
                                        w != witnesses.end() ? w->second : nullptr));
        }
#endif
    } else if (!pending_bool_atoms.empty()) {
        // (a or not a): the atom becomes a variable the search decides and
        // the model keeps, so the index it is in gets a truth value.
        Term_ const* a = pending_bool_atoms.back();
        pending_bool_atoms.pop_back();
        out.push_back(TheoryLit(a, false));
        out.push_back(TheoryLit(a, true));
        flags |= TLEMMA_PROBLEM_ATOMS;
        ++refinement_lemmas_added;
        log() << "Generate Refinement Lemma: " << lits_str(mgr, out) << " .." << endlog;
#if BRON_LINUX_BUILD
        if (proofs) {
            set_last_proof(new RoWProof(out));
        }
#endif
    } else if (refinement_lemmas.empty()) {
        throw error("get_lemma: no array lemma is pending");
    } else {
        out = std::move(refinement_lemmas.front());
        refinement_lemmas.pop_front();
        ++refinement_lemmas_added;
        log() << "Generate Refinement Lemma: " << lits_str(mgr, out) << " .." << endlog;
#if BRON_LINUX_BUILD
        if (proofs) {
            set_last_proof(new RoWProof(out));
        }
#endif
    }
    TheoryLemmaInfo info;
    // The handle is a running number in the shape of a pointer. It points at nothing and must not
    // be dereferenced; it just gives lemmas distinct handles.
    info.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(next_lemma_id++));
    info.flags = flags;
    info.dependency = nullptr;
    return info;
}

void ArraySolverLOD::retract_lemma(void* /*handle*/) {}

TheorySolver::Stats ArraySolverLOD::get_stats() const
{
    return {{"write lemmas added", std::to_string(write_lemmas_added)},
            {"ext lemmas added", std::to_string(ext_lemmas_added)},
            {"refinement lemmas added", std::to_string(refinement_lemmas_added)},
            {"euf conflicts", std::to_string(euf_conflicts)}};
}

} // namespace arr
} // namespace bron
