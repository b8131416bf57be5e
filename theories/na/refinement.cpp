// Refinement of the linear abstraction in phases of growing cost: initial
// axioms of the conflicting products, bounds multiplied through products,
// monotonicity between products, squares of sums and differences, then
// tangent planes at points searched around the model point so that each
// lemma cuts the model off.
#include "theories/na/na_solver_interface.h"

#if BRON_LINUX_BUILD

#include <algorithm>

#include "foundation/system_utils.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/na/literal_output.h"

namespace bron {

namespace {

// Queues lemmas for the conflicting products and remembers, per product, where it has already cut.
// generate_lemmas starts each later phase only while pending_lemmas is still at its size on entry;
// extract_bounds supplies the bound phase from the trail. In the last phase
// generate_tangent_lemmas moves the model point through push_frontier and push_inner_point, which
// test candidates with separates, and update_frontier then widens the product's box. x_points,
// y_points and frontiers carry over between calls, and lemma_proofs, when present, runs index by
// index alongside pending_lemmas.
const char* kind_name(int kind)
{
    switch (kind) {
    case 0:
        return "LT";
    case 1:
        return "LE";
    case 2:
        return "EQ";
    case 4:
        return "GE";
    case 5:
        return "GT";
    default:
        return "UNDEF";
    }
}

QNumber half_way(QNumber const& from, QNumber const& to) { return from + (to - from) / QNumber(2); }

// Binary digits of the longer of numerator and denominator.
std::size_t point_height(QNumber const& q)
{
    return std::max(q.get_num().bit_length(), q.get_den().bit_length());
}

} // namespace

// Orders by term ids rather than addresses, so the order does not hang on memory layout. The
// literal is left out: bounds that differ only in lit compare equal.
bool NaSolverInterface::BoundLess::operator()(BoundInfo const& a, BoundInfo const& b) const
{
    if (a.m->get_id() != b.m->get_id()) {
        return a.m->get_id() < b.m->get_id();
    }
    if (a.kind != b.kind) {
        return a.kind < b.kind;
    }
    return a.rhs->get_id() < b.rhs->get_id();
}

// Returns whether anything was queued. Lemmas may already be waiting on entry, so progress is
// measured against start, never against an empty queue. Except in the bound phase, only products
// whose top_level equals pass are handled.
bool NaSolverInterface::generate_lemmas(bool pass, std::vector<Term_ const*> const& conflicts)
{
    ScopeTimer timer(axiom_check_time);
    const std::size_t start = pending_lemmas.size();
    for (Term_ const* p : conflicts) {
        // The index operator would create a record for an unknown term, so conflicts must hold
        // recorded products only.
        if (products[p].top_level != pass) {
            continue;
        }
        const std::size_t before = pending_lemmas.size();
        unsigned n = lemma_builder.add_initial_axioms(na_config->eager_lemmas, p, pending_lemmas, lemma_proofs);
        if (n > 0) {
            Logger& l = log(3);
            if (l.is_active()) {
                l << "added " << n << " initial axioms for [" << p->get_id() << "] " << outterm{term_manager, p};
            }
            l << endlog;
            if (logger->verbosity > 3) {
                for (std::size_t i = before; i < pending_lemmas.size(); ++i) {
                    Logger& d = log(4);
                    if (d.is_active()) {
                        d << "lemma: " << na::outclause{term_manager, pending_lemmas[i]};
                    }
                    d << endlog;
                }
            }
        }
    }
    if (pending_lemmas.size() == start) {
        // Bounds come from the literals now on the trail, so they are rebuilt each time. This
        // phase runs over all factors of recorded monomials and looks at neither conflicts nor
        // pass.
        bounds.clear();
        for (TheoryLit lit : trail) {
            extract_bounds(lit);
        }
        for (auto const& factor : factor_products) {
            Term_ const* x = factor.first;
            auto found = bounds.find(x);
            if (found == bounds.end()) {
                continue;
            }
            bool done = false;
            for (BoundInfo const& info : found->second) {
                // A bound m*x rel rhs is multiplied by y, the rest of a monomial that contains x.
                // From x <= 3 and the monomial x*y come m = 1, cofactor y, newlhs y*x and newrhs
                // 3*y. The bound's direction depends on the sign of y, which is why y itself is
                // handed to the lemma builder.
                Term_ const* mx = term_manager->make_times(info.m, x);
                for (auto const& mono : factor.second) {
                    Term_ const* t = mono.first;
                    Term_ const* y = cofactor(t, x);
                    Term_ const* newlhs = normalize(term_manager->make_times(y, mx));
                    Term_ const* newrhs = normalize(term_manager->make_times(y, info.rhs));
                    auto describe = [&](Logger& l) {
                        l << " x = " << outterm{term_manager, x} << ", y = " << outterm{term_manager, t}
                          << ", mult = " << outterm{term_manager, y} << ", coeff = " << outterm{term_manager, info.m}
                          << ", rhs = " << outterm{term_manager, info.rhs}
                          << ", newlhs = " << outterm{term_manager, newlhs}
                          << ", newrhs = " << outterm{term_manager, newrhs};
                    };
                    Logger& l = log(4);
                    if (l.is_active()) {
                        l << "considering bounds for lemma: ";
                        describe(l);
                    }
                    l << endlog;
                    // The lemma may mention recorded products only. With x <= z and the monomial
                    // x*y, the right side becomes y*z, so nothing is added unless y*z is recorded
                    // as well.
                    if (products_known(newlhs) && products_known(newrhs) &&
                        lemma_builder.add_bound_lemmas(y, mx, info.rhs, info.lit, info.kind, newlhs, newrhs,
                                                       pending_lemmas, lemma_proofs) > 0) {
                        Logger& a = log(3);
                        if (a.is_active()) {
                            a << "added bound lemma for: ";
                            describe(a);
                        }
                        a << endlog;
                        // One successful bound and monomial is enough for this factor; both inner
                        // loops end and the next factor is tried.
                        done = true;
                        break;
                    }
                }
                if (done) {
                    break;
                }
            }
        }
    }
    if (pending_lemmas.size() == start) {
        for (std::size_t i = 0; i < conflicts.size(); ++i) {
            Term_ const* t1 = conflicts[i];
            if (products[t1].top_level != pass) {
                continue;
            }
            // Each unordered pair is met once, and the builder is then called with both orders of
            // its arguments.
            for (std::size_t j = i + 1; j < conflicts.size(); ++j) {
                Term_ const* t2 = conflicts[j];
                if (products[t2].top_level != pass) {
                    continue;
                }
                unsigned n = lemma_builder.add_monotonicity_lemmas(t1, t2, pending_lemmas, lemma_proofs);
                n += lemma_builder.add_monotonicity_lemmas(t2, t1, pending_lemmas, lemma_proofs);
                if (n > 0) {
                    Logger& l = log(3);
                    if (l.is_active()) {
                        l << "added " << n << " monotonicity axioms for [" << t1->get_id() << "] "
                          << outterm{term_manager, t1} << " and [" << t2->get_id() << "] "
                          << outterm{term_manager, t2};
                    }
                    l << endlog;
                }
            }
        }
    }
    if (pending_lemmas.size() == start) {
        for (Term_ const* p : conflicts) {
            Term_ const* x = p->get_child(0);
            Term_ const* y = p->get_child(1);
            // A square is skipped, since x*x and y*y would be p itself.
            if (products[p].top_level != pass || x == y) {
                continue;
            }
            // make_times only builds the terms to look up; if x*x or y*y is not recorded, no lemma
            // is made and no product is added to the table.
            auto xx = products.find(term_manager->make_times(x, x));
            auto yy = products.find(term_manager->make_times(y, y));
            if (xx != products.end() && yy != products.end() &&
                lemma_builder.add_square_lemmas(p, xx->first, yy->first, pending_lemmas, lemma_proofs) > 0) {
                Logger& l = log(3);
                if (l.is_active()) {
                    l << "added square axioms for [" << p->get_id() << "] " << outterm{term_manager, p};
                }
                l << endlog;
            }
        }
    }
    // cheap_lemmas tells that a phase before the tangent planes was enough; tangent planes are
    // tried only when none of those phases queued a lemma.
    if (pending_lemmas.size() != start) {
        cheap_lemmas = true;
    } else {
        // A limit stops the phase at the first products that give lemmas.
        // Begun at the same product each time, one whose point moves on
        // without end (a quotient by an unbounded factor) would keep every
        // other product from its lemmas: the phase goes on after the product
        // refined last.
        const int limit = na_config->tangent_lemmas_limit;
        // With four conflicts and tangent_last at index 1, first is 2 and the order is 2, 3, 0, 1.
        // If the last one sat at the end, first equals the size and the modulo below wraps it to
        // 0. If it is no longer among the conflicts, the phase starts at 0.
        std::size_t first = 0;
        if (limit > 0) {
            auto last = std::find(conflicts.begin(), conflicts.end(), tangent_last);
            if (last != conflicts.end()) {
                first = static_cast<std::size_t>(last - conflicts.begin()) + 1;
            }
        }
        for (std::size_t k = 0; k < conflicts.size(); ++k) {
            Term_ const* p = conflicts[(first + k) % conflicts.size()];
            if (products[p].top_level != pass) {
                continue;
            }
            unsigned n = generate_tangent_lemmas(p);
            if (n > 0) {
                tangent_last = p;
                Logger& l = log(3);
                if (l.is_active()) {
                    l << "added " << n << " tangent axioms for [" << p->get_id() << "] " << outterm{term_manager, p};
                }
                l << endlog;
            }
            // The limit is tested between products, so the lemmas of one product are queued
            // together and the total may pass it. A limit of 0 or less means no limit.
            if (limit > 0 && pending_lemmas.size() - start >= static_cast<std::size_t>(limit)) {
                break;
            }
        }
    }
    return pending_lemmas.size() > start;
}

// Solves a literal for each non-numeral factor of each addend on both sides. From 2*x + y <= 5 it
// records 2*x <= 5 - y under x and y <= 5 - 2*x under y. The coefficient m stays on the left and
// nothing is divided by it, so its sign need not be known here.
void NaSolverInterface::extract_bounds(TheoryLit lit)
{
    Logger& l = log(4);
    if (l.is_active()) {
        l << "extracting bounds from: " << na::outlit{term_manager, lit};
    }
    l << endlog;
    Term_ const* atom = lit.atom();
    SymbolTag::tag tag = term_manager->get_tag(atom->get_symbol());
    if (atom->get_arity() != 2) {
        return;
    }
    Term_ const* s = atom->get_child(0);
    Term_ const* r = atom->get_child(1);
    int kind;
    TheoryLit stored = lit;
    if (tag == SymbolTag::LEQ) {
        // The negation of s <= r is s > r, hence code 5.
        kind = lit.is_negated() ? 5 : 1;
    } else if (tag == SymbolTag::EQ &&
               term_manager->is_subtype(s->get_symbol()->get_output_type(), term_manager->get_rational_type())) {
        // A disequality bounds nothing by itself, so it is replaced by a strict side. With s = 3
        // and r = 1 in the model, s > r is chosen and stored as the negation of s <= r. If s > r
        // is false or unknown, s < r is taken. The stored literal is then not the one on the
        // trail.
        if (!lit.is_negated()) {
            kind = 2;
        } else if (compare_in_model(s, r, 5) == na::TRUE3) {
            stored = TheoryLit(term_manager->make_leq(s, r), true);
            kind = 5;
        } else {
            stored = TheoryLit(term_manager->make_leq(r, s), true);
            kind = 0;
        }
    } else {
        return;
    }
    Term_ const* minus_one = term_manager->make_number(QNumber(-1));
    // The literal is read from both ends: s <= r also gives r >= s, so the addends of r get bounds
    // of their own under the mirrored relation.
    struct Side {
        Term_ const* lhs;
        Term_ const* other;
        int kind;
    } const sides[] = {{s, r, kind}, {r, s, na::mirror_relation(kind)}};
    for (Side const& side : sides) {
        std::vector<Term_ const*> addends = flatten(side.lhs, false);
        for (std::size_t i = 0; i < addends.size(); ++i) {
            // The other addends move to the far side with their sign turned, which leaves
            // addends[i] alone on the left.
            Term_ const* rest = sum_without(addends, i);
            Term_ const* rhs = term_manager->make_plus(side.other, term_manager->make_times(minus_one, rest));
            std::vector<Term_ const*> factors = flatten(addends[i], true);
            for (Term_ const* x : factors) {
                if (is_numeral(x)) {
                    continue;
                }
                Term_ const* m = product_without(factors, x);
                bounds[x].insert(BoundInfo{m, side.kind, rhs, stored});
                Logger& b = log(4);
                if (b.is_active()) {
                    b << "bound: x = " << outterm{term_manager, x} << ", m = " << outterm{term_manager, m}
                      << ", info = [" << kind_name(side.kind) << " " << outterm{term_manager, rhs} << "]";
                }
                b << endlog;
            }
        }
    }
}

// Tells whether the tangent plane at (u, v) excludes the model point, where x = a, y = b and the
// product has value pv. Since a*b - T = (a - u)*(b - v), T is an upper limit for the product when
// a and b lie on opposite sides of u and v, and a lower limit when they lie on the same side. With
// a = b = 2, pv = 5 and u = v = 2, T is 4 and the point is cut off; with u = v = 1, T is 3, a
// lower limit that 5 respects, so it is not.
bool NaSolverInterface::separates(QNumber const& a, QNumber const& b, QNumber const& pv, QNumber const& u,
                                  QNumber const& v)
{
    QNumber T = v * a + u * b - u * v;
    return (a <= u && b >= v && T < pv) || (a >= u && b <= v && T < pv) || (a <= u && b <= v && pv < T) ||
           (a >= u && b >= v && pv < T);
}

// An order of 0 turns rounding off. A rounded point may no longer cut the model off, so the
// callers run separates on the rounded coordinates, not on the exact ones.
QNumber NaSolverInterface::approx(QNumber const& v)
{
    const int order = na_config->tangent_lemmas_rat_approx;
    if (order == 0) {
        return v;
    }
    return na::approximate_rational(approx_cache, v, static_cast<unsigned>(order));
}

// Finds the largest bit length among the atom's numerals, 0 if it has none; 5/8 counts as 4 bits
// because of its denominator. Shared subterms are visited once. The result depends on the term
// alone, so the cached value does not go stale with the model.
std::size_t NaSolverInterface::numeral_height(Term_ const* atom)
{
    auto found = atom_heights.find(atom);
    if (found != atom_heights.end()) {
        return found->second;
    }
    std::size_t height = 0;
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> todo{atom};
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        QNumber q;
        if (term_manager->is_number(t->get_symbol(), &q)) {
            height = std::max(height, point_height(q));
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
    }
    atom_heights[atom] = height;
    return height;
}

// Returns how many lemmas are left after repeats are dropped. It returns 0 without queuing
// anything when a needed value is missing or the model point has grown too long.
unsigned NaSolverInterface::generate_tangent_lemmas(Term_ const* p)
{
    QNumber a;
    QNumber b;
    QNumber pv;
    // A factor over a product has no value from its factors; a tangent plane
    // holds at any point, and with an integer factor the linear values make
    // one that cuts the model off: at an integer x = a it makes x*y exactly
    // a*y (with two real factors the model would be cut without end). A real
    // product may have one, such as a quotient's divisor times the quotient.
    DataType const* int_type = term_manager->get_integer_type();
    const bool integer = p->get_symbol()->get_output_type() == int_type ||
                         p->get_child(0)->get_symbol()->get_output_type() == int_type ||
                         p->get_child(1)->get_symbol()->get_output_type() == int_type;
    // Both factors are read in the same mode: if either has no value from its factors, the
    // fallback reads both again from the linear model instead of mixing the two.
    if (!value_cache.value(p, pv) ||
        (!(evaluate(p->get_child(0), a, true) && evaluate(p->get_child(1), b, true)) &&
         !(integer && evaluate(p->get_child(0), a, false) && evaluate(p->get_child(1), b, false)))) {
        return 0;
    }
    // Planes at the model point pull it toward the curve like Newton's steps,
    // each doubling the digits of the next point; toward an irrational point
    // (x*x = 2) that never ends. Past a height well above the input's numerals
    // and the product's first point it gets no more planes: the assignment
    // stays unconfirmed, and the answer unknown.
    const std::size_t height = std::max(point_height(a), point_height(b));
    // insert leaves an existing entry alone, so this stays the height seen on the first visit to
    // p, however often it is refined.
    const std::size_t first = tangent_first_height.insert({p, height}).first->second;
    if (height > std::max(tangent_height_floor, tangent_height_growth * std::max(first, input_height))) {
        Logger& l = log(2);
        if (l.is_active()) {
            l << "no tangent planes for [" << p->get_id() << "] " << outterm{term_manager, p} << ": point of "
              << height << " bits";
        }
        l << endlog;
        return 0;
    }
    PointSet& xs = x_points[p];
    PointSet& ys = y_points[p];
    // Seeds the known coordinates with -1, 0 and 1. push_inner_point looks for neighbours in these
    // sets; inserting the seeds again on later calls changes nothing.
    for (long k : {0L, 1L, -1L}) {
        xs.insert(QNumber(k));
        ys.insert(QNumber(k));
    }
    const std::size_t start = pending_lemmas.size();
    Points points;
    // push_frontier changes a and b only when it returns true, so the plane is built at the moved
    // point. With no box yet, or no better point, the rounded points below are used.
    if (push_frontier(p, a, b) && lemma_builder.add_tangent_lemmas(p, a, b, true, pending_lemmas, lemma_proofs) > 0) {
        points.emplace_back(a, b);
    } else {
        Points tries;
        // Rounds the coordinate with the longer denominator and keeps the other. For a = 7/2 and b
        // = 3 the points are (3, 3) and (4, 3). Keeping v = b makes (a - u)*(b - v) zero, so T
        // equals a*b exactly: at (3, 3) it is 21/2 + 9 - 9 = 21/2. Any other product value is
        // therefore cut off, whichever way a was rounded.
        if (abs(b.get_den()) < abs(a.get_den())) {
            QNumber f = a.floor();
            tries.emplace_back(f, b);
            tries.emplace_back(f + 1, b);
        } else {
            QNumber f = b.floor();
            tries.emplace_back(a, f);
            tries.emplace_back(a, f + 1);
        }
        for (auto const& point : tries) {
            if (lemma_builder.add_tangent_lemmas(p, point.first, point.second, true, pending_lemmas, lemma_proofs) >
                0) {
                points.push_back(point);
            }
        }
    }
    // The points used become known coordinates, which later calls can take as neighbours.
    for (auto const& point : points) {
        x_points[p].insert(point.first);
        y_points[p].insert(point.second);
    }
    if (na_config->enable_tangent_lemmas_frontier) {
        update_frontier(p, points);
    }
    drop_repeated_lemmas(start);
    return static_cast<unsigned>(pending_lemmas.size() - start);
}

void NaSolverInterface::drop_repeated_lemmas(std::size_t start)
{
    // The frontier asks for every clause at each of its candidates, which
    // repeat one another (a single point is all four corners) and the points
    // whose violated clauses were just queued: a clause handed over again
    // only costs the search.
    std::size_t kept = start;
    // Compacts in place: entries from start up to kept are the ones retained so far. The search
    // begins at the front of the queue, so a clause equal to one queued before start is dropped
    // too. If the new clauses are A, B, A, the second A is skipped and kept ends two past start.
    for (std::size_t i = start; i < pending_lemmas.size(); ++i) {
        auto const first = pending_lemmas.begin();
        if (std::find(first, first + static_cast<std::ptrdiff_t>(kept), pending_lemmas[i]) !=
            first + static_cast<std::ptrdiff_t>(kept)) {
            // The dropped clause's proof is released here, since its slot is about to be
            // overwritten or cut off.
            if (lemma_proofs != nullptr) {
                proof::Proof::release((*lemma_proofs)[i]);
            }
            continue;
        }
        // Avoids moving a clause onto itself, which could leave it empty.
        if (kept != i) {
            pending_lemmas[kept] = std::move(pending_lemmas[i]);
            if (lemma_proofs != nullptr) {
                (*lemma_proofs)[kept] = (*lemma_proofs)[i];
            }
        }
        ++kept;
    }
    pending_lemmas.resize(kept);
    if (lemma_proofs != nullptr) {
        lemma_proofs->resize(kept);
    }
}

// Tries to replace the model point by one further out whose plane still cuts the model off. a and
// b are written only on success. Without a box there is nothing to push, and a point that is not
// beyond a corner of the box goes to push_inner_point.
bool NaSolverInterface::push_frontier(Term_ const* p, QNumber& a, QNumber& b)
{
    auto found = frontiers.find(p);
    if (found == frontiers.end()) {
        return false;
    }
    FrontierBox const box = found->second;
    QNumber pv;
    if (!value_cache.value(p, pv)) {
        pv = QNumber(0);
    }
    int q = 0;
    // Quadrants 1 and 2 lie at or beyond the box's right edge, above and below it; 3 and 4 lie at
    // or beyond the left edge, below and above. A point beyond one edge only gets 0: for a box
    // from 0 to 2 both ways, (5, 1) is in no quadrant.
    if (a >= box.x_hi) {
        q = b >= box.y_hi ? 1 : (b <= box.y_lo ? 2 : 0);
    } else if (a <= box.x_lo) {
        q = b <= box.y_lo ? 3 : (b >= box.y_hi ? 4 : 0);
    }
    if (q == 0) {
        return push_inner_point(p, a, b);
    }
    // Picks the origin from which distances are doubled. A side from 4 to 9 gives the floor of
    // 13/2, which is 6; a side that spans zero, or lies within one integer step, gives 0.
    auto anchor = [](QNumber const& lo, QNumber const& hi) {
        if (lo.sign() == hi.sign() && !(lo.floor() == hi.floor())) {
            return (lo + (hi - lo) / QNumber(2)).floor();
        }
        return QNumber(0);
    };
    const QNumber ax = anchor(box.x_lo, box.x_hi);
    const QNumber ay = anchor(box.y_lo, box.y_hi);
    // best starts at the model point itself, relative to the anchor, so a search without success
    // leaves the point where it was.
    QNumber best_x = a - ax;
    QNumber best_y = b - ay;
    QNumber cand_x = best_x * 2;
    QNumber cand_y = best_y * 2;
    // Each success moves the point outward, where the plane soon stops
    // separating; the cap only guards against huge coordinates.
    for (int failures = 0, steps = 0; steps < 64; ++steps) {
        // Candidates are rounded to integers away from the box: up in the directions where the
        // quadrant lies above it, down otherwise. Upward rounding adds 1 even to an integer, so a
        // distance of 0, which doubling cannot change, still moves.
        cand_x = (q == 1 || q == 2) ? cand_x.floor() + 1 : cand_x.floor();
        cand_y = (q == 1 || q == 4) ? cand_y.floor() + 1 : cand_y.floor();
        // With a = b = 3, pv = 4 and both anchors 0 in quadrant 1, doubling gives 6, rounded to 7,
        // where T = -7 is no lower limit above 4. Half-way back gives 6 with T = 0, then 5 with T
        // = 5, which exceeds 4, so (5, 5) becomes the best point and doubling starts again from
        // there.
        if (separates(a, b, pv, cand_x + ax, cand_y + ay)) {
            best_x = cand_x;
            best_y = cand_y;
            cand_x = cand_x * 2;
            cand_y = cand_y * 2;
            continue;
        }
        // Failures are counted over the whole search and are not reset by a success. After each
        // one the candidate falls back half-way to the best point found.
        if (++failures == 10) {
            break;
        }
        cand_x = half_way(best_x, cand_x);
        cand_y = half_way(best_y, cand_y);
    }
    QNumber rx = best_x + ax;
    QNumber ry = best_y + ay;
    // An unmoved point is reported as failure, which sends the caller to its rounded points.
    if (rx == a && ry == b) {
        return false;
    }
    log(2) << "pushed frontier of quadrant " << q << " from (" << a << ", " << b << ") to (" << rx << ", " << ry << ")"
           << endlog;
    a = rx;
    b = ry;
    return true;
}

// Handles a point that is not in a corner region. A coordinate is usable only if its exact value
// is already known for p and a larger known value exists. If just one is usable, the search runs
// along one axis; if neither is, it fails and the caller rounds instead.
bool NaSolverInterface::push_inner_point(Term_ const* p, QNumber& a, QNumber& b)
{
    QNumber pv;
    if (!value_cache.value(p, pv)) {
        return false;
    }
    PointSet const& xs = x_points[p];
    PointSet const& ys = y_points[p];
    auto xa = xs.lower_bound(a);
    auto xn = xs.upper_bound(a);
    auto yb = ys.lower_bound(b);
    auto yn = ys.upper_bound(b);
    const bool x_usable = xa != xs.end() && *xa == a && xn != xs.end();
    const bool y_usable = yb != ys.end() && *yb == b && yn != ys.end();
    if (!x_usable && !y_usable) {
        return false;
    }
    if (x_usable && !y_usable) {
        return push_inner_point_along(p, a, b, false);
    }
    if (!x_usable) {
        return push_inner_point_along(p, a, b, true);
    }
    // a1 and b1 are the next larger known values, so mx - a is not zero. k and c give the line
    // through (a, b) and the middle of that cell. For a = 1, a1 = 2, b = 1 and b1 = 3 they are 2
    // and -1, so s = 2 gives (2, 3) and s = 3/2 gives (3/2, 2).
    const QNumber a1 = *xn;
    const QNumber b1 = *yn;
    const QNumber mx = half_way(a, a1);
    const QNumber my = half_way(b, b1);
    const QNumber k = (my - b) / (mx - a);
    const QNumber c = b - k * a;
    QNumber s = a1;
    for (int i = 0; i < 14; ++i) {
        QNumber u;
        QNumber v;
        switch (i) {
        case 0:
            // At the point itself T equals a*b, so this test passes whenever the product's model
            // value differs from a*b, and the call returns true with a and b unchanged.
            u = a, v = b;
            break;
        case 1:
            u = a, v = b1;
            break;
        case 2:
            u = a1, v = b;
            break;
        case 3:
            u = a1, v = b1;
            break;
        default:
            u = approx(s);
            v = approx(k * s + c);
            break;
        }
        if (separates(a, b, pv, u, v)) {
            log(2) << "pushed inner point from (" << a << ", " << b << ") to (" << u << ", " << v << ")" << endlog;
            a = u;
            b = v;
            return true;
        }
        if (i >= 4) {
            s = half_way(s, a);
        }
    }
    return false;
}

// The caller must have checked that the anchor value is in the known set and that a larger value
// exists, because both iterators below are dereferenced without a test. a and b change only on
// success.
bool NaSolverInterface::push_inner_point_along(Term_ const* p, QNumber& a, QNumber& b, bool move_x)
{
    QNumber pv;
    if (!value_cache.value(p, pv)) {
        return false;
    }
    // The moving coordinate starts half-way between the other coordinate's
    // neighbours and walks toward the model value.
    PointSet const& known = move_x ? y_points[p] : x_points[p];
    QNumber const& anchor = move_x ? b : a;
    QNumber lo = *known.lower_bound(anchor);
    QNumber hi = *known.upper_bound(anchor);
    QNumber moving = half_way(lo, hi);
    QNumber fixed = approx(move_x ? b : a);
    for (int i = 0; i < 10; ++i) {
        // Rounding comes before the test, and the next half-way step starts from the rounded
        // value, which keeps the digits from growing when rounding is on.
        moving = approx(moving);
        QNumber u = move_x ? moving : fixed;
        QNumber v = move_x ? fixed : moving;
        if (separates(a, b, pv, u, v)) {
            log(2) << "pushed inner point from (" << a << ", " << b << ") to (" << u << ", " << v << ")" << endlog;
            a = u;
            b = v;
            return true;
        }
        moving = half_way(moving, move_x ? a : b);
    }
    return false;
}

// Extends the box of p by the new points and queues the planes that go with the wider box. The
// points are first reduced to the corners of their own bounding rectangle; a single point gives
// the same corner four times.
void NaSolverInterface::update_frontier(Term_ const* p, Points const& points)
{
    if (!na_config->enable_tangent_lemmas_frontier || points.empty()) {
        return;
    }
    QNumber xmin = points[0].first, xmax = xmin, ymin = points[0].second, ymax = ymin;
    for (auto const& pt : points) {
        xmin = pt.first < xmin ? pt.first : xmin;
        xmax = xmax < pt.first ? pt.first : xmax;
        ymin = pt.second < ymin ? pt.second : ymin;
        ymax = ymax < pt.second ? pt.second : ymax;
    }
    Points corners{{xmin, ymin}, {xmin, ymax}, {xmax, ymin}, {xmax, ymax}};
    Points candidates;
    auto found = frontiers.find(p);
    if (found == frontiers.end()) {
        candidates = corners;
    } else {
        // A corner outside the box is combined with the box's edges. For a box from 0 to 2 both
        // ways and the point (5, 1), the candidates are (5, 0), (5, 2), (0, 1) and (2, 1). Corners
        // inside the box add nothing.
        FrontierBox const box = found->second;
        for (auto const& c : corners) {
            const bool inside =
                box.x_lo <= c.first && c.first <= box.x_hi && box.y_lo <= c.second && c.second <= box.y_hi;
            if (!inside) {
                candidates.emplace_back(c.first, box.y_lo);
                candidates.emplace_back(c.first, box.y_hi);
                candidates.emplace_back(box.x_lo, c.second);
                candidates.emplace_back(box.x_hi, c.second);
            }
        }
    }
    for (auto const& c : candidates) {
        // The false argument asks for all clauses at the point, not just those the model violates,
        // so this can repeat clauses already queued; the caller removes them afterwards.
        lemma_builder.add_tangent_lemmas(p, c.first, c.second, false, pending_lemmas, lemma_proofs);
        record_frontier(p, c.first, c.second);
        x_points[p].insert(c.first);
        y_points[p].insert(c.second);
    }
}

// The first point makes a box of zero size. After that the box only grows, each edge moving just
// far enough to take in the point.
void NaSolverInterface::record_frontier(Term_ const* p, QNumber const& u, QNumber const& v)
{
    auto found = frontiers.find(p);
    if (found == frontiers.end()) {
        frontiers[p] = FrontierBox{u, u, v, v};
        return;
    }
    FrontierBox& box = found->second;
    if (u < box.x_lo) {
        box.x_lo = u;
    }
    if (box.x_hi < u) {
        box.x_hi = u;
    }
    if (v < box.y_lo) {
        box.y_lo = v;
    }
    if (box.y_hi < v) {
        box.y_hi = v;
    }
}

} // namespace bron

#endif
