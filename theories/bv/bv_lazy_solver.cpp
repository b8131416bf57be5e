// The lazy bit-vector back end: atoms into a private SAT engine, checks as
// solves under assumptions, conflicts from the engine's final conflict.

#include "theories/bv/bv_lazy_solver.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/bv/bv_atoms.h"
#include "theories/bv/bv_itp_driver.h"
#include "theories/bv/bv_lazy_conflict.h"
#include "theories/bv/word_clausifier.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace bv {
namespace lazy {

// Decides sets of bit-vector literals by bit-blasting each atom into a private SAT engine and
// solving that engine under assumptions. Telling an atom sends it through the clausifier and the
// sink into the engine and records its literal in atom_map. Assuming a literal only extends the
// trail, while an interface equality is also bit-blasted at once. A full check turns the trail
// into assumptions and, on refutation, maps the engine's final conflict back through atom_map into
// conflict, which get_conflict then explains. Atoms must therefore be told before a check meets
// them, and get_conflict belongs after a failed check or assume.
LazyBVSolverInterface::LazyBVSolverInterface(Configuration::Theory::Bv* bv, TermManager* tm)
    : TheorySolver(tm), bv_config(bv), clausifier(nullptr), sink(nullptr), sat_solver(nullptr)
{
    if (bv != nullptr && bv->bit_blast_mode != 0) {
        clausifier = new AigWordClausifier(tm, bv);
    } else {
        clausifier = new WordClausifier(tm, bv);
    }
    if (bv != nullptr) {
        bv->lazydpll.copy_to(&config.dpll);
    }
    sat_solver = new DpllSolver(&config.dpll, tm);
    sat_solver->set_logger(logger, log_name, std::string(log_name) + ": ");
    sink = new LazyClauseSink(sat_solver);
    atom_map.set_logger(logger);
    // Caches the true term; its literal is the constant true bit, so the
    // unit clause is dropped and the engine stays empty.
    sink->clause.push_back(clausifier->bit_blast(tm->make_true(), sink));
    sink->add_clause();
}

LazyBVSolverInterface::~LazyBVSolverInterface()
{
    proof::Proof::release(conflict_proof);
    TheoryEq::destroy(false_eq);
    for (TheoryEq* q : assumed_eqs) {
        TheoryEq::destroy(q);
    }
    delete interpolator;
    delete sat_solver;
    delete sink;
    delete clausifier;
}

const char* LazyBVSolverInterface::get_name() const { return "bv"; }

void LazyBVSolverInterface::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    sat_solver->set_logger(l, log_name, "");
    clausifier->set_logger(l);
    atom_map.set_logger(l);
}

// The name is stored before the logger is passed on, because set_logger(l) hands log_name to the
// inner engine. Only the pointer is kept, so the string has to outlive its use here.
void LazyBVSolverInterface::set_logger(Logger* l, const char* name)
{
    log_name = name;
    set_logger(l);
}

void LazyBVSolverInterface::set_termination_test(TerminationTest const* test)
{
    TheorySolver::set_termination_test(test);
    clausifier->set_termination_test(test);
    sat_solver->set_termination_test(test);
}

bool LazyBVSolverInterface::is_bv_term(Term_ const* t) const
{
    return term_manager->is_bv_type(t->get_symbol()->get_output_type(), nullptr);
}

bool LazyBVSolverInterface::should_handle(Term_ const* t) const
{
    switch (term_manager->get_tag(t->get_symbol())) {
    case SymbolTag::TRUE:
    case SymbolTag::FALSE:
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        return handle_boolean_connectives;
    default:
        return is_bv_predicate(term_manager, t);
    }
}

