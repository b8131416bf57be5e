// The EUF solver treats every sort as infinite, so its model can hold more
// classes of a finite type (a bit-vector type, the rounding modes) than the
// type has values. The check first tries to repair the model with the values
// the other solvers give the representatives; when that is inconsistent it
// queues lemmas: each term equals one of the type's values (small types), or
// two of the surplus representatives are equal (large types).
#include "theory/cardinality_checker.h"

#include <string>

#include "foundation/qnumber.h"
#include "proof/proof.h"
#include "terms/data_type.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/egraph.h"
#include "theories/euf/interface_equality.h"

namespace bron {

// Hash and equality work as a pair here: two types that compare equal below have to hash alike, or
// a map keyed on them would split one type's count over two entries.
std::uint64_t CardinalityChecker::OccMap_hash_eq::operator()(DataType const* t) const { return t->hash(); }

// Compares types by structure, not by pointer. A type with a nonzero id is basic and is matched by
// hash alone; a basic type never equals a compound one. Two compound types are equal when they
// have the same number of components and these match pairwise, found by recursion.
bool CardinalityChecker::OccMap_hash_eq::operator()(DataType const* a, DataType const* b) const
{
    bool basic_a = a->get_id() != 0;
    bool basic_b = b->get_id() != 0;
    if (basic_a || basic_b) {
        return basic_a && basic_b && a->hash() == b->hash();
    }
    if (a->get_num_components() != b->get_num_components()) {
        return false;
    }
    for (std::size_t i = 0; i < a->get_num_components(); ++i) {
        if (!(*this)(a->get_component(i), b->get_component(i))) {
            return false;
        }
    }
    return true;
}

// The checker starts with a logger of its own, which it must free. With the limit at 256, a 7-bit
// vector type (128 values) counts as small, while an 8-bit one (256 values) already counts as
// large, since the comparison is strict.
CardinalityChecker::CardinalityChecker(euf::Solver* s)
    : solver(s), term_manager(s->manager_), logger(new Logger()), owns_logger(true), small_domain_limit(256)
{
}

CardinalityChecker::~CardinalityChecker()
{
    if (owns_logger) {
        delete logger;
    }
}

void CardinalityChecker::add_theory_solver(TheorySolver* s) { solvers.push_back(s); }

// The default logger is freed on the first call only. The logger passed in stays the caller's: the
// destructor will not delete it, so it has to live as long as the checker logs.
void CardinalityChecker::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
        owns_logger = false;
    }
    logger = l;
}

// The prefix is written only when the level is active. Callers test is_active() again before they
// build costly strings such as to_str().
Logger& CardinalityChecker::log(int level)
{
    Logger& l = (*logger)("CARDINALITY") << loglevel(level);
    if (l.is_active()) {
        l << "CARDINALITY - ";
    }
    return l;
}

// Returns t itself when nobody has a value for it, so callers detect "no value" by comparing the
// result with the argument. A value_source, once set, replaces the solvers completely: they are
// not asked even when it returns null. Otherwise the first solver with an answer wins, in the
// order of registration.
Term_ const* CardinalityChecker::get_value(Term_ const* t)
{
    if (value_source) {
        Term_ const* v = value_source(t);
        return v != nullptr ? v : t;
    }
    for (TheorySolver* s : solvers) {
        Term_ const* v = s->get_model_value(t);
        if (v != nullptr) {
            return v;
        }
    }
    return t;
}

// Runs f on the EUF solver with keep_told_ off and, if detach is set, without its equality
// propagator, so that equalities asserted on trial are not reported to it.
template <typename F>
void CardinalityChecker::quietly(bool detach, F f)
{
    // The old settings come back in a destructor, so they are restored also when f throws.
    struct Restore {
        euf::Solver* solver;
        bool keep_told;
        euf::EqPropagator* propagator;
        ~Restore()
        {
            solver->keep_told_ = keep_told;
            solver->set_eq_propagator(propagator);
        }
    } restore{solver, solver->keep_told_, solver->eq_propagator_};
    solver->keep_told_ = false;
    if (detach) {
        solver->set_eq_propagator(nullptr);
    }
    f();
}

