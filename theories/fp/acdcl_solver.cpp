// The solver object around the interval search. Every full check builds the
// search afresh from the assumed literals; the status caches its answer until
// an assumption or a cancellation changes them. Rounding-mode equalities never
// become constraints: they go to an inner congruence closure that knows the
// four constants differ, and a positive one with a constant fixes its term
// for the search. Lemmas make the SAT engine give every rounding-mode term
// one of the four modes, so the search meets them fixed.

#include "theories/fp/acdcl_solver.h"

#include "terms/symbol_tag.h"
#include "terms/term_output.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/euf/egraph.h"
#include "theories/euf/interface_equality.h"
#include "theories/fp/acdcl_search.h"
#include "theories/fp/fp_acdcl_proof.h"
#include "theories/fp/fp_front.h"
#include "theories/fp/fp_interval_interpolator.h"
#include "theories/fp/fp_model_eval.h"
#include "theories/fp/fp_rounding_proof.h"

#include <iomanip>
#include <sstream>
#include <string>

namespace bron {
namespace fp {

namespace {

// No rounding-mode constant.
const int NO_MODE = 4;

// Lists the rounding-mode terms of an atom that are no constants: a term new
// to the solver once, a known one twice (the walk calls before and after the
// arguments), each listing giving one lemma.
class SymbolicRoundingVisitor {
public:
    SymbolicRoundingVisitor(TermManager* m, hsh::HashSet<Term_ const*>& known, std::vector<Term_ const*>& out)
        : tm(m), terms(known), found(out)
    {
    }

    // Any subterm of the rounding-mode type counts, variable or compound, judged by the output
    // type of its symbol. Constants are passed over because they already are one of the four modes
    // and need no lemma.
    int visit(Term_ const* t, bool)
    {
        if (t->get_symbol()->get_output_type() == tm->get_fprounding_type() && !is_concrete_rounding(tm, t)) {
            if (!terms.insert(t).second) {
                found.push_back(t);
            }
        }
        return 2;
    }

private:
    TermManager* tm;
    hsh::HashSet<Term_ const*>& terms;
    std::vector<Term_ const*>& found;
};

// Finds a conversion from a bit-vector term that is no numeral.
class BitVectorOperandFinder {
public:
    explicit BitVectorOperandFinder(TermManager* m) : tm(m) { }

    int visit(Term_ const* t, bool before)
    {
        if (!before) {
            return 1;
        }
        // The three conversions that can read a bit-vector are the only places looked at. Every
        // argument is tested, and the type test skips arguments of another type, such as a
        // rounding mode standing before the bit-vector. A numeral operand is accepted because its
        // bits are fixed; with a free one, found keeps the conversion for the error message.
        switch (tm->get_tag(t->get_symbol())) {
        case SymbolTag::FP_FROM_SBV:
        case SymbolTag::FP_FROM_UBV:
        case SymbolTag::FP_FROM_IEEEBV:
            for (std::size_t i = 0; i < t->get_arity(); ++i) {
                Term_ const* a = t->get_child(i);
                if (tm->is_bv_type(a->get_symbol()->get_output_type(), nullptr) &&
                    !tm->is_number(a->get_symbol(), nullptr)) {
                    found = t;
                    return 0;
                }
            }
            return 1;
        default: return 2;
        }
    }

