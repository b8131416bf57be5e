// Array reasoning reaches the search only as lemmas: the engine proposes axiom
// instances, and each becomes a clause here, numbered so that the search can
// retract it (the engine may then propose it again) or ask for its proof.
#include "theories/arr/arr_solver_interface.h"

#if BRON_MACOS_BUILD

#include <iostream>
#include <string>

#include "terms/data_type.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/arr/array_interpolator.h"
#include "theories/arr/array_lemma_proof.h"
#include "theories/arr/lod_engine.h"
#include "theories/arr/unsimplified_read.h"
#include "theories/euf/euf_solver_interface.h"

namespace bron {

// The wrapper only points at its literals, so the vector has to outlive the print; an empty clause
// comes out as "[ ]".
std::ostream& operator<<(std::ostream& out, outtlitlist const& l)
{
    out << "[ ";
    for (TheoryLit lit : *l.lits) {
        out << outtlit{l.manager, lit} << " ";
    }
    return out << "]";
}

// Kind 16, the mark of a clause that links constant arrays, has no name of its own and falls to
// the default text.
std::ostream& operator<<(std::ostream& out, ArrSolverInterface::ArrayLemmaInfo const& info)
{
    switch (info.kind) {
    case 1:
        return out << "WRITE LEMMA";
    case 2:
        return out << "READ-OVER-WRITE LEMMA";
    case 4:
        return out << "EXTENSIONALITY LEMMA";
    case 8:
        return out << "CONST-ARRAY LEMMA";
    default:
        return out << "UNKNOWN LEMMA";
    }
}

// The id doubles as the handle the search gives back. The two terms are kept because the clause
// itself leaves with get_lemma, and both get_lemma_proof and retract_lemma rebuild the engine's
// record from them.
ArrSolverInterface::ArrayLemmaInfo::ArrayLemmaInfo(arr::Solver::WriteLemma const& l, std::uint64_t id,
                                                   std::uint32_t flags)
    : id(id), kind(1), handle(id), flags(flags), terms{l.write, l.index}
{
}

ArrSolverInterface::ArrayLemmaInfo::ArrayLemmaInfo(arr::Solver::RoWLemma const& l, std::uint64_t id,
                                                   std::uint32_t flags)
    : id(id), kind(2), handle(id), flags(flags), terms{l.write, l.index}
{
}

// The disequalities of the record are not kept, so a later retraction passes the engine an empty
// list of them.
ArrSolverInterface::ArrayLemmaInfo::ArrayLemmaInfo(arr::Solver::ExtLemma const& l, std::uint64_t id,
                                                   std::uint32_t flags)
    : id(id), kind(4), handle(id), flags(flags), terms{l.first, l.second}
{
}

ArrSolverInterface::ArrayLemmaInfo::ArrayLemmaInfo(arr::Solver::ConstLemma const& l, std::uint64_t id,
                                                   std::uint32_t flags)
    : id(id), kind(8), handle(id), flags(flags), terms{l.array_equality, l.value_equality}
{
}

// No terms are recorded here: get_lemma_proof answers this kind with a plain LemmaProof, and
// retract_lemma has no engine record to remove for it.
ArrSolverInterface::ArrayLemmaInfo::ArrayLemmaInfo(std::uint64_t id, std::uint32_t flags)
    : id(id), kind(16), handle(id), flags(flags)
{
}

// Exactly one back end is created: lod in mode 1, engine in mode 0. The other methods choose their
// path by testing one of the two pointers for null, so the unused one must stay null for the whole
// life of the object.
ArrSolverInterface::ArrSolverInterface(Configuration::Theory::Arr* config, TermManager* manager,
                                       EufSolverInterface* euf)
    : ArrSolverBase(config, 3, 4, 6, 9, 10), TheorySolver(manager), mode(config != nullptr ? config->mode : 0)
{
    // The member initialisers have already run at this point, which is why mode guards against a
    // null config by itself.
    if (config == nullptr || euf == nullptr) {
        throw error("the array solver needs its options and the EUF solver");
    }
    // Any other value would leave the model requests without a back end.
    if (mode != 0 && mode != 1) {
        throw error("theory.arr.mode must be 0 or 1, not " + std::to_string(mode));
    }
    if (mode == 1) {
        lod = new arr::ArraySolverLOD(config, manager, euf);
        lod->set_logger(logger);
    } else {
        engine = new arr::Solver(config, manager, euf->get_solver());
    }
}

// The back end that was not chosen is null, as is an interpolator nobody asked for, and deleting
// null does nothing.
ArrSolverInterface::~ArrSolverInterface()
{
    delete interpolator;
    delete engine;
    delete lod;
}

Logger& ArrSolverInterface::log(int level)
{
    Logger& l = (*logger)("ARR") << loglevel(level);
    return l << "ARR" << " - ";
}

// Climbs from the array section through the theory section to the root configuration and reads the
// flag there. A section without a parent at either step counts as the option being off.
bool ArrSolverInterface::option_on(bool Configuration::*flag) const
{
    Configuration::Theory const* theory = config->parent;
    return theory != nullptr && theory->parent != nullptr && theory->parent->*flag;
}

// The lemmas-on-demand engine gets the computer unconditionally, because its complete check builds
// candidate models from the other theories' values. The other engine gets it only under model
// generation; otherwise the call has no effect.
void ArrSolverInterface::set_model_computer(arr::ModelComputer* computer)
{
    if (lod != nullptr) {
        lod->set_model_computer(computer);
    } else if (option_on(&Configuration::model_generation)) {
        engine->set_model_computer(computer);
    }
}

// The base keeps the checker as well, since create_ext_lemmas consults it here and not through the
// engine.
void ArrSolverInterface::set_polarity_checker(AtomPolarity const* checker)
{
    TheorySolver::set_polarity_checker(checker);
    if (engine != nullptr) {
        engine->set_polarity_checker(checker);
    }
}

// The equality test must come first: it guarantees a child 0 to look at. One side is enough, as
// both sides of an equality have the same type.
bool ArrSolverInterface::should_own(Term_ const* t) const
{
    return term_manager->is_equality(t->get_symbol()) &&
           term_manager->is_array_type(t->get_child(0)->get_symbol()->get_output_type(), nullptr, nullptr);
}

const char* ArrSolverInterface::get_name() const { return "arr"; }

bool ArrSolverInterface::is_euf_extension() const { return true; }

// The base runs first because the back end is handed the stored member, not the argument.
void ArrSolverInterface::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    if (lod != nullptr) {
        lod->set_logger(logger);
    } else {
        engine->set_logger(logger);
    }
}

