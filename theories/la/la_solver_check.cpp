// The LA solver's check and what the search asks after it: conflicts,
// implied literals with lazily built explanations, and the solver's own
// lemmas (units for atoms true or false by themselves, equality splits, the
// integer layer's branch and bound).
#include <algorithm>

#include "dpll/dpll_proof.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/la/model_mutation.h"
#include "theory/theory_combination_chain.h"

namespace bron {

namespace {

// Literal of a term of a branch-and-bound clause: a not term is its argument, negated.
TheoryLit clause_literal(TermManager* tm, Term_ const* t)
{
    // Only the outermost not is taken off; the atom of a doubly negated term would itself be a not
    // term.
    if (t->get_symbol() == tm->get_not_symbol()) {
        return TheoryLit(t->get_child(0), true);
    }
    return TheoryLit(t, false);
}

} // namespace

// Pushes the queued constraints, solves over the rationals, and then lets the integer layer or the
// lemmas refine the answer. False means a conflict that get_conflict can fetch. True may also mean
// that lemmas are waiting, so has_lemmas has to be asked before the model is taken as final. With
// approx set, the delayed constraints and branch and bound are left out, and integer steps run
// only while the conflict counters favour them.
bool LaSolverInterface::check(bool approx)
{
    relaxed_model_ = false;
    drop_kept_delayed();
    // This conflict comes from an interface equality and needs no simplex. The queue stays as it
    // is, and get_conflict clears false_teq_, after which checks go on normally.
    if (false_teq_ != nullptr) {
        return false;
    }
    bool pushed = false;
    while (!assume_queue_.empty()) {
        const int k = assume_queue_.front();
        // Counted before the outcome is known, so a constraint whose push fails is included.
        ++pushed_at_level_;
        Logger& l = log(4);
        if (l.is_active()) {
            TheoryLit lit = mapper_.constraint_to_lit(k);
            if (lit != TheoryLit()) {
                l << "assume: " << outtlit{term_manager, lit};
            }
        }
        l << endlog;
        const bool ok = simplex_->push_constraint(k);
        assume_queue_.pop_front();
        if (laz_ != nullptr) {
            laz_->notify_pushed_constraint(k);
        }
        pushed = true;
        // The failing constraint has already left the queue and been announced to the integer
        // layer; those behind it stay queued.
        if (!ok) {
            break;
        }
    }
    bool r = simplex_->check(approx);
    // Delayed constraints are pushed for this complete check only; whatever
    // happens, including an interruption, they come off again.
    int delayed_pushed = 0;
    try {
        if (r && !approx && !delayed_queue_.empty()) {
            for (int32_t k : delayed_queue_) {
                // Negative entries are passed over without being counted, which keeps the pops
                // below equal to the pushes.
                if (k < 0) {
                    continue;
                }
                Logger& l = log(4);
                if (l.is_active()) {
                    l << "assume: " << outtlit{term_manager, mapper_.constraint_to_lit(k)};
                }
                l << endlog;
                r = push(k);
                // Counted before r is looked at: a push that fails has to be popped like the
                // others.
                ++delayed_pushed;
                if (!r) {
                    break;
                }
            }
        }
        // The short circuit keeps a failed push as the answer instead of asking the simplex again.
        r = r && simplex_->check(approx);
        log(4) << "check(" << (approx ? 1 : 0) << "): " << (r ? 1 : 0) << endlog;
        // Holds the rational answer, before the integer layer can turn r to false. It must be set
        // ahead of the has_lemmas calls below, which offer units and equality splits only when it
        // is true.
        last_check_sat_ = r;
        if (r && !approx && !euf_fragment_ && !pure_ignored_.empty()) {
            queue_unpure_splits();
        }
        ensure_integer_layer();
        // Set when the answer needs no further integer work; the counters, the clearing of
        // model_equations_ and the closing non-linear check are then skipped.
        bool done = false;
        if (laz_ == nullptr) {
            // Pending lemmas change the assignment before the answer stands.
            if (r && !approx && has_int_vars_ && !has_lemmas()) {
                check_integral_without_layer();
            }
        } else if (!r) {
            // Rational conflicts are weighed against laz_conflicts_ in approximate checks to
            // decide whether the integer layer gets a turn.
            ++la_conflicts_;
        } else if (has_lemmas()) {
            // The lemmas come first; the answer stays true.
        } else if (approx && static_cast<int32_t>(laz_conflicts_ - la_conflicts_) <= 0) {
            // With 5 integer and 7 rational conflicts the difference is -2 and the check ends
            // here. With 10 and 4 it is 6: the integer steps are skipped while laz_checks_ is 6 or
            // less and run when it is 20.
            done = true;
        } else if (approx && static_cast<int32_t>(laz_conflicts_ - la_conflicts_) >= static_cast<int64_t>(laz_checks_)) {
            // Integer steps have not paid off in approximate checks lately.
        } else if (laz_->model_is_integral()) {
            done = true;
            if (!approx) {
                check_nonlinear_or_throw();
            }
        } else {
            if (!approx) {
                // Has to come before the equality steps and branch and bound, since both are
                // handed this set. An approximate check works with the set as it stands.
                update_skipped_split_atoms();
            }
            // From 10000 variables on, the equality steps are left out, and a complete check goes
            // straight to branch and bound.
            if (constraint_mapper_.get_all_vars().size() < 10000) {
                if (!laz_->check_equalities()) {
                    ++laz_eq_conflicts_;
                    r = false;
                } else {
                    // 0 settles the check and 1 is a conflict; any other result leaves the
                    // question open for branch and bound.
                    const int s = laz_->check_substitute_equalities(skipped_split_atoms_, !approx);
                    if (s == 0) {
                        done = true;
                        if (!approx) {
                            check_nonlinear_or_throw();
                        }
                    } else if (s == 1) {
                        r = false;
                        ++laz_subst_conflicts_;
                    }
                }
            }
            if (!done) {
                // A conflict from the equality steps has made r false, so branch and bound is
                // skipped, yet it still counts in laz_conflicts_ and laz_checks_ below. An
                // approximate check only does this counting.
                if (r && !approx) {
                    r = laz_->branch_and_bound(skipped_split_atoms_, classifier);
                }
                if (!r) {
                    ++laz_conflicts_;
                }
                ++laz_checks_;
            }
        }
        if (!done) {
            if (!approx && (pushed || delayed_pushed > 0)) {
                model_equations_.clear();
            }
            // In a complete check, the paths that set done have made this call already.
            if (r && !approx) {
                check_nonlinear_or_throw();
            }
        }
    } catch (...) {
        for (; delayed_pushed > 0; --delayed_pushed) {
            pop();
        }
        throw;
    }
    // After a satisfiable complete check the delayed constraints stay pushed, so the simplex state
    // still includes them. Their number moves to kept_delayed_, and the zero makes the loop below
    // pop nothing; the next check begins by dropping them.
    if (r && !approx) {
        kept_delayed_ = delayed_pushed;
        delayed_pushed = 0;
    }
    for (; delayed_pushed > 0; --delayed_pushed) {
        pop();
    }
    return r;
}

void LaSolverInterface::check_nonlinear_or_throw()
{
#if BRON_MACOS_BUILD
    if (!mapper_.nonlinear_vars_.empty() && !check_nonlinear_model()) {
        throw error("sat, but with non-linear terms");
    }
#endif
}

// Stands in for the integer layer when it is off: a rational model that breaks integrality cannot
// be repaired here, so it raises an error instead of passing as satisfiable.
void LaSolverInterface::check_integral_without_layer()
{
    la::IntVarTest is_int{term_manager, &mapper_};
    for (int v : constraint_mapper_.get_all_vars()) {
        la::DNumber value;
        // Variables without a value are passed over. For the others both parts count: an integral
        // r() is still refused when d() is not zero.
        if (is_int(v) && simplex_->get_abstract_value(v, &value) &&
            (!value.d().is_zero() || !value.r().is_integral())) {
            throw error("integer layer off: the rational model gives the integer term " +
                        mapper_.term(v)->to_shallow_str() + " the value " + value.to_str());
        }
    }
    // An unsplit disequality over integers holds here only by the delta of a strict side.
    for (int k : simplex_->active_diseqs_) {
        Term_ const* atom = mapper_.constraint_to_lit(k).atom();
        la::RangeConstraint const& c = simplex_->constraints_[k];
        la::DNumber value;
        if (atom != nullptr && la::is_integer_atom(atom, term_manager) &&
            simplex_->get_abstract_value(c.var, &value) && la::full_cmp(value, c.bound) == 0) {
            throw error("integer layer off: the rational model meets the excluded value of " + atom->to_shallow_str());
        }
    }
}

// Appends the literals of the ids to out, which the callers clear first. An id that belongs to an
// interface equality is replaced by the literals explaining that equality, or keeps its own
// literal when explain declines. On false, out and the proof are only partly built and must not be
// used. A null proof pointer turns proof building off.
bool LaSolverInterface::ids_to_literals(std::vector<int> const& ids, std::vector<TheoryLit>& out,
                                        proof::Proof** proof, std::size_t limit)
{
    proof::TheoryCombinationChain* chain = nullptr;
    std::vector<TheoryLit> scratch;
    for (int k : ids) {
        auto teq = teq_by_constraint_.find(k);
        bool expanded = false;
        if (teq != teq_by_constraint_.end()) {
            dpll::proof::TheoryProof* eq_proof = nullptr;
            scratch.clear();
            if (teq->second->explain(scratch, proof != nullptr ? &eq_proof : nullptr)) {
                out.insert(out.end(), scratch.begin(), scratch.end());
                expanded = true;
                if (proof != nullptr) {
                    // The chain is made at the first expanded equality and wraps the proof passed
                    // in. When no equality is expanded, the caller's pointer stays unchanged,
                    // which get_explanation uses to tell the two cases apart.
                    if (chain == nullptr) {
                        chain = new proof::TheoryCombinationChain(new dpll::proof::TheoryProof(this, *proof));
                        *proof = chain;
                    }
                    chain->add_to_chain(teq->second->new_copy(), eq_proof);
                }
            }
        }
        if (!expanded) {
            out.push_back(mapper_.constraint_to_lit(k));
        }
        // Tested after each id, because one equality can add several literals at once; a size
        // equal to the limit is still accepted.
        if (out.size() > limit) {
            return false;
        }
    }
    return true;
}

// Takes the conflict from the interface equality if there is one, then from the integer layer, and
// otherwise from the simplex. Its proof is left in last_proof_ for get_conflict_proof.
void LaSolverInterface::get_conflict(std::vector<TheoryLit>& out)
{
    proof::Proof::release(last_proof_);
    last_proof_ = nullptr;
    if (false_teq_ != nullptr) {
        dpll::proof::TheoryProof* p = nullptr;
        out.clear();
        false_teq_->explain(out, proofs_ ? &p : nullptr);
        // The equality must be explained before it is destroyed, and the pointer cleared
        // afterwards, or every later check would fail at once.
        TheoryEq::destroy(false_teq_);
        false_teq_ = nullptr;
        last_proof_ = p;
        return;
    }
    std::vector<int> ids;
    char source = 'Q';
    proof::Proof* p = nullptr;
    if (laz_ != nullptr && laz_->get_conflict(ids)) {
        source = 'Z';
        if (proofs_) {
            p = laz_->get_conflict_proof();
        }
    } else {
        // The swap takes the ids out of the simplex, so this conflict can be read only once.
        std::swap(ids, simplex_->conflict_);
        if (proofs_) {
            p = simplex_->get_conflict_proof();
        }
    }
    out.clear();
    out.reserve(ids.size());
    // Set ahead of the translation, which may replace it in place by a chain. The largest size_t
    // as limit means the conflict is never cut short.
    last_proof_ = p;
    ids_to_literals(ids, out, proofs_ ? &last_proof_ : nullptr, static_cast<std::size_t>(-1));
    Logger& l = log(4);
    if (l.is_active()) {
        l << "get_conflict(" << source << "): [ ";
        for (TheoryLit t : out) {
            if (t.is_negated()) {
                l << "(not " << t.atom()->to_shallow_str() << ")";
            } else {
                l << t.atom()->to_shallow_str();
            }
            l << " ";
        }
        l << "]";
    }
    l << endlog;
}

proof::Proof* LaSolverInterface::get_conflict_proof()
{
    // The caller gets a reference of its own while last_proof_ keeps its own, unlike
    // get_lemma_proof, which gives its only one away.
    if (last_proof_ != nullptr) {
        last_proof_->retain();
    }
    return last_proof_;
}

// Hands out the simplex's implications one at a time and notes the id in last_implied_. The reason
// for it should be fetched through get_explanation before the next call moves that note on.
TheoryLit LaSolverInterface::get_next_implied()
{
    if (simplex_->impl_cursor_ >= simplex_->impl_count_) {
        last_implied_ = 0;
        return TheoryLit();
    }
    const int k = simplex_->implications_[simplex_->impl_cursor_].first;
    ++simplex_->impl_cursor_;
    last_implied_ = k;
    // Id 0 yields the empty literal, just like the end of the list, but the cursor has already
    // moved past it.
    if (k == 0) {
        return TheoryLit();
    }
    const TheoryLit lit = mapper_.constraint_to_lit(k);
    log(4) << "get_next_implied: " << outtlit{term_manager, lit} << endlog;
    return lit;
}

// Builds the reason of an implied literal on demand and keeps its ids and proof in explanations_.
// Without force, a reason longer than lazy_expl_threshold is refused with false; the entry
// survives, so a later call with force still gets it.
bool LaSolverInterface::get_explanation(TheoryLit lit, bool force, std::vector<TheoryLit>& out)
{
    const int k = mapper_.lit_to_constraint(lit);
    Expl& e = explanations_[k];
    if (k == last_implied_) {
        // The simplex hands its reason over once: later requests use the entry.
        e.ids.clear();
        simplex_->get_explanation(&e.ids, k);
        if (proofs_) {
            proof::Proof* p = simplex_->get_implication_proof(k);
            proof::Proof::release(e.proof);
            e.proof = p;
        }
        last_implied_ = 0;
    }
    const std::size_t limit = force ? static_cast<std::size_t>(-1) : config_->lazy_expl_threshold;
    // Counts ids before any expansion, while ids_to_literals counts literals. With a threshold of
    // 10, 8 ids pass here, but if one of them expands to 5 literals the total of 12 is refused
    // there.
    if (e.ids.size() > limit) {
        return false;
    }
    out.clear();
    out.reserve(e.ids.size());
    proof::Proof::release(last_proof_);
    last_proof_ = nullptr;
    proof::Proof* p = e.proof;
    // The additional reference is for the translation, which may put the proof into a chain. After
    // a successful swap, p holds the entry's former reference; after a refusal, it holds the
    // unfinished proof. Either way the release at the end gives back exactly one.
    if (p != nullptr) {
        p->retain();
    }
    const bool ok = ids_to_literals(e.ids, out, proofs_ ? &p : nullptr, limit);
    if (ok && p != e.proof) {
        // The chain over the interface equalities becomes the entry's proof.
        std::swap(p, e.proof);
    }
    proof::Proof::release(p);
    return ok;
}

proof::Proof* LaSolverInterface::get_implied_proof(TheoryLit lit)
{
    // Looked up with find so that asking creates no empty entry. The proof is there only once
    // get_explanation has filled the entry.
    auto e = explanations_.find(mapper_.lit_to_constraint(lit));
    proof::Proof* p = e != explanations_.end() ? e->second.proof : nullptr;
    if (p != nullptr) {
        p->retain();
    }
    return p;
}

// More than a query: it may fetch a branch-and-bound clause from the integer layer into
// bb_clause_, where get_lemma picks it up.
bool LaSolverInterface::has_lemmas()
{
    if (last_check_sat_ && (!pending_splits_.empty() || !unit_lemmas_.empty())) {
        return true;
    }
    if (laz_ == nullptr) {
        return false;
    }
    // A clause not yet collected answers at once, so it is neither replaced nor counted twice.
    if (!bb_clause_.empty()) {
        return true;
    }
    bool extended = false;
    if (!laz_->get_branch_and_bound_clause(bb_clause_, extended)) {
        return false;
    }
    ++(extended ? bb_extended_lemmas_ : bb_lemmas_);
    return true;
}

void LaSolverInterface::update_skipped_split_atoms()
{
    // The integer layer leaves out the atoms of equality splits; one that a
    // formula, an assumption or an all-SAT cube names binds the model while
    // it is named, and only then (a cube's atom is free again after it).
    if (polarity_checker == nullptr) {
        // Without a checker the set keeps what get_lemma put into it.
        return;
    }
    for (TheoryLit const& l : split_atoms_) {
        if (polarity_checker->is_input_atom(l.atom())) {
            skipped_split_atoms_.erase(l);
        } else {
            skipped_split_atoms_.insert(l);
        }
    }
}

// Returns one lemma per call: the branch-and-bound clause first, then a unit, then an equality
// split. has_lemmas should be asked beforehand, since it fetches the clause and this method throws
// when nothing is pending. The proof waits in last_proof_ for get_lemma_proof.
TheoryLemmaInfo LaSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    proof::Proof::release(last_proof_);
    last_proof_ = nullptr;
    TheoryLemmaInfo info;
    out.clear();
    if (!bb_clause_.empty()) {
        for (Term_ const* t : bb_clause_) {
            out.push_back(clause_literal(term_manager, t));
        }
        if (proofs_ && laz_ != nullptr) {
            // Literals are passed by position, with empty ones for those the clause lacks; the
            // first exists because the clause is not empty.
            last_proof_ = laz_->make_branch_and_bound_proof(out[0], out.size() > 1 ? out[1] : TheoryLit(),
                                                            out.size() == 3 ? out[2] : TheoryLit());
        }
        info.handle = const_cast<Term_*>(bb_clause_[0]);
        info.flags = TLEMMA_PROBLEM_CLAUSE | TLEMMA_NO_INTERFACE_SCAN | TLEMMA_CLASSIFY_ATOMS;
        info.dependency = out.size() == 3 ? out[0].atom() : nullptr;
        bb_clause_.clear();
        return info;
    }
    if (!unit_lemmas_.empty()) {
        const TheoryLit lit = unit_lemmas_.back();
        unit_lemmas_.pop_back();
        out.push_back(lit);
        if (proofs_) {
            la::LaUnitLemma* p = new la::LaUnitLemma();
            p->lit = lit;
            last_proof_ = p;
        }
        info.handle = const_cast<Term_*>(lit.atom());
        return info;
    }
    if (pending_splits_.empty()) {
        throw error("no LA lemma pending");
    }
    Term_ const* e = pending_splits_.back();
    pending_splits_.pop_back();
    // Removed from the set as well as the list, otherwise retract_lemma could not queue this
    // equality again.
    pending_split_set_.erase(e);
    ++num_equalities_split_;
    Term_ const* a = e->get_child(0);
    Term_ const* b = e->get_child(1);
    const bool simplify = term_manager->simplification_enabled;
    // Simplification could turn an inequality into some other term, while the clause and its proof
    // need exactly a <= b and b <= a. The former setting is restored on the exception path too.
    term_manager->set_simplification(false);
    Term_ const* le = nullptr;
    Term_ const* ge = nullptr;
    try {
        le = term_manager->make_leq(a, b);
        ge = term_manager->make_leq(b, a);
    } catch (...) {
        term_manager->set_simplification(simplify);
        throw;
    }
    term_manager->set_simplification(simplify);
    for (Term_ const* t : {le, ge}) {
        // An atom the mapper already knows is not marked as a split atom, so this split does not
        // make the integer layer leave it out.
        if (!mapper_.is_mapped(t) && split_info_.find(t) == split_info_.end()) {
            split_atoms_.insert(TheoryLit(t, false));
            skipped_split_atoms_.insert(TheoryLit(t, false));
            // The entry holds the equality's address in recast form; it has to be cast back before
            // it is used as a term.
            split_info_[t] = reinterpret_cast<SplitInfo>(e);
        }
    }
    // Either a = b holds or one of the two inequalities fails. With a = 2 and b = 5, the equality
    // and b <= a are false, so the third literal satisfies the clause.
    out.push_back(TheoryLit(e, false));
    out.push_back(TheoryLit(le, true));
    out.push_back(TheoryLit(ge, true));
    if (proofs_) {
        la::LaEqSplitLemma* p = new la::LaEqSplitLemma();
        p->eq = e;
        p->le = le;
        p->ge = ge;
        last_proof_ = p;
    }
    info.handle = const_cast<Term_*>(e);
    info.flags = TLEMMA_PROBLEM_CLAUSE | TLEMMA_NO_INTERFACE_SCAN | TLEMMA_DECISION_DEPENDENCY | TLEMMA_CLASSIFY_ATOMS;
    info.dependency = e;
    return info;
}

proof::Proof* LaSolverInterface::get_lemma_proof(void* /*handle*/)
{
    // The reference passes to the caller, and the cleared member keeps later calls from releasing
    // it; a second call returns null.
    proof::Proof* p = last_proof_;
    last_proof_ = nullptr;
    return p;
}

void LaSolverInterface::retract_lemma(void* handle)
{
    Term_ const* t = static_cast<Term_ const*>(handle);
    // The handle is the term get_lemma stored in its info. Only an equality with an entry in
    // split_info_ is queued again, and the set insertion prevents a second copy in the list.
    if (t != nullptr && term_manager->is_equality(t->get_symbol()) && split_info_.find(t) != split_info_.end() &&
        pending_split_set_.insert(t).second) {
        pending_splits_.push_back(t);
    }
}

} // namespace bron