// With connectives handled, a connective is not alien whatever its children are, since they are
// not looked at. An equality is alien as soon as one side is, so both sides are tested
// recursively.
bool LazyBVSolverInterface::is_alien(Term_ const* t)
{
    switch (term_manager->get_tag(t->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR:
    case SymbolTag::NOT:
    case SymbolTag::IFF:
        return !handle_boolean_connectives;
    case SymbolTag::EQ:
        return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
    default:
        return is_alien_bv_term(term_manager, t);
    }
}

std::pair<bool, bool> LazyBVSolverInterface::tell_atom(Term_ const* t)
{
    if (logger->verbosity >= 4) {
        (*logger)(log_name) << loglevel(4) << log_name << " - " << "tell_atom: " << outterm{term_manager, t}
                            << endlog;
    }
    if (!should_handle(t)) {
        if (logger->verbosity >= 4) {
            (*logger)(log_name) << loglevel(4) << log_name << " - " << "don't have to handle this!: "
                                << t->get_symbol()->get_output_type() << endlog;
        }
        return {false, false};
    }
    last_told = t;
    if (atom_map.has_atom(t)) {
        // A repeated telling only leaves an entry here, which retract_atom uses up before it
        // touches the mapping: after telling an atom twice, the first retraction keeps it mapped
        // and the second unmaps it.
        retold_atoms.push_back(t);
    } else {
        do_tell_atom(t);
    }
    return {true, true};
}

void LazyBVSolverInterface::do_tell_atom(Term_ const* t)
{
    if (atom_map.has_atom(t)) {
        return;
    }
    BvLit lit = clausifier->bit_blast(t, sink);
    refuse_unbound_fp_terms(clausifier);
    if (logger->verbosity >= 4) {
        (*logger)(log_name) << loglevel(4) << log_name << " - " << "   is represented by " << outlit{lit} << ": "
                            << AtomMap::var_of(lit) << endlog;
    }
    if (atom_map.atom_of(AtomMap::var_of(lit)) != nullptr) {
        // One variable per atom, so that a final conflict names its atoms.
        BvLit const v = sink->new_atom();
        // The two clauses make v equal to lit: for lit 9 and a fresh v of 12 they are (-12 or 9)
        // and (12 or -9). Both are needed, since the atom may be assumed with either sign.
        sink->clause.push_back(-v);
        sink->clause.push_back(lit);
        sink->add_clause();
        sink->clause.push_back(v);
        sink->clause.push_back(-lit);
        sink->add_clause();
        lit = v;
    }
    atom_map.add_atom(t, lit);
}

BvLit LazyBVSolverInterface::mapped_lit(Term_ const* atom) const
{
    BvLit const l = atom_map.lit_of(atom);
    // l_undef would become SAT variable -2 in to_dpll_lit, so an unmapped atom stops here with an
    // error.
    if (l == l_undef) {
        throw error("bv: assumed atom was never told: ") << atom->to_str();
    }
    return l;
}

void LazyBVSolverInterface::tell_unlabeled_atom(Term_ const* t)
{
    do_tell_atom(t);
    // The buffer is cleared first so that no leftover literal weakens the unit clause. As a
    // clause, the atom holds in later solves without a trail entry; a literal that is constant
    // true adds nothing.
    sink->clause.clear();
    sink->clause.push_back(mapped_lit(t));
    sink->add_clause();
}

void LazyBVSolverInterface::retract_atom(Term_ const* t)
{
    if (logger->verbosity >= 4) {
        (*logger)(log_name) << loglevel(4) << log_name << " - " << "retract_atom: " << outterm{term_manager, t}
                            << endlog;
    }
    if (!atom_map.has_atom(t)) {
        return;
    }
    // Only the newest repeated telling is compared, so retractions have to come in the reverse
    // order of the tellings. Out of order, the mapping would go while an older repeat is still
    // listed.
    if (!retold_atoms.empty() && retold_atoms.back() == t) {
        retold_atoms.pop_back();
    } else {
        atom_map.remove_atom(t);
        // A pop may have dropped the bits already.
        if (clausifier->is_cached(t)) {
            clausifier->retract_upto(t);
        }
    }
    last_told = nullptr;
    // Interface terms hang on the atom told just before the first of them; once it goes,
    // equalities are ignored again until another interface term is announced.
    if (t == interface_anchor) {
        has_interface_terms = false;
        interface_anchor = nullptr;
    }
}

void LazyBVSolverInterface::notify_interface_term(Term_ const* t)
{
    if (!is_bv_term(t)) {
        return;
    }
    clausifier->notify_interface_term(t, sink);
    if (!has_interface_terms) {
        has_interface_terms = true;
        interface_anchor = last_told;
    }
}

void LazyBVSolverInterface::new_decision_level()
{
    (*logger)(log_name) << loglevel(2) << log_name << " - " << "creating new level: " << endlog;
    // The entry at index n is the trail length at which level n + 1 begins, the cut that
    // cancel_until(n) needs.
    level_starts.push_back(trail.size());
}

void LazyBVSolverInterface::cancel_until(int level)
{
    (*logger)(log_name) << loglevel(2) << log_name << " - " << "canceling until: " << level << endlog;
    if (level < 0 || level_starts.size() <= static_cast<std::size_t>(level)) {
        return;
    }
    // With level_starts {0, 3, 5}, cancel_until(1) keeps the first three trail entries and leaves
    // one level open.
    std::size_t const keep = level_starts[static_cast<std::size_t>(level)];
    while (trail.size() > keep) {
        // A default TheoryLit marks the place of an interface equality; the equality itself is the
        // last of assumed_eqs, as both lists grow together.
        if (trail.back() == TheoryLit()) {
            TheoryEq* q = assumed_eqs.back();
            assumed_eqs.pop_back();
            // The key is built from q's two terms and the map may hold q itself, so the entry goes
            // before q is destroyed.
            eq_of_atom.erase(TheoryLit(make_interface_equality(term_manager, q->first, q->second), false));
            TheoryEq::destroy(q);
        }
        trail.pop_back();
    }
    level_starts.resize(static_cast<std::size_t>(level));
}

void LazyBVSolverInterface::push_backtrack_point()
{
    atom_map.push_backtrack_point();
    clausifier->push_backtrack_point();
    sat_solver->push_backtrack_point();
}

void LazyBVSolverInterface::pop_backtrack_point()
{
    // Undone in the reverse of the order in push_backtrack_point, and retold_atoms last because
    // its filter asks the already popped atom_map.
    sat_solver->pop_backtrack_point();
    clausifier->pop_backtrack_point();
    atom_map.pop_backtrack_point();
    // Second tellings of atoms the pop unmapped must not stand in for a later
    // telling of the same atom.
    retold_atoms.erase(std::remove_if(retold_atoms.begin(), retold_atoms.end(),
                                      [this](Term_ const* t) { return !atom_map.has_atom(t); }),
                       retold_atoms.end());
}

bool LazyBVSolverInterface::assume(TheoryLit l)
{
    if (logger->verbosity >= 2) {
        (*logger)(log_name) << loglevel(2) << log_name << " - " << "Assumming: (" << l.atom()->get_id() << ") "
                            << outtlit{term_manager, l} << "\n"
                            << flushlog;
    }
    trail.push_back(l);
    return true;
}

bool LazyBVSolverInterface::assume(TheoryEq* eq)
{
    if (!has_interface_terms) {
        return true;
    }
    if (!is_bv_term(eq->first)) {
        (*logger)(log_name) << loglevel(2) << log_name << " - " << "not my problem .." << endlog;
        return true;
    }
    (*logger)(log_name) << loglevel(2) << log_name << " - " << "Asserting theory eq: " << eq->first->get_id()
                        << " = " << eq->second->get_id() << endlog;
    // The equality may fold to a constant. True adds nothing; false is kept as an owned copy for
    // get_conflict to explain, with nothing put on the trail.
    Term_ const* e = make_interface_equality(term_manager, eq->first, eq->second);
    if (e == term_manager->make_true()) {
        return true;
    }
    if (e == term_manager->make_false()) {
        TheoryEq::destroy(false_eq);
        false_eq = eq->new_copy();
        return false;
    }
    do_tell_atom(e);
    // Bit-blasting may also settle the equality, in which case its literal is constant and is
    // treated like a folded one.
    BvLit const l = mapped_lit(e);
    if (l == l_true) {
        return true;
    }
    TheoryEq* q = eq->new_copy();
    if (l == l_false) {
        TheoryEq::destroy(false_eq);
        false_eq = q;
        return false;
    }
    assumed_eqs.push_back(q);
    // The marker and the copy in assumed_eqs are pushed as a pair; check and cancel_until match
    // them by position.
    trail.push_back(TheoryLit());
    if (bv_config == nullptr || bv_config->delay_propagated_eqs) {
        return true;
    }
    TheoryEq*& slot = eq_of_atom[TheoryLit(e, false)];
    slot = q;
    if (logger->verbosity >= 2) {
        (*logger)(log_name) << loglevel(2) << log_name << " - " << "Assuming the following tlit:" << endlog;
        (*logger)(log_name) << loglevel(2) << log_name << " - " << "\tTheoryLit: " << outterm{term_manager, e}
                            << endlog;
        (*logger)(log_name) << loglevel(2) << log_name << " - " << "\tSatlit: " << AtomMap::var_of(l) << endlog;
    }
    return true;
}

bool LazyBVSolverInterface::add_assumption(TheoryLit x)
{
    BvLit l = mapped_lit(x.atom());
    if (x.is_negated()) {
        l = -l;
    }
    // Constants are kept from the engine, since to_dpll_lit would give them a negative variable
    // index: true needs no assumption, and false makes x a conflict by itself.
    if (l == l_true) {
        return true;
    }
    if (l == l_false) {
        conflict.assign(1, x);
        return false;
    }
    assumptions.push_back(to_dpll_lit(l));
    return true;
}

bool LazyBVSolverInterface::check(bool approx)
{
    (*logger)(log_name) << loglevel(2) << log_name << " - " << "Checking theory, approximation:" << (approx ? 1 : 0)
                        << endlog;
    if (approx) {
        return true;
    }
    if (false_eq != nullptr) {
        return false;
    }
    if (atom_map.empty()) {
        return true;
    }
    conflict.clear();
    assumptions.clear();
    bool const delay = bv_config == nullptr || bv_config->delay_propagated_eqs;
    bool sat = true;
    bool outright = false;
    std::size_t next_eq = 0;
    for (TheoryLit x : trail) {
        if (x == TheoryLit()) {
            // next_eq advances even for a delayed equality, so that each marker keeps its own
            // entry.
            TheoryEq* q = assumed_eqs[next_eq++];
            if (delay) {
                continue;
            }
            x = TheoryLit(make_interface_equality(term_manager, q->first, q->second), false);
        }
        if (!add_assumption(x)) {
            outright = true;
            break;
        }
    }
    if (!outright) {
        sat = sat_solver->solve(assumptions);
        if (delay && sat) {
            // The equalities of other solvers come second, so that a conflict
            // the literals make alone is found without them.
            next_eq = 0;
            std::size_t const first_pass = assumptions.size();
            for (TheoryLit x : trail) {
                if (x != TheoryLit()) {
                    continue;
                }
                TheoryEq* q = assumed_eqs[next_eq++];
                Term_ const* e = make_interface_equality(term_manager, q->first, q->second);
                // Registered before it is assumed, because get_conflict passes this map along to
                // have equality atoms explained.
                eq_of_atom[TheoryLit(e, false)] = q;
                if (!add_assumption(TheoryLit(e, false))) {
                    outright = true;
                    break;
                }
            }
            // Without new assumptions the answer stands: no second search.
            if (!outright && assumptions.size() > first_pass) {
                sat = sat_solver->solve(assumptions);
            }
        }
        if (sat && !outright) {
            return true;
        }
    }
    (*logger)(log_name) << loglevel(2) << log_name << " - " << "Found conflict" << endlog;
    // Filled already when add_assumption met a false literal; the engine's final conflict then
    // belongs to an earlier solve, or to none.
    if (!conflict.empty()) {
        return false;
    }
    for (dpll::Lit x : sat_solver->final_conflict()) {
        BvLit const b = dpll::sign(x) ? -from_dpll_var(dpll::var(x)) : from_dpll_var(dpll::var(x));
        Term_ const* a = atom_map.atom_of(AtomMap::var_of(b));
        if (a == nullptr) {
            throw error("bv: final conflict of the inner engine names a variable of no atom");
        }
        BvLit const l = atom_map.lit_of(a);
        // The engine names the negations of the assumptions, so the sign is turned back. If an
        // atom maps to 7 and was assumed true, b is -7, the signs differ and the literal comes out
        // unnegated; if it maps to -7, b is 7, with the same result.
        conflict.push_back(TheoryLit(a, (b > 0) == (l > 0)));
    }
    if (conflict.empty()) {
        // The inner clauses alone are unsatisfiable: an empty conflict would
        // make the whole problem unsat whatever was assumed.
        throw error("bv: internal error: inner refutation uses no assumption");
    }
    return false;
}

bool LazyBVSolverInterface::proofs_wanted() const
{
    // Proof generation is set two levels above the bit-vector section; a null anywhere on that
    // path means no proofs.
    return bv_config != nullptr && bv_config->parent != nullptr && bv_config->parent->parent != nullptr &&
           bv_config->parent->parent->proof_generation;
}

void LazyBVSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    proof::Proof::release(conflict_proof);
    conflict_proof = nullptr;
    bool const proofs = proofs_wanted();
    if (false_eq != nullptr) {
        explain_false_equality(false_eq, out, proofs ? &conflict_proof : nullptr);
        return;
    }
    ConflictExplainer explained(this, proofs ? new BvProof(conflict) : nullptr, out);
    for (TheoryLit x : conflict) {
        explained.add(x, eq_of_atom);
    }
    // In delayed mode each check registers its equalities anew, so the map is emptied once the
    // loop has used it. Otherwise the entries were made by assume and stay until cancel_until
    // removes them.
    if (bv_config == nullptr || bv_config->delay_propagated_eqs) {
        eq_of_atom.clear();
    }
    conflict_proof = explained.finish();
}