void ArrSolverInterface::set_termination_test(TerminationTest const* test)
{
    if (lod != nullptr) {
        lod->set_termination_test(test);
    } else {
        engine->set_termination_test(test);
    }
}

// The first flag says that the atom is an array equality, the second that its assignments matter
// here. They are independent: an atom that merely contains array terms can be handled without
// being owned.
std::pair<bool, bool> ArrSolverInterface::tell_atom(Term_ const* atom)
{
    if (lod != nullptr) {
        return lod->tell_atom(atom);
    }
    bool owned = should_own(atom);
    bool handled = false;
    // Atoms built by create_write_lemmas come back through here once the search learns the clause.
    // They count as handled, but the engine is not told of them.
    if (write_lemma_atoms.count(atom) != 0) {
        handled_atoms.insert(atom);
        handled = true;
    } else if (engine->tell_atom(atom)) {
        handled_atoms.insert(atom);
        handled = true;
        Configuration::Theory const* theory = config->parent;
        // The registration is undone before the throw, so a rejected atom stays neither in the
        // engine nor in handled_atoms.
        if (theory != nullptr && !theory->euf.enabled) {
            // The engine reads everything from the E-graph, which hears nothing then.
            engine->remove_atom(atom);
            handled_atoms.erase(atom);
            throw error("the array solver needs the EUF solver (theory.euf.enabled) for the atom " +
                        atom->to_shallow_str());
        }
    }
    log(log_level_1) << "tell_atom: " << outshallowterm{term_manager, atom} << ": " << (owned ? "owned" : "pass")
                     << (handled ? "/handled" : "") << endlog;
    return {owned, handled};
}

