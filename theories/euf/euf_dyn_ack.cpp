// Dynamic Ackermann lemmas: a congruence that keeps showing up in conflicts
// is handed to the search as the clause "equal arguments imply equal
// applications", so the search can learn over the argument equalities
// instead of rediscovering the congruence in every conflict. Transitivity
// lemmas do the same for two equalities chained in conflicts.
#include <algorithm>
#include <cstddef>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_solver_interface.h"

namespace bron {

namespace {

// The handle given to the search is the lemma id in pointer form. It points at nothing and must
// not be dereferenced; id_of turns it back into the key of dyn_ack_lemmas_ or trans_lemmas_.
void* handle_of(std::size_t id) { return reinterpret_cast<void*>(id); }

std::size_t id_of(void* handle) { return reinterpret_cast<std::size_t>(handle); }

} // namespace

std::uint64_t EufSolverInterface::dyn_ack_hash_eq::operator()(std::pair<Term_ const*, Term_ const*> const& p) const
{
    // The first id fills the upper 32 bits and the second the lower, so order matters: ids (3, 5)
    // give 12884901893, ids (5, 3) give 21474836483. make_dyn_ack_lemma uses both orders of a pair
    // as separate keys.
    return (static_cast<std::uint64_t>(p.first->get_id()) << 32) + static_cast<std::uint64_t>(p.second->get_id());
}

void EufSolverInterface::add_dyn_ack_tag(SymbolTag::tag tag)
{
    // The list stays free of duplicates, so adding a tag twice changes nothing.
    for (SymbolTag::tag t : dyn_ack_tags_) {
        if (t == tag) {
            return;
        }
    }
    dyn_ack_tags_.push_back(tag);
}

void EufSolverInterface::enqueue_dyn_ack_lemmas()
{
    // The limit is compared with the lemmas already handed out, not with those waiting in the
    // queue. Zero lets the scan run whatever their number.
    if (config_->dyn_ack_limit != 0 && active_dyn_ack_lemmas_ >= config_->dyn_ack_limit) {
        return;
    }
    std::vector<TermPair> const& used = egraph_->used_congruences_;
    std::size_t n = used.size();
    // In mode 1 at most one congruence of the conflict counts: the first recorded, and only if
    // congruence_at_top_ is set. Other modes count them all.
    if (config_->dyn_ack == 1) {
        n = egraph_->congruence_at_top_ && n > 0 ? 1 : 0;
    }
    for (std::size_t i = 0; i < n; ++i) {
        TermPair const& p = used[i];
        DynAckInfo& info = dyn_ack_info_[p];
        // The test is for equality, so a candidate passes once, when its count reaches the
        // threshold. With a threshold of 3 the third sighting passes and the fourth, at 4, does
        // not. An active lemma is no longer counted.
        if (info.active || ++info.count != config_->dyn_ack_threshold) {
            continue;
        }
        Symbol const* s = p.first->get_symbol();
        // Uninterpreted functions qualify at once; other symbols need a tag registered through
        // add_dyn_ack_tag. As the count has already moved on, a rejected pair is not tested again
        // at its next sighting.
        bool eligible = term_manager->is_uninterpreted_function(s);
        for (std::size_t k = 0; !eligible && k < dyn_ack_tags_.size(); ++k) {
            eligible = term_manager->get_tag(s) == dyn_ack_tags_[k];
        }
        if (eligible) {
            dyn_ack_queue_.push_back(p);
        }
    }
}

// True for an atom told to this solver whose positive literal is not among the received
// equalities. The second argument of TheoryLit is the negation, so false asks for the equality
// itself.
bool EufSolverInterface::from_search(Term_ const* atom) const
{
    return told_atoms_.find(atom) != told_atoms_.end() && received_eqs_.find(TheoryLit(atom, false)) == received_eqs_.end();
}

EufSolverInterface::TermPair EufSolverInterface::sides_of(Term_ const* eq)
{
    // The side with the smaller id comes first, so a = b and b = a give the same pair, the form in
    // which told_equality looks its key up.
    Term_ const* a = eq->get_child(0);
    Term_ const* b = eq->get_child(1);
    return a->get_id() < b->get_id() ? TermPair(a, b) : TermPair(b, a);
}

Term_ const* EufSolverInterface::told_equality(Term_ const* a, Term_ const* b) const
{
    // Works for either order of the arguments. Every list in told_eqs_ must hold at least one
    // atom, since front() is taken without a test.
    auto it = told_eqs_.find(a->get_id() < b->get_id() ? TermPair(a, b) : TermPair(b, a));
    return it != told_eqs_.end() ? it->second.front() : nullptr;
}

void EufSolverInterface::enqueue_transitivity_lemmas()
{
    if (config_->dyn_ack_limit != 0 && active_trans_lemmas_ >= config_->dyn_ack_limit) {
        return;
    }
    Term_ const* t = term_manager->make_true();
    for (euf::Solver::TransStep const& step : egraph_->used_transitivity_) {
        if (!from_search(step.ab) || !from_search(step.bc)) {
            continue;
        }
        // A new equality of arrays is no plain atom: the array solver answers
        // it with an extensionality lemma over a fresh index and reads there,
        // new terms whose chains bring more such atoms. Under decisions that
        // scatter the conflicts this grew without end.
        Term_ const* ac = told_equality(step.a, step.c);
        if (ac == nullptr && term_manager->is_array_type(step.a->get_symbol()->get_output_type(), nullptr, nullptr)) {
            continue;
        }
        // The two atoms form an unordered key, smaller id first. make_transitivity_lemma and
        // drop_queued_lemmas build it the same way; a different order there would miss this
        // record.
        bool const ab_first = step.ab->get_id() < step.bc->get_id();
        DynAckInfo& info = trans_info_[ab_first ? TermPair(step.ab, step.bc) : TermPair(step.bc, step.ab)];
        if (info.active || ++info.count != config_->dyn_ack_threshold) {
            continue;
        }
        // The equality is built only once the threshold is reached, so chains seen less often add
        // no new terms.
        if (ac == nullptr) {
            ac = term_manager->make_equal(step.a, step.c);
        }
        // If a = c is true, the clause holds already and would teach the search nothing.
        if (ac != t) {
            trans_queue_.push_back(TransLemma{step.ab, step.bc, ac});
        }
    }
}

void EufSolverInterface::drop_queued_lemmas()
{
    // Counted again from zero, a dropped candidate can come back later.
    for (TermPair const& p : dyn_ack_queue_) {
        dyn_ack_info_.erase(p);
    }
    dyn_ack_queue_.clear();
    for (TransLemma const& step : trans_queue_) {
        bool const ab_first = step.ab->get_id() < step.bc->get_id();
        trans_info_.erase(ab_first ? TermPair(step.ab, step.bc) : TermPair(step.bc, step.ab));
    }
    trans_queue_.clear();
    // A held lemma is the second clause of a Boolean congruence whose first clause has already
    // gone out. Only the held half is forgotten here; the first stays active until retract_lemma.
    // The active count needs no change, as it rises only when get_lemma hands a clause out.
    if (!held_lemma_.empty()) {
        auto it = dyn_ack_lemmas_.find(held_lemma_id_);
        if (it != dyn_ack_lemmas_.end()) {
            dyn_ack_info_.erase(it->second);
            dyn_ack_lemmas_.erase(held_lemma_id_);
        }
        held_lemma_.clear();
        held_lemma_id_ = 0;
    }
}

bool EufSolverInterface::has_lemmas()
{
    return !dyn_ack_queue_.empty() || !held_lemma_.empty() || !trans_queue_.empty();
}

TheoryLemmaInfo EufSolverInterface::get_lemma(std::vector<TheoryLit>& out)
{
    TheoryLemmaInfo info;
    info.flags = TLEMMA_NO_INTERFACE_SCAN;
    info.dependency = nullptr;
    // Transitivity lemmas come last: a held clause goes first, then the queued congruences. So the
    // single held slot is free again before make_dyn_ack_lemma can fill it.
    if (held_lemma_.empty() && dyn_ack_queue_.empty() && !trans_queue_.empty()) {
        info.handle = make_transitivity_lemma(trans_queue_.front(), out);
        // Popped only after the call, which reads the queue's front element by reference.
        trans_queue_.pop_front();
        if (++active_trans_lemmas_ >= config_->dyn_ack_limit) {
            trans_queue_.clear();
        }
        return info;
    }
    if (!held_lemma_.empty()) {
        out.swap(held_lemma_);
        held_lemma_.clear();
        info.handle = handle_of(held_lemma_id_);
        held_lemma_id_ = 0;
    } else {
        if (dyn_ack_queue_.empty()) {
            throw error("internal error: no dynamic Ackermann lemma pending");
        }
        info.handle = make_dyn_ack_lemma(dyn_ack_queue_.front(), out);
        dyn_ack_queue_.pop_front();
    }
    // Counted per clause, so a Boolean congruence adds two, one for each direction, and each is
    // retracted by its own handle.
    ++dyn_ack_generated_;
    ++active_dyn_ack_lemmas_;
    if (active_dyn_ack_lemmas_ >= config_->dyn_ack_limit) {
        dyn_ack_queue_.clear();
    }
    return info;
}

void* EufSolverInterface::make_transitivity_lemma(TransLemma const& step, std::vector<TheoryLit>& out)
{
    std::size_t id = new_dyn_ack_id();
    TermPair key = step.ab->get_id() < step.bc->get_id() ? TermPair(step.ab, step.bc) : TermPair(step.bc, step.ab);
    // While active, the pair is passed over by enqueue_transitivity_lemmas; retract_lemma erases
    // the record and counting starts afresh.
    trans_info_[key].active = true;
    trans_lemmas_[id] = key;
    // The clause is "not ab, or not bc, or ac": the premises enter negated and the conclusion
    // positive.
    out.push_back(TheoryLit(step.ab, true));
    out.push_back(TheoryLit(step.bc, true));
    // a = c folds to false for two distinct numerals: the two atoms alone clash.
    if (step.ac != term_manager->make_false()) {
        out.push_back(TheoryLit(step.ac, false));
    }
    return handle_of(id);
}

void* EufSolverInterface::make_dyn_ack_lemma(std::pair<Term_ const*, Term_ const*> const& congruence,
                                             std::vector<TheoryLit>& out)
{
    Term_ const* p = congruence.first;
    Term_ const* q = congruence.second;
    std::size_t id = new_dyn_ack_id();
    DynAckInfo& info = dyn_ack_info_[congruence];
    info.active = true;
    dyn_ack_lemmas_[id] = congruence;
    // Marks where this clause starts, so that the search for duplicates and the copy for the held
    // clause ignore literals already in the vector.
    std::size_t first = out.size();
    Term_ const* t = term_manager->make_true();
    for (std::size_t i = 0; i < p->get_arity(); ++i) {
        Term_ const* a = p->get_child(i);
        Term_ const* b = q->get_child(i);
        // Without the simplifier, a = a is not folded to true.
        Term_ const* e = a == b ? t : term_manager->make_equal(a, b);
        // Once per equality: g(a, a) against g(b, b) names a = b twice, and
        // the engine watches two different literals of a clause.
        TheoryLit const lit(e, true);
        if (e != t && std::find(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(), lit) == out.end()) {
            out.push_back(lit);
        }
    }
    // For Boolean applications p = q means both implications, hence two clauses. For r(a) and
    // r(b), out gets "a != b or not r(a) or r(b)" and the held clause gets "a != b or not r(b) or
    // r(a)".
    if (p->get_symbol()->get_output_type() == term_manager->get_bool_type()) {
        // Copied before p and q are appended, so the held clause starts with the argument premises
        // alone.
        held_lemma_.assign(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
        held_lemma_id_ = new_dyn_ack_id();
        out.push_back(TheoryLit(p, true));
        out.push_back(TheoryLit(q, false));
        held_lemma_.push_back(TheoryLit(q, true));
        held_lemma_.push_back(TheoryLit(p, false));
        TermPair reversed(q, p);
        // Read into a local first, because the lookup of the reversed pair may insert an entry and
        // move the table's contents.
        std::size_t count = dyn_ack_info_[congruence].count;
        DynAckInfo& back = dyn_ack_info_[reversed];
        // The reversed pair is marked active as well, so a sighting of the congruence in that
        // order does not queue the same two clauses again.
        back.active = true;
        back.count = count;
        dyn_ack_lemmas_[held_lemma_id_] = reversed;
    } else {
        out.push_back(TheoryLit(term_manager->make_equal(p, q), false));
    }
    return handle_of(id);
}

proof::Proof* EufSolverInterface::get_lemma_proof(void* handle)
{
    if (trans_lemmas_.find(id_of(handle)) != trans_lemmas_.end()) {
        throw error("internal error: a transitivity lemma has no proof");
    }
    // The handle must belong to a lemma not yet retracted. The held direction has its own entry,
    // so its proof names the two applications in reversed order.
    auto it = dyn_ack_lemmas_.find(id_of(handle));
    if (it == dyn_ack_lemmas_.end()) {
        throw error("internal error: unknown dynamic Ackermann lemma");
    }
    return new euf::EqDynAck(it->second.first, it->second.second);
}

void EufSolverInterface::retract_lemma(void* handle)
{
    auto t = trans_lemmas_.find(id_of(handle));
    if (t != trans_lemmas_.end()) {
        // The record is erased through the entry's pair, so it has to go before the entry itself.
        // Without a record the chain can be counted and queued again.
        trans_info_.erase(t->second);
        trans_lemmas_.erase(id_of(handle));
        --active_trans_lemmas_;
        return;
    }
    auto it = dyn_ack_lemmas_.find(id_of(handle));
    if (it == dyn_ack_lemmas_.end()) {
        throw error("internal error: unknown dynamic Ackermann lemma");
    }
    // Only this direction is forgotten; the other clause of a Boolean congruence keeps its entry
    // and record.
    dyn_ack_info_.erase(it->second);
    dyn_ack_lemmas_.erase(id_of(handle));
    --active_dyn_ack_lemmas_;
    ++dyn_ack_deleted_;
}

} // namespace bron
