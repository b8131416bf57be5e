// The lazy floating-point back end: encodings into an inner lazy bit-vector
// solver, assumptions replayed at each complete check, conflicts mapped back
// to the main atoms.

#include "theories/fp/fp_lazy_solver.h"

#include <string>

#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_output.h"
#include "theories/bv/bv_lazy_conflict.h"
#include "theories/euf/interface_equality.h"
#include "theories/fp/fp_acdcl_proof.h"
#include "theories/fp/fp_front.h"

namespace bron {
namespace fp {

namespace {

// Decides sets of floating-point literals by translating their atoms into a private bit-vector
// term manager and running an inner solver on the result. Atoms, interface terms and equalities
// wait in one queue until a backtrack point or a complete check encodes them, while assumptions
// are just recorded on a trail. A complete check replays that trail in a temporary inner level and
// then undoes it. Conflicts and models are read from the inner solver after the check and
// translated back through the tables filled during encoding.
char const* const log_section = "FP";
char const* const log_prefix = "FP:BV - ";

} // namespace

// The simplifier is attached to bv_manager before the inner solver is created, so terms the inner
// solver builds from the start already go through it.
FpBvLazySolver::FpBvLazySolver(Configuration::Theory::Fp* s, TermManager* main)
    : TheorySolver(main), section(s), bv_manager(), simplifier(&bv_manager), encoder(main, &bv_manager, s),
      inner(nullptr)
{
    bv_manager.simplifier = &simplifier;
    bv_manager.simplification_enabled = true;
    inner = new bv::lazy::LazyBVSolverInterface(s == nullptr ? nullptr : &s->bv, &bv_manager);
    inner->set_handle_boolean_connectives(true);
    inner->set_logger(logger, log_section);
    encoder.set_logger(logger);
}

// A conflict proof that nobody fetched is still owned here and is released. The inner solver is
// deleted while bv_manager still has its simplifier, since it was built over that manager; the
// simplifier is detached afterwards.
FpBvLazySolver::~FpBvLazySolver()
{
    proof::Proof::release(conflict_proof);
    TheoryEq::destroy(conflict_eq);
    for (TheoryEq* q : eqs) {
        TheoryEq::destroy(q);
    }
    delete inner;
    bv_manager.simplification_enabled = false;
    bv_manager.simplifier = nullptr;
}

void FpBvLazySolver::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    inner->set_logger(l, log_section);
    encoder.set_logger(l);
}

void FpBvLazySolver::set_termination_test(TerminationTest const* test)
{
    TheorySolver::set_termination_test(test);
    inner->set_termination_test(test);
    encoder.set_termination_test(test);
}

std::pair<bool, bool> FpBvLazySolver::tell_atom(Term_ const* atom)
{
    if (logger->verbosity >= 4) {
        (*logger)(log_section) << loglevel(4) << log_prefix << "tell_atom: " << outterm{term_manager, atom} << endlog;
    }
    if (!should_handle(atom)) {
        if (logger->verbosity >= 4) {
            (*logger)(log_section) << loglevel(4) << log_prefix << "don't have to handle this!: "
                                   << atom->get_symbol()->get_output_type() << endlog;
        }
        return {false, false};
    }
    // Remembered so that notify_interface_term can tie the first floating-point interface term to
    // the atom being told at that moment.
    last_atom = atom;
    // Encoding is deferred to encode_pending, so an atom retracted before the next check or push
    // costs no encoding work.
    pending.push_back(atom);
    return {true, true};
}

// Returns the encoding with an empty side field and leaves the side constraints in side_list. The
// callers first hand the encoding to the inner solver and then call tell_side_list, which must
// happen before the next encode clears the list.
FpBvLazySolver::Encoded FpBvLazySolver::encode(Term_ const* t)
{
    side_list.clear();
    Term_ const* e = encoder.get_bv_encoding(t, &side_list);
    std::vector<Term_ const*> free_bv;
    if (encoder.get_new_bv_terms(free_bv)) {
        // Without the FP/BV combination nothing ties such an operand to the
        // bit-vector solver's value: left free, it would give wrong answers.
        encoder.retract_upto(t);
        throw Exception("theory.fp.mode 0 cannot relate a bit-vector operand of a floating-point term to the "
                        "bit-vector solver: ")
            << free_bv.front()->to_str();
    }
    return Encoded{e, nullptr};
}

// Joins the side constraints into one conjunction, so that a retraction has a single term to take
// back. Null means there were none, and the retracting methods test for that.
Term_ const* FpBvLazySolver::tell_side_list()
{
    if (side_list.empty()) {
        return nullptr;
    }
    Term_ const* k = bv_manager.make_true();
    for (Term_ const* c : side_list) {
        k = bv_manager.make_and(k, c);
    }
    inner->tell_unlabeled_atom(k);
    return k;
}

void FpBvLazySolver::do_tell_atom(Term_ const* a)
{
    Encoded x = encode(a);
    // The encoder has already recorded work for this atom, so a refusal by the inner solver undoes
    // that work before throwing; no table entry has been made yet.
    if (!inner->tell_atom(x.encoding).first) {
        encoder.retract_upto(a);
        throw TheorySolver::error("fp: encoding of an atom is not a bit-vector atom: ") << x.encoding->to_str();
    }
    x.side = tell_side_list();
    atom_info[a] = x;
    // Different main atoms can share one encoding, so each encoding keeps a list of them; to_main
    // later picks the one that was assumed.
    atoms_of[x.encoding].push_back(a);
}

void FpBvLazySolver::do_tell_term(Term_ const* t)
{
    Encoded x = encode(t);
    inner->notify_interface_term(x.encoding);
    x.side = tell_side_list();
    term_info[t] = x;
}

void FpBvLazySolver::encode_pending()
{
    // A term leaves the queue only once encoded: one refused stays there, so
    // that every later check is refused too instead of reading its missing
    // encoding.
    while (!pending.empty()) {
        Term_ const* a = pending.front();
        // Terms and atoms share the queue, and membership in pending_terms is what tells them
        // apart.
        if (pending_terms.count(a) != 0) {
            // An atom earlier in the queue may have encoded this term as one of its parts. It then
            // gets no term_info entry, and retract_interface_term has nothing to undo for it.
            if (encoder.get_cached(a) == nullptr) {
                do_tell_term(a);
            }
            pending_terms.erase(a);
        } else if (!has_atom(a)) {
            do_tell_atom(a);
        }
        pending.pop_front();
    }
}

// Handles both states an atom can be in: already encoded, where the inner solver, the tables and
// the encoder are rolled back, and still queued, where the queue is cut.
void FpBvLazySolver::retract_atom(Term_ const* atom)
{
    if (logger->verbosity >= 4) {
        (*logger)(log_section) << loglevel(4) << log_prefix << "retract_atom: " << outterm{term_manager, atom}
                               << endlog;
    }
    auto it = atom_info.find(atom);
    if (it != atom_info.end()) {
        // Copied because the map entry is erased below while its encoding is still needed. The
        // side constraint was told last, so it is retracted first.
        Encoded const enc = it->second;
        if (enc.side != nullptr) {
            inner->retract_atom(enc.side);
        }
        inner->retract_atom(enc.encoding);
        last_atom = nullptr;
        atom_info.erase(atom);
        std::vector<Term_ const*>& twins = atoms_of[enc.encoding];
        for (std::size_t i = twins.size(); i-- > 0;) {
            if (twins[i] == atom) {
                twins.erase(twins.begin() + static_cast<long>(i));
                break;
            }
        }
        if (twins.empty()) {
            atoms_of.erase(enc.encoding);
        }
        // Equality handling was switched on by a term of this atom, so it is switched off together
        // with it.
        if (atom == interface_atom) {
            alien_terms = false;
            interface_atom = nullptr;
        }
        encoder.retract_upto(atom);
    }
    for (std::size_t i = pending.size(); i-- > 0;) {
        if (pending[i] == atom) {
            // Everything queued after the atom goes with it, and the marks of dropped terms must
            // go too, or notify_interface_term would take them for queued and never add them
            // again. With the queue [p, atom, t], only p remains and t loses its mark.
            for (std::size_t j = i; j < pending.size(); ++j) {
                pending_terms.erase(pending[j]);
            }
            pending.resize(i);
            break;
        }
    }
}

void FpBvLazySolver::new_decision_level()
{
    (*logger)(log_section) << loglevel(4) << log_prefix << "creating new level" << endlog;
    level_starts.push_back(trail.size());
    eq_starts.push_back(eqs.size());
}

// Removes the given level and those above it; a negative level or one not yet opened changes
// nothing. With level starts 0, 3 and 5, cancelling to level 1 cuts the trail to 3 literals and
// leaves one level open.
void FpBvLazySolver::cancel_until(int level)
{
    (*logger)(log_section) << loglevel(4) << log_prefix << "canceling until: " << level << endlog;
    if (level < 0 || level_starts.size() <= static_cast<std::size_t>(level)) {
        return;
    }
    std::size_t const k = static_cast<std::size_t>(level);
    while (trail.size() > level_starts[k]) {
        // Assumptions are counted because one literal may be on the trail several times; it stops
        // being assumed when its last occurrence is popped.
        auto it = assumed.find(trail.back());
        if (it != assumed.end() && --it->second == 0) {
            assumed.erase(trail.back());
        }
        trail.pop_back();
    }
    level_starts.resize(k);
    while (eqs.size() > eq_starts[k]) {
        TheoryEq* q = eqs.back();
        eqs.pop_back();
        TheoryLit const key(make_interface_equality(term_manager, q->first, q->second), false);
        auto it = eq_map.find(key);
        // A later copy of the same equality replaces the map entry, so the entry is erased only if
        // it points to the copy about to be destroyed. No entry is left pointing to freed memory.
        if (it != eq_map.end() && it->second == q) {
            eq_map.erase(key);
        }
        TheoryEq::destroy(q);
    }
    eq_starts.resize(k);
}

void FpBvLazySolver::cancel_until_last()
{
    if (!level_starts.empty()) {
        cancel_until(static_cast<int>(level_starts.size()) - 1);
    }
}

void FpBvLazySolver::push_backtrack_point()
{
    // Whatever is queued has to reach the inner solver before its backtrack point. Encoded later,
    // it would fall inside the new scope although it was told before it.
    encode_pending();
    inner->push_backtrack_point();
}

void FpBvLazySolver::pop_backtrack_point() { inner->pop_backtrack_point(); }

// Only records the literal; the result is true even for a contradictory one, and the contradiction
// shows up at the next complete check.
bool FpBvLazySolver::assume(TheoryLit lit)
{
    if (logger->verbosity >= 4) {
        (*logger)(log_section) << loglevel(4) << log_prefix << "Assumming: (" << lit.atom()->get_id() << ") "
                               << outtlit{term_manager, lit} << "\n"
                               << flushlog;
    }
    trail.push_back(lit);
    ++assumed[lit];
    return true;
}

bool FpBvLazySolver::has_constraint(Term_ const* t) const
{
    return assumed.find(TheoryLit(t, false)) != assumed.end() || assumed.find(TheoryLit(t, true)) != assumed.end();
}

// Turns an equality from outside into an atom of this solver. It returns false only when the
// equality simplifies to false; equalities of other types, or arriving before any floating-point
// interface term, are ignored.
bool FpBvLazySolver::assume(TheoryEq* eq)
{
    if (!alien_terms) {
        return true;
    }
    DataType const* type = eq->first->get_symbol()->get_output_type();
    if (!term_manager->is_fp_type(type, nullptr) && type != term_manager->get_fprounding_type()) {
        (*logger)(log_section) << loglevel(4) << log_prefix << "not my problem .." << endlog;
        return true;
    }
    (*logger)(log_section) << loglevel(4) << log_prefix << "Asserting theory eq: " << eq->first->get_id() << " = "
                           << eq->second->get_id() << endlog;
    Term_ const* q = make_interface_equality(term_manager, eq->first, eq->second);
    if (q == term_manager->make_true()) {
        return true;
    }
    if (q == term_manager->make_false()) {
        TheoryEq::destroy(conflict_eq);
        // The caller keeps its own object, so a copy is stored for get_conflict to explain; until
        // then check reports the conflict without running the inner solver.
        conflict_eq = eq->new_copy();
        return false;
    }
    // Queued like a told atom, so that the next complete check encodes it before replaying the
    // trail literal pushed below.
    pending.push_back(q);
    TheoryLit const l(q, false);
    trail.push_back(l);
    ++assumed[l];
    TheoryEq* copy = eq->new_copy();
    eqs.push_back(copy);
    // eqs owns the copy and frees it on backtracking, while eq_map lets get_conflict trace the
    // literal back to the equality it came from.
    eq_map[l] = copy;
    return true;
}

bool FpBvLazySolver::check(bool approx)
{
    (*logger)(log_section) << loglevel(4) << log_prefix << "Checking theory, approximation:" << (approx ? 1 : 0)
                           << endlog;
    if (conflict_eq != nullptr) {
        return false;
    }
    // True here means that no conflict was looked for, not that the literals are satisfiable.
    if (approx) {
        return true;
    }
    ++checks;
    // Must precede the replay: the loop looks encodings up with operator[], which would create an
    // empty entry for an atom still in the queue.
    encode_pending();
    inner->new_decision_level();
    for (TheoryLit x : trail) {
        inner->assume(TheoryLit(atom_info[x.atom()].encoding, x.is_negated()));
    }
    bool r = false;
    try {
        r = inner->check(false);
    } catch (...) {
        // The temporary level is removed on the exception path too, or the next check would start
        // on top of leftover assumptions.
        inner->cancel_until(0);
        throw;
    }
    // Conflict and model queries come after this cancel, so they depend on the inner solver
    // keeping its last result across it.
    inner->cancel_until(0);
    return r;
}

// The proof setting sits two parents above this section; a missing link anywhere on the way counts
// as proofs not wanted.
bool FpBvLazySolver::proofs_wanted() const
{
    return section != nullptr && section->parent != nullptr && section->parent->parent != nullptr &&
           section->parent->parent->proof_generation;
}

// Picks, among the atoms sharing the encoding, one assumed with the same polarity. If p and q
// share an encoding and only the negation of q is assumed, the negated inner literal becomes the
// negation of q, since p would be no valid part of the conflict.
TheoryLit FpBvLazySolver::to_main(TheoryLit x) const
{
    auto it = atoms_of.find(x.atom());
    if (it != atoms_of.end()) {
        for (Term_ const* a : it->second) {
            TheoryLit const y(a, x.is_negated());
            if (assumed.find(y) != assumed.end()) {
                return y;
            }
        }
    }
    // A private term in a main conflict would be meaningless there.
    throw TheorySolver::error("fp: internal error: inner conflict literal of no assumed atom: ") << x.atom()->to_str();
}

void FpBvLazySolver::get_conflict(std::vector<TheoryLit>& out)
{
    // An unfetched proof of an earlier conflict is dropped first, so conflict_proof describes at
    // most the latest conflict.
    proof::Proof::release(conflict_proof);
    conflict_proof = nullptr;
    bool const proofs = proofs_wanted();
    if (conflict_eq != nullptr) {
        bv::lazy::explain_false_equality(conflict_eq, out, proofs ? &conflict_proof : nullptr);
        return;
    }
    std::vector<TheoryLit> inner_conflict;
    inner->get_conflict(inner_conflict);
    for (TheoryLit& x : inner_conflict) {
        x = to_main(x);
    }
    FpBvProof* base = proofs ? new FpBvProof() : nullptr;
    if (base != nullptr) {
        // The proof stores the translated literals before equalities are explained, with equality
        // atoms still among them; interpolation and proof export read this list.
        base->lits = inner_conflict;
    }
    bv::lazy::ConflictExplainer explained(this, base, out);
    for (TheoryLit y : inner_conflict) {
        // eq_map shows which literals stand for equalities received from outside, which the
        // explainer has to replace by their reasons.
        explained.add(y, eq_map);
    }
    conflict_proof = explained.finish();
}

// Ownership passes to the caller, who must release the proof; a second call returns null until
// get_conflict stores another.
proof::Proof* FpBvLazySolver::get_conflict_proof()
{
    proof::Proof* p = conflict_proof;
    conflict_proof = nullptr;
    return p;
}

void FpBvLazySolver::build_model() { inner->build_model(); }

void FpBvLazySolver::build_abstract_model() { inner->build_abstract_model(); }

// Null means the term has no encoding. A numeral is its own value and is returned without asking
// the inner solver.
Term_ const* FpBvLazySolver::encoded_value(Term_ const* t)
{
    // A numeral only an application holds has its value uncached as well.
    Term_ const* e = encoder.get_cached_or_numeral(t);
    if (e == nullptr || bv_manager.is_number(e->get_symbol(), nullptr)) {
        return e;
    }
    return inner->get_model_value(e);
}

// Returns null for other types, for terms without an encoding and for values that are not
// numerals. Otherwise the bit pattern is reassembled with the exponent and significand widths of
// the term's own type.
Term_ const* FpBvLazySolver::get_model_value(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    IEEEFloat::format f;
    bool const is_fp = term_manager->is_fp_type(type, &f);
    if (!is_fp && type != term_manager->get_fprounding_type()) {
        return nullptr;
    }
    Term_ const* v = encoded_value(t);
    QNumber bits;
    if (v == nullptr || !bv_manager.is_number(v->get_symbol(), &bits)) {
        return nullptr;
    }
    if (is_fp) {
        return term_manager->make_fp_bits_number(bits, f.exp_width, f.mant_width);
    }
    // Rounding modes are encoded as 2-bit numbers in IEEEFloat's order.
    long const k = bits.is_int32() ? bits.to_long() : -1;
    return k >= 0 && k < 4 ? term_manager->make_fprounding(IEEEFloat::rounding_mode(k)) : nullptr;
}

// Answers 0 for equal, 1 for different and 2 when either side has no value. The pointer comparison
// needs equal values to be the same term object, and it compares bit patterns, so +0 and -0 count
// as different.
int FpBvLazySolver::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* x = encoded_value(a);
    Term_ const* y = encoded_value(b);
    if (x == nullptr || y == nullptr) {
        return 2;
    }
    return x == y ? 0 : 1;
}