// Mirrors tell_atom: an atom that was not handled is ignored, so a second retraction does nothing,
// and a write lemma's atom skips the engine. Erasing it from write_lemma_atoms means that, if told
// again, it goes to the engine like any other atom unless a new write lemma has put it back.
void ArrSolverInterface::retract_atom(Term_ const* atom)
{
    if (lod != nullptr) {
        lod->retract_atom(atom);
        return;
    }
    if (handled_atoms.count(atom) == 0) {
        return;
    }
    if (write_lemma_atoms.count(atom) == 0) {
        engine->remove_atom(atom);
    }
    handled_atoms.erase(atom);
    write_lemma_atoms.erase(atom);
}

void ArrSolverInterface::new_decision_level()
{
    if (lod != nullptr) {
        lod->new_decision_level();
    } else {
        // An abstract model holds only for the assignment it was built under, so opening a level
        // or backtracking forgets it; until build_abstract_model runs again, checks under
        // interpolation ask for local lemmas only.
        abstract_model = false;
    }
}

void ArrSolverInterface::cancel_until(int level)
{
    if (lod != nullptr) {
        lod->cancel_until(level);
    } else {
        abstract_model = false;
    }
}

void ArrSolverInterface::push_backtrack_point()
{
    if (lod != nullptr) {
        lod->push_backtrack_point();
    }
}

void ArrSolverInterface::pop_backtrack_point()
{
    if (lod != nullptr) {
        lod->pop_backtrack_point();
    }
}

// Only the lemmas-on-demand engine keeps a trail of its own. The other one takes assignments from
// the E-graph, so nothing needs recording for it.
bool ArrSolverInterface::assume(TheoryLit lit)
{
    if (lod != nullptr) {
        lod->assume(lit);
    }
    return true;
}

bool ArrSolverInterface::assume(TheoryEq* /*eq*/) { return true; }

bool ArrSolverInterface::check(bool approx)
{
    if (lod != nullptr) {
        return lod->check(approx);
    }
    return do_check_normal(approx);
}

