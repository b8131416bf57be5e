// Interface terms: a term that solvers of both groups (the congruence-closure
// solvers and the others) have to reason about, found by walking each new
// theory atom once. Every finding is a frame on the combination trail, so
// that retracting the newest atom restores exactly the state before it.
#include "theory/interface_terms.h"

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {

namespace {

// Record of a kind-2 frame.
struct GroupMark {
    Term_ const* term;
    unsigned group;
};

// Record of a kind-3 frame.
struct ArgPosRecord {
    Term_ const* term;
    Symbol const* symbol;
    int position;
};

enum : unsigned { FRAME_ATOM = 0, FRAME_ITERM = 1, FRAME_GROUP = 2, FRAME_ARGPOS = 3, FRAME_CONST_EQ = 4 };

template <typename T>
std::uintptr_t word(T const* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}

} // namespace

std::uint64_t TheoryManager::ArgPos_hash_eq::operator()(ArgPos const& p) const
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(p.second)) << 40) + p.first->get_id();
}

TheoryManager::InterfaceTermDetector::InterfaceTermDetector(TheoryManager* o) : owner(o), visitor(this, true) {}

void TheoryManager::build_combination() { interface_term_detector_ = new InterfaceTermDetector(this); }

void TheoryManager::release_combination()
{
    delete interface_term_detector_;
    interface_term_detector_ = nullptr;
    for (TCombUndoFrame const& f : comb_undo_trail_) {
        if (f.kind == FRAME_GROUP) {
            delete reinterpret_cast<GroupMark*>(f.payload);
        } else if (f.kind == FRAME_ARGPOS) {
            delete reinterpret_cast<ArgPosRecord*>(f.payload);
        }
    }
    comb_undo_trail_.clear();
}

// --- the walk ----------------------------------------------------------------

void TheoryManager::InterfaceTermDetector::init()
{
    new_interface_terms.clear();
    new_const_eqs.clear();
    euf_group.clear();
    other_group.clear();
    trail_mark = owner->comb_undo_trail_.size();
    for (std::size_t i = 0; i < owner->solvers_.size(); ++i) {
        if (owner->solver_enabled_[i]) {
            TheorySolver* s = owner->solvers_[i];
            (s->is_euf_extension() ? euf_group : other_group).push_back(s);
        }
    }
}

bool TheoryManager::InterfaceTermDetector::is_const_or_ite(Term_ const* t) const
{
    Symbol const* s = t->get_symbol();
    return owner->term_manager_->is_constant(s) || owner->term_manager_->is_term_ite(s, nullptr);
}

std::uint16_t TheoryManager::InterfaceTermDetector::count_of(Term_ const* t) const
{
    auto it = owner->term_solver_groups_.find(t);
    return it == owner->term_solver_groups_.end() ? 0 : it->second.count;
}

TheorySolver* TheoryManager::InterfaceTermDetector::owner_in(unsigned g, Term_ const* t) const
{
    for (TheorySolver* s : g == 0 ? euf_group : other_group) {
        if (!s->is_alien(t)) {
            return s;
        }
    }
    return nullptr;
}

void TheoryManager::InterfaceTermDetector::add_interface_term(Term_ const* c)
{
    if (owner->interface_terms_.insert(c).second) {
        owner->comb_undo_trail_.push_back(TCombUndoFrame{word(c), FRAME_ITERM});
        new_interface_terms.push_back(c);
    }
}

void TheoryManager::InterfaceTermDetector::mark_group(Term_ const* c, unsigned g)
{
    TSolverIndexSet& set = owner->term_solver_groups_[c];
    std::uint16_t bit = static_cast<std::uint16_t>(1u << g);
    if ((set.mask & bit) == 0) {
        set.mask = static_cast<std::uint16_t>(set.mask | bit);
        ++set.count;
        owner->comb_undo_trail_.push_back(TCombUndoFrame{word(new GroupMark{c, g}), FRAME_GROUP});
    }
}

void TheoryManager::InterfaceTermDetector::add_const_eq(Term_ const* e)
{
    owner->const_eqs_.insert(e);
    owner->comb_undo_trail_.push_back(TCombUndoFrame{word(e), FRAME_CONST_EQ});
    new_const_eqs.insert(e);
    owner->const_eqs_of_term_[e->get_child(0)].insert(e);
    owner->const_eqs_of_term_[e->get_child(1)].insert(e);
}