    TermManager* tm;
    Term_ const* found = nullptr;
};

} // namespace

FpAcdclSolver::FpAcdclSolver(Configuration::Theory::Fp* config, TermManager* tm)
    : TheorySolver(tm), configuration(config), dependencies(tm)
{
}

FpAcdclSolver::~FpAcdclSolver()
{
    delete interpolator;
    delete rounding_solver;
    proof::Proof::release(conflict_proof);
}

// Throws on every call, so a caller with a return type needs no return statement after it.
void FpAcdclSolver::unimplemented() const { throw TheorySolver::error("unimplemented"); }

void FpAcdclSolver::set_termination_test(TerminationTest const* test) { termination_test = test; }

std::pair<bool, bool> FpAcdclSolver::tell_atom(Term_ const* atom)
{
    if (!should_handle(term_manager, atom)) {
        return {false, false};
    }
    // The refusal comes before the two recording steps: when it throws, neither the rounding-mode
    // terms nor the dependency manager have been told of the atom.
    refuse_bit_vector_operands(atom);
    collect_symbolic_roundings(atom);
    dependencies.tell_atom(atom);
    return {true, true};
}

void FpAcdclSolver::refuse_bit_vector_operands(Term_ const* atom) const
{
    BitVectorOperandFinder finder(term_manager);
    TermVisitor<BitVectorOperandFinder> walk(&finder, true);
    walk.visit(atom, true);
    if (finder.found != nullptr) {
        throw TheorySolver::error("fp: the conversion " + finder.found->to_shallow_str() +
                                  " takes a bit-vector term that is no numeral, which theory.fp.mode 2 does not "
                                  "support (its bits would be left free)");
    }
}

void FpAcdclSolver::collect_symbolic_roundings(Term_ const* atom)
{
    std::vector<Term_ const*> found;
    SymbolicRoundingVisitor v(term_manager, symbolic_rounding_terms, found);
    TermVisitor<SymbolicRoundingVisitor> walk(&v, true);
    walk.visit(atom, true);
    if (!found.empty()) {
        // The terms are copied to the pending list before found is moved into the map, since the
        // move may leave found empty. Atoms without symbolic rounding modes get no entry, which is
        // why retract_atom and check both treat a failed lookup as nothing to do.
        pending_rounding_lemmas.insert(pending_rounding_lemmas.end(), found.begin(), found.end());
        symbolic_roundings[atom] = std::move(found);
    }
}

void FpAcdclSolver::retract_atom(Term_ const* atom)
{
    auto it = symbolic_roundings.find(atom);
    if (it == symbolic_roundings.end()) {
        return;
    }
    // Forgetting the terms makes the visitor see them as new when a later atom brings them back,
    // so such an atom lists them and asks for their lemmas again.
    for (Term_ const* t : it->second) {
        symbolic_rounding_terms.erase(t);
    }
    symbolic_roundings.erase(atom);
}

// The mark is the number of lemmas recorded so far. With one recorded lemma the point stores 1; a
// lemma given next lands at index 1, and popping the point looks at everything from index 1 on.
void FpAcdclSolver::push_backtrack_point() { given_at_points.push_back(given_rounding_lemmas.size()); }

void FpAcdclSolver::pop_backtrack_point()
{
    if (given_at_points.empty()) {
        return;
    }
    // A lemma given inside the point is guarded by it (its equalities are
    // new atoms there) and leaves with it, while the atoms it was made for
    // may stay: without it the term is bound to no mode, and every later
    // model leaves the literals over it unjudged (unknown).
    const std::size_t mark = given_at_points.back();
    given_at_points.pop_back();
    hsh::HashSet<Term_ const*> listed;
    // Only terms that an atom still lists get their lemma again. A term whose atoms were all
    // retracted is dropped here, as a new lemma for it would constrain nothing the solver still
    // holds.
    for (auto const& entry : symbolic_roundings) {
        for (Term_ const* t : entry.second) {
            listed.insert(t);
        }
    }
    for (std::size_t i = mark; i < given_rounding_lemmas.size(); ++i) {
        if (listed.count(given_rounding_lemmas[i]) != 0) {
            pending_rounding_lemmas.push_back(given_rounding_lemmas[i]);
        }
    }
    // Cuts the record back to the mark, so the lemmas of outer points stay recorded. A lemma asked
    // for again is recorded afresh by get_lemma, under whatever point is open at that time.
    given_rounding_lemmas.resize(mark);
}

// Takes one term from the back of the pending list and writes the clause "r is one of the four
// modes" as four positive equalities. The caller must ask only while lemmas are pending, since an
// empty list throws.
TheoryLemmaInfo FpAcdclSolver::get_lemma(std::vector<TheoryLit>& out)
{
    if (pending_rounding_lemmas.empty()) {
        throw TheorySolver::error("fp: no pending lemma");
    }
    Term_ const* r = pending_rounding_lemmas.back();
    pending_rounding_lemmas.pop_back();
    if (!given_at_points.empty()) {
        given_rounding_lemmas.push_back(r); // below every point a lemma stays
    }
    for (Term_ const* c : {term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
                           term_manager->make_fprounding_plus_inf(), term_manager->make_fprounding_minus_inf()}) {
        out.push_back(TheoryLit(term_manager->make_equal(r, c), false));
    }
    TheoryLemmaInfo info;
    // The handle is the term itself, with const cast away only to fit the field. get_lemma_proof
    // casts it back, so the proof is built from the term alone and no table of given lemmas is
    // needed for it.
    info.handle = const_cast<Term_*>(r);
    info.flags = TLEMMA_PROBLEM_CLAUSE | TLEMMA_CLASSIFY_ATOMS | TLEMMA_PROBLEM_ATOMS;
    return info;
}

proof::Proof* FpAcdclSolver::get_lemma_proof(void* handle)
{
    return new FpRoundingLemma(static_cast<Term_ const*>(handle));
}

void FpAcdclSolver::new_decision_level()
{
    // A default literal marks the start of a level inside the assumption stack. Real literals must
    // therefore never equal TheoryLit(), because cancel_until and check would take them for a
    // mark.
    assumptions.push_back(TheoryLit());
    ++level_count;
}

void FpAcdclSolver::cancel_until(int level)
{
    // Pops until the mark of level + 1 is gone. With [x, mark, y, mark] and two levels, cancelling
    // to 1 removes only the last mark and keeps y, which belongs to level 1.
    while (level_count > static_cast<std::size_t>(level) && !assumptions.empty()) {
        const TheoryLit l = assumptions.back();
        assumptions.pop_back();
        if (l == TheoryLit()) {
            --level_count;
        } else {
            // Only the loss of a real literal makes the cached answer stale. Cancelling levels
            // that hold nothing but marks leaves status, conflict and model usable. Status is 0
            // for a model, 1 for a conflict and 2 when a search is due.
            status = 2;
            conflict.clear();
        }
    }
}

// Never reports a conflict itself: it stores the literal and marks the answer stale, and the next
// full check judges the whole set.
bool FpAcdclSolver::assume(TheoryLit lit)
{
    assumptions.push_back(lit);
    status = 2;
    return true;
}

bool FpAcdclSolver::assume(TheoryEq*) { return true; }

bool FpAcdclSolver::proofs_wanted() const
{
    return configuration != nullptr && configuration->parent != nullptr && configuration->parent->parent != nullptr &&
           configuration->parent->parent->proof_generation;
}

int FpAcdclSolver::constant_mode(Term_ const* t) const
{
    IEEEFloat::rounding_mode m;
    return term_manager->fprounding_mode_of(t->get_symbol(), &m) ? int(m) : NO_MODE;
}

// True for an equality between rounding modes, whatever its sign. t and m are filled only when
// exactly one side is a constant; with two constants or none, t is null and m must not be used. On
// a false return neither output is written, so callers initialise them. Looking at the first
// side's type is enough because both sides of an equality share a type.
bool FpAcdclSolver::is_rounding_eq(TheoryLit l, Term_ const** t, IEEEFloat::rounding_mode* m) const
{
    Term_ const* a = l.atom();
    if (!term_manager->is_equality(a->get_symbol()) || a->get_arity() != 2 ||
        a->get_child(0)->get_symbol()->get_output_type() != term_manager->get_fprounding_type()) {
        return false;
    }
    *t = nullptr;
    *m = static_cast<IEEEFloat::rounding_mode>(NO_MODE);
    const int ma = constant_mode(a->get_child(0)), mb = constant_mode(a->get_child(1));
    if ((ma == NO_MODE) != (mb == NO_MODE)) {
        *t = ma == NO_MODE ? a->get_child(0) : a->get_child(1);
        *m = IEEEFloat::rounding_mode(ma == NO_MODE ? mb : ma);
    }
    return true;
}

void FpAcdclSolver::init_rounding_solver_if_needed()
{
    // With symbolic terms known, the closure is opened even if no rounding-mode equality is
    // assumed. With none known, add_rounding_eq opens it on demand.
    if (!symbolic_rounding_terms.empty()) {
        open_rounding_checkpoint();
    }
}

void FpAcdclSolver::open_rounding_checkpoint()
{
    // Both callers may ask for the checkpoint, but one check opens at most one. The single
    // backtrack(1) that closes it relies on this.
    if (rounding_checkpoint_open) {
        return;
    }
    if (rounding_solver == nullptr) {
        euf::Solver* s = new euf::Solver(term_manager);
        // The closure becomes the member only once it is complete. If telling a disequality
        // throws, the half-built one is deleted and the member stays null, so the next call starts
        // over. Whether it records proofs is settled here, once for its whole life.
        try {
            s->proofs_enabled_ = proofs_wanted();
            Term_ const* const c[] = {term_manager->make_fprounding_even(), term_manager->make_fprounding_zero(),
                                      term_manager->make_fprounding_plus_inf(),
                                      term_manager->make_fprounding_minus_inf()};
            // The four modes differ, below every checkpoint.
            for (int i = 0; i < 4; ++i) {
                // Starting j at i + 1 gives each unordered pair once: 3 + 2 + 1 = 6 disequalities.
                // Being below the checkpoint, they survive the backtracking after each check and
                // are never told again.
                for (int j = i + 1; j < 4; ++j) {
                    Term_ const* eq = make_interface_equality(term_manager, c[i], c[j]);
                    s->tell_atom(eq);
                    s->push_constraint(eq, false);
                }
            }
        } catch (...) {
            delete s;
            throw;
        }
        rounding_solver = s;
    }
    rounding_solver->push_checkpoint();
    rounding_checkpoint_open = true;
}

void FpAcdclSolver::add_rounding_eq(TheoryLit l)
{
    open_rounding_checkpoint();
    if (rounding_solver->find_node(l.atom()) == nullptr) {
        rounding_solver->tell_atom(l.atom());
    }
    rounding_solver->push_constraint(l.atom(), !l.is_negated());
}

bool FpAcdclSolver::check_rounding_eqs()
{
    if (!rounding_checkpoint_open) {
        return true;
    }
    const bool consistent = rounding_solver->check();
    if (!consistent) {
        std::vector<Term_ const*> atoms;
        bool first_negated = false;
        // The conflict is read before the backtrack below, while the closure still holds the
        // equalities that caused it. The proof p is then owned here: it is handed to the wrapper
        // or released.
        proof::Proof* p = rounding_solver->get_conflict(atoms, first_negated);
        conflict.clear();
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            Term_ const* a = atoms[i];
            if (constant_mode(a->get_child(0)) != NO_MODE && constant_mode(a->get_child(1)) != NO_MODE) {
                continue; // one of the built-in disequalities
            }
            // At most the first atom of the closure's conflict is negated, so the index must be
            // that in atoms, not in conflict. If the atoms are even = zero (negated), r = even and
            // r = zero, the first is skipped as built in and the other two become positive
            // literals.
            conflict.push_back(TheoryLit(a, i == 0 && first_negated));
        }
        if (proofs_wanted()) {
            proof::Proof::release(conflict_proof);
            conflict_proof = p != nullptr ? new FpRoundingEqProof(rounding_solver, p) : nullptr;
        } else {
            proof::Proof::release(p);
        }
    }
    rounding_solver->backtrack(1);
    rounding_checkpoint_open = false;
    return consistent;
}

bool FpAcdclSolver::check(bool approx)
{
    // An approximate check does no work and claims nothing; conflicts come only from full checks.
    if (approx) {
        return true;
    }
    // Nothing was assumed or cancelled since the last finished search, so its answer, with its
    // model or conflict, still holds.
    if (status != 2) {
        return status == 0;
    }
    rounding_literals.clear();
    dependencies.active.clear();
    // Closes this check's rounding checkpoint on every way out.
    struct CheckpointGuard {
        FpAcdclSolver* s;
        ~CheckpointGuard()
        {
            if (s->rounding_checkpoint_open) {
                s->rounding_solver->backtrack(1);
                s->rounding_checkpoint_open = false;
            }
        }
    } guard{this};
    init_rounding_solver_if_needed();
    std::vector<std::pair<TheoryLit, unsigned long>> literals;
    std::vector<std::pair<Term_ const*, IEEEFloat::rounding_mode>> fixed;
    // Positions index the whole assumption stack, level marks included, so they may have gaps: [x,
    // mark, y] gives x position 0 and y position 2. Their order is still the order of assumption.
    for (std::size_t pos = 0; pos < assumptions.size(); ++pos) {
        const TheoryLit l = assumptions[pos];
        if (l == TheoryLit()) {
            continue;
        }
        Term_ const* t = nullptr;
        IEEEFloat::rounding_mode m = IEEEFloat::ROUND_EVEN;
        if (!is_rounding_eq(l, &t, &m)) {
            dependencies.active.insert(l);
            literals.push_back({l, pos});
            continue;
        }
        Term_ const* a = l.atom();
        // A null t with a constant first side means both sides are constants. The literal fails
        // when sameness equals its negation: even = zero assumed true gives false == false, and
        // even = even assumed false gives true == true. The test compares term pointers, so it
        // counts on each constant being a single shared term.
        if (t == nullptr && constant_mode(a->get_child(0)) != NO_MODE) {
            // Two constants are judged by themselves: a false one is its own conflict.
            if ((a->get_child(0) == a->get_child(1)) == l.is_negated()) {
                conflict.assign(1, l);
                if (proofs_wanted()) {
                    proof::Proof::release(conflict_proof);
                    conflict_proof = new FpRoundingEqProof(rounding_solver, nullptr);
                }
                return false; // the status stays: the next check searches again
            }
            continue;
        }
        // Every remaining rounding-mode literal goes to the closure. Only a positive one with a
        // constant also fixes its term; a disequality, or an equality of two symbolic terms,
        // constrains the closure alone.
        add_rounding_eq(l);
        if (!l.is_negated() && t != nullptr) {
            // The first literal supplies the mode, and later ones for the same term only replace
            // the remembered literal. With r = even and then r = zero, fixed holds r as even, but
            // the closure finds the clash and check returns before fixed is read.
            if (rounding_literals.count(t) == 0) {
                fixed.push_back({t, m});
            }
            rounding_literals[t] = l;
        }
    }
    if (!check_rounding_eqs()) {
        return false; // the status stays: the next check searches again
    }
    FpAcdclOptions options;
    options.conflict_generalization = configuration->acdcl_conflict_generalization;
    options.single_propagation_limit = configuration->acdcl_single_propagation_limit;
    options.single_generalization_limit = configuration->acdcl_single_generalization_limit;
    options.generalization_fair = configuration->acdcl_generalization_fair;
    options.proofs = proofs_wanted();
    // The search lives only for this call, so whatever must outlast it (counters, model, conflict,
    // proof) is copied out or retained below.
    FpAcdclSearch search(logger, term_manager, dependencies, options);
    search.set_stats(icp_stats, generalization_stats);
    search.termination = termination_test;
    rounding_terms.clear();
    rounding_values.clear();
    // The congruence check saw every literal for one term agree on its mode.
    for (const auto& f : fixed) {
        Term_ const* const constant = term_manager->make_fprounding(f.second);
        search.set_rounding_value(f.first, f.second, constant);
        rounding_terms.push_back(f.first);
        rounding_values.push_back(constant);
    }
    // The termination test stops the search by throwing. Status is assigned only after this call,
    // so it is still 2 then and the next check searches again.
    const bool sat = search.run(literals);
    const auto& c = search.engine.counters;
    // Overwritten by every search, so these five describe the latest one. The order must match the
    // names in get_stats, which reads them by index.
    acdcl_counters[0] = c.decisions;
    acdcl_counters[1] = c.conflicts;
    acdcl_counters[2] = c.propagations;
    acdcl_counters[3] = c.learnt;
    acdcl_counters[4] = c.restarts;
    // Cleared on both outcomes, so after a conflict no value from an earlier model can be
    // returned.
    model.clear();
    if (sat) {
        for (const auto& entry : search.model) {
            model.insert(entry);
        }
        // A literal without a value under the model may be false: unknown rather than a wrong sat.
        unconfirmed = search.undecided;
        status = 0;
        return true;
    }
    unconfirmed = false;
    conflict = search.conflict;
    rounding_literal_list.clear();
    // The search was told the fixed modes as facts, so its conflict does not name the equalities
    // behind them. For each conflicting atom, the literals that fixed its rounding modes are
    // added; otherwise the conflict would claim that the atoms clash under any mode. A literal can
    // appear more than once, for instance when two atoms share a term.
    for (const TheoryLit l : search.conflict) {
        auto it = symbolic_roundings.find(l.atom());
        if (it == symbolic_roundings.end()) {
            continue;
        }
        for (Term_ const* t : it->second) {
            auto r = rounding_literals.find(t);
            if (r != rounding_literals.end()) {
                rounding_literal_list.push_back(r->second);
            }
        }
    }
    conflict.insert(conflict.end(), rounding_literal_list.begin(), rounding_literal_list.end());
    status = 1;
    if (options.proofs) {
        proof::Proof::release(conflict_proof);
        // Set to null first because the search may have no refutation to offer; get_conflict_proof
        // then returns null instead of the proof just released.
        conflict_proof = nullptr;
        // Without conflict analysis the search records no refutation.
        FpIntervalProof* unsat = search.proof_manager.get_unsat_proof();
        if (unsat != nullptr && rounding_literal_list.empty()) {
            // The added reference keeps the proof alive when the search and its proof manager are
            // destroyed at the end of this call.
            unsat->retain();
            conflict_proof = unsat;
        } else if (unsat != nullptr) {
            conflict_proof = new FpIntervalSymbolicRounding(unsat, rounding_literal_list);
        }
    }
    return false;
}

// Hands the proof over to the caller: the member is emptied, so neither the destructor nor a later
// check releases it, and a second call returns null.
proof::Proof* FpAcdclSolver::get_conflict_proof()
{
    proof::Proof* p = conflict_proof;
    conflict_proof = nullptr;
    return p;
}

void FpAcdclSolver::get_conflict(std::vector<TheoryLit>& out)
{
    if (&out != &conflict) {
        out = conflict;
    }
    Logger& lg = (*logger)("FP") << loglevel(2);
    if (lg.is_active()) {
        lg << "FP - conflict: [ ";
        for (const TheoryLit l : conflict) {
            lg << (l.is_negated() ? "(not " : "") << outterm{term_manager, l.atom()} << (l.is_negated() ? ")" : "")
               << " ";
        }
        lg << "]";
    }
    lg << endlog;
}

Term_ const* FpAcdclSolver::evaluate(Term_ const* t)
{
    if (!rounding_terms.empty()) {
        // Puts in the modes fixed by the last search, so that operations over a symbolic rounding
        // mode can be computed. The two lists are parallel: entry i of one replaces entry i of the
        // other.
        t = term_manager->substitute(t, rounding_terms, rounding_values);
    }
    return evaluate_with_model(term_manager, model, t);
}

Term_ const* FpAcdclSolver::get_model_value(Term_ const* t)
{
    auto it = model.find(t);
    // The model holds only the variables of the search's trail. Another floating-point term is
    // evaluated from them, but only while the last answer is a current model. The result is null
    // when the term does not reduce to a numeral, so callers must expect null even after a true
    // answer.
    if (it == model.end()) {
        if (status != 0 || !term_manager->is_fp_type(t->get_symbol()->get_output_type(), nullptr)) {
            return nullptr;
        }
        Term_ const* v = evaluate(t);
        return v != nullptr && term_manager->is_number(v->get_symbol(), nullptr) ? v : nullptr;
    }
    const IEEEFloat::format& f = it->second.get_format();
    return term_manager->make_fp_bits_number(it->second.get_bits(), f.exp_width, f.mant_width);
}

// Returns 0 for equal, 1 for different and 2 when either side has no value. Values are compared as
// term pointers, not by floating-point equality.
int FpAcdclSolver::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* va = get_model_value(a);
    Term_ const* vb = get_model_value(b);
    if (va == nullptr || vb == nullptr) {
        return 2;
    }
    return va == vb ? 0 : 1;
}