// Works in two stages: the engine first proposes axiom instances as records, then the create
// methods turn these into clauses and may drop some. Hence any tells that something was proposed
// and made that a clause is really waiting. The result is false only when the engine's own check
// fails; new lemmas go with true and are found through has_lemmas.
bool ArrSolverInterface::do_check_normal(bool approx)
{
    // The two values differ only in bit 16, which permanent_lemma_inst leaves out; they reach the
    // search unchanged in the flags of get_lemma's answer.
    std::uint32_t flags = config->permanent_lemma_inst ? 9u : 25u;
    if (option_on(&Configuration::interpolation)) {
        // Lemmas beyond the local ones are allowed only in a complete check that follows
        // build_abstract_model with no level change in between.
        engine->set_only_local_lemmas(approx || !abstract_model);
    }
    if (approx && !config->check_on_approx) {
        log(log_level_2) << "check(" << "1" << "): true" << endlog;
        return true;
    }
    char const* kind = approx ? "1" : "0";
    if (!engine->check()) {
        log(log_level_2) << "check(" << kind << "): false" << endlog;
        return false;
    }
    std::vector<arr::Solver::WriteLemma> w;
    std::vector<arr::Solver::ConstLemma> c;
    std::vector<arr::Solver::RoWLemma> r;
    std::vector<arr::Solver::ExtLemma> e;
    bool any = false;
    bool ext_pending = false;
    // Extensionality brings in a new index constant per lemma, so it is left to complete checks.
    bool want_ext = !approx && config->enable_ext_lemmas;
    // The lazy way stops at the first kind that proposes something, in the order write, constant,
    // read-over-write, extensionality. With two write records, for instance, the other three
    // generators are not called in this check.
    if (config->lazy_lemmas) {
        if (config->enable_wr_lemmas) {
            any = engine->generate_write_lemmas(w);
        }
        if (!any) {
            any = engine->generate_const_lemmas(c);
        }
        if (!any && config->enable_row_lemmas) {
            any = engine->generate_row_lemmas(r);
        }
        if (!any && want_ext) {
            any = ext_pending = engine->generate_ext_lemmas(e, false);
        }
    } else {
        if (config->enable_wr_lemmas) {
            // The call stands to the left of the || so that it runs even when any is already true;
            // swapped, the short circuit would skip the later generators and turn this branch into
            // the lazy one.
            any = engine->generate_write_lemmas(w) || any;
        }
        any = engine->generate_const_lemmas(c) || any;
        if (config->enable_row_lemmas) {
            any = engine->generate_row_lemmas(r) || any;
        }
        if (want_ext) {
            ext_pending = engine->generate_ext_lemmas(e, false);
            any = ext_pending || any;
        }
    }
    if (any) {
        log(log_level_2) << "gen(" << w.size() << "/" << r.size() << "/" << e.size() << "/" << c.size() << ")"
                         << endlog;
    }
    arr::Solver::ArrayStats* stats = &engine->get_stats();
    bool made = create_write_lemmas(w, flags, stats);
    made = create_const_lemmas(c, flags, stats) || made;
    std::vector<std::vector<TheoryLit>> linked;
    // These arrive as finished clauses, so they need no create method. They are asked for in each
    // complete check that gets this far, even in lazy mode after another kind has proposed
    // something, and they count as constant-array lemmas.
    if (!approx && engine->generate_linked_const_lemmas(linked)) {
        for (std::vector<TheoryLit>& clause : linked) {
            pending_lemmas.emplace_back(std::move(clause), ArrayLemmaInfo(next_lemma_id++, flags));
            close_lemma(stats->const_added);
        }
        made = true;
    }
    made = create_row_lemmas(r, flags, stats) || made;
    made = create_ext_lemmas(e, flags, stats) || made;
    // Here extensionality lemmas were proposed but each was dropped by create_ext_lemmas, for its
    // polarity or as trivially true, and no other kind gave a clause. The engine is asked once
    // more with its flag set before the check ends without a lemma.
    if (!made && ext_pending) {
        engine->generate_ext_lemmas(e, true);
        made = create_ext_lemmas(e, flags, stats);
    }
    if (made) {
        engine->log_lemma_structures();
        // These are the running totals of the statistics, unlike the "gen" line above, which
        // counts the proposals of this check.
        log(log_level_1) << "lem(" << stats->write_added << "/" << stats->row_added << "/" << stats->ext_added << "/"
                         << stats->const_added << ")" << endlog;
    }
    log(log_level_1) << "check(" << kind << "): true" << endlog;
    return true;
}

// Appends an empty clause and returns it for filling; the reference must not be used after another
// lemma is opened or this one is popped. With next_lemma_id at 10, a step of 1 gives id 10 and
// leaves 11, while a step of 2 gives id 11 and leaves 12, keeping 10 free for the name of a fresh
// index. A caller that pops the lemma again does not return its numbers, so ids may have gaps but
// do not repeat.
template <typename Record>
ArrSolverInterface::PendingLemma& ArrSolverInterface::open_lemma(Record const& r, std::uint64_t step,
                                                                 std::uint32_t flags)
{
    std::uint64_t id = step == 1 ? next_lemma_id : next_lemma_id + 1;
    next_lemma_id += step;
    pending_lemmas.emplace_back(std::vector<TheoryLit>(), ArrayLemmaInfo(r, id, flags));
    return pending_lemmas.back();
}

// Acts on the last pending lemma, so it has to run before the next one is opened, and only for a
// clause that is kept. The counter is a field of the engine's own statistics.
void ArrSolverInterface::close_lemma(std::uint64_t& counter)
{
    PendingLemma const& p = pending_lemmas.back();
    log(log_level_2) << "ADDING " << p.second << outtlitlist{term_manager, &p.first} << endlog;
    ++counter;
}