// Collects one representative per EUF class and counts them by type. Only finite types other than
// Bool get an entry, so the callers' loops over the map see nothing else, while reps holds the
// representatives of all types.
void CardinalityChecker::count_classes(std::vector<Term_ const*>& reps, OccMap& map)
{
    solver->get_all_representatives(reps);
    log(2) << "Number of representants = " << reps.size() << endlog;
    for (Term_ const* r : reps) {
        DataType const* type = r->get_symbol()->get_output_type();
        if (type != term_manager->get_bool_type() && term_manager->is_finite_domain_type(type, nullptr)) {
            ++map[type];
        }
    }
}

// Returns true only if new lemmas were queued. A successful repair gives false, because the
// current assignment can then stand as it is; the repair itself is put in force later, by
// begin_build_model().
bool CardinalityChecker::check()
{
    std::vector<Term_ const*> reps;
    OccMap map;
    count_classes(reps, map);
    if (do_check_fix_euf_model(reps, map)) {
        return false;
    }
    return do_check_generate_lemmas(reps, map);
}

// Also leaves the number of values of the type in *values, which the callers go on to use. The
// comparison is strict: a 2-bit type has 4 values, so 4 classes still fit and 5 do not.
bool CardinalityChecker::in_trouble(DataType const* type, std::size_t count, QNumber* values)
{
    term_manager->is_finite_domain_type(type, values);
    Logger& l = log(2);
    if (l.is_active()) {
        l << "MAXCARD[" << type->to_str() << "] = " << count;
    }
    l << endlog;
    if (!(*values < QNumber(static_cast<long>(count)))) {
        return false;
    }
    log(2) << "   Spells trouble" << endlog;
    return true;
}

// Counts afresh from the solver, as the equalities just asserted have merged classes and the
// caller's list of representatives is out of date. If five 2-bit classes get the values 0, 0, 1, 2
// and 3, the first two merge and the remaining four fit.
bool CardinalityChecker::too_many_classes(DataType const* type, QNumber const& values) const
{
    std::vector<Term_ const*> reps;
    solver->get_all_representatives(reps);
    OccMap_hash_eq same;
    long n = 0;
    for (Term_ const* r : reps) {
        n += same(r->get_symbol()->get_output_type(), type) ? 1 : 0;
    }
    return values < QNumber(n);
}

// Tries the repair and undoes it: each representative of an overfull type is equated with its
// value under a checkpoint, which is popped whatever the outcome. Only the list of equalities
// survives, and only on success. With no overfull type it succeeds with an empty list.
bool CardinalityChecker::do_check_fix_euf_model(std::vector<Term_ const*> const& reps, OccMap const& map)
{
    model_fixed = false;
    bool ok = true;
    std::vector<Term_ const*> equalities;
    quietly(true, [&] {
        bool pushed = false;
        for (auto const& entry : map) {
            QNumber values;
            if (!in_trouble(entry.first, entry.second, &values)) {
                continue;
            }
            // One checkpoint serves all types, so each later type is tested together with the
            // equalities of the earlier ones, and a single backtrack removes them all.
            if (!pushed) {
                solver->push_checkpoint();
                pushed = true;
            }
            OccMap_hash_eq same;
            for (Term_ const* r : reps) {
                if (!same(r->get_symbol()->get_output_type(), entry.first)) {
                    continue;
                }
                Term_ const* v = get_value(r);
                if (v == r) {
                    continue;
                }
                Term_ const* e = make_interface_equality(term_manager, r, v);
                if (e == term_manager->make_true()) {
                    continue;
                }
                if (e == term_manager->make_false()) {
                    // Two different values: no repair can hold.
                    ok = false;
                    break;
                }
                equalities.push_back(e);
                // An atom the solver has no node for must be told to it before it can be asserted.
                if (solver->find_node(e) == nullptr) {
                    solver->tell_atom(e);
                }
                solver->push_constraint(e, true);
            }
            // A representative no solver gives a value keeps its own class:
            // the type may still hold more classes than values.
            if (!ok || !solver->check() || too_many_classes(entry.first, values)) {
                ok = false;
                break;
            }
        }
        if (pushed) {
            solver->backtrack(1);
        }
    });
    if (!ok) {
        return false;
    }
    value_equalities.swap(equalities);
    model_fixed = true;
    return true;
}

