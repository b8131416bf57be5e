// The EUF theory solver. Assumed literals are only queued; the E-graph sees
// them when a check asks for it, so literals cancelled before a check cost
// nothing. Explanations of implied literals are built only when forced.
#include "theories/euf/euf_solver_interface.h"

#include <algorithm>

#include "dpll/dpll_proof.h"
#include "proof/proof_manager.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_external_proof.h"
#include "theories/euf/euf_interpolator.h"
#include "theories/euf/euf_itp_adapter.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_eq_propagator.h"

namespace bron {

namespace {

// An equality derived by the E-graph, explained on demand through it.
class EufEq : public TheoryEq {
public:
    // Puts the side with the smaller term id first, so a = b and b = a give the same object
    // contents: for ids 7 and 3, first is the term with id 3 either way.
    EufEq(Term_ const* a, Term_ const* b, EufSolverInterface* owner)
        : TheoryEq(b->get_id() < a->get_id() ? b : a, b->get_id() < a->get_id() ? a : b), owner_(owner)
    {
    }

    // Works from the graph as it is now, not as it was when the equality was propagated, so it
    // must be asked before a backtrack separates the two terms.
    bool explain(std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof) override
    {
        euf::Solver* g = owner_->get_solver();
        // A side without a node, or two sides in different classes, means the equality no longer
        // holds. The caller gets false and its output stays untouched.
        if (g->get_representative(first) == nullptr || g->get_representative(first) != g->get_representative(second)) {
            return false;
        }
        out.clear();
        std::vector<Term_ const*> atoms;
        // The returned reason is a reference held here. Each path below must either hand it to a
        // node that takes it over or release it.
        euf::EqProof* reason = g->get_congruence_reason(first, second, atoms);
        try {
            owner_->atoms_to_literals(atoms, false, out, proof);
        } catch (...) {
            // atoms_to_literals throws when a nested equality cannot be explained, and the reason
            // would leak without this release.
            proof::Proof::release(reason);
            throw;
        }
        if (proof != nullptr) {
            TermManager* tm = g->manager_;
            // Between non-Boolean terms the derivation is wrapped as a clash with the equality
            // atom, so the proof refutes "first differs from second". Boolean sides keep the bare
            // derivation. The EqNeq node takes over the reference and drops it in its destructor.
            if (first->get_symbol()->get_output_type() != tm->get_bool_type()) {
                reason = new euf::EqNeq(make_interface_equality(tm, first, second), reason, nullptr);
            }
            // The same proof pointer was passed down to nested explanations, which may have stored
            // a proof there. The outer proof replaces it, so the earlier one is released first.
            if (*proof != nullptr) {
                proof::Proof::release(*proof);
            }
            *proof = new dpll::proof::TheoryProof(owner_, reason);
        } else {
            proof::Proof::release(reason);
        }
        return true;
    }

    // The copy shares the owner pointer and explains itself through the same E-graph, so it must
    // not be used after that solver is gone.
    TheoryEq* new_copy() const override { return new EufEq(first, second, owner_); }

private:
    EufSolverInterface* owner_;
};

} // namespace

// Hands the E-graph's equalities to the other solvers.
class EufEqPropagator : public euf::EqPropagator {
public:
    EufEqPropagator(EufSolverInterface* owner, TheoryEqPropagator* target) : owner_(owner), target_(target) {}
    bool propagate(Term_ const* a, Term_ const* b, std::size_t /*position*/) override
    {
        // The equality lives on the stack for this call only. A receiver that wants to explain it
        // later has to keep a new_copy, as assume(TheoryEq*) does.
        EufEq eq(a, b, owner_);
        return target_->propagate(owner_, &eq);
    }

private:
    EufSolverInterface* owner_;
    TheoryEqPropagator* target_;
};

EufSolverInterface::EufSolverInterface(Configuration::Theory::Euf* config, TermManager* manager)
    : TheorySolver(manager), config_(config), egraph_(new euf::Solver(manager))
{
    egraph_->keep_told_ = true;
    egraph_->proofs_enabled_ = config_->parent->parent->proof_generation;
    egraph_->track_congruences_ = config_->dyn_ack > 0;
    // Transitivity lemmas are on whatever dyn_ack says: without them a chain of
    // diamonds costs the search every path. A lemma has no proof node and its
    // new atom may mix the partitions of an interpolation query: none then.
    egraph_->track_transitivity_ = !egraph_->proofs_enabled_ && !config_->parent->parent->interpolation;
}

EufSolverInterface::~EufSolverInterface()
{
    // The interpolator was built with a pointer to the E-graph, and so goes before it.
    delete interpolator_;
    delete eq_propagator_;
    proof::Proof::release(last_proof_);
    delete egraph_;
    // The map owns the copies made in assume(TheoryEq*), so those still stored are destroyed here.
    for (auto& kv : received_eqs_) {
        TheoryEq::destroy(kv.second);
    }
}

const char* EufSolverInterface::get_name() const { return "euf"; }

bool EufSolverInterface::is_euf_extension() const { return true; }

Logger& EufSolverInterface::log(int level)
{
    Logger& l = (*logger)("EUF");
    l << loglevel(level);
    // The prefix is written only when the level is active. Callers can go on streaming into the
    // returned logger either way.
    if (l.is_active()) {
        l << "EUF - ";
    }
    return l;
}

void EufSolverInterface::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    egraph_->set_logger(l);
}