// Each record becomes a unit clause saying that reading the write at the given index yields the
// stored value, child 2. For write(a, 3, 7) and index 3 it is read(write(a, 3, 7), 3) = 7. The
// atom is noted in write_lemma_atoms before the clause can be handed out, so that tell_atom
// recognises it.
bool ArrSolverInterface::create_write_lemmas(std::vector<arr::Solver::WriteLemma>& v, std::uint32_t flags,
                                             arr::Solver::ArrayStats* stats)
{
    for (auto const& l : v) {
        PendingLemma& p = open_lemma(l, 1, flags);
        Term_ const* atom = term_manager->make_equal(arr::make_unsimplified_read(term_manager, l.write, l.index),
                                                     l.write->get_child(2));
        p.first.push_back(TheoryLit(atom, false));
        write_lemma_atoms.insert(atom);
        close_lemma(stats->write_added);
    }
    return !v.empty();
}

// The clause is "not the array equality, or the value equality". A value equality that is already
// true makes it valid, so it is dropped. Literals known to be false are left out: with a true
// array equality only the value equality remains, and if that is false too, the clause is empty
// and still goes out.
bool ArrSolverInterface::create_const_lemmas(std::vector<arr::Solver::ConstLemma>& v, std::uint32_t flags,
                                             arr::Solver::ArrayStats* stats)
{
    bool made = false;
    for (auto const& l : v) {
        PendingLemma& p = open_lemma(l, 1, flags);
        if (l.value_equality == term_manager->make_true()) {
            pending_lemmas.pop_back();
            continue;
        }
        if (l.array_equality != term_manager->make_true()) {
            p.first.push_back(TheoryLit(l.array_equality, true));
        }
        if (l.value_equality != term_manager->make_false()) {
            p.first.push_back(TheoryLit(l.value_equality, false));
        }
        close_lemma(stats->const_added);
        made = true;
    }
    return made;
}

// For a write w over array a at index i and a read index j, the clause is "i = j, or a and w agree
// at j". With w = write(a, 3, 7) and j = 5, an index equality that the manager reduces to false
// leaves the unit clause read(a, 5) = read(w, 5). With j = 3 the first literal is true, so the
// clause says nothing and is dropped.
bool ArrSolverInterface::create_row_lemmas(std::vector<arr::Solver::RoWLemma>& v, std::uint32_t flags,
                                           arr::Solver::ArrayStats* stats)
{
    bool made = false;
    for (auto const& l : v) {
        PendingLemma& p = open_lemma(l, 2, flags);
        Term_ const* w = l.write;
        Term_ const* j = l.index;
        Term_ const* ieq = term_manager->make_equal(w->get_child(1), j);
        Term_ const* req = term_manager->make_equal(arr::make_unsimplified_read(term_manager, w->get_child(0), j),
                                                    arr::make_unsimplified_read(term_manager, w, j));
        if (ieq == term_manager->make_false()) {
            p.first.push_back(TheoryLit(req, false));
        } else if (ieq == term_manager->make_true() || req == term_manager->make_true()) {
            pending_lemmas.pop_back();
            continue;
        } else {
            p.first.push_back(TheoryLit(ieq, false));
            p.first.push_back(TheoryLit(req, false));
        }
        close_lemma(stats->row_added);
        made = true;
    }
    return made;
}

// The name ends in n, so two constants stay distinct only if n is not used twice; the caller
// passes the lemma number that open_lemma skips. The constant is remembered for made_for_itself.
Term_ const* ArrSolverInterface::fresh_index(DataType const* index, std::uint64_t n)
{
    std::string name = std::string(".") + "_fresh_read_idx_" + std::to_string(n);
    Term_ const* k = term_manager->make_constant(fresh_indices.declare(term_manager, name, index));
    fresh_index_terms.insert(k);
    return k;
}