// Ownership passes to the caller, and the member is cleared so that neither the destructor nor the
// next get_conflict releases the proof again; a second call returns null.
proof::Proof* LazyBVSolverInterface::get_conflict_proof()
{
    proof::Proof* p = conflict_proof;
    conflict_proof = nullptr;
    return p;
}

Interpolator* LazyBVSolverInterface::get_interpolator()
{
    if (interpolator == nullptr) {
        int const m = bv_config == nullptr ? 0 : bv_config->interpolation_mode;
        interpolator = new Interpolator(term_manager, Interpolator::mode_of_option(m),
                                        bv_config != nullptr && bv_config->proof_simplification);
    }
    // Its nested checks stop when the caller stops.
    interpolator->set_termination_test(termination_test);
    return interpolator;
}

Term_ const* LazyBVSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* c, proof::Proof* p)
{
    // Only a BvProof carries the literals that the driver works on; other proofs, and null, go to
    // the base class.
    BvProof* conflict_of = dynamic_cast<BvProof*>(p);
    if (conflict_of == nullptr) {
        return TheorySolver::get_theory_interpolant(c, p);
    }
    return get_interpolator()->get_interpolant(c, conflict_of->lits);
}

std::pair<proof::Proof*, proof::Proof*> LazyBVSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* c,
                                                                                 proof::Proof* p,
                                                                                 itp::EqItpMap& eqs)
{
    BvProof* conflict_of = dynamic_cast<BvProof*>(p);
    if (conflict_of == nullptr) {
        return TheorySolver::split_mixed_proof(c, p, eqs);
    }
    // One conflict over the split equalities; the framework reads a null second part as "not split in two".
    return {new BvProof(get_interpolator()->split_mixed_proof(c, conflict_of->lits, eqs)), nullptr};
}

void LazyBVSolverInterface::set_fp_bv_combination(FpBvCombination* c) { clausifier->set_fp_combination(c); }

void LazyBVSolverInterface::fp_bv_comb_notify_tell(Term_ const*) { throw Exception("unsupported"); }

void LazyBVSolverInterface::fp_bv_comb_get_bits(Term_ const*, std::vector<BvLit>&)
{
    throw Exception("unsupported");
}

} // namespace lazy
} // namespace bv
} // namespace bron