bool FpAcdclSolver::is_alien(Term_ const* t) { return fp::is_alien(term_manager, t); }

void FpAcdclSolver::notify_interface_term(Term_ const* t)
{
    // Sharing a floating-point term with another theory is refused by throwing; terms of other
    // types are ignored. Retracting goes through the same test.
    if (term_manager->is_fp_type(t->get_symbol()->get_output_type(), nullptr)) {
        unimplemented();
    }
}

void FpAcdclSolver::retract_interface_term(Term_ const* t) { notify_interface_term(t); }

TheorySolver::Stats FpAcdclSolver::get_stats() const
{
    const char* names[] = {"acdcl decisions", "acdcl conflicts", "acdcl propagations", "acdcl learnts",
                           "acdcl restarts"};
    Stats out;
    for (int i = 0; i < 5; ++i) {
        out.push_back({names[i], std::to_string(acdcl_counters[i])});
    }
    out.push_back({"interval propagation calls", std::to_string(icp_stats.calls)});
    out.push_back({"interval propagation attempts", std::to_string(icp_stats.attempts)});
    out.push_back({"interval propagations", std::to_string(icp_stats.propagations)});
    out.push_back({"conflict generalization calls", std::to_string(generalization_stats.calls)});
    out.push_back({"conflict search generalization attempts", std::to_string(generalization_stats.search_attempts)});
    out.push_back({"conflict search generalizations", std::to_string(generalization_stats.search_generalizations)});
    out.push_back(
        {"conflict syntactic generalizations", std::to_string(generalization_stats.syntactic_generalizations)});
    std::ostringstream seconds;
    seconds << std::fixed << std::setprecision(3) << generalization_stats.time;
    out.push_back({"conflict generalization time", seconds.str()});
    return out;
}