// The clause is "first = second, or they differ at k" for a new constant k, so two unequal arrays
// get a concrete index at which they differ.
bool ArrSolverInterface::create_ext_lemmas(std::vector<arr::Solver::ExtLemma>& v, std::uint32_t flags,
                                           arr::Solver::ArrayStats* stats)
{
    bool made = false;
    for (auto& l : v) {
        // The lemma is skipped when each disequality behind it has polarity 2. An empty list must
        // not enter this test: positive_only starts as true and would drop the lemma with nothing
        // to support it.
        if (config->enable_ext_polarity && polarity_checker != nullptr && !l.disequalities.empty()) {
            bool positive_only = true;
            for (Term_ const* d : l.disequalities) {
                positive_only = positive_only && polarity_checker->polarity(d) == 2;
            }
            if (positive_only) {
                log(log_level_2) << "IGNORING Ext LEMMA for: " << "(" << outshallowterm{term_manager, l.first}
                                 << " = " << outshallowterm{term_manager, l.second}
                                 << ") BECAUSE ALL NEQS OCCUR ONLY POSITIVELY" << endlog;
                // The engine is told as for a retraction, because no clause will exist for this
                // record; the removal counter stays as it is, since nothing was added.
                engine->remove_ext_lemma(l);
                continue;
            }
        }
        // Read before open_lemma advances the counter by two: with 10 here, the constant is
        // numbered 10 and the lemma gets id 11.
        std::uint64_t n = next_lemma_id;
        PendingLemma& p = open_lemma(l, 2, flags);
        DataType const* index = nullptr;
        term_manager->is_array_type(l.first->get_symbol()->get_output_type(), &index, nullptr);
        Term_ const* k = fresh_index(index, n);
        Term_ const* eq = term_manager->make_equal(l.first, l.second);
        Term_ const* req = term_manager->make_equal(arr::make_unsimplified_read(term_manager, l.first, k),
                                                    arr::make_unsimplified_read(term_manager, l.second, k));
        // Reads that are known to differ at k make the second literal true and the clause valid.
        if (req == term_manager->make_false()) {
            pending_lemmas.pop_back();
            continue;
        }
        if (eq != term_manager->make_false()) {
            p.first.push_back(TheoryLit(eq, false));
        }
        // When the reads are known to be equal, the negated literal is false and is left out, so
        // only the array equality remains.
        if (req != term_manager->make_true()) {
            p.first.push_back(TheoryLit(req, true));
        }
        close_lemma(stats->ext_added);
        made = true;
    }
    return made;
}

void ArrSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    if (lod != nullptr) {
        lod->get_conflict(out);
    }
}

bool ArrSolverInterface::has_lemmas()
{
    if (lod != nullptr) {
        return lod->has_lemmas();
    }
    return !pending_lemmas.empty();
}

// Hands out the most recently added lemma first. Its record moves to lemma_infos, where
// get_lemma_proof and retract_lemma look it up by handle; a lemma still pending cannot be found
// there. In mode 0 the previous contents of out are swapped into the pending entry and vanish with
// it.
TheoryLemmaInfo ArrSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    if (lod != nullptr) {
        std::size_t const before = out.size();
        TheoryLemmaInfo info = lod->get_lemma(out);
        note_rounding_witness(out, before);
        return info;
    }
    if (pending_lemmas.empty()) {
        throw error("no pending array lemma");
    }
    PendingLemma& p = pending_lemmas.back();
    ArrayLemmaInfo const& info = p.second;
    lemma_infos[info.id] = info;
    out.swap(p.first);
    note_rounding_witness(out);
    TheoryLemmaInfo answer;
    // The handle is the lemma's number in the shape of a pointer; it must only be cast back, not
    // dereferenced. Since info refers into the pending entry, the answer has to be complete before
    // the pop below.
    answer.handle = reinterpret_cast<void*>(static_cast<std::uintptr_t>(info.handle));
    answer.flags = info.flags;
    answer.dependency = nullptr;
    pending_lemmas.pop_back();
    return answer;
}