int TheoryManager::InterfaceTermDetector::visit(Term_ const* t, bool preorder)
{
    if (!preorder) {
        return 2;
    }
    TermManager* tm = owner->term_manager_;
    bool equality = tm->is_equality(t->get_symbol());
    if (equality && is_const_or_ite(t->get_child(0)) && is_const_or_ite(t->get_child(1))) {
        if (owner->const_eqs_.find(t) == owner->const_eqs_.end()) {
            add_const_eq(t);
        }
        // A solver of the other group that takes the equality has both sides
        // as its own terms (an ITE's definition gives arithmetic its branches
        // this way): without the mark, a side that is also an argument of an
        // application never becomes an interface term, and the two groups
        // may settle the equality differently (arithmetic drops a false one
        // that occurs only positively).
        if (owner_in(1, t) != nullptr) {
            for (int p = 0; p < 2; ++p) {
                Term_ const* c = t->get_child(p);
                mark_group(c, 1);
                if (count_of(c) > 1) {
                    add_interface_term(c);
                }
            }
        }
        return 1;
    }
    bool ite = tm->is_term_ite(t->get_symbol(), nullptr);
    bool unowned = true;
    for (unsigned g = 0; g < 2; ++g) {
        TheorySolver* s = owner_in(g, t);
        if (s == nullptr) {
            continue;
        }
        Logger& log = owner->log(4);
        if (log.is_active()) {
            log << t->to_str() << " is owned by: " << s->get_name();
        }
        log << endlog;
        bool uf_application = g == 0 && t->get_arity() > 0 && !equality;
        if (!ite) {
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                Term_ const* c = t->get_child(i);
                if (owner_in(g, c) != nullptr) {
                    if (is_const_or_ite(c)) {
                        mark_group(c, g);
                        if (count_of(c) > 1) {
                            add_interface_term(c);
                        }
                    }
                } else {
                    Logger& l = owner->log(4);
                    if (l.is_active()) {
                        l << "child " << c->to_str() << " is alien, so it is " << "an interface term";
                    }
                    l << endlog;
                    add_interface_term(c);
                    if (g == 1) {
                        for (std::uint64_t j = 0; j < c->get_arity(); ++j) {
                            add_interface_term(c->get_child(j));
                        }
                    }
                }
                if (uf_application) {
                    Symbol const* cs = c->get_symbol();
                    // An index whose value another solver chooses must agree
                    // with the classes the array reasoning kept apart, else the
                    // model puts two cells at one index.
                    bool index = i == 1 && (tm->is_array_read(t->get_symbol(), nullptr, nullptr) ||
                                            tm->is_array_write(t->get_symbol(), nullptr, nullptr));
                    // A numeral argument is no term of arithmetic's under the
                    // application: unless it is an interface term, a constant
                    // arithmetic puts at its value stays apart from it in EUF.
                    bool numeral = tm->is_number(cs, nullptr) && owner_in(1, c) != nullptr;
                    if (numeral || tm->is_finite_domain_type(cs->get_output_type(), nullptr) ||
                        (owner->model_generation() && (index || tm->is_array_read(cs, nullptr, nullptr)))) {
                        add_interface_term(c);
                    }
                    ArgPos p(t->get_symbol(), static_cast<int>(i));
                    DataType const* index_type = nullptr;
                    DataType const* element_type = nullptr;
                    if (index && tm->is_array_write(t->get_symbol(), &index_type, &element_type)) {
                        // The axioms compare a write's index with the reads' indices.
                        p.first = tm->make_array_read_symbol(index_type, element_type);
                    }
                    if (owner->arg_positions_[c].insert(p).second) {
                        owner->comb_undo_trail_.push_back(
                            TCombUndoFrame{word(new ArgPosRecord{c, p.first, p.second}), FRAME_ARGPOS});
                    }
                }
            }
        }
        if (g == 0 && !uf_application && equality) {
            // An equality of a constant with an application: marks flow
            // between its sides like between two constants.
            bool found = false;
            for (int p = 0; p < 2 && !found; ++p) {
                Term_ const* c = t->get_child(p);
                Term_ const* other = t->get_child(1 - p);
                found = other->get_arity() > 0 && owner_in(0, c) != nullptr;
            }
            // Arithmetic takes an equality of one of its constants with an
            // application as well and gives the constant a value of its own,
            // which combination must compare with the other interface terms'.
            for (int p = 0; p < 2; ++p) {
                Term_ const* c = t->get_child(p);
                if (t->get_child(1 - p)->get_arity() > 0 && is_const_or_ite(c) && owner_in(1, c) != nullptr) {
                    mark_group(c, 1);
                    if (count_of(c) > 1) {
                        add_interface_term(c);
                    }
                }
            }
            if (found && owner->const_eqs_.find(t) == owner->const_eqs_.end()) {
                Logger& l = owner->log(4);
                if (l.is_active()) {
                    l << "considering extra const eq " << t->to_str();
                }
                l << endlog;
                add_const_eq(t);
            }
        }
        unowned = false;
    }
    if (ite) {
        return 1;
    }
    if (!unowned) {
        return 2;
    }
    // Two constants or if-then-else terms made a constant equality above; an
    // application against an if-then-else no solver owns (an uninterpreted
    // value against a bit-vector choice) links the classes only in EUF, so
    // the choice must meet the other solver's bits as well.
    if (equality) {
        Logger& l = owner->log(4);
        if (l.is_active()) {
            l << t->to_str() << " is a mixed equality, so both children " << "are interface terms";
        }
        l << endlog;
        for (int p = 0; p < 2; ++p) {
            Term_ const* c = t->get_child(p);
            add_interface_term(c);
            // Arithmetic gives a value to the argument of an application
            // it meets here too: EUF must see that value.
            for (std::uint64_t j = 0; j < c->get_arity(); ++j) {
                if (owner_in(1, c->get_child(j)) != nullptr && is_const_or_ite(c->get_child(j))) {
                    add_interface_term(c->get_child(j));
                }
            }
        }
    }
    return 2;
}

