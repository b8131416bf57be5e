// The eager floating-point back end: atoms encoded into a private manager and
// bit-blasted into the main engine, interface equalities through proxy atoms,
// models read back from the bits of the encodings.
#include "theories/fp/fp_eager_solver.h"

#include <cstdlib>
#include <string>

#include "terms/term.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/eager_model_evaluator.h"
#include "theories/bv/fp_bv_combination.h"
#include "theories/bv/word_clausifier.h"
#include "theories/euf/interface_equality.h"
#include "theories/fp/fp_front.h"

namespace bron {
namespace fp {

using bv::BvLit;

// Wires the pipeline that the other methods share: the encoder translates terms of the main
// manager into bit-vector terms of the private manager, the clausifier turns those into literals,
// and the sink passes the clauses to the engine. The private manager simplifies while it builds,
// so an encoding may already come out as true or false, which tell_teq tests by pointer.
FpBvEagerSolver::FpBvEagerSolver(Configuration::Theory::Fp* section, TermManager* main, DpllSolver* engine)
    : TheorySolver(main), section(section), engine(engine), sink(engine), simplifier(&private_manager),
      encoder(main, &private_manager, section)
{
    private_manager.simplification_enabled = true;
    private_manager.simplifier = &simplifier;
    Configuration::Theory::Bv* bits = section != nullptr ? &section->bv : nullptr;
    // Without a section there are no bit-vector settings, and the AIG clausifier is taken, as for
    // a nonzero bit_blast_mode; only mode 0 selects the word clausifier.
    if (bits == nullptr || bits->bit_blast_mode != 0) {
        clausifier = new bv::AigWordClausifier(&private_manager, bits);
    } else {
        clausifier = new bv::WordClausifier(&private_manager, bits);
    }
    encoder.set_logger(logger);
    sink.enable_proxy(false);
    // `true` gets the constant true bit: nothing reaches the engine.
    add_clause({clausifier->bit_blast(private_manager.make_true(), &sink)});
}

// Frees the equality copies this solver owns, both those still in pending and the recorded
// conflict. The private manager's simplifier pointer is cleared last, so that it does not refer to
// the simplifier while the members are destroyed.
FpBvEagerSolver::~FpBvEagerSolver()
{
    for (auto& entry : pending) {
        TheoryEq::destroy(entry.second);
    }
    TheoryEq::destroy(conflict_eq);
    delete clausifier;
    private_manager.simplification_enabled = false;
    private_manager.simplifier = nullptr;
}

void FpBvEagerSolver::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    clausifier->set_logger(l);
    encoder.set_logger(l);
}

void FpBvEagerSolver::set_termination_test(TerminationTest const* test)
{
    termination_test = test;
    clausifier->set_termination_test(test);
    encoder.set_termination_test(test);
}

bool FpBvEagerSolver::should_handle(Term_ const* atom) const { return fp::should_handle(term_manager, atom); }

bool FpBvEagerSolver::is_alien(Term_ const* t) { return fp::is_alien(term_manager, t); }

// Reuses the sink's one clause buffer, so the literals must be computed before the call. In
// add_clause({bit_blast(...)}) the argument is evaluated first, and clauses emitted by that blast
// cannot mix with this one.
void FpBvEagerSolver::add_clause(std::initializer_list<BvLit> lits)
{
    sink.clause.assign(lits.begin(), lits.end());
    sink.add_clause();
}

// Looks the variable up without making one; -1 means that the engine has no variable for t.
int FpBvEagerSolver::var_of(Term_ const* t) const
{
    auto it = engine->term_to_var().find(t);
    return it == engine->term_to_var().end() ? -1 : it->second;
}

// Asserts each constraint as a unit clause. One whose bits are already cached is skipped, so
// constraints shared by several encodings are not asserted again while those bits live.
void FpBvEagerSolver::add_side_constraints(std::vector<Term_ const*> const& constraints)
{
    for (Term_ const* s : constraints) {
        if (!clausifier->is_cached(s)) {
            add_clause({clausifier->bit_blast(s, &sink)});
        }
    }
}

// Gives the bit-vector operands that the encoder has newly met the bits held by the combination.
// Each term is told first, since that makes its owner produce the bits, then its encoding c is
// bound to them.
void FpBvEagerSolver::bind_new_bv_terms()
{
    if (!encoder.get_new_bv_terms(scratch_terms)) {
        return;
    }
    std::vector<BvLit> bits;
    for (Term_ const* t : scratch_terms) {
        // Fresh bits of the encoder's own would leave the bit-vector term
        // free here while the bit-vector solver constrains it: a wrong sat.
        if (combination == nullptr) {
            throw Exception("fp: the bit-vector term " + t->to_shallow_str() +
                            " is an operand of a floating-point term, but no FP<->BV combination binds it "
                            "(theory.fp.bv_combination_enabled is off or the bit-vector solver is disabled)");
        }
        combination->tell_term(t);
        Term_ const* c = encoder.get_cached(t);
        encoding_map[c] = t;
        combination->get_bits(t, bits);
        std::size_t width = 0;
        private_manager.is_bv_type(c->get_symbol()->get_output_type(), &width);
        // The combination hands back an empty vector for a term it has no bits for, so a 32-bit
        // operand with 0 bits stops here instead of being bound to nothing.
        if (bits.size() != width) {
            throw Exception("fp: no bits for the shared bit-vector term " + t->to_shallow_str());
        }
        clausifier->set_bits(c, &sink, bits);
    }
    scratch_terms.clear();
}

// Returns {false, false} for an atom that is not handled. Otherwise the atom gets an engine
// variable and its encoding is tied to that variable's positive literal. The atom is also
// remembered as last_atom, which notify_interface_term uses.
std::pair<bool, bool> FpBvEagerSolver::tell_atom(Term_ const* atom)
{
    if (!should_handle(atom)) {
        if (logs()) {
            (*logger)("FP") << loglevel(4) << "FP:BV - " << "don't have to handle this!: "
                            << atom->get_symbol()->get_output_type() << endlog;
        }
        return {false, false};
    }
    check_proofs_off();
    last_atom = atom;
    int v = -1;
    engine->make_proxy(atom, &v);
    tell_with_literal(atom, bv::from_dpll_var(v));
    return {true, true};
}

// The global options sit two parents above the section; if either link is null, nothing is
// checked.
void FpBvEagerSolver::check_proofs_off() const
{
    Configuration const* top = section != nullptr && section->parent != nullptr ? section->parent->parent : nullptr;
    if (top != nullptr && top->proof_generation) {
        throw Exception("eager fp solver does not support proof generation");
    }
    // Its clauses go to the engine past the core store (see the eager bv solver).
    if (top != nullptr && top->unsat_core_generation == 2) {
        throw Exception("eager fp solver does not support lemma-lifting unsat cores");
    }
}

// Encodes t and binds its bit-vector operands as one step: on an exception the encoder goes back
// to the mark taken before. The side constraints are left in side, and the caller must assert them
// before another encoding reuses that vector.
Term_ const* FpBvEagerSolver::encode_bound(Term_ const* t)
{
    std::size_t const mark = encoder.trail_mark();
    Term_ const* e = encoder.get_bv_encoding(t, &side);
    try {
        bind_new_bv_terms();
    } catch (...) {
        // Nothing made for t stays cached over operands left unbound.
        encoder.get_new_bv_terms(scratch_terms);
        scratch_terms.clear();
        encoder.retract_to(mark);
        throw;
    }
    return e;
}

void FpBvEagerSolver::tell_with_literal(Term_ const* atom, BvLit l)
{
    if (Term_ const* cached = encoder.get_cached(atom)) {
        // Told again while its encoding lives: the first telling owns it.
        BvLit b = clausifier->bit_blast(cached, &sink);
        // The two clauses make l and b equivalent: with b false the first forces l false, and with
        // b true the second forces l true.
        add_clause({l, -b});
        add_clause({-l, b});
        return;
    }
    Term_ const* e = encode_bound(atom);
    encoding_map[e] = atom;
    // Two atoms can share one encoding. Only the atom whose telling first put e in the
    // clausifier's cache becomes its owner, so retracting the other one leaves the bits in place.
    bool const fresh = !clausifier->is_cached(e);
    BvLit b = clausifier->bit_blast(e, &sink);
    if (fresh && clausifier->is_cached(e)) {
        owning_atoms.insert(atom);
    }
    add_clause({l, -b});
    add_clause({-l, b});
    add_side_constraints(side);
}

// Undoes tell_with_literal. The encoding e is fetched first because the clausifier and
// encoding_map are keyed by it, and the encoder gives up its entries last. An atom without an
// encoding is ignored.
void FpBvEagerSolver::retract_atom(Term_ const* atom)
{
    if (logs()) {
        (*logger)("FP") << loglevel(4) << "FP:BV - " << "retract_atom: " << atom->to_shallow_str() << endlog;
    }
    Term_ const* e = encoder.get_cached(atom);
    if (e == nullptr) {
        return;
    }
    if (owning_atoms.erase(atom) != 0 && clausifier->is_cached(e)) {
        clausifier->retract_upto(e);
    }
    last_atom = nullptr;
    // Interface equalities were switched on while this atom was the last one told, so they are
    // switched off with it, and assume ignores equalities until another interface term is
    // notified.
    if (atom == interface_atom) {
        interface_flag = false;
        interface_atom = nullptr;
    }
    encoding_map.erase(e);
    encoder.retract_upto(atom);
}

// The encoder has no points of its own here, so its trail mark is stored; pop_backtrack_point
// returns to it after the combination and the clausifier have popped theirs.
void FpBvEagerSolver::push_backtrack_point()
{
    encoder_marks.push_back(encoder.trail_mark());
    clausifier->push_backtrack_point();
    if (combination != nullptr) {
        combination->push_backtrack_point();
    }
}

void FpBvEagerSolver::pop_backtrack_point()
{
    if (combination != nullptr) {
        combination->pop_backtrack_point();
    }
    clausifier->pop_backtrack_point();
    // Encodings made inside the point lose their bits and the clauses of
    // their side constraints with it: they must be made anew.
    if (!encoder_marks.empty()) {
        encoder.retract_to(encoder_marks.back());
        encoder_marks.pop_back();
    }
}

// Ties the proxy literal l to the equality q. A false result means that q cannot hold, either
// because its encoding is the constant false or because the clausifier reports failure; assume
// then records a conflict.
bool FpBvEagerSolver::tell_teq(Term_ const* q, BvLit l)
{
    Term_ const* e = encoder.get_cached(q);
    if (e == nullptr) {
        e = encoder.get_bv_encoding(q, &side);
        add_side_constraints(side);
    }
    if (e == private_manager.make_false()) {
        return false;
    }
    if (e == private_manager.make_true()) {
        return true;
    }
    encoding_map[e] = q;
    bool ok = true;
    if (!clausifier->is_cached(e)) {
        ok = clausifier->bit_blast_theory_eq(l, e->get_child(0), e->get_child(1), &sink);
    }
    bind_new_bv_terms();
    return ok;
}

Term_ const* FpBvEagerSolver::get_proxy(Term_ const* eq) const
{
    auto it = proxy_map.find(eq);
    return it == proxy_map.end() ? nullptr : it->second;
}

// Takes an equality from the other theories and represents it by a Boolean proxy in the engine.
// Equalities are ignored until an interface term is known, and so are sorts other than
// floating-point and rounding mode.
bool FpBvEagerSolver::assume(TheoryEq* eq)
{
    Term_ const* a = eq->first;
    Term_ const* b = eq->second;
    if (!interface_flag) {
        return true;
    }
    DataType const* type = a->get_symbol()->get_output_type();
    if (!term_manager->is_fp_type(type, nullptr) && type != term_manager->get_fprounding_type()) {
        if (logs()) {
            (*logger)("FP") << loglevel(4) << "FP:BV - " << "not my problem .." << endlog;
        }
        return true;
    }
    // A conflict that still stands is reported again before anything new is recorded, so its
    // explanation is not overwritten.
    if (!check(false)) {
        return false;
    }
    if (logs()) {
        (*logger)("FP") << loglevel(4) << "FP:BV - " << "Asserting theory eq: " << a->get_id() << " = "
                        << b->get_id() << endlog;
    }
    Term_ const* q = make_interface_equality(term_manager, a, b);
    if (q == term_manager->make_true()) {
        return true;
    }
    if (q == term_manager->make_false()) {
        // The equality is impossible by itself, so the conflict has no proxy. Such a conflict
        // stands until it is fetched or backtracking drops it, since check has no variable to
        // test.
        drop_conflict();
        conflict_eq = eq->new_copy();
        return false;
    }
    // Proxies are kept per equality term, so assuming the same equality again finds its existing
    // proxy and variable.
    Term_ const*& proxy = proxy_map[q];
    if (proxy == nullptr) {
        std::string const name = ".fpteq" + std::to_string(q->get_id());
        proxy = term_manager->make_constant(term_manager->make_unique_symbol(name, term_manager->get_bool_type()));
    }
    Term_ const* const p = proxy;
    int v = var_of(p);
    if (v < 0) {
        engine->make_proxy(p, &v);
        // Freezing keeps the variable from being eliminated by the engine, as later calls still
        // refer to it. Below it is also taken out of the decision variables, so the search does
        // not branch on it.
        engine->set_frozen(v, true);
        if (!tell_teq(q, bv::from_dpll_var(v))) {
            drop_conflict();
            conflict_eq = eq->new_copy();
            return false;
        }
        engine->set_decision_var(v, false);
    }
    TheoryLit const pl(p, false);
    auto old = pending.find(pl);
    // pending owns its copies, so an older one for the same proxy is destroyed before a new one
    // can take its place.
    if (old != pending.end()) {
        TheoryEq::destroy(old->second);
        pending.erase(pl);
    }
    // Three cases: a false proxy contradicts the equality and becomes a conflict that the next
    // check reports, though this call still returns true; a true proxy needs nothing; an
    // unassigned one is queued for get_next_implied.
    lbool const value = engine->value(v);
    if (value == l_False) {
        drop_conflict();
        conflict_eq = eq->new_copy();
        conflict_proxy = pl;
    } else if (value != l_True) {
        pending[pl] = eq->new_copy();
        pending_queue.push_back(pl);
    }
    return true;
}

// A conflict with a proxy counts only while the engine still has that proxy false. Once the
// variable is unassigned or true, the conflict is stale and is dropped.
bool FpBvEagerSolver::check(bool)
{
    if (conflict_eq == nullptr) {
        return true;
    }
    if (conflict_proxy.atom() == nullptr) {
        return false;
    }
    int v = var_of(conflict_proxy.atom());
    if (v >= 0 && engine->value(v) == l_False) {
        return false;
    }
    drop_conflict();
    return true;
}

void FpBvEagerSolver::drop_conflict()
{
    TheoryEq::destroy(conflict_eq);
    conflict_eq = nullptr;
    conflict_proxy = TheoryLit();
}

// Explains the recorded conflict as literals that hold together. If the equality follows from x
// and y while its proxy p is false, the result is x, y and not p. The conflict is consumed, even
// when an exception follows.
void FpBvEagerSolver::get_conflict(std::vector<TheoryLit>& out)
{
    std::vector<TheoryLit> reasons;
    bool explained = conflict_eq != nullptr && conflict_eq->explain(reasons, nullptr);
    // The proxy is read before drop_conflict, which resets it.
    bool const from_proxy = conflict_proxy.atom() != nullptr;
    Term_ const* proxy = conflict_proxy.atom();
    drop_conflict();
    // An empty conflict would make the engine answer unsat outright.
    if (!explained || (reasons.empty() && !from_proxy)) {
        throw error("fp: a conflicting interface equality has no explanation");
    }
    out.insert(out.end(), reasons.begin(), reasons.end());
    if (from_proxy) {
        out.push_back(TheoryLit(proxy, true));
    }
}

// Hands out the next queued proxy, or an empty literal when there is none. The explanation is
// computed now and stored, because the equality copy is destroyed before get_explanation can ask
// for it.
TheoryLit FpBvEagerSolver::get_next_implied()
{
    while (!pending_queue.empty()) {
        TheoryLit p = pending_queue.front();
        pending_queue.pop_front();
        auto it = pending.find(p);
        if (it == pending.end()) {
            // Queued twice before it was handed out: the entry went with the first.
            continue;
        }
        TheoryEq* eq = it->second;
        pending.erase(p);
        std::vector<TheoryLit>& x = explanations[p];
        x.clear();
        TheoryLit result;
        int v = var_of(p.atom());
        // The proxy may have become false since it was queued. It is then no implication but a
        // conflict, recorded unless one with a proxy exists already; the empty literal is returned
        // and check reports the conflict.
        if (v >= 0 && engine->value(v) == l_False) {
            if (conflict_proxy.atom() == nullptr) {
                drop_conflict();
                conflict_proxy = p;
                conflict_eq = eq->new_copy();
            }
        } else if (eq->explain(x, nullptr)) {
            result = p;
        } else {
            TheoryEq::destroy(eq);
            throw error("fp: an implied interface equality has no explanation");
        }
        TheoryEq::destroy(eq);
        return result;
    }
    return TheoryLit();
}

// With delayed propagation, the default without a section, a request that is not needed returns
// false and keeps the stored explanation. Otherwise the explanation is moved out and erased, so
// each one can be fetched once.
bool FpBvEagerSolver::get_explanation(TheoryLit lit, bool needed, std::vector<TheoryLit>& out)
{
    bool const delayed = section == nullptr || section->bv.delay_propagated_eqs;
    if (!needed && delayed) {
        return false;
    }
    auto it = explanations.find(lit);
    if (it == explanations.end()) {
        throw error("fp: no explanation for an implied literal");
    }
    out.swap(it->second);
    explanations.erase(lit);
    return true;
}

void FpBvEagerSolver::cancel_until(int k)
{
    // Only a real step back clears the queue: from level 5 to 3 it is emptied, while a call with
    // the current level changes nothing. Copies left in pending are freed when their proxy is
    // assumed again, or by the destructor.
    if (level > k) {
        pending_queue.clear();
        drop_conflict();
    }
    level = k;
}

void FpBvEagerSolver::notify_interface_term(Term_ const* t)
{
    Term_ const* c = encoder.get_cached(t);
    if (c == nullptr) {
        // A floating-point term that only applications or arrays hold, as
        // (g (fp.max x x)), is in no atom: without bits it has no value, no
        // interface equality joins it with a term of the same value, and
        // congruence over it is lost (a wrong sat, or an invalid model).
        DataType const* type = t->get_symbol()->get_output_type();
        if (!term_manager->is_fp_type(type, nullptr) && type != term_manager->get_fprounding_type()) {
            return;
        }
        c = encode_bound(t);
        add_side_constraints(side);
        encoding_map[c] = t;
    }
    clausifier->notify_interface_term(c, &sink);
    // Only the first interface term switches equalities on and ties that to last_atom;
    // retract_atom uses the link to switch them off again.
    if (!interface_flag) {
        interface_flag = true;
        interface_atom = last_atom;
    }
}

// Called by the combination for a term this side owns, before it asks for the bits. A term in no
// atom yet is encoded here, so that fp_bv_comb_get_bits finds an encoding; without one that method
// returns no bits.
void FpBvEagerSolver::fp_bv_comb_notify_tell(Term_ const* t)
{
    Term_ const* e = encoder.get_cached(t);
    if (e == nullptr) {
        e = encoder.get_bv_encoding(t, &side);
        bind_new_bv_terms();
        add_side_constraints(side);
    }
    encoding_map[e] = t;
    clausifier->notify_interface_term(e, &sink);
}

void FpBvEagerSolver::fp_bv_comb_get_bits(Term_ const* t, std::vector<BvLit>& out)
{
    out.clear();
    Term_ const* e = encoder.get_cached(t);
    if (e != nullptr) {
        clausifier->make_bits(e, out, &sink);
    }
}

void FpBvEagerSolver::build_model() { engine->build_model(); }

// Evaluates the encoding of t to a term of the private manager, or gives null when t has no
// encoding. Callers compare such results by pointer or read them as numerals.
Term_ const* FpBvEagerSolver::encoding_value(Term_ const* t, bool from_model)
{
    // A numeral has its value even when only an application holds it: without
    // one, no interface equality ever joins it with a term of the same value.
    Term_ const* e = encoder.get_cached_or_numeral(t);
    if (e == nullptr) {
        return nullptr;
    }
    bv::eager::EagerBVModelEvaluator eval(&private_manager, clausifier, &sink);
    return eval(e, true, from_model, false);
}

Term_ const* FpBvEagerSolver::get_model_value(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    IEEEFloat::format f;
    bool const is_fp = term_manager->is_fp_type(type, &f);
    if (!is_fp && type != term_manager->get_fprounding_type()) {
        return nullptr;
    }
    Term_ const* value = encoding_value(t, true);
    QNumber bits;
    if (value == nullptr || !private_manager.is_number(value->get_symbol(), &bits)) {
        return nullptr;
    }
    // A floating-point value is rebuilt in the main manager from its bit pattern, using the
    // exponent and mantissa widths of the term's own sort.
    if (is_fp) {
        return term_manager->make_fp_bits_number(bits, f.exp_width, f.mant_width);
    }
    Term_ const* const modes[4] = {term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
                                   term_manager->make_fprounding_plus_inf(),
                                   term_manager->make_fprounding_minus_inf()};
    // A rounding mode is decoded by search: the constant whose cached encoding is the very value
    // found is the answer. A mode that was never encoded has a null entry and cannot match.
    for (Term_ const* m : modes) {
        if (encoder.get_cached(m) == value) {
            return m;
        }
    }
    return nullptr;
}

// Returns 0 for equal, 1 for different and 2 when either term has no value. Both values come from
// the private manager, so pointer comparison decides.
int FpBvEagerSolver::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* x = encoding_value(a, false);
    Term_ const* y = encoding_value(b, false);
    if (x == nullptr || y == nullptr) {
        return 2;
    }
    return x == y ? 0 : 1;
}

} // namespace fp
} // namespace bron