bool FpBvLazySolver::is_alien(Term_ const* t) { return fp::is_alien(term_manager, t); }

void FpBvLazySolver::notify_interface_term(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    if (Term_ const* e = encoder.get_cached(t)) {
        inner->notify_interface_term(e);
    } else if (term_manager->is_fp_type(type, nullptr) || type == term_manager->get_fprounding_type()) {
        // A term that only applications or arrays hold, as (g (fp.max x x)),
        // is in no atom: it is encoded on its own next to the atom being told,
        // or it has no value and congruence over it is lost.
        if (pending_terms.insert(t).second) {
            pending.push_back(t);
        }
    }
    // The first floating-point interface term enables equality handling in assume. Later ones
    // leave interface_atom alone, so it keeps naming the atom whose retraction disables it again.
    if (term_manager->is_fp_type(type, nullptr) && !alien_terms) {
        alien_terms = true;
        interface_atom = last_atom;
    }
}

// A term still waiting is simply taken out of the queue, while one encoded on its own has its side
// constraint retracted. A term whose encoding came with an atom has no entry and is left to that
// atom's retraction.
void FpBvLazySolver::retract_interface_term(Term_ const* t)
{
    if (pending_terms.erase(t) != 0) {
        for (std::size_t i = pending.size(); i-- > 0;) {
            if (pending[i] == t) {
                pending.erase(pending.begin() + static_cast<long>(i));
                break;
            }
        }
    }
    auto it = term_info.find(t);
    if (it == term_info.end()) {
        return;
    }
    if (it->second.side != nullptr) {
        inner->retract_atom(it->second.side);
    }
    term_info.erase(t);
}