void TheoryManager::InterfaceTermDetector::update_const_eqs()
{
    for (Term_ const* e : new_const_eqs) {
        for (int p = 0; p < 2; ++p) {
            Term_ const* c = e->get_child(p);
            Term_ const* other = e->get_child(1 - p);
            auto it = owner->term_solver_groups_.find(other);
            std::uint16_t mask = it == owner->term_solver_groups_.end() ? 0 : it->second.mask;
            for (unsigned g = 0; g < 2; ++g) {
                if (mask & (1u << g)) {
                    mark_group(c, g);
                }
            }
            if (count_of(c) > 1) {
                add_interface_term(c);
            }
        }
    }
    // The closure: marks pushed meanwhile are visited too.
    std::vector<Term_ const*> eqs;
    for (std::size_t i = trail_mark; i < owner->comb_undo_trail_.size(); ++i) {
        TCombUndoFrame f = owner->comb_undo_trail_[i];
        if (f.kind != FRAME_GROUP) {
            continue;
        }
        GroupMark m = *reinterpret_cast<GroupMark const*>(f.payload);
        auto it = owner->const_eqs_of_term_.find(m.term);
        if (it == owner->const_eqs_of_term_.end()) {
            continue;
        }
        // Copied: marking may grow the tables under the iteration.
        eqs.assign(it->second.begin(), it->second.end());
        for (Term_ const* e : eqs) {
            Term_ const* d = e->get_child(0) == m.term ? e->get_child(1) : e->get_child(0);
            mark_group(d, m.group);
            if (count_of(d) > 1) {
                add_interface_term(d);
            }
        }
    }
}

// --- the manager's side -------------------------------------------------------

void TheoryManager::update_interface_terms(Term_ const* atom)
{
    InterfaceTermDetector& d = *interface_term_detector_;
    d.init();
    if (d.euf_group.empty() || d.other_group.empty()) {
        Logger& l = log(3);
        if (l.is_active()) {
            l << "theory combination not needed because some theory solvers "
              << "are not enabled, not collecting interface terms";
        }
        l << endlog;
        return;
    }
    // The detector walks with marks of its own: atoms are told in the middle
    // of other walks over the term manager's shared marks.
    d.walk(atom);
    d.update_const_eqs();
    for (Term_ const* t : d.new_interface_terms) {
        for (std::size_t i = 0; i < solvers_.size(); ++i) {
            if (solver_enabled_[i]) {
                solvers_[i]->notify_interface_term(t);
            }
        }
    }
}

void TheoryManager::undo_comb_frame(TCombUndoFrame const& f)
{
    switch (f.kind) {
    case FRAME_ITERM: {
        Term_ const* t = reinterpret_cast<Term_ const*>(f.payload);
        for (TheorySolver* s : solvers_) {
            s->retract_interface_term(t);
        }
        interface_terms_.erase(t);
        break;
    }
    case FRAME_GROUP: {
        GroupMark* m = reinterpret_cast<GroupMark*>(f.payload);
        auto it = term_solver_groups_.find(m->term);
        std::uint16_t bit = static_cast<std::uint16_t>(1u << m->group);
        if (it != term_solver_groups_.end() && (it->second.mask & bit)) {
            it->second.mask = static_cast<std::uint16_t>(it->second.mask & ~bit);
            if (--it->second.count == 0) {
                term_solver_groups_.erase(m->term);
            }
        }
        delete m;
        break;
    }
    case FRAME_ARGPOS: {
        ArgPosRecord* r = reinterpret_cast<ArgPosRecord*>(f.payload);
        auto it = arg_positions_.find(r->term);
        if (it != arg_positions_.end()) {
            it->second.erase(ArgPos(r->symbol, r->position));
            if (it->second.size() == 0) {
                arg_positions_.erase(r->term);
            }
        }
        delete r;
        break;
    }
    case FRAME_CONST_EQ: {
        Term_ const* e = reinterpret_cast<Term_ const*>(f.payload);
        const_eqs_.erase(e);
        for (int p = 0; p < 2; ++p) {
            Term_ const* side = e->get_child(p);
            auto it = const_eqs_of_term_.find(side);
            if (it != const_eqs_of_term_.end()) {
                it->second.erase(e);
                if (it->second.size() == 0) {
                    const_eqs_of_term_.erase(side);
                }
            }
        }
        break;
    }
    default:
        break;
    }
}

void TheoryManager::undo_theory_combination_info(Term_ const* /*atom*/, int var)
{
    interface_eq_vars_.erase(var);
    // Atoms are retracted newest first, so this is the atom's own checkpoint;
    // should one be retracted out of order, the newer atoms' findings go too.
    while (!comb_undo_trail_.empty()) {
        TCombUndoFrame f = comb_undo_trail_.back();
        comb_undo_trail_.pop_back();
        if (f.kind == FRAME_ATOM) {
            if (f.payload == static_cast<std::uintptr_t>(var)) {
                break;
            }
            continue;
        }
        undo_comb_frame(f);
    }
}

} // namespace bron