void EufSolverInterface::set_eq_propagator(TheoryEqPropagator* p)
{
    delete eq_propagator_;
    // Cleared before the allocation, so that if it throws the destructor does not delete the old
    // propagator a second time.
    eq_propagator_ = nullptr;
    eq_propagator_ = new EufEqPropagator(this, p);
    egraph_->set_eq_propagator(eq_propagator_);
}

// An atom with an uninterpreted top symbol is owned. An interpreted one is owned only if it is an
// equality with an uninterpreted application on some side: f(x) = y is owned, while x = y between
// constants and x <= y are not.
bool EufSolverInterface::owns_atom(Term_ const* atom) const
{
    Symbol const* s = atom->get_symbol();
    if (!term_manager->is_interpreted(s)) {
        return true;
    }
    if (!term_manager->is_equality(s)) {
        return false;
    }
    for (std::size_t i = 0; i < 2; ++i) {
        Symbol const* c = atom->get_child(i)->get_symbol();
        if (c->get_arity() > 0 && !term_manager->is_interpreted(c)) {
            return true;
        }
    }
    return false;
}

std::pair<bool, bool> EufSolverInterface::tell_atom(Term_ const* atom)
{
    bool owns = owns_atom(atom);
    // Equalities are wanted even when not owned, since x = y between plain constants still merges
    // classes.
    bool wants = config_->accept_all_atoms || owns || term_manager->is_equality(atom->get_symbol());
    log(4) << "tell_atom: " << atom->to_shallow_str() << endlog;
    egraph_->tell_atom(atom);
    // Registrations are counted, and only the first one enters the atom in told_eqs_. Telling an
    // atom twice gives count 2 and one entry, which a single retract leaves in place.
    if (++told_atoms_[atom] == 1 && term_manager->is_equality(atom->get_symbol())) {
        told_eqs_[sides_of(atom)].push_back(atom);
    }
    return {owns, wants};
}

void EufSolverInterface::retract_atom(Term_ const* atom)
{
    // The count goes down even when the graph lost the atom's node on a
    // backtrack: a node made again later must not pass for a told atom.
    auto it = told_atoms_.find(atom);
    if (it != told_atoms_.end() && --it->second == 0) {
        told_atoms_.erase(atom);
        // For an atom that is not an equality the pair stays null, which makes the lookup below
        // yield end() and skips the index.
        TermPair const sides = term_manager->is_equality(atom->get_symbol()) ? sides_of(atom) : TermPair();
        auto e = sides.first != nullptr ? told_eqs_.find(sides) : told_eqs_.end();
        if (e != told_eqs_.end()) {
            std::vector<Term_ const*>& atoms = e->second;
            // The entry is shared by all told atoms over the same two sides, such as a = c and c =
            // a, so only this atom is taken out and the key goes when the list is empty.
            atoms.erase(std::remove(atoms.begin(), atoms.end(), atom), atoms.end());
            if (atoms.empty()) {
                told_eqs_.erase(sides);
            }
        }
    }
    // A backtrack may already have removed the node, and then the graph has nothing left to
    // retract. The bookkeeping above is done by then.
    if (egraph_->find_node(atom) == nullptr) {
        return;
    }
    log(4) << "retract_atom: " << atom->to_shallow_str() << endlog;
    egraph_->retract_atom(atom);
}