TheorySolver::Stats FpBvLazySolver::get_stats() const
{
    Stats out;
    out.emplace_back("fpbv calls", std::to_string(checks));
    for (auto const& entry : inner->get_stats()) {
        out.emplace_back("fpbv " + entry.first, entry.second);
    }
    return out;
}

Term_ const* FpBvLazySolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    // Conflict proofs made here carry their literals and can be interpolated from them; other
    // proof kinds go to the base class.
    FpBvProof* conflict_of = dynamic_cast<FpBvProof*>(p);
    if (conflict_of == nullptr) {
        return TheorySolver::get_theory_interpolant(c, p);
    }
    // Built on first use and kept, so the interpolation mode is read once and a later change of
    // the setting has no effect on this solver.
    if (!interpolator) {
        int const m = section == nullptr ? 0 : section->interpolation_mode;
        interpolator.reset(new FpLazyBvInterpolator(term_manager, itp_mode_inlines(m), itp_mode_algorithm(m)));
    }
    return interpolator->get_interpolant(c, conflict_of);
}

std::pair<proof::Proof*, proof::Proof*> FpBvLazySolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*,
                                                                          itp::EqItpMap&)
{
    throw TheorySolver::error("FpBvLazySolver::split_mixed_proof unimplemented");
}

// Exports from the stored literals, so a proof of another kind, which has no such list, is
// rejected.
ExternalProof* FpBvLazySolver::get_external_proof(ProofManager* pm, proof::Proof* p)
{
    FpBvProof* conflict_of = dynamic_cast<FpBvProof*>(p);
    if (conflict_of == nullptr) {
        throw TheorySolver::error("fp: not a proof of the lazy floating-point solver");
    }
    return bv::lazy::export_conflict(pm, term_manager, p, conflict_of->lits, "fp-conflict");
}

void FpBvLazySolver::set_fp_bv_combination(FpBvCombination*)
{
    throw Exception("Lazy FPBV solver doesn't support FP<->BV combination");
}

void FpBvLazySolver::fp_bv_comb_notify_tell(Term_ const*) { throw Exception("unsupported"); }

void FpBvLazySolver::fp_bv_comb_get_bits(Term_ const*, std::vector<bv::BvLit>&) { throw Exception("unsupported"); }

} // namespace fp
} // namespace bron