// Works from the counts taken before the repair attempt, which has been rolled back by now. The
// result compares the queue length before and after, since lemmas from an earlier call may still
// be waiting.
bool CardinalityChecker::do_check_generate_lemmas(std::vector<Term_ const*> const& reps, OccMap const& map)
{
    std::size_t before = pending_lemmas.size();
    OccMap_hash_eq same;
    for (auto const& entry : map) {
        QNumber values;
        if (!in_trouble(entry.first, entry.second, &values)) {
            continue;
        }
        std::vector<Term_ const*> of_type;
        for (Term_ const* r : reps) {
            if (same(r->get_symbol()->get_output_type(), entry.first)) {
                of_type.push_back(r);
            }
        }
        if (values < QNumber(static_cast<long>(small_domain_limit))) {
            log(2) << "Special case" << endlog;
            std::vector<Term_ const*> numbers;
            create_numbers(entry.first, static_cast<std::size_t>(values.to_long()), numbers);
            for (Term_ const* t : of_type) {
                bool is_value = false;
                for (Term_ const* c : numbers) {
                    is_value = is_value || c == t;
                }
                // A term that is itself a value needs no lemma, and a term in instantiated has
                // already had its own; retract_lemma() takes it out of that set again.
                if (is_value || term_manager->is_number(t->get_symbol(), nullptr) ||
                    instantiated.find(t) != instantiated.end()) {
                    continue;
                }
                instantiated.insert(t);
                Logger& l = log(2);
                if (l.is_active()) {
                    l << "forcing instantiation of " << t->to_shallow_str();
                }
                l << endlog;
                PendingLemma lemma{{}, t};
                bool dropped = false;
                // For a 2-bit term t the clause reads t=0 or t=1 or t=2 or t=3. An equality that
                // simplifies to true makes the clause trivial, so it is dropped; one that
                // simplifies to false adds nothing and is left out.
                for (Term_ const* c : numbers) {
                    Term_ const* e = term_manager->make_equal(t, c);
                    if (e == term_manager->make_true()) {
                        dropped = true;
                        break;
                    }
                    if (e != term_manager->make_false()) {
                        lemma.lits.push_back(TheoryLit(e, false));
                    }
                }
                if (!dropped) {
                    pending_lemmas.push_back(std::move(lemma));
                }
            }
        } else {
            Logger& l = log(2);
            l << "   Clause [ ";
            PendingLemma lemma{{}, nullptr};
            bool dropped = false;
            // One clause over all pairs: for representatives a, b and c it is a=b or a=c or b=c.
            // With more classes than values two of them must coincide, so the clause holds in
            // every model. It grows quadratically: 257 representatives give up to 32896 literals.
            for (std::size_t i = 0; i < of_type.size() && !dropped; ++i) {
                for (std::size_t j = i + 1; j < of_type.size(); ++j) {
                    Term_ const* e = term_manager->make_equal(of_type[i], of_type[j]);
                    if (e == term_manager->make_true()) {
                        dropped = true;
                        break;
                    }
                    if (e != term_manager->make_false()) {
                        l << e->get_id() << " ";
                        lemma.lits.push_back(TheoryLit(e, false));
                    }
                }
            }
            l << "] " << lemma.lits.size() << endlog;
            if (!dropped) {
                pending_lemmas.push_back(std::move(lemma));
            }
        }
    }
    log(2) << "Added " << pending_lemmas.size() << " clauses" << endlog;
    return pending_lemmas.size() > before;
}