// Each call makes a new proof object. The lemmas-on-demand engine answers with a plain LemmaProof
// whatever the handle. Otherwise the handle must belong to a lemma handed out and not yet
// retracted, or the lookup throws.
proof::Proof* ArrSolverInterface::get_lemma_proof(void* handle)
{
    if (lod != nullptr) {
        return new arr::LemmaProof();
    }
    auto it = lemma_infos.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle)));
    if (it == lemma_infos.end()) {
        throw error("no array lemma with handle " +
                    std::to_string(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle))));
    }
    ArrayLemmaInfo const& info = it->second;
    Term_ const* a = info.terms[0];
    Term_ const* b = info.terms[1];
    switch (info.kind) {
    case 1:
        return new arr::WriteProof(a, b);
    case 2:
        return new arr::RoWProof(a, b);
    case 4:
        // The term with the lower id goes first, so the proof does not depend on which way round
        // the engine named the two arrays.
        return b->get_id() < a->get_id() ? new arr::ExtProof(b, a, nullptr) : new arr::ExtProof(a, b, nullptr);
    case 8:
        return new arr::ConstProof(a, b);
    default:
        return new arr::LemmaProof();
    }
}

// Rebuilds the engine's record from the stored kind and terms and removes it there, which lets the
// engine propose the same instance again. An unknown handle, such as one already retracted,
// changes nothing.
void ArrSolverInterface::retract_lemma(void* handle)
{
    if (lod != nullptr) {
        lod->retract_lemma(handle);
        return;
    }
    std::uint64_t id = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    auto it = lemma_infos.find(id);
    if (it != lemma_infos.end()) {
        ArrayLemmaInfo const info = it->second;
        log(log_level_2) << "retract_lemma[" << id << "]: " << info << endlog;
        arr::Solver::ArrayStats& stats = engine->get_stats();
        Term_ const* a = info.terms[0];
        Term_ const* b = info.terms[1];
        switch (info.kind) {
        case 1: {
            log(log_level_1) << "rmv(1/0/0/0/0)" << endlog;
            arr::Solver::WriteLemma l{a, b};
            engine->remove_write_lemma(l);
            ++stats.write_removed;
            break;
        }
        case 2: {
            log(log_level_1) << "rmv(0/1/0/0/0)" << endlog;
            arr::Solver::RoWLemma l{a, b};
            engine->remove_row_lemma(l);
            ++stats.row_removed;
            break;
        }
        case 4: {
            log(log_level_1) << "rmv(0/0/1/0/0)" << endlog;
            // The pair is put in the same order by id as in get_lemma_proof.
            arr::Solver::ExtLemma l{b->get_id() < a->get_id() ? b : a, b->get_id() < a->get_id() ? a : b, {}};
            engine->remove_ext_lemma(l);
            ++stats.ext_removed;
            break;
        }
        case 8: {
            log(log_level_1) << "rmv(0/0/0/1/0)" << endlog;
            arr::Solver::ConstLemma l{a, b};
            engine->remove_const_lemma(l);
            ++stats.const_removed;
            break;
        }
        // A clause linking constant arrays has no record in the engine, so only its entry in
        // lemma_infos goes.
        default:
            break;
        }
        lemma_infos.erase(id);
    }
    engine->log_lemma_structures();
}

// Walks a copy because retract_lemma erases from lemma_infos as it goes. In mode 1 that map stays
// empty, so nothing is retracted.
void ArrSolverInterface::retract_lemmas()
{
    hsh::HashMap<std::uint64_t, ArrayLemmaInfo> copy = lemma_infos;
    for (auto const& entry : copy) {
        retract_lemma(reinterpret_cast<void*>(static_cast<std::uintptr_t>(entry.first)));
    }
}

void ArrSolverInterface::build_model()
{
    if (lod != nullptr) {
        lod->build_model();
    } else {
        engine->build_model();
    }
}

Term_ const* ArrSolverInterface::get_model_value(Term_ const* t)
{
    return lod != nullptr ? lod->get_model_value(t) : engine->get_model_value(t);
}

// The flag matters only to do_check_normal under interpolation and lasts until the next level
// change.
void ArrSolverInterface::build_abstract_model() { abstract_model = true; }

// Mind the sense of the answer: 0 means equal, 1 not equal, and 2 that the lemmas-on-demand engine
// gives no verdict.
int ArrSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    if (lod != nullptr) {
        return 2;
    }
    return engine->equal_in_model(a, b) ? 0 : 1;
}