// The order of the tests matters: equalities are judged by their sides and if-then-else terms by
// their type before the general test calls interpreted symbols alien. Uninterpreted applications
// are never alien, and uninterpreted constants are alien only when their type has a finite domain.
bool EufSolverInterface::is_alien(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (term_manager->is_equality(s)) {
        return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
    }
    if (term_manager->is_term_ite(s, nullptr)) {
        return term_manager->is_finite_domain_type(s->get_output_type(), nullptr);
    }
    if (term_manager->is_interpreted(s)) {
        return true;
    }
    if (s->get_arity() > 0) {
        return false;
    }
    return term_manager->is_finite_domain_type(s->get_output_type(), nullptr);
}

void EufSolverInterface::new_decision_level()
{
    log(3) << "new decision level: " << endlog;
    // One checkpoint per level: level_ and the graph's checkpoint stack have to grow together,
    // because cancel_until turns a difference of levels into a number of checkpoints to undo.
    egraph_->push_checkpoint();
    ++level_;
}

void EufSolverInterface::cancel_until(int n)
{
    log(3) << "canceling until: " << n << endlog;
    unsigned target = static_cast<unsigned>(n);
    if (level_ >= target) {
        // The graph may hold fewer checkpoints than level_ counts, so level_ is lowered first and
        // no more is undone than exists. With level_ 5, depth 4 and target 2, level_ becomes 4 and
        // two checkpoints are undone.
        if (level_ > egraph_->checkpoint_depth()) {
            level_ = static_cast<unsigned>(egraph_->checkpoint_depth());
        }
        if (level_ > target) {
            egraph_->backtrack(level_ - target);
            level_ = target;
        }
    }
    // The queue carries no levels, so it is emptied whole, even when the graph had nothing to
    // backtrack.
    pending_.clear();
}

void EufSolverInterface::push_backtrack_point()
{
    ++backtrack_points_;
    egraph_->set_backtrack_keep_told_checkpoint_limit(static_cast<std::size_t>(backtrack_points_));
}

// Must pair with an earlier push: the counter is cast to an unsigned limit and may not fall below
// zero.
void EufSolverInterface::pop_backtrack_point()
{
    --backtrack_points_;
    egraph_->set_backtrack_keep_told_checkpoint_limit(static_cast<std::size_t>(backtrack_points_));
    drop_queued_lemmas();
}

bool EufSolverInterface::assume(TheoryLit lit)
{
    log(4) << "assume lit: " << outtlit{term_manager, lit} << endlog;
    pending_.push_back(lit);
    // Once the search asserts the literal itself, the copy received from another solver is
    // dropped. From then on explanations name the literal instead of asking that solver for its
    // reasons.
    auto it = received_eqs_.find(lit);
    if (it != received_eqs_.end()) {
        TheoryEq::destroy(it->second);
        received_eqs_.erase(lit);
    }
    return true;
}

bool EufSolverInterface::assume(TheoryEq* eq)
{
    Term_ const* e = make_interface_equality(term_manager, eq->first, eq->second);
    log(4) << "assume eq: " << e->to_shallow_str() << endlog;
    if (egraph_->find_node(e) != nullptr) {
        return true;
    }
    egraph_->tell_atom(e);
    TheoryLit key(e, false);
    // Copied because the caller's object may last only for this call, and copied before the map
    // slot is made, so that a failing copy leaves no null entry behind.
    TheoryEq* copy = eq->new_copy();
    // Keyed by the positive literal, which is how atoms_to_literals looks it up. A copy stored
    // earlier under this key is destroyed before it is overwritten.
    TheoryEq*& stored = received_eqs_[key];
    TheoryEq::destroy(stored);
    stored = copy;
    pending_.push_back(key);
    return true;
}