Term_ const* FpAcdclSolver::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    // The cast also yields null for a null p, so a conflict that came without a proof ends in this
    // error too.
    FpIntervalProof* proof = dynamic_cast<FpIntervalProof*>(p);
    if (proof == nullptr) {
        throw TheorySolver::error("fp: no interval proof to interpolate");
    }
    // Built at the first request and kept until the destructor, so the interpolation mode read at
    // that moment holds for all later calls.
    if (interpolator == nullptr) {
        const int mode = configuration == nullptr ? 0 : configuration->interpolation_mode;
        interpolator = new FpIntervalInterpolator(term_manager, itp_mode_inlines(mode), itp_mode_algorithm(mode));
    }
    return interpolator->get_interpolant(c, proof);
}

std::pair<proof::Proof*, proof::Proof*> FpAcdclSolver::split_mixed_proof(itp::TheoryAtomClassifier*, proof::Proof*,
                                                                         itp::EqItpMap&)
{
    unimplemented();
}

ExternalProof* FpAcdclSolver::get_external_proof(ProofManager* pm, proof::Proof* p)
{
    return acdcl_external_proof(pm, term_manager, p);
}

void FpAcdclSolver::fp_bv_comb_notify_tell(Term_ const*) { unimplemented(); }

void FpAcdclSolver::fp_bv_comb_get_bits(Term_ const*, std::vector<bv::BvLit>&) { unimplemented(); }

} // namespace fp
} // namespace bron