// Decided by the top symbol alone, in this order: an equality is alien unless it is between
// arrays, an if-then-else or a constant is alien when its type is a finite domain, and the array
// operations are not alien. Any other symbol is alien unless its type is an array type.
bool ArrSolverInterface::is_alien(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (term_manager->is_equality(s)) {
        return !should_own(t);
    }
    if (term_manager->is_term_ite(s, nullptr) || term_manager->is_constant(s)) {
        return term_manager->is_finite_domain_type(s->get_output_type(), nullptr);
    }
    if (term_manager->is_array_read(s, nullptr, nullptr) || term_manager->is_array_write(s, nullptr, nullptr) ||
        term_manager->is_array_const(s, nullptr, nullptr)) {
        return false;
    }
    return !term_manager->is_array_type(s->get_type(), nullptr, nullptr);
}

// A read is judged by its index, so both a witness constant and a read at one are recognised.
// Other terms that merely contain a witness are not.
bool ArrSolverInterface::made_for_itself(Term_ const* t)
{
    if (term_manager->is_array_read(t->get_symbol(), nullptr, nullptr)) {
        t = t->get_child(1);
    }
    return lod != nullptr ? lod->is_witness(t) : fresh_index_terms.count(t) != 0;
}

TheorySolver::Stats ArrSolverInterface::get_stats() const
{
    if (lod != nullptr) {
        return lod->get_stats();
    }
    arr::Solver::ArrayStats const& s = engine->get_stats();
    Stats out;
    // A braced list needs one element type: make_pair turns the names, of different lengths, into
    // plain char pointers, and a counter added here must have the same integer type as the rest.
    for (auto const& c : {std::make_pair("write lemmas added", s.write_added),
                          std::make_pair("row lemmas added", s.row_added),
                          std::make_pair("ext lemmas added", s.ext_added),
                          std::make_pair("const lemmas added", s.const_added),
                          std::make_pair("write lemmas removed", s.write_removed),
                          std::make_pair("row lemmas removed", s.row_removed),
                          std::make_pair("ext lemmas removed", s.ext_removed),
                          std::make_pair("const lemmas removed", s.const_removed),
                          std::make_pair("wit execs", s.wit_execs),
                          std::make_pair("wit impact", s.wit_impact),
                          std::make_pair("nonlinear execs", s.nonlinear_execs),
                          std::make_pair("nonlinear impact", s.nonlinear_impact),
                          std::make_pair("ext_arg execs", s.ext_arg_execs),
                          std::make_pair("ext_arg impact", s.ext_arg_impact),
                          std::make_pair("foreign execs", s.foreign_execs),
                          std::make_pair("foreign impact", s.foreign_impact),
                          std::make_pair("row type 1 added", s.row_type1_added),
                          std::make_pair("row type 2 added", s.row_type2_added)}) {
        out.emplace_back(c.first, std::to_string(c.second));
    }
    // Asking for statistics also writes the engine's structures to the configured file, at each
    // call; mode 1 has returned before this point.
    if (!config->debug_filename.empty()) {
        std::cerr << "Write array data structures to file: " << config->debug_filename << "." << std::endl;
        engine->show_structures(config->debug_filename);
    }
    return out;
}

// The lemmas-on-demand engine gets no classifier here, as its setter is declared only in Linux
// builds.
void ArrSolverInterface::set_classifier(itp::AtomClassifier* c)
{
    TheorySolver::set_classifier(c);
    if (engine != nullptr) {
        engine->set_classifier(c);
    }
}

// The interpolator is made on first use, kept for later calls and deleted with this object. It
// receives a null proof when p is not an array lemma proof, since the cast checks the real type.
Term_ const* ArrSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p)
{
    if (interpolator == nullptr) {
        interpolator = new arr::Interpolator(term_manager);
    }
    return interpolator->get_interpolant(classifier, dynamic_cast<arr::LemmaProof*>(p));
}

} // namespace bron

#endif
