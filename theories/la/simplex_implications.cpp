// Bound implications: told but unasserted constraints that the asserted ones
// already entail, handed to the search with a reason and a proof. Trivial ones
// compare a pushed bound with the other constraints on its variable; range
// ones bound a basic variable by its row over its neighbours' bounds.
#include <algorithm>

#include "theories/la/simplex.h"

namespace bron {
namespace la {

// Compares the two bound values by kind, where v is this bound and w the other. With v = 3, an
// equality implies x >= 2, x <= 5 and x != 4, but not x = 4. kind_filter is read only in the
// equality case, so one-sided constraints ignore it, and an asserted disequality implies nothing.
bool RangeConstraint::can_deduce(const RangeConstraint& other, int kind_filter) const
{
    const DNumber& v = bound;
    const DNumber& w = other.bound;
    const int k = other.kind();
    switch (kind()) {
    case EQUAL_BOUND:
        if (kind_filter != 0 && kind_filter != k) {
            return false;
        }
        switch (k) {
        case LOWER_BOUND:
            return v >= w;
        case EQUAL_BOUND:
            return v == w;
        case UPPER_BOUND:
            return v <= w;
        default:
            return v != w;
        }
    case LOWER_BOUND:
        // A disequality needs the strict comparison: x >= 3 implies x != 2 but leaves x != 3 open.
        return (k == LOWER_BOUND && v >= w) || (k == DISEQ_BOUND && v > w);
    case UPPER_BOUND:
        return (k == UPPER_BOUND && v <= w) || (k == DISEQ_BOUND && v < w);
    default:
        return false;
    }
}

// A record for implied constraint e, reusing storage beyond impl_count_.
Solver::ImplInfo& Solver::new_implication(int e)
{
    // Entries from impl_count_ on are stale after pops, so the next one is overwritten; its old
    // reason must be cleared because callers may append to it. The returned reference lasts only
    // until a later call grows the vector.
    if (impl_count_ < implications_.size()) {
        std::pair<int, ImplInfo>& rec = implications_[impl_count_];
        rec.first = e;
        rec.second.reason.clear();
    } else {
        implications_.emplace_back(e, ImplInfo());
    }
    ImplInfo& info = implications_[impl_count_].second;
    // Ties the record to the current stack depth. Setting IMPLIED on the constraint is left to the
    // caller.
    info.stack_size = constraint_stack_.size();
    ++impl_count_;
    return info;
}

// Scans the constraints told on rc's variable and records those that rc alone entails, each with
// id as its single reason. The bounds themselves are not changed.
void Solver::try_trivial_implications(int id, const RangeConstraint& rc, bool from_upper)
{
    const std::vector<int>& list = var_constraints_[rc.var];
    for (size_t i = 0; i < list.size(); ++i) {
        const int e = list[i];
        if (e == id) {
            continue;
        }
        RangeConstraint& c = constraints_[e];
        // The masked flags must equal INACTIVE exactly: the constraint is unasserted, not internal
        // and not already recorded as implied.
        if ((c.flags & (RangeConstraint::INACTIVE | RangeConstraint::INTERNAL | RangeConstraint::IMPLIED)) !=
            RangeConstraint::INACTIVE) {
            continue;
        }
        // With proofs, an equality is used one side at a time: from_upper true selects lower-bound
        // targets and, below, the lower-side hypothesis. For x = 3 that call yields x >= 2, while
        // x <= 5 needs a call with from_upper false.
        const int filter = proof_generation_ ? (from_upper ? RangeConstraint::LOWER_BOUND : RangeConstraint::UPPER_BOUND)
                                             : 0;
        if (!rc.can_deduce(c, filter)) {
            continue;
        }
        // The proof built below rests on one one-sided hypothesis, so equalities and disequalities
        // are not implied when proofs are on.
        if (proof_generation_ &&
            (c.kind() == RangeConstraint::EQUAL_BOUND || c.kind() == RangeConstraint::DISEQ_BOUND)) {
            continue;
        }
        trace(1, "LA - try_trivial_implications: %d -> %d\n", id, e);
        new_implication(e).reason.push_back(id);
        c.flags |= RangeConstraint::IMPLIED;
        if (proof_generation_) {
            // get_implication_proof finds the latest proof by its position among the implications,
            // so with proofs on every new_implication needs a matching entry here.
            impl_proofs_.emplace_back(e, new LaCombImp(e, 0, get_or_create_hyp_proof(id, from_upper)));
        }
    }
}

// Derives bounds L and U for the basic x from its row, reading x as the sum of the other terms,
// then tests each unasserted constraint on x against them. Entailed ones are recorded. If an
// entailed one contradicts the current bounds of x, the conflict is stored and false returned,
// leaving later candidates unexamined.
bool Solver::try_range_implications(int x)
{
    const Equation& row = *tableau_.get_row(x);
    // Infinities carry their signs, so U can only become +inf and L only -inf.
    DNumber U, L;
    bool others = false;
    for (const Equation::VarCoeff& t : row) {
        if (t.var == x) {
            continue;
        }
        others = true;
        const VariableBounds::BoundElement& b = var_bounds_[t.var].top();
        const bool pos = t.coeff.sign() > 0;
        // A negative coefficient swaps the bounds. For x = 2y - z with y in [1, 3] and z in [0,
        // 4], U = 2*3 - 0 = 6 and L = 2*1 - 4 = -2. Once a sum is infinite, later terms cannot
        // make it finite again, so they are skipped.
        if (!U.is_inf()) {
            U.add_scaled(pos ? b.upper : b.lower, t.coeff);
        }
        if (!L.is_inf()) {
            L.add_scaled(pos ? b.lower : b.upper, t.coeff);
        }
    }
    if (U.is_inf() && L.is_inf()) {
        return true;
    }
    // A row of its basic variable alone pins it to 0 with no premise; without
    // a premise no proof can be built, so with proofs it implies nothing.
    if (!others && proof_generation_) {
        return true;
    }
    if (debug_level_ >= 1) {
        trace(1, "LA - try_range_implications, bounds on %d: lower: %s, upper: %s\n", x, L.to_str().c_str(),
              U.to_str().c_str());
    }
    const DNumber cur_l = lower(x);
    const DNumber cur_u = upper(x);
    const std::vector<int>& list = var_constraints_[x];
    for (size_t i = 0; i < list.size(); ++i) {
        const int e = list[i];
        RangeConstraint& c = constraints_[e];
        if ((c.flags & (RangeConstraint::INACTIVE | RangeConstraint::INTERNAL | RangeConstraint::IMPLIED)) !=
            RangeConstraint::INACTIVE) {
            continue;
        }
        const DNumber& w = c.bound;
        bool implied = false;
        bool conflict = false;
        int side = 0;
        // "implied" tests the row's bounds, "conflict" the asserted bounds of x; conflict counts
        // only when implied also holds. With L = 4 and cur_u = 2, a told x >= 3 is implied (4 >=
        // 3) and conflicting (3 > 2).
        switch (c.kind()) {
        case RangeConstraint::LOWER_BOUND:
            implied = L >= w;
            conflict = w > cur_u;
            side = RangeConstraint::LOWER_BOUND;
            break;
        case RangeConstraint::UPPER_BOUND:
            implied = U <= w;
            conflict = w < cur_l;
            side = RangeConstraint::UPPER_BOUND;
            break;
        case RangeConstraint::EQUAL_BOUND:
            // The row must fix x to exactly w. As L and U are not both infinite here, equal
            // is_inf() results mean both are finite.
            implied = !proof_generation_ && L.is_inf() == U.is_inf() && full_cmp(L, U) == 0 && full_cmp(L, w) == 0;
            conflict = w < cur_l || w > cur_u;
            side = RangeConstraint::EQUAL_BOUND;
            break;
        default:
            if (proof_generation_) {
                break;
            }
            // Requiring L <= cur_l means the asserted lower bound already excludes w, so conflict
            // can stay false. With w = 3, L = 5 and cur_l = 6, x != 3 is implied through the lower
            // side. The next branch mirrors this for U.
            if (L > w && L <= cur_l) {
                implied = true;
                side = RangeConstraint::LOWER_BOUND;
            } else if (U < w && U >= cur_u) {
                implied = true;
                side = RangeConstraint::UPPER_BOUND;
            }
            break;
        }
        if (!implied) {
            continue;
        }
        proof::Proof* proof = nullptr;
        if (conflict) {
            conflict_.clear();
            build_range_implication_reason(row, side, &conflict_, &proof);
            // The opposite bound of x closes the contradiction.
            bool upper_source = c.kind() == RangeConstraint::LOWER_BOUND ||
                                (c.kind() == RangeConstraint::EQUAL_BOUND && !(w < cur_l));
            // upper_source picks the bound of x that w violates: the upper one for a lower-bound
            // constraint, the lower one for an upper-bound constraint. An equality takes the lower
            // one if w < cur_l, otherwise the upper.
            const int opposite = var_bounds_[x].source(upper_source);
            conflict_.push_back(opposite);
            if (debug_level_ >= 1) {
                trace(1,
                      "LA - try_range_implications found a conflict: %d is implied by equation %s, but is "
                      "inconsistent with this state\n",
                      e, row.to_str(true).c_str());
            }
            in_conflict_ = true;
            if (proof_generation_) {
                // Its own proof: the row's combination plus the hypothesis of the opposite bound.
                proof::Proof::release(conflict_proof_);
                conflict_proof_ = new LaComb(nullptr, proof, nullptr,
                                             get_or_create_hyp_proof(opposite, !upper_source), 0, 0, 0);
            }
            return false;
        }
        // info points into implications_, so it must not be used after another new_implication
        // call.
        ImplInfo& info = new_implication(e);
        build_range_implication_reason(row, side, &info.reason, &proof);
        c.flags |= RangeConstraint::IMPLIED;
        if (debug_level_ >= 1) {
            std::string ids;
            for (int r : info.reason) {
                ids += std::to_string(r) + " ";
            }
            trace(1, "LA - try_range_implications, constraint %d is implied by: %s\nEquation used: %s\n", e,
                  ids.c_str(), row.to_str(true).c_str());
            trace(1, "cur_l: %s, cur_u: %s, x_lower: %s, x_upper: %s\n", cur_l.to_str().c_str(),
                  cur_u.to_str().c_str(), L.to_str().c_str(), U.to_str().c_str());
        }
        if (proof_generation_) {
            impl_proofs_.emplace_back(e, new LaCombImp(e, 0, proof));
        }
    }
    return true;
}

// Collects the constraints behind the neighbour bounds that the chosen side of the row used, and
// with proofs on combines their hypotheses, weighted by coefficient, into one proof. For x = 2y -
// z, the upper side takes y's upper bound with weight 2 and z's lower bound with weight 1.
void Solver::build_range_implication_reason(const Equation& row, int side, std::vector<int>* reason,
                                            proof::Proof** proof)
{
    reason_seen_ = VarSet();
    reason->clear();
    std::vector<std::pair<QNumber, proof::Proof*>> pairs;
    const int b = row.basic_var();
    auto add = [&](int source, const QNumber& k, bool lower_side) {
        // An id enters the reason once, even if it is the source of both bounds of a variable, but
        // every use adds its own weighted hypothesis to the proof.
        if (reason_seen_.insert(source).second) {
            reason->push_back(source);
        }
        if (proof_generation_) {
            pairs.emplace_back(k, get_or_create_hyp_proof(source, lower_side));
        }
    };
    for (const Equation::VarCoeff& t : row) {
        if (t.var == b) {
            continue;
        }
        const VariableBounds& vb = var_bounds_[t.var];
        const VariableBounds::BoundElement& top = vb.top();
        if (t.coeff.sign() > 0) {
            if (side == RangeConstraint::UPPER_BOUND || side == RangeConstraint::EQUAL_BOUND) {
                // A fixed value needs both bounds of each neighbour. try_range_implications asks
                // for this side only when proofs are off.
                if (side == RangeConstraint::EQUAL_BOUND) {
                    const int lsrc = vb.source(false), usrc = vb.source(true);
                    if (reason_seen_.insert(lsrc).second) {
                        reason->push_back(lsrc);
                    }
                    if (reason_seen_.insert(usrc).second) {
                        reason->push_back(usrc);
                    }
                    if (proof_generation_) {
                        pairs.emplace_back(t.coeff, get_or_create_hyp_proof(usrc, false));
                        pairs.emplace_back(t.coeff, get_or_create_hyp_proof(lsrc, true));
                    }
                } else {
                    add(vb.source(true), t.coeff, false);
                }
            } else if (side == RangeConstraint::LOWER_BOUND) {
                add(vb.source(false), t.coeff, true);
            }
        } else {
            // The sign goes into the choice of bound, so the weight stays positive.
            const QNumber k = t.coeff.neg();
            if (side == RangeConstraint::UPPER_BOUND) {
                // An infinite bound may come from the stack's bottom element, whose constraint is
                // -1 and must not enter a reason.
                if (!top.lower.is_inf()) {
                    add(vb.source(false), k, true);
                }
            } else if (side == RangeConstraint::LOWER_BOUND) {
                if (!top.upper.is_inf()) {
                    add(vb.source(true), k, false);
                }
            } else if (side == RangeConstraint::EQUAL_BOUND) {
                if (!top.upper.is_inf()) {
                    add(vb.source(true), k, false);
                }
                if (!top.lower.is_inf()) {
                    add(vb.source(false), k, true);
                }
            }
        }
    }
    // *proof is left untouched here, so the caller must initialise it.
    if (!proof_generation_ || pairs.empty()) {
        return;
    }
    if (pairs.size() == 1) {
        if (pairs[0].first == QNumber(1L)) {
            *proof = pairs[0].second;
        } else {
            // The single hypothesis fills both slots of the LaComb, so it needs a second
            // reference.
            pairs[0].second->retain();
            *proof = new LaComb(new QNumber(pairs[0].first), pairs[0].second, new QNumber(), pairs[0].second, 0, 0,
                                0);
        }
        return;
    }
    proof::Proof* p = new LaComb(new QNumber(pairs[0].first), pairs[0].second, new QNumber(pairs[1].first),
                                 pairs[1].second, 0, 0, 0);
    // Folds the remaining hypotheses in one by one: three pairs give a LaComb of the first two,
    // wrapped in another that adds the third.
    for (size_t i = 2; i < pairs.size(); ++i) {
        p = new LaComb(nullptr, p, new QNumber(pairs[i].first), pairs[i].second, 0, 0, 0);
    }
    *proof = p;
}

LaCombImp* Solver::get_implication_proof(int id)
{
    LaCombImp* p = nullptr;
    if (id < 0) {
        // The cursor already stands past the implication handed out last, so a cursor of 3 selects
        // entry 2. Nothing handed out, or no proof at that position, gives null.
        if (impl_cursor_ >= 1 && impl_cursor_ - 1 < impl_proofs_.size()) {
            p = impl_proofs_[impl_cursor_ - 1].second;
        }
    } else {
        for (const auto& entry : impl_proofs_) {
            if (entry.first == id) {
                p = entry.second;
                break;
            }
        }
    }
    // The list keeps its own reference, so the caller gets an extra one to release.
    if (p != nullptr) {
        p->retain();
    }
    return p;
}

} // namespace la
} // namespace bron