bool EufSolverInterface::check(bool approx)
{
    // The termination test runs only when literals are queued, so a check without new work does
    // not pay for it.
    if (!pending_.empty() && termination_test != nullptr) {
        (*termination_test)();
    }
    // The graph is checked before any literal goes in. If it is already in conflict, the queue
    // stays as it is.
    bool ok = egraph_->check();
    // Literals go in one at a time, in the order assumed, with a check after each, so the first
    // conflict stops the loop. The literals behind it stay queued until a later check or
    // cancel_until.
    while (!pending_.empty() && ok) {
        TheoryLit l = pending_.front();
        log(4) << "assume: " << outtlit{term_manager, l} << endlog;
        Term_ const* a = l.atom();
        // Backtracking may have removed the node of an atom told earlier, so the atom is told to
        // the graph again before it is constrained. told_atoms_ is not touched, as this is no new
        // registration.
        if (egraph_->find_node(a) == nullptr) {
            egraph_->tell_atom(a);
        }
        egraph_->push_constraint(a, !l.is_negated());
        pending_.pop_front();
        ok = egraph_->check();
    }
    log(4) << "check(" << (approx ? 1 : 0) << "): " << (ok ? 1 : 0) << endlog;
    if (!approx) {
        // The graph a full assignment leaves is checked whole, whatever the
        // checkpoints skipped.
        egraph_->check_invariants_if_changed();
    }
    if (approx && !ok && config_->dyn_ack != 0) {
        enqueue_dyn_ack_lemmas();
    }
    return ok;
}

// Appends to out and does not clear it. An equality received from another solver is replaced by
// the literals that explain it: if a = b came with the reasons x <= y and y <= x, the atoms p, a =
// b become p, x <= y, y <= x.
void EufSolverInterface::atoms_to_literals(std::vector<Term_ const*> const& atoms, bool first_negated,
                                           std::vector<TheoryLit>& out, dpll::proof::TheoryProof** proof)
{
    // Polarities first: a nested explanation may run another E-graph explanation.
    std::vector<bool> negated(atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        // The caller's flag concerns only the atom at index 0. The others take their polarity from
        // the E-graph's explanation.
        negated[i] = (i == 0 && first_negated) || egraph_->explained_negated(atoms[i]);
    }
    out.reserve(out.size() + atoms.size());
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (negated[i]) {
            out.push_back(TheoryLit(atoms[i], true));
            continue;
        }
        auto it = received_eqs_.find(TheoryLit(atoms[i], false));
        if (it == received_eqs_.end()) {
            out.push_back(TheoryLit(atoms[i], false));
            continue;
        }
        // A separate vector is needed because explain may clear its output, as EufEq does, which
        // would lose the literals gathered so far.
        std::vector<TheoryLit> nested;
        // A false result means the other side can no longer justify the equality. The explanation
        // would then be incomplete, so this is raised as an error and not skipped.
        if (!it->second->explain(nested, proof)) {
            throw error("internal error: a received equality can no longer be explained: " +
                        atoms[i]->to_shallow_str());
        }
        out.insert(out.end(), nested.begin(), nested.end());
    }
}

void EufSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    out.clear();
    explanation_atoms_.clear();
    proof::Proof::release(last_proof_);
    // Cleared right after the release, so an exception from the graph call cannot leave a pointer
    // that would be released again later.
    last_proof_ = nullptr;
    bool first_negated = false;
    last_proof_ = egraph_->get_conflict(explanation_atoms_, first_negated);
    // Runs before the conversion to literals, where nested explanations may make the E-graph
    // explain something else.
    if (egraph_->track_transitivity_) {
        enqueue_transitivity_lemmas();
    }
    atoms_to_literals(explanation_atoms_, first_negated, out, nullptr);
    Logger& l = log(4);
    // Printing the atoms builds strings, so the loop is skipped when nobody logs at this level.
    if (l.is_active()) {
        l << "get_conflict: [ ";
        for (TheoryLit t : out) {
            if (t.is_negated()) {
                l << "(not " << t.atom()->to_str() << ")";
            } else {
                l << t.atom()->to_str();
            }
            l << " ";
        }
        l << "]";
    }
    l << endlog;
}

proof::Proof* EufSolverInterface::get_conflict_proof()
{
    // The solver keeps its own reference until the next conflict or explanation, so the caller
    // gets an extra one. The result is null when no proof was produced.
    if (last_proof_ != nullptr) {
        last_proof_->retain();
    }
    return last_proof_;
}

TheoryLit EufSolverInterface::get_next_implied()
{
    Term_ const* atom = nullptr;
    bool negated = false;
    std::size_t position = 0;
    // Drains the graph's queue until a reportable literal turns up. Skipped entries are consumed
    // and not offered again by this loop.
    while (egraph_->get_next_implied(&atom, &negated, &position)) {
        TheoryLit l(atom, negated);
        // Terms of a class that were never told have no variable in the search.
        if (received_eqs_.find(l) != received_eqs_.end() || told_atoms_.find(atom) == told_atoms_.end()) {
            continue;
        }
        // The position is what get_explanation later passes back to the graph. If the atom is
        // implied again, the newer position overwrites the older one.
        implied_reasons_[atom] = position;
        log(4) << "get_next_implied: " << outtlit{term_manager, l} << endlog;
        return l;
    }
    return TheoryLit();
}

