// The LA solver's atoms, assumptions and decision levels. Numbers (variables,
// constraint ids, slacks) go out and come back in stack order, which is why
// atoms must be retracted last told first. Assumed literals wait in queues and
// reach the simplex only at a check: the EUF-fragment queue while every atom
// is an equality between variables and numerals, the delayed queue for
// equalities over alien terms (pushed only for complete checks), the plain
// queue otherwise.
#include "theories/la/la_solver_interface.h"

#include <algorithm>

#include "itp/atom_classifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/interface_equality.h"
#include "theories/la/la_interpolator.h"

namespace bron {

LaSolverInterface::LaSolverInterface(Configuration::Theory::La* config, TermManager* tm)
    : TheorySolver(tm), config_(config), simplex_(nullptr), mapper_(tm), constraint_mapper_(&mapper_),
      euf_fragment_(config->detect_euf_fragment)
{
    // The proof flag sits two levels above the LA node in the configuration tree. With either
    // ancestor absent, proofs stay off.
    Configuration const* top = config->parent != nullptr ? config->parent->parent : nullptr;
    proofs_ = top != nullptr && top->proof_generation;
    simplex_ = new la::Solver(proofs_, 0);
    simplex_->deduction_level_ = config->deduction_enabled ? 2 : 0;
    // The cast to an unsigned type would turn a negative setting into a huge threshold, so
    // anything not above zero becomes 0.
    simplex_->pivoting_greedy_threshold_ =
        config->pivoting_greedy_threshold > 0 ? static_cast<uint64_t>(config->pivoting_greedy_threshold) : 0;
    simplex_->logger_ = logger;
    mapper_.set_logger(logger);
    constraint_mapper_.set_proof_logging(proofs_);
}

// The integer layer was built over simplex_, so it is deleted before the simplex. The keys of
// teq_info_ are the same TheoryEq copies that teq_by_constraint_ owns, so that table is emptied
// before the copies are destroyed.
LaSolverInterface::~LaSolverInterface()
{
    delete interpolator_;
    delete itp_mapper_;
    delete laz_;
    proof::Proof::release(last_proof_);
    for (auto& kv : explanations_) {
        proof::Proof::release(kv.second.proof);
    }
    delete simplex_;
    teq_info_.clear();
    for (auto& kv : teq_by_constraint_) {
        TheoryEq::destroy(kv.second);
    }
    TheoryEq::destroy(false_teq_);
}

const char* LaSolverInterface::get_name() const { return "la"; }

Logger& LaSolverInterface::log(int level)
{
    Logger& l = (*logger)("LA");
    l << loglevel(level);
    if (l.is_active()) {
        l << "LA - ";
    }
    return l;
}

void LaSolverInterface::set_logger(Logger* l)
{
    TheorySolver::set_logger(l);
    simplex_->logger_ = l;
    mapper_.set_logger(l);
    // The integer layer is created lazily and may not exist yet. One made later receives the
    // logger in ensure_integer_layer().
    if (laz_ != nullptr) {
        laz_->set_logger(l);
    }
}

void LaSolverInterface::set_termination_test(TerminationTest const* test)
{
    TheorySolver::set_termination_test(test);
    simplex_->termination_test_ = test;
    if (laz_ != nullptr) {
        laz_->set_termination_test(test);
    }
}

// Inequalities are recognised by their symbol alone. A binary equality is judged by the sort of
// its first side, and an equality with another arity is refused.
bool LaSolverInterface::should_handle(Term_ const* atom) const
{
    Symbol const* s = atom->get_symbol();
    if (s == term_manager->get_rat_leq_symbol() || s == term_manager->get_int_leq_symbol()) {
        return true;
    }
    if (!term_manager->is_equality(s) || atom->get_arity() != 2) {
        return false;
    }
    DataType const* type = atom->get_child(0)->get_symbol()->get_output_type();
    return type == term_manager->get_rational_type() || type == term_manager->get_integer_type();
}

// Tells whether the sum has an integer term that calls for integer reasoning. Rational terms and
// variables without a term are skipped, and so is an integer if-then-else whose branches are both
// numerals: a sum over ite(c, 3, 5) alone gives false, while adding an integer constant x gives
// true.
bool LaSolverInterface::check_int(la::LinearTerm const& t) const
{
    DataType const* type = nullptr;
    for (la::Equation::VarCoeff const& vc : t.sum) {
        Term_ const* x = mapper_.term(vc.var);
        if (x == nullptr || x->get_symbol()->get_output_type() != term_manager->get_integer_type()) {
            continue;
        }
        if (!term_manager->is_term_ite(x->get_symbol(), &type)) {
            return true;
        }
        // An if-then-else between numerals takes one of two values the search picks.
        if (!term_manager->is_number(x->get_child(1)->get_symbol(), nullptr) ||
            !term_manager->is_number(x->get_child(2)->get_symbol(), nullptr)) {
            return true;
        }
    }
    return false;
}

// Without a polarity checker the answer is false, so no atom is filtered and its split is queued
// as usual.
bool LaSolverInterface::only_positive(Term_ const* atom) const
{
    if (polarity_checker == nullptr || polarity_checker->polarity(atom) != 2) {
        return false;
    }
    // A false equality of two interface terms keeps their classes apart in
    // EUF, and the array reasoning reads past a write on it: ignored here, the
    // two would get one value (no input clause needs the negation).
    return !(term_manager->is_equality(atom->get_symbol()) && interface_terms_.count(atom->get_child(0)) != 0 &&
             interface_terms_.count(atom->get_child(1)) != 0);
}

void LaSolverInterface::queue_unpure_splits()
{
    // A lemma can give such an atom its negative sign while the negation
    // stays assigned: no search has to assume it again, so without its split
    // the model would put the two sides together against the false atom.
    auto keep = std::remove_if(pure_ignored_trail_.begin(), pure_ignored_trail_.end(),
                               [this](std::pair<Term_ const*, std::size_t> const& entry) {
                                   Term_ const* atom = entry.first;
                                   auto info = split_info_.find(atom);
                                   if (info != split_info_.end() && (info->second & SPLIT_DEFERRED) != 0) {
                                       if (only_positive(atom)) {
                                           return false;
                                       }
                                       queue_split(atom);
                                   }
                                   pure_ignored_.erase(atom);
                                   return true;
                               });
    pure_ignored_trail_.erase(keep, pure_ignored_trail_.end());
}

// Clearing SPLIT_DEFERRED records that the split has been asked for, so a later negative
// assumption does not ask again. The set keeps an atom from standing twice in pending_splits_.
void LaSolverInterface::queue_split(Term_ const* atom)
{
    auto info = split_info_.find(atom);
    if (info != split_info_.end()) {
        info->second &= ~static_cast<SplitInfo>(SPLIT_DEFERRED);
    }
    if (pending_split_set_.insert(atom).second) {
        pending_splits_.push_back(atom);
    }
}

// Looks up the theory equality over the same two sides as the atom. The side with the smaller id
// goes first, so a = b and b = a reach the same entry. The key lives on the stack and serves for
// the lookup alone.
LaSolverInterface::TeqTable::iterator LaSolverInterface::find_teq(Term_ const* atom)
{
    Term_ const* a = atom->get_child(0);
    Term_ const* b = atom->get_child(1);
    if (b->get_id() < a->get_id()) {
        std::swap(a, b);
    }
    TheoryEq key(a, b);
    return teq_info_.find(&key);
}

std::pair<bool, bool> LaSolverInterface::tell_atom(Term_ const* atom)
{
    drop_kept_delayed();
    if (!should_handle(atom)) {
        return {false, false};
    }
    log(4) << "tell_atom: " << atom->to_shallow_str() << endlog;
    const bool is_eq = term_manager->is_equality(atom->get_symbol());
    // Read before mapping, so that retract_atom() knows where this atom's new variables begin. If
    // the next number is 7 and the atom brings two new terms, they get 7 and 8, and retraction
    // frees from 7 upward.
    const int first_var = mapper_.next_var_;
    la::LinearTerm lt;
    // A refused atom (an unsupported term) leaves nothing behind: the mapper gives its numbers back.
    const int id = mapper_.map_term(atom, false, &lt, true);
    tell_trail_.emplace_back(atom, first_var);
    // A linear form that is already decided fixes the literal: a trivially true atom yields itself
    // as a unit lemma, a trivially false one its negation.
    if (lt.is_true()) {
        unit_lemmas_.push_back(TheoryLit(atom, false));
    } else if (lt.is_false()) {
        unit_lemmas_.push_back(TheoryLit(atom, true));
    }
    constraint_mapper_.tell_constraint(simplex_, id, lt);
    simplex_->constraints_[id].flags &= ~static_cast<uint8_t>(la::RangeConstraint::INTERNAL);
    bool split = false;
    if (is_eq) {
        const bool is_int = check_int(lt);
        has_int_vars_ = has_int_vars_ || is_int;
        // A split equality gets one constraint, for its positive literal. Its negation has none:
        // assume() ignores that literal and relies on the split. Mixed atoms are excluded when a
        // classifier is present, and they get a constraint for the negation like an inequality
        // does.
        if ((is_int || config_->split_rat_eq) && (classifier == nullptr || !classifier->term_is_mixed(atom))) {
            split = true;
            split_info_[atom] = SPLIT_EQ | SPLIT_DEFERRED;
            const bool filter = config_->pure_equality_filtering ||
                                (config_->parent != nullptr && config_->parent->pure_literal_filtering);
            // The split stays deferred while the equality can occur only positively under
            // filtering, or while the EUF fragment holds. In the first case a negative assumption
            // or queue_unpure_splits() can still bring it up, in the second the end of the
            // fragment does.
            if (!(filter && only_positive(atom)) && !euf_fragment_) {
                queue_split(atom);
            }
        }
    }
    // Without a split the negation needs its own constraint, told now so that both polarities can
    // be assumed. It is mapped after the positive one, and retract_atom() takes the two back in
    // the opposite order.
    if (!split) {
        if (!has_int_vars_) {
            has_int_vars_ = check_int(lt);
        }
        la::LinearTerm neg;
        const int neg_id = mapper_.map_term(atom, true, &neg, true);
        constraint_mapper_.tell_constraint(simplex_, neg_id, neg);
        simplex_->constraints_[neg_id].flags &= ~static_cast<uint8_t>(la::RangeConstraint::INTERNAL);
    }
    // Uninterpreted constants and if-then-else terms count as plain, other terms as alien. The
    // constraint of the first atom with an alien term is remembered: atoms are retracted last
    // first, so once that one goes, the atoms told after it are gone too and the flag can be
    // cleared.
    if (!has_alien_terms_) {
        for (la::Equation::VarCoeff const& vc : lt.sum) {
            Term_ const* x = mapper_.term(vc.var);
            if (x == nullptr) {
                continue;
            }
            Symbol const* s = x->get_symbol();
            const bool plain = (term_manager->is_constant(s) && !term_manager->is_interpreted(s)) ||
                               term_manager->is_term_ite(s, nullptr);
            if (!plain) {
                has_alien_terms_ = true;
                alien_constraint_ = id;
                break;
            }
        }
    }
    // The fragment survives as long as each side of an equality is a numeral or has a variable in
    // the mapper. The first atom that breaks this is remembered in euf_fragment_end_, and its
    // retraction restores the fragment.
    if (euf_fragment_) {
        bool stays = is_eq;
        for (std::uint64_t i = 0; stays && i < 2; ++i) {
            Term_ const* side = atom->get_child(i);
            stays = term_manager->is_number(side->get_symbol(), nullptr) || mapper_.variable(side, true) != 0;
        }
        if (!stays) {
            euf_fragment_ = false;
            euf_fragment_end_ = id;
            // The queueing above was held back because the fragment still stood at that point, so
            // the split is requested here.
            if (split) {
                queue_split(atom);
            }
            push_euf_fragment();
        }
    }
    // Marks atoms whose equality EUF had already handed over as a theory equality. For these,
    // assume() and activate_theory_eq() switch the theory equality off and on, so that the same
    // fact is not pushed twice.
    if (is_eq && find_teq(atom) != teq_info_.end()) {
        teq_atom_constraints_.insert(id);
    }
    return {true, true};
}

void LaSolverInterface::retract_atom(Term_ const* atom)
{
    drop_kept_delayed();
    log(4) << "retract_atom: " << atom->to_shallow_str() << endlog;
    if (tell_trail_.empty() || tell_trail_.back().first != atom) {
        // Numbers go back in stack order: another atom's would be freed.
        throw error("internal error: LA atom retracted out of telling order: " + atom->to_shallow_str());
    }
    auto info = split_info_.find(atom);
    const int id = mapper_.lit_to_constraint(TheoryLit(atom, false));
    const bool split_eq = info != split_info_.end() && (info->second & SPLIT_EQ) != 0;
    // A split equality owns one constraint, another atom two. Taking the smaller number makes sure
    // neither of the two is still on the simplex stack or in a queue when it is retracted.
    unstack_constraints_from(split_eq ? id : std::min(id, mapper_.lit_to_constraint(TheoryLit(atom, true))));
    if (split_eq) {
        // Constraints numbered above this one, such as theory equalities taken after the atom was
        // told, must go first because numbers are given back from the top.
        retract_internal_constraints_upto(id);
        if (laz_ != nullptr) {
            laz_->retract_constraint(id);
        }
        constraint_mapper_.retract_constraint(simplex_, id);
        split_info_.erase(atom);
    } else {
        const int neg_id = mapper_.lit_to_constraint(TheoryLit(atom, true));
        retract_internal_constraints_upto(neg_id);
        if (laz_ != nullptr) {
            laz_->retract_constraint(neg_id);
            laz_->retract_constraint(id);
        }
        constraint_mapper_.retract_constraint(simplex_, neg_id);
        constraint_mapper_.retract_constraint(simplex_, id);
        if (info != split_info_.end()) {
            // For a split equality the entry holds flags. For an atom made by a split it holds the
            // address of the equality it came from. Marking that equality deferred again lets its
            // next negative assumption request a new split.
            Term_ const* eq = reinterpret_cast<Term_ const*>(info->second);
            split_info_.erase(atom);
            auto origin = split_info_.find(eq);
            if (origin != split_info_.end()) {
                origin->second |= SPLIT_DEFERRED;
            }
            split_atoms_.erase(TheoryLit(atom, false));
            skipped_split_atoms_.erase(TheoryLit(atom, false));
        }
    }
    // Its unit lemma, if not yet handed out, would bring the atom back.
    unit_lemmas_.erase(std::remove_if(unit_lemmas_.begin(), unit_lemmas_.end(),
                                      [atom](TheoryLit const& l) { return l.atom() == atom; }),
                       unit_lemmas_.end());
    // Unmapped only now, because the steps above still ask the mapper for the atom's constraint
    // numbers.
    mapper_.unmap_term(atom);
    const int v = tell_trail_.back().second;
    tell_trail_.pop_back();
    // A freed number goes to the next new term: a value left from its old
    // term would be that term's (an integer constraining nothing kept a
    // real's fraction in the model).
    for (int x = v; x < mapper_.next_var_; ++x) {
        // A basic variable's value follows from its row, and a variable with a non-empty column
        // takes part in other rows. Resetting either would break the tableau's equations, so only
        // a variable that occurs in no row is reset.
        if (!simplex_->tableau_.is_basic(x) && !simplex_->tableau_.is_eliminated(x) &&
            simplex_->tableau_.get_col(x).empty()) {
            simplex_->reset_value(x);
        }
    }
    if (mapper_.next_var_ - 1 >= v) {
        mapper_.free_vars_upto(v);
    }
    constraint_mapper_.free_vars_upto(v);
    if (has_alien_terms_ && id == alien_constraint_) {
        has_alien_terms_ = false;
        alien_constraint_ = -1;
    }
    if (!euf_fragment_ && id == euf_fragment_end_) {
        euf_fragment_ = true;
        euf_fragment_end_ = -1;
    }
    if (term_manager->is_equality(atom->get_symbol())) {
        for (std::size_t i = pending_splits_.size(); i-- > 0;) {
            if (pending_splits_[i] == atom) {
                pending_splits_.erase(pending_splits_.begin() + static_cast<long>(i));
                break;
            }
        }
        pending_split_set_.erase(atom);
        // pure_ignored_ and its trail hold the same atoms, so a successful erase from the set
        // guarantees that the search in the trail finds an entry.
        if (pure_ignored_.erase(atom) != 0) {
            auto at = std::find_if(pure_ignored_trail_.begin(), pure_ignored_trail_.end(),
                                   [atom](std::pair<Term_ const*, std::size_t> const& e) { return e.first == atom; });
            pure_ignored_trail_.erase(at);
        }
        teq_atom_constraints_.erase(id);
    }
}

// Constraints taken at level 0 (equalities EUF derives from root facts over
// terms of a backtrack point) stay in the simplex through the pop's
// backtracking: before their numbers are retracted they come off the stack
// and out of the queues, and the survivors above them go back at their levels.
void LaSolverInterface::unstack_constraints_from(int id)
{
    drop_kept_delayed();
    // The -1 level markers in the queues compare below any constraint number, so they survive this
    // filter and the levels stay intact.
    const auto stale = [id](int32_t k) { return k >= id; };
    assume_queue_.erase(std::remove_if(assume_queue_.begin(), assume_queue_.end(), stale), assume_queue_.end());
    delayed_queue_.erase(std::remove_if(delayed_queue_.begin(), delayed_queue_.end(), stale), delayed_queue_.end());
    euf_queue_.erase(std::remove_if(euf_queue_.begin(), euf_queue_.end(), stale), euf_queue_.end());
    // Found without a scan: a pop calls this for each atom it retracts, over
    // every constraint taken at level 0.
    const std::size_t from = simplex_->first_stacked_from(id);
    if (from == static_cast<std::size_t>(simplex_->constraint_stack_end() - simplex_->constraint_stack_begin())) {
        return;
    }
    // Gives the number of constraints pushed at a level: finished levels are in
    // level_pushed_counts_, the current one is in pushed_at_level_. With counts {2, 1} and 3
    // pushed at the current level, levels 0, 1 and 2 hold 2, 1 and 3 of the six stacked
    // constraints.
    const auto count = [this](std::size_t level) -> int32_t& {
        return level < level_pushed_counts_.size() ? level_pushed_counts_[level] : pushed_at_level_;
    };
    std::size_t level = level_pushed_counts_.size();
    std::vector<std::pair<int, std::size_t>> kept;
    while (static_cast<std::size_t>(simplex_->constraint_stack_end() - simplex_->constraint_stack_begin()) > from) {
        // Going down the stack, a level whose count has reached zero is used up, so the next
        // constraint belongs to the nearest lower level that still has some. In the example above,
        // popping down to position 1 takes three from level 2, one from level 1 and one from level
        // 0.
        while (level > 0 && count(level) == 0) {
            --level;
        }
        --count(level);
        const int k = simplex_->pop_constraint();
        if (laz_ != nullptr) {
            laz_->pop_constraint(k);
        }
        if (k < id) {
            kept.emplace_back(k, level);
        }
    }
    // The survivors were collected from the top down, so walking backwards pushes them in their
    // old order. Each one is counted at its old level again, and a later cancel_until() then pops
    // the right number.
    for (std::size_t i = kept.size(); i-- > 0;) {
        ++count(kept[i].second);
        push(kept[i].first);
    }
}

// Frees the constraints numbered above id, highest first, and keeps id itself: with id 10 and next
// number 13, 12 and 11 go.
void LaSolverInterface::retract_internal_constraints_upto(int id)
{
    drop_kept_delayed();
    for (int k = mapper_.next_constraint_ - 1; k > id; --k) {
        auto teq = teq_by_constraint_.find(k);
        if (teq != teq_by_constraint_.end()) {
            TheoryEq* eq = teq->second;
            // The table's key is the very object destroyed below, so the entry goes first. The
            // mapper also still needs the equality to unmap it, which is why destroying it comes
            // last.
            teq_info_.erase(eq);
            teq_by_constraint_.erase(k);
            if (laz_ != nullptr) {
                laz_->retract_constraint(k);
            }
            constraint_mapper_.retract_constraint(simplex_, k);
            mapper_.unmap_teq(eq);
            TheoryEq::destroy(eq);
        } else {
            if (laz_ != nullptr) {
                laz_->retract_constraint(k);
            }
            constraint_mapper_.retract_constraint(simplex_, k);
            mapper_.free_constraint(k);
        }
    }
}

bool LaSolverInterface::is_delay_plain(Term_ const* t) const
{
    Symbol const* s = t->get_symbol();
    return (term_manager->is_constant(s) && !term_manager->is_interpreted(s)) || term_manager->is_term_ite(s, nullptr);
}

// The literal is only queued here and nothing reaches the simplex yet, so the result is true in
// every case.
bool LaSolverInterface::assume(TheoryLit lit)
{
    drop_kept_delayed();
    Term_ const* atom = lit.atom();
    auto info = split_info_.find(atom);
    if (info != split_info_.end() && (info->second & SPLIT_EQ) != 0 && lit.is_negated()) {
        log(4) << "ignoring: " << outtlit{term_manager, lit} << endlog;
        if ((info->second & SPLIT_DEFERRED) != 0) {
            if (!euf_fragment_ && !only_positive(atom)) {
                queue_split(atom);
            } else if (pure_ignored_.insert(atom).second) {
                pure_ignored_trail_.emplace_back(atom, level_pushed_counts_.size() + euf_levels_);
            }
        }
        return true;
    }
    bool delay = false;
    if (config_->delay_alien && term_manager->is_equality(atom->get_symbol())) {
        Term_ const* l = atom->get_child(0);
        Term_ const* r = atom->get_child(1);
        const bool a = is_alien(l);
        const bool b = is_alien(r);
        // Delayed are equalities between two alien terms, or between an alien term and a plain
        // one. An alien term against something that is neither, such as an interpreted constant,
        // goes to the plain queue.
        delay = (a && b) || (a && !b && is_delay_plain(r)) || (b && !a && is_delay_plain(l));
    }
    const int k = mapper_.lit_to_constraint(lit);
    if (euf_fragment_) {
        euf_queue_.push_back(k);
    } else if (delay) {
        delayed_queue_.push_back(k);
    } else {
        assume_queue_.push_back(k);
    }
    if (teq_atom_constraints_.count(k) != 0) {
        auto entry = find_teq(atom);
        if (entry != teq_info_.end()) {
            // The atom's own constraint now carries the fact, so the low bit is cleared and the
            // theory equality will not be pushed as well. Backtracking sets it again through
            // activate_theory_eq().
            entry->second &= ~static_cast<std::uintptr_t>(1);
        }
    }
    return true;
}

// Creates the integer layer on first need, and may be called repeatedly. The factory can return
// null, in which case the solver goes on without a layer.
void LaSolverInterface::ensure_integer_layer()
{
    if (laz_ == nullptr && has_int_vars_ && config_->laz_enabled) {
        laz_ = la::make_integer_layer(config_, term_manager, logger, simplex_, &mapper_, &constraint_mapper_);
        if (laz_ != nullptr && termination_test != nullptr) {
            laz_->set_termination_test(termination_test);
        }
        if (laz_ == nullptr) {
            return;
        }
        laz_->set_backtrack_depth(btpoint_depth_);
        // Equalities from theory combination taken before the layer existed
        // have no atom that would give their linear terms.
        for (auto const& kv : teq_by_constraint_) {
            la::LinearTerm lt;
            // The linear term is handed over only if the equality still maps to the constraint
            // number it is filed under.
            if (mapper_.map_teq(kv.second, &lt) == kv.first) {
                laz_->set_linear_term(kv.first, lt);
            }
        }
    }
}

// Returns false when the simplex is already in conflict or when the equality is plainly false,
// true otherwise, also for sorts that are ignored. The argument stays with the caller: what must
// outlive the call is stored as a copy.
bool LaSolverInterface::assume(TheoryEq* eq)
{
    drop_kept_delayed();
    // Taken even before an atom brought an alien term: EUF may equate
    // arithmetic terms no atom mentions (a read and that read plus one
    // through a store), and dropping that equality answered sat wrongly.
    if (simplex_->in_conflict_) {
        return false;
    }
    std::deque<int32_t>& target = euf_fragment_ ? euf_queue_ : config_->delay_alien ? delayed_queue_ : assume_queue_;
    auto known = teq_info_.find(eq);
    if (known != teq_info_.end()) {
        // The low bit tells whether the equality may be pushed, the remaining bits are its
        // constraint number. It is clear while the equality's atom has been assumed, and then
        // there is nothing to add.
        if ((known->second & 1) != 0) {
            target.push_back(static_cast<int32_t>(known->second >> 1));
        }
        return true;
    }
    DataType const* type = eq->first->get_symbol()->get_output_type();
    if (type != term_manager->get_integer_type() && type != term_manager->get_rational_type()) {
        return true;
    }
    Term_ const* e = term_manager->make_equal(eq->first, eq->second);
    // Without on-the-fly simplification 1 = 2 stays a term: the canonical form decides it.
    Term_ const* canonical = make_interface_equality(term_manager, eq->first, eq->second);
    if (e == term_manager->make_true() || canonical == term_manager->make_true()) {
        return true;
    }
    if (e == term_manager->make_false() || canonical == term_manager->make_false()) {
        TheoryEq::destroy(false_teq_);
        false_teq_ = eq->new_copy();
        return false;
    }
    // Zero means the equality has no atom with a constraint. Otherwise no second constraint is
    // told for it.
    if (mapper_.lit_to_constraint(TheoryLit(e, false)) != 0) {
        return true;
    }
    Logger& l = log(4);
    if (l.is_active()) {
        // The full text of a deep read-over-write term is long: built only when shown.
        l << "assume theory eq: " << eq->to_str();
    }
    l << endlog;
    la::LinearTerm lt;
    const int k = mapper_.map_teq(eq, &lt);
    TheoryEq* copy = eq->new_copy();
    auto old = teq_by_constraint_.find(k);
    // The mapper may give a number that still has a record here. The old equality leaves teq_info_
    // before it is destroyed, since it serves as a key there.
    if (old != teq_by_constraint_.end()) {
        teq_info_.erase(old->second);
        TheoryEq::destroy(old->second);
        old->second = copy;
    } else {
        teq_by_constraint_[k] = copy;
    }
    // The number and the flag share one word: constraint 12 is stored as 25, becomes 24 while
    // switched off, and shifting right by one gives 12 in both cases.
    teq_info_.insert(std::make_pair(copy, static_cast<std::uintptr_t>(k) * 2 + 1));
    constraint_mapper_.tell_constraint(simplex_, k, lt);
    simplex_->constraints_[k].flags |= la::RangeConstraint::INTERNAL;
    ensure_integer_layer();
    if (laz_ != nullptr) {
        laz_->set_linear_term(k, lt);
    }
    target.push_back(k);
    return true;
}

// Undoes the switch-off made when an atom was assumed, once that atom's constraint leaves the
// stack or a queue. Constraints that were not marked by tell_atom() are left alone.
void LaSolverInterface::activate_theory_eq(int k)
{
    if (teq_atom_constraints_.count(k) == 0) {
        return;
    }
    auto entry = find_teq(mapper_.constraint_to_lit(k).atom());
    if (entry != teq_info_.end()) {
        entry->second |= 1;
    }
}

void LaSolverInterface::push_backtrack_point()
{
    drop_kept_delayed();
    simplex_->initialize();
    ++btpoint_depth_;
    if (laz_ != nullptr) {
        laz_->set_backtrack_depth(btpoint_depth_);
    }
}

void LaSolverInterface::pop_backtrack_point()
{
    // The branch-and-bound lemma taken from the integer layer but not yet
    // handed out may name terms of the popped point: it goes, as the
    // layer's own pending one does.
    bb_clause_.clear();
    if (btpoint_depth_ > 0) {
        --btpoint_depth_;
    }
    if (laz_ != nullptr) {
        laz_->set_backtrack_depth(btpoint_depth_);
    }
}

// Inside the EUF fragment a level is just a -1 marker in euf_queue_, and the simplex counts stay
// untouched. Outside it, the current count is saved and restarted at zero, and the delayed queue
// gets a marker of its own.
void LaSolverInterface::new_decision_level()
{
    drop_kept_delayed();
    if (euf_fragment_) {
        euf_queue_.push_back(-1);
        ++euf_levels_;
        return;
    }
    level_pushed_counts_.push_back(pushed_at_level_);
    pushed_at_level_ = 0;
    if (config_->delay_alien) {
        ++delayed_levels_;
        delayed_queue_.push_back(-1);
    }
}

// The integer layer is notified even if the simplex reports a conflict, because the constraint is
// on the stack anyway and popping it will also be reported to the layer.
bool LaSolverInterface::push(int k)
{
    const bool ok = simplex_->push_constraint(k);
    if (laz_ != nullptr) {
        laz_->notify_pushed_constraint(k);
    }
    return ok;
}

// Takes off the delayed constraints a check left on top of the stack. Methods that change the
// stack, the queues or the numbering call it first: pop() does not touch the level counts, so a
// counted pop made before this would remove the wrong constraints.
void LaSolverInterface::drop_kept_delayed()
{
    for (; kept_delayed_ > 0; --kept_delayed_) {
        pop();
    }
}

void LaSolverInterface::pop()
{
    const int k = simplex_->pop_constraint();
    if (laz_ != nullptr) {
        laz_->pop_constraint(k);
    }
}

void LaSolverInterface::cancel_until(int level)
{
    drop_kept_delayed();
    model_equations_.clear();
    const auto levels = [this] { return level_pushed_counts_.size() + euf_levels_; };
    // Entries are in order of their levels, so removal stops at the first one from a level that
    // stays.
    while (!pure_ignored_trail_.empty() && pure_ignored_trail_.back().second > static_cast<std::size_t>(level)) {
        pure_ignored_.erase(pure_ignored_trail_.back().first);
        pure_ignored_trail_.pop_back();
    }
    if (euf_fragment_) {
        // Fragment levels lie above the simplex levels, so they are undone first. For each one the
        // queue is emptied down to and including its -1 marker.
        while (euf_levels_ > 0 && static_cast<std::size_t>(level) < levels()) {
            while (!euf_queue_.empty()) {
                const int32_t k = euf_queue_.back();
                euf_queue_.pop_back();
                if (k == -1) {
                    break;
                }
            }
            --euf_levels_;
        }
    }
    if (static_cast<std::size_t>(level) < level_pushed_counts_.size()) {
        while (level_pushed_counts_.size() > static_cast<std::size_t>(level)) {
            // Pops what the current level pushed, then makes the level below current by restoring
            // its count. With counts {2, 1}, 3 pushed now and target level 1, three constraints
            // go, the count becomes 1 and {2} remains.
            for (; pushed_at_level_ > 0; --pushed_at_level_) {
                const int k = simplex_->pop_constraint();
                if (laz_ != nullptr) {
                    laz_->pop_constraint(k);
                }
                auto teq = teq_by_constraint_.find(k);
                // An equality no longer in teq_info_ is kept just for its constraint on the stack,
                // so its record is freed when that constraint is popped.
                if (teq != teq_by_constraint_.end() && teq_info_.find(teq->second) == teq_info_.end()) {
                    TheoryEq::destroy(teq->second);
                    teq_by_constraint_.erase(k);
                }
                activate_theory_eq(k);
            }
            pushed_at_level_ = level_pushed_counts_.back();
            level_pushed_counts_.pop_back();
        }
        // This queue has no level markers, so it is dropped as a whole when a simplex level is
        // undone. Theory equalities that its entries had switched off are enabled again.
        while (!assume_queue_.empty()) {
            activate_theory_eq(assume_queue_.back());
            assume_queue_.pop_back();
        }
    }
    while (delayed_levels_ > static_cast<uint64_t>(level)) {
        while (!delayed_queue_.empty()) {
            const int32_t k = delayed_queue_.back();
            delayed_queue_.pop_back();
            if (k == -1) {
                break;
            }
            activate_theory_eq(k);
        }
        --delayed_levels_;
    }
    TheoryEq::destroy(false_teq_);
    // Reset to null so that the next cancel_until() or the destructor does not destroy the same
    // copy twice.
    false_teq_ = nullptr;
}

} // namespace bron