// For a bit-vector type the values are 0 to n-1, so n must be the full size of the type for the
// lemma to be sound. The cast of that size to a long is harmless, as the caller stays below
// small_domain_limit.
void CardinalityChecker::create_numbers(DataType const* type, std::size_t n, std::vector<Term_ const*>& out)
{
    out.reserve(n);
    std::size_t width = 0;
    if (term_manager->is_bv_type(type, &width)) {
        for (std::size_t i = 0; i < n; ++i) {
            out.push_back(term_manager->make_bv_number(QNumber(static_cast<long>(i)), width));
        }
    } else if (type == term_manager->get_fprounding_type()) {
        // The four rounding modes: without them the lemma would be empty,
        // which is the empty clause and makes any problem unsatisfiable.
        out.push_back(term_manager->make_fprounding_even());
        out.push_back(term_manager->make_fprounding_zero());
        out.push_back(term_manager->make_fprounding_plus_inf());
        out.push_back(term_manager->make_fprounding_minus_inf());
    }
}

// Hands out the queued lemmas in order, one per call, and throws when none is left. The literals
// are swapped out, so whatever out held before is discarded with the queue entry.
TheoryLemmaInfo CardinalityChecker::get_lemma(std::vector<TheoryLit>& out)
{
    if (pending_lemmas.empty()) {
        throw error("no pending cardinality lemma");
    }
    PendingLemma& lemma = pending_lemmas.front();
    out.swap(lemma.lits);
    TheoryLemmaInfo info;
    info.flags = TLEMMA_PROBLEM_CLAUSE | TLEMMA_NO_INTERFACE_SCAN;
    if (lemma.term != nullptr) {
        // Named, so that its term can get it again once a pop drops it.
        std::uintptr_t h = next_handle++;
        // The handle is a counter value dressed as a pointer: it serves as a key into lemma_terms
        // and must never be dereferenced.
        lemma_terms[h] = lemma.term;
        info.handle = reinterpret_cast<void*>(h);
    }
    pending_lemmas.pop_front();
    return info;
}

proof::Proof* CardinalityChecker::get_lemma_proof(void* /*handle*/) { return new proof::Proof(); }

// Lets the term be instantiated again by a later check. Handles not in the table are ignored;
// lemmas over pairs of representatives are never entered there, as they mark no term as
// instantiated.
void CardinalityChecker::retract_lemma(void* handle)
{
    auto it = lemma_terms.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == lemma_terms.end()) {
        return;
    }
    instantiated.erase(it->second);
    lemma_terms.erase(it->first);
}

Term_ const* CardinalityChecker::get_theory_interpolant(itp::TheoryAtomClassifier* /*classifier*/,
                                                       proof::Proof* /*p*/)
{
    throw error("interpolation not supported for cardinality constraints");
}

// Puts the repair in force for as long as the model is being built. It must be paired with
// end_build_model(), which pops the checkpoint pushed here.
void CardinalityChecker::begin_build_model()
{
    if (!model_fixed) {
        return;
    }
    // A complete check after this one may have changed the solvers' values
    // (a lazy solver searches again): the repair is taken from them anew,
    // or a stale one overrides a value the assertions were solved with.
    std::vector<Term_ const*> reps;
    OccMap map;
    count_classes(reps, map);
    // A failed attempt has also reset model_fixed, so end_build_model() will not pop a checkpoint
    // that was never pushed.
    if (!do_check_fix_euf_model(reps, map)) {
        value_equalities.clear();
        return;
    }
    solver->push_checkpoint();
    quietly(true, [&] {
        for (Term_ const* e : value_equalities) {
            if (solver->find_node(e) == nullptr) {
                solver->tell_atom(e);
            }
            solver->push_constraint(e, true);
        }
    });
    value_equalities.clear();
}

// model_fixed tells whether begin_build_model() left a checkpoint open. The propagator stays
// attached during this backtrack, unlike in the trial. Clearing the flag means the next model
// needs a new successful check() before any repair is applied.
void CardinalityChecker::end_build_model()
{
    quietly(false, [&] {
        if (model_fixed) {
            solver->backtrack(1);
        }
    });
    model_fixed = false;
    value_equalities.clear();
}

} // namespace bron