bool EufSolverInterface::get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out)
{
    // Without force nothing is computed, and both out and the last proof stay as they were.
    if (!force) {
        return false;
    }
    auto it = implied_reasons_.find(lit.atom());
    // Only literals handed out by get_next_implied have a recorded position, so asking about
    // another atom is an error.
    if (it == implied_reasons_.end()) {
        throw error("internal error: no implication recorded for " + lit.atom()->to_shallow_str());
    }
    explanation_atoms_.clear();
    proof::Proof::release(last_proof_);
    last_proof_ = nullptr;
    bool first_negated = false;
    last_proof_ =
        egraph_->get_implied_reason(lit.atom(), it->second, lit.is_negated(), explanation_atoms_, first_negated);
    out.clear();
    atoms_to_literals(explanation_atoms_, first_negated, out, nullptr);
    return true;
}

// The literal is ignored: the proof belongs to whichever explanation or conflict was computed
// last. Call it right after get_explanation for the same literal, before another request replaces
// the proof.
proof::Proof* EufSolverInterface::get_implied_proof(TheoryLit /*lit*/)
{
    if (last_proof_ != nullptr) {
        last_proof_->retain();
    }
    return last_proof_;
}

void EufSolverInterface::build_model(hsh::HashSet<Term_ const*> const& relevant)
{
    model_values_.clear(false);
    model_classes_.clear(false);
    std::vector<Term_ const*> reps;
    egraph_->get_all_representatives(reps);
    log(2) << "build_model - CONGRUENCE CLASSES:" << endlog;
    for (Term_ const* r : reps) {
        Logger& l = log(2);
        l << "---" << outtlit{term_manager, TheoryLit(r, false)} << "---\n";
        std::vector<Term_ const*> members;
        egraph_->get_congruence_class(r, members);
        // Relevant first, then constants, then if-then-else terms; the earliest wins a tie.
        Term_ const* v = r;
        bool v_relevant = relevant.find(r) != relevant.end();
        // Stops early once the candidate is both relevant and of arity 0, since no later member
        // could replace it.
        for (std::size_t i = 0; i < members.size() && !(v_relevant && v->get_arity() == 0); ++i) {
            Term_ const* m = members[i];
            bool m_relevant = relevant.find(m) != relevant.end();
            // Relevance outweighs the shape of the term. For an irrelevant representative f(x) and
            // members c (irrelevant), g(y) (relevant) and a relevant if-then-else, the candidate
            // moves from f(x) to c, then to g(y), then to the if-then-else.
            bool take = m_relevant && !v_relevant;
            if (m_relevant == v_relevant && v->get_arity() > 0) {
                take = m->get_arity() == 0 || (term_manager->is_term_ite(m->get_symbol(), nullptr) &&
                                               !term_manager->is_term_ite(v->get_symbol(), nullptr));
            }
            if (take) {
                v = m;
                v_relevant = m_relevant;
            }
        }
        for (Term_ const* m : members) {
            l << "EUF - " << outtlit{term_manager, TheoryLit(m, false)} << " ";
            model_values_[m] = v;
        }
        l << "EUF - " << "\n-------------------------" << endlog;
        // Done last because the move empties members. The key is the representative alone, so
        // get_model_congruence_class finds nothing for the other members of the class.
        model_classes_[r] = std::move(members);
    }
}

// Answers from the snapshot, so the result survives backtracking. Terms that were in no class at
// the last build_model give null.
Term_ const* EufSolverInterface::get_model_value(Term_ const* t)
{
    auto it = model_values_.find(t);
    return it == model_values_.end() ? nullptr : it->second;
}

std::vector<Term_ const*> const* EufSolverInterface::get_model_congruence_class(Term_ const* t) const
{
    auto it = model_classes_.find(t);
    // Points into the stored map, which the next build_model clears, so the pointer must not be
    // kept across that call.
    return it == model_classes_.end() ? nullptr : &it->second;
}

