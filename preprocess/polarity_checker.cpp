// A term is expanded only when its polarity grows, which happens at most
// twice between backtracking operations, so shared subformulas cost linear
// work in the size of the term graph.
#include "preprocess/polarity_checker.h"

#include "terms/term_manager.h"

namespace bron {

namespace {

// Only the two single signs change places; POL_BOTH and POL_NONE are unchanged by negation.
Polarity negate(Polarity p)
{
    return p == POL_NEGATIVE ? POL_POSITIVE : (p == POL_POSITIVE ? POL_NEGATIVE : p);
}

} // namespace

PolarityChecker::PolarityChecker(TermManager* m) : manager(m) {}

bool PolarityChecker::is_bool(Term_ const* t) const
{
    return t->get_symbol()->get_output_type() == manager->get_bool_type();
}

Polarity PolarityChecker::operator()(Term_ const* t) const
{
    if (!is_bool(t)) {
        throw error("polarity information is meaningful only for terms of type Bool");
    }
    auto it = polarities.find(t);
    return it == polarities.end() ? POL_NONE : it->second;
}

// Signs accumulate: the new value is the union of the old bits and p, and a frame is written just
// when the entry appears or grows. For an entry POL_NEGATIVE (1) and p POL_POSITIVE (2) the union
// is 3, and a frame of kind 3 lets a pop put POL_NEGATIVE back.
Polarity PolarityChecker::update_polarity(Term_ const* t, Polarity p)
{
    auto it = polarities.find(t);
    if (it == polarities.end()) {
        trail.push_back(UndoFrame{1, t});
        polarities[t] = p;
        return p;
    }
    Polarity old = it->second;
    Polarity now = static_cast<Polarity>(old | p);
    if (now != old) {
        // Only 1 or 2 can grow, and only to 3.
        trail.push_back(UndoFrame{old == POL_POSITIVE ? 2 : 3, t});
        it->second = now;
    }
    return now;
}

void PolarityChecker::add_formula(Term_ const* f)
{
    if (!enabled_) {
        return;
    }
    Symbol const* and_sym = manager->get_and_symbol();
    Symbol const* or_sym = manager->get_or_symbol();
    Symbol const* not_sym = manager->get_not_symbol();
    Symbol const* iff_sym = manager->get_iff_symbol();
    work.clear();
    work.emplace_back(f, POL_POSITIVE);
    while (!work.empty()) {
        Term_ const* t = work.back().first;
        Polarity p = work.back().second;
        work.pop_back();
        auto it = polarities.find(t);
        // The entry already covers p, so nothing would grow; this also stops the walk at shared
        // subterms reached again with the same sign.
        if (it != polarities.end() && (it->second == POL_BOTH || it->second == p)) {
            continue;
        }
        Polarity r = update_polarity(t, p);
        if (!is_bool(t)) {
            continue;
        }
        Symbol const* s = t->get_symbol();
        if (s == and_sym || s == or_sym) {
            // Children get the merged polarity r, not p: a conjunction first seen negative and now
            // positive passes on POL_BOTH.
            work.emplace_back(t->get_child(0), r);
            work.emplace_back(t->get_child(1), r);
        } else if (s == not_sym) {
            work.emplace_back(t->get_child(0), negate(r));
        } else if (s == iff_sym) {
            // Each side of an equivalence matters both when true and when false, whatever the sign
            // of the whole, so r is not used.
            work.emplace_back(t->get_child(0), POL_BOTH);
            work.emplace_back(t->get_child(1), POL_BOTH);
        }
    }
}

void PolarityChecker::add_literal(Term_ const* atom, bool negated)
{
    if (enabled_) {
        update_polarity(atom, negated ? POL_NEGATIVE : POL_POSITIVE);
    }
}

void PolarityChecker::push_backtrack_point()
{
    trail.push_back(UndoFrame{0, nullptr});
    ++open_marks;
}

void PolarityChecker::pop_backtrack_point()
{
    // Frames before the first mark are permanent.
    if (open_marks == 0) {
        return;
    }
    --open_marks;
    while (!trail.empty()) {
        // Frames must be undone newest first. A term entered and then grown since the mark has its
        // kind 1 frame below the other one, so its old sign is restored before the entry is
        // erased; the reverse order would bring the entry back.
        UndoFrame u = trail.back();
        trail.pop_back();
        if (u.kind == 0) {
            return;
        }
        if (u.kind == 1) {
            polarities.erase(u.term);
        } else {
            polarities[u.term] = u.kind == 2 ? POL_POSITIVE : POL_NEGATIVE;
        }
    }
}

} // namespace bron
