// Clause construction for the non-linear lemmas and the initial axioms
// (sign, zero, neutral element, proportionality). A clause enters the store
// only when the model violates it, so every lemma refines the abstraction.
#include "theories/na/lemma_builder.h"

#if BRON_LINUX_BUILD

#include "terms/term.h"
#include "terms/term_manager.h"

namespace bron {
namespace na {

// Turns facts about a product t = x*y into clauses for the SAT engine. The add_..._lemmas methods
// write a clause as Rel triples of two terms and a relation code; add tests it against the model
// values, literal makes the atoms, and emit simplifies the clause, appends it to the store and, if
// asked, appends a proof node to proofs. Counts returned along the way tell callers how many
// clauses were stored. The term manager and the value cache are kept as pointers and used by later
// calls, so they must stay alive as long as those calls are made.
LemmaBuilder::LemmaBuilder(TermManager* tm, ModelValueCache* values) : tm_(tm), values_(values) {}

// Codes 0 to 5 stand for <, <=, =, !=, >= and >. The atoms built are <= and = alone, so a strict
// relation is a negated <= with the sides exchanged: a < b becomes not (b <= a). Any code outside
// 0 to 4 is read as >.
TheoryLit LemmaBuilder::literal(Rel r)
{
    Term_ const* atom = nullptr;
    bool negated = false;
    switch (r.code) {
    case 0:
        atom = tm_->make_leq(r.b, r.a);
        negated = true;
        break;
    case 1:
        atom = tm_->make_leq(r.a, r.b);
        break;
    case 2:
        atom = tm_->make_equal(r.a, r.b);
        break;
    case 3:
        atom = tm_->make_equal(r.a, r.b);
        negated = true;
        break;
    case 4:
        atom = tm_->make_leq(r.b, r.a);
        break;
    default:
        atom = tm_->make_leq(r.a, r.b);
        negated = true;
        break;
    }
    // A literal is an atom: a negation the simplifier made is taken apart.
    while (atom->get_symbol() == tm_->get_not_symbol()) {
        atom = atom->get_child(0);
        negated = !negated;
    }
    return TheoryLit(atom, negated);
}

// One literal true in the model rejects the clause, and so do two unknown ones. False with one
// unknown passes, as does an empty selection.
bool LemmaBuilder::violated(std::vector<Rel> const& sel)
{
    int unknown = 0;
    for (Rel const& r : sel) {
        Truth v = values_->compare(r.a, r.b, r.code);
        if (v == TRUE3) {
            return false;
        }
        if (v == UNKNOWN3 && ++unknown > 1) {
            return false;
        }
    }
    return true;
}

// Returns 1 if the clause was stored and 0 if it was dropped as a tautology. Callers have already
// decided that the clause is wanted; the model is not consulted here.
unsigned LemmaBuilder::emit(Kind kind, std::vector<TheoryLit> const& lits, Store& store, Proofs* proofs)
{
    // The clause is built in place, so each early return must pop it again. The reference stays
    // valid because nothing else is appended to the store meanwhile.
    store.emplace_back();
    std::vector<TheoryLit>& clause = store.back();
    for (TheoryLit l : lits) {
        Term_ const* atom = l.atom();
        if (atom == tm_->make_true() || atom == tm_->make_false()) {
            // A constant literal that holds makes the whole clause true, so it is dropped; one
            // that fails is left out. If all literals fail, the clause is stored empty, which is a
            // contradiction, and still counts as 1.
            if ((atom == tm_->make_true()) != l.is_negated()) {
                store.pop_back();
                return 0;
            }
            continue;
        }
        // Two statements can build the same atom (the guards of a square's
        // lemmas, a bound equal to a point): the SAT engine takes clauses
        // without repeated literals, and one holding l and not l says nothing.
        bool repeated = false;
        for (TheoryLit k : clause) {
            if (k.atom() == atom) {
                if (k.is_negated() != l.is_negated()) {
                    store.pop_back();
                    return 0;
                }
                repeated = true;
                break;
            }
        }
        if (!repeated) {
            clause.push_back(l);
        }
    }
    ++counts_[kind];
    if (proofs != nullptr) {
        NaProof* p = nullptr;
        // The default case serves BOUND, so a new kind without its own case would be given a bound
        // proof.
        switch (kind) {
        case ZERO:
            p = new MulZeroLemma(clause);
            break;
        case SIGN:
            p = new MulSignLemma(clause);
            break;
        case NEUTRAL:
            p = new MulNeutralLemma(clause);
            break;
        case PROPORTIONALITY:
            p = new MulProportionalityLemma(clause);
            break;
        case TANGENT:
            p = new MulTangentLemma(clause);
            break;
        case MONOTONICITY:
            p = new MulMonotonicityLemma(clause);
            break;
        case SQUARE:
            p = new MulSquareLemma(clause);
            break;
        default:
            p = new MulBoundLemma(clause);
            break;
        }
        // Pushed only for a clause that stays in the store, so each stored clause gets one proof
        // node.
        proofs->push_back(p);
    }
    return 1;
}

// Stores prefix followed by lits, with the premises in prefix already in negated form. The
// violation test reads lits, or sel in its place when the caller wants a selection that differs
// from the clause.
unsigned LemmaBuilder::add(Kind kind, std::vector<Rel> const& prefix, std::vector<Rel> const& lits,
                           std::vector<Rel> const* sel, Store& store, Proofs* proofs)
{
    if (!violated(sel != nullptr ? *sel : lits)) {
        return 0;
    }
    // A premise the model breaks (a factor at zero under a strict sign
    // premise) leaves the clause true there: offered again at every check,
    // it would never move the search on.
    for (Rel const& r : prefix) {
        // Only a premise literal known to be true stops the clause; an unknown one lets it
        // through.
        if (values_->compare(r.a, r.b, r.code) == TRUE3) {
            return 0;
        }
    }
    std::vector<TheoryLit> clause;
    for (Rel const& r : prefix) {
        clause.push_back(literal(r));
    }
    for (Rel const& r : lits) {
        clause.push_back(literal(r));
    }
    return emit(kind, clause, store, proofs);
}

Term_ const* LemmaBuilder::make_times_unsimplified(Term_ const* a, Term_ const* b)
{
    // The destructor puts the old setting back after the product in the return expression is
    // built, and also if building it throws.
    struct Restore {
        TermManager* tm;
        bool old;
        ~Restore() { tm->set_simplification(old); }
    } restore{tm_, tm_->simplification_enabled};
    tm_->set_simplification(false);
    return tm_->make_times(a, b);
}

// Pushes the minus sign inwards: a sum is negated child by child, and a product of two with a
// number in front has only that number negated, so x + 3*y becomes -1*x plus y times the negated
// 3. Anything else, including y*3 with the number last, is multiplied by -1.
Term_ const* LemmaBuilder::negate(Term_ const* u)
{
    SymbolTag::tag tag = tm_->get_tag(u->get_symbol());
    if (tag == SymbolTag::PLUS) {
        Term_ const* sum = negate(u->get_child(0));
        for (std::uint64_t i = 1; i < u->get_arity(); ++i) {
            sum = tm_->make_plus(sum, negate(u->get_child(i)));
        }
        return sum;
    }
    if (tag == SymbolTag::TIMES && u->get_arity() == 2 && tm_->is_number(u->get_child(0)->get_symbol(), nullptr)) {
        return make_times_unsimplified(negate(u->get_child(0)), u->get_child(1));
    }
    return tm_->make_times(tm_->make_number(QNumber(-1)), u);
}

// Tries t against (-x)*(-y), -((-x)*y) and -(x*(-y)), which all equal x*y. The products are left
// unsimplified so that the negated factors stay visible in the terms.
unsigned LemmaBuilder::add_sign_lemmas(Term_ const* t, Store& store, Proofs* proofs)
{
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    Term_ const* variants[] = {make_times_unsimplified(negate(x), negate(y)),
                               negate(make_times_unsimplified(negate(x), y)),
                               negate(make_times_unsimplified(x, negate(y)))};
    unsigned n = 0;
    for (Term_ const* v : variants) {
        // The model must be known to tell t and v apart. An unknown comparison gives no lemma
        // here, unlike in add, which tolerates one.
        if (values_->compare(t, v, 3) == TRUE3) {
            n += emit(SIGN, {literal({t, 2, v})}, store, proofs);
        }
    }
    return n;
}

unsigned LemmaBuilder::add_zero_lemmas(Term_ const* t, Store& store, Proofs* proofs)
{
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    Term_ const* zero = tm_->make_number(QNumber(0));
    const bool square = x == y;
    unsigned n = 0;
    // Reads x = 0 implies t = 0. The three-literal clause below is the converse: t = 0 implies
    // that a factor is 0.
    n += add(ZERO, {}, {{x, 3, zero}, {t, 2, zero}}, nullptr, store, proofs);
    if (!square) {
        n += add(ZERO, {}, {{y, 3, zero}, {t, 2, zero}}, nullptr, store, proofs);
        n += add(ZERO, {}, {{t, 3, zero}, {x, 2, zero}, {y, 2, zero}}, nullptr, store, proofs);
    } else {
        // The clause names x = 0 once but the selection counts it twice, so an unknown x adds two
        // unknowns and the clause is not chosen.
        std::vector<Rel> sel{{t, 3, zero}, {x, 2, zero}, {y, 2, zero}};
        n += add(ZERO, {}, {{t, 3, zero}, {x, 2, zero}}, &sel, store, proofs);
        // For a square, t > 0 forces x to be nonzero; the next two clauses give t > 0 for x on
        // either side of zero.
        n += add(ZERO, {}, {{t, 1, zero}, {x, 5, zero}, {x, 0, zero}}, nullptr, store, proofs);
        n += add(ZERO, {}, {{x, 1, zero}, {t, 5, zero}}, nullptr, store, proofs);
        n += add(ZERO, {}, {{x, 4, zero}, {t, 5, zero}}, nullptr, store, proofs);
        return n;
    }
    // Sign rules in both directions: t > 0 exactly when the factors have the same strict sign, t <
    // 0 exactly when they have opposite ones. With x = 2, y = -1 and t = 3, two of these are
    // violated: t > 0 implies x < 0 or y > 0, and x > 0 with y < 0 implies t < 0.
    std::vector<std::vector<Rel>> const cases{
        {{t, 1, zero}, {x, 0, zero}, {x, 5, zero}}, {{t, 1, zero}, {y, 0, zero}, {x, 5, zero}},
        {{t, 1, zero}, {x, 0, zero}, {y, 5, zero}}, {{t, 1, zero}, {y, 0, zero}, {y, 5, zero}},
        {{x, 1, zero}, {y, 1, zero}, {t, 5, zero}}, {{x, 4, zero}, {y, 4, zero}, {t, 5, zero}},
        {{t, 4, zero}, {x, 0, zero}, {x, 5, zero}}, {{t, 4, zero}, {y, 0, zero}, {x, 0, zero}},
        {{t, 4, zero}, {x, 5, zero}, {y, 5, zero}}, {{t, 4, zero}, {y, 0, zero}, {y, 5, zero}},
        {{x, 1, zero}, {y, 4, zero}, {t, 0, zero}}, {{x, 4, zero}, {y, 1, zero}, {t, 0, zero}},
    };
    for (std::vector<Rel> const& c : cases) {
        n += add(ZERO, {}, c, nullptr, store, proofs);
    }
    return n;
}

// The product equals y exactly when x = 1 or y = 0, given as two implications and their converse.
// The same is said of x with the factors exchanged, which for a square would only repeat the first
// three.
unsigned LemmaBuilder::add_neutral_lemmas(Term_ const* t, Store& store, Proofs* proofs)
{
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    Term_ const* zero = tm_->make_number(QNumber(0));
    Term_ const* one = tm_->make_number(QNumber(1));
    unsigned n = 0;
    n += add(NEUTRAL, {}, {{x, 3, one}, {t, 2, y}}, nullptr, store, proofs);
    n += add(NEUTRAL, {}, {{y, 3, zero}, {t, 2, y}}, nullptr, store, proofs);
    n += add(NEUTRAL, {}, {{t, 3, y}, {x, 2, one}, {y, 2, zero}}, nullptr, store, proofs);
    if (x != y) {
        n += add(NEUTRAL, {}, {{y, 3, one}, {t, 2, x}}, nullptr, store, proofs);
        n += add(NEUTRAL, {}, {{x, 3, zero}, {t, 2, x}}, nullptr, store, proofs);
        n += add(NEUTRAL, {}, {{t, 3, x}, {y, 2, one}, {x, 2, zero}}, nullptr, store, proofs);
    }
    return n;
}

// Compares the size of t with that of y according to whether the size of x is above or below 1.
// The factors do not play equal parts, so the caller runs it once for each order.
unsigned LemmaBuilder::add_proportionality_lemmas(Term_ const* t, Term_ const* x, Term_ const* y, Store& store,
                                                  Proofs* proofs)
{
    Term_ const* zero = tm_->make_number(QNumber(0));
    Term_ const* one = tm_->make_number(QNumber(1));
    Term_ const* minus_one = tm_->make_number(QNumber(-1));
    const bool neg_x = values_->compare(x, zero, 0) == TRUE3;
    const bool neg_y = values_->compare(y, zero, 0) == TRUE3;
    Term_ const* X = neg_x ? tm_->make_times(minus_one, x) : x;
    Term_ const* Y = neg_y ? tm_->make_times(minus_one, y) : y;
    // T takes the sign the product should have, so all three are compared as magnitudes: x = -2, y
    // = 3, t = -1 gives X = 2, Y = 3, T = 1.
    Term_ const* T = neg_x != neg_y ? tm_->make_times(minus_one, t) : t;
    // Under the guard 0 <= X and 0 <= Y.
    std::vector<Rel> const guard{{zero, 5, X}, {zero, 5, Y}};
    for (Rel const& g : guard) {
        TheoryLit l = literal(g);
        // A guard literal that is already constant true would make each of the six clauses a
        // tautology, so nothing is built.
        if (l.atom() == tm_->make_true() && l.is_negated() == false) {
            return 0;
        }
        if (l.atom() == tm_->make_false() && l.is_negated()) {
            return 0;
        }
    }
    unsigned n = 0;
    // X >= 1 implies T >= Y. In the example above X is 2 but T = 1 is less than Y = 3, so this
    // clause is violated, and so is the last one, where T <= Y asks for X <= 1 or y = 0.
    n += add(PROPORTIONALITY, guard, {{one, 5, X}, {Y, 1, T}}, nullptr, store, proofs);
    n += add(PROPORTIONALITY, guard, {{y, 3, zero}, {Y, 1, T}}, nullptr, store, proofs);
    n += add(PROPORTIONALITY, guard, {{Y, 5, T}, {one, 1, X}, {y, 2, zero}}, nullptr, store, proofs);
    n += add(PROPORTIONALITY, guard, {{X, 5, one}, {T, 1, Y}}, nullptr, store, proofs);
    n += add(PROPORTIONALITY, guard, {{y, 3, zero}, {T, 1, Y}}, nullptr, store, proofs);
    n += add(PROPORTIONALITY, guard, {{T, 5, Y}, {X, 1, one}, {y, 2, zero}}, nullptr, store, proofs);
    return n;
}

// Runs from the sign lemmas to proportionality and, unless all_kinds is set, stops after the first
// group that stored a clause. A result of 0 means that no group stored one.
unsigned LemmaBuilder::add_initial_axioms(bool all_kinds, Term_ const* t, Store& store, Proofs* proofs)
{
    unsigned n = add_sign_lemmas(t, store, proofs);
    if (n > 0 && !all_kinds) {
        return n;
    }
    n += add_zero_lemmas(t, store, proofs);
    if (n > 0 && !all_kinds) {
        return n;
    }
    n += add_neutral_lemmas(t, store, proofs);
    if (n > 0 && !all_kinds) {
        return n;
    }
    Term_ const* x = t->get_child(0);
    Term_ const* y = t->get_child(1);
    n += add_proportionality_lemmas(t, x, y, store, proofs);
    if (x != y) {
        n += add_proportionality_lemmas(t, y, x, store, proofs);
    }
    return n;
}

// With t = x*y and the squares of x and y as xx and yy, the two clauses say (x - y)^2 >= 0 and (x
// + y)^2 >= 0. For xx = 4, yy = 9 and t = 7, 13 >= 14 fails and the first is added; 13 >= -14
// holds, so the second is not.
unsigned LemmaBuilder::add_square_lemmas(Term_ const* t, Term_ const* xx, Term_ const* yy, Store& store,
                                         Proofs* proofs)
{
    Term_ const* squares = tm_->make_plus(xx, yy);
    unsigned n = 0;
    for (long k : {2L, -2L}) {
        n += add(SQUARE, {}, {{squares, 4, make_times_unsimplified(tm_->make_number(QNumber(k)), t)}}, nullptr, store,
                 proofs);
    }
    return n;
}

LemmaBuilder::Stats LemmaBuilder::get_stats() const
{
    // Indexed by Kind: each name must stand at the position of its kind, while the array below
    // alone sets the order of the output.
    static const char* const names[KINDS] = {"num_zero_lemmas",     "num_sign_lemmas",  "num_neutral_lemmas",
                                             "num_proportionality_lemmas", "num_tangent_lemmas",
                                             "num_monotonicity_lemmas",    "num_bound_lemmas",
                                             "num_square_lemmas"};
    // The square counter comes last, after the solver's own counters.
    static const Kind order[] = {ZERO, SIGN, NEUTRAL, PROPORTIONALITY, BOUND, TANGENT, MONOTONICITY};
    Stats stats;
    for (Kind k : order) {
        stats.emplace_back(names[k], std::to_string(counts_[k]));
    }
    return stats;
}

std::pair<std::string, std::string> LemmaBuilder::get_square_stat() const
{
    // The name is written out again here, since get_stats leaves SQUARE out of its order; the two
    // spellings should be kept alike.
    return {"num_square_lemmas", std::to_string(counts_[SQUARE])};
}

} // namespace na
} // namespace bron

#endif