Term_ const* EufSolverInterface::get_representative(Term_ const* t) const
{
    // Asks the live graph and not the model snapshot, so the answer can change with each merge or
    // backtrack.
    Term_ const* r = egraph_->get_representative(t);
    return r == nullptr ? t : r;
}

void EufSolverInterface::build_abstract_model() {}

int EufSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    Term_ const* ra = egraph_->get_representative(a);
    Term_ const* rb = egraph_->get_representative(b);
    if (ra == nullptr || rb == nullptr) {
        return 2;
    }
    // Different classes only mean the terms have not been merged, not that they are known to
    // differ. This too reads the live graph.
    return ra == rb ? 0 : 1;
}

namespace {

// An adapter lives for one call only: the interpolator must not keep it, however the call ends.
struct ForgetClassifier {
    euf::Interpolator* i;
    // Doing this in a destructor covers the exit by exception as well as the normal return.
    ~ForgetClassifier() { i->set_classifier(nullptr); }
};

} // namespace

euf::Interpolator* EufSolverInterface::interpolator()
{
    // Made once and then kept, so solvers that never interpolate do not pay for it.
    if (interpolator_ == nullptr) {
        interpolator_ = new euf::Interpolator(term_manager, egraph_);
    }
    return interpolator_;
}

Term_ const* EufSolverInterface::get_theory_interpolant(euf::AbClassifier* classifier, proof::Proof* p)
{
    // The cast gives a null pointer when the proof is not an EUF node.
    return interpolator()->get_interpolant(classifier, dynamic_cast<euf::EqProof*>(p));
}

Term_ const* EufSolverInterface::get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p)
{
    euf::TheoryClassifierAdapter sides(classifier);
    // Declared after the adapter so that it is destroyed first: the interpolator lets go of the
    // classifier while the adapter still exists.
    ForgetClassifier forget{interpolator()};
    return get_theory_interpolant(&sides, p);
}

std::pair<proof::Proof*, proof::Proof*> EufSolverInterface::split_mixed_proof(euf::AbClassifier* classifier,
                                                                              proof::Proof* p, euf::EqSplitMap& map)
{
    return interpolator()->split_mixed_proof(classifier, dynamic_cast<euf::EqProof*>(p), map);
}

std::pair<proof::Proof*, proof::Proof*>
EufSolverInterface::split_mixed_proof(itp::TheoryAtomClassifier* classifier, proof::Proof* p, itp::EqItpMap& map)
{
    euf::TheoryClassifierAdapter sides(classifier);
    euf::EqItpMapAdapter splits(&map);
    // Declared last for the same reason: the classifier is reset before either adapter is
    // destroyed.
    ForgetClassifier forget{interpolator()};
    return split_mixed_proof(&sides, p, splits);
}

ExternalProof* EufSolverInterface::get_external_proof(ProofManager* manager, proof::Proof* p)
{
    return euf::ExternalProofExport::run(manager, p, term_manager->make_true());
}

TheorySolver::Stats EufSolverInterface::get_stats() const
{
    // Copied once, so all the reported numbers come from the same moment.
    euf::Solver::Stats const g = egraph_->stats;
    std::pair<const char*, std::uint64_t> const counters[] = {
        {"egraph nodes created", g.nodes_created},   {"egraph nodes deleted", g.nodes_deleted},
        {"num asserted equalities", g.asserted_eqs}, {"num asserted inequalities", g.asserted_neqs},
        {"num merges", g.merges},                    {"num merges undone", g.merges_undone},
        {"num atoms retold", g.atoms_retold},
    };
    Stats out;
    for (auto const& c : counters) {
        out.emplace_back(c.first, std::to_string(c.second));
    }
    // The list has seven entries, or nine when dynamic Ackermann is on, so readers should go by
    // the names and not by a fixed length.
    if (config_->dyn_ack != 0) {
        out.emplace_back("dynamic ackermann lemmas generated", std::to_string(dyn_ack_generated_));
        out.emplace_back("dynamic ackermann lemmas deleted", std::to_string(dyn_ack_deleted_));
    }
    return out;
}

// The map still owns the result. It is destroyed when the search assumes the same literal or when
// a newer copy replaces it, so it is only for immediate use.
TheoryEq* EufSolverInterface::get_teq(TheoryLit lit) const
{
    auto it = received_eqs_.find(lit);
    return it == received_eqs_.end() ? nullptr : it->second;
}

} // namespace bron
