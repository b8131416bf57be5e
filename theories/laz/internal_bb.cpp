// The internal branch and bound: a bounded depth-first search on the private
// simplex that pushes and pops one branch bound at a time, so each check
// starts from the previous basis, and jumps back over decisions that the
// conflicts below them never used.
#include "foundation/exception.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

namespace {

// The nearest integer of q, an exact half going down.
QNumber nearest(const QNumber& q)
{
    const QNumber r = q.floor();
    // For -7/3 the floor is -3 and the remainder 2/3, so the result is -2; for -5/2 the remainder
    // is exactly 1/2, the strict comparison fails and the result is -3.
    return q - r > QNumber(1L, 2L) ? r + QNumber(1L) : r;
}

} // namespace

// The equality system's artificial variables must come out integral too, whatever is_int_var says
// of them. The search uses this test to decide which variables still need a branch.
bool Solver::counts_as_int(int v) const { return dioph.is_artificial_var(v) || is_int_var(v); }

// The value getters below use this variant when they decide whether to round; the search itself
// asks counts_as_int.
bool Solver::counts_as_int_in_model(int v) const { return dioph.was_artificial_in_model(v) || is_int_var(v); }

// Returns 1 when the search finds an integral model, 2 when set-up already has one from the
// unit-cube test, -1 when the constraints have no integral solution, with the reason in conflict,
// and 0 when it gives up. Each frame holds two constraint ids, and an id is negated once its side
// is dealt with, so the signs alone tell what is left to try.
int Solver::internal_bb(const hsh::HashSet<TheoryLit>& skip, int limit_option)
{
    ++num_internal_bb_calls;
    const uint32_t limit = static_cast<uint32_t>(limit_option);
    uint32_t attempts = 0;
    proof::Proof* final_proof = nullptr;
    int result = 0;
    try {
        // Set-up already takes constraint ids, so it runs inside the try block: a throw from it
        // must reach the clean-up too. Code 2 means the relaxation is feasible and the search has
        // to decide, 1 a conflict and 0 a unit-cube model.
        const int code = internal_bb_init(skip);
        if (code != 2) {
            internal_bb_deinit();
            return code == 1 ? -1 : 2;
        }
        bb_frames.clear();
        conflict.clear();
        int depth = 0;
        bool feasible = true;
        const bool use_unsat_proof = config->laz_cuts_from_proofs_mode == 1;
        auto record_conflict = [&](BBFrame& f, int side) {
            conflict.clear();
            // Conflict was just emptied, so the swap also leaves the simplex with an empty
            // conflict for its next check.
            std::swap(conflict, bb_solver->conflict_);
            if (proof_generation) {
                // Proofs are kept under the id of the refuted side; abs is needed because frames
                // store spent ids negated. The slot owns its proof, so an earlier one is released
                // before it is overwritten.
                proof::Proof*& slot = bb_proofs[std::abs(side)];
                proof::Proof::release(slot);
                slot = get_tightening_proof(bb_solver->get_conflict_proof());
                log(4) << "internal BB: attached proof to " << "constraint: " << std::abs(side) << endlog;
            }
            f.update_conflict(conflict);
        };
        bool done = false;
        do {
            if (feasible) {
                if (internal_bb_model_is_integral()) {
                    log(4) << "internal BB: found integral model" << endlog;
                    // Depth counts the branch bounds still pushed, so this removes exactly those
                    // and leaves the constraints that set-up pushed.
                    for (; depth > 0; --depth) {
                        bb_solver->pop_constraint();
                    }
                    bb_frames.clear();
                    result = 1;
                    break;
                }
                log(4) << "internal BB: non-integral solution found," << " determining constraints for B&B" << endlog;
                // The newest frame's bound led to this point, so the number of variables still
                // fractional is booked to its branching variable for later picks. A frame that
                // split on an equation has variable 0 and books under that key.
                if (!bb_frames.empty()) {
                    BBVarScore& score = bb_var_scores[bb_frames.back().branch_var];
                    score.sum += nonint_vars.size();
                    score.count += 1;
                }
                if (!internal_bb_branch(use_unsat_proof)) {
                    log(4) << "internal BB: couldn't find " << "a suitable variable for branching" << endlog;
                    nonint_vars.clear();
                    conflict.clear();
                    bb_frames.clear();
                    ++num_internal_bb_timeouts;
                    result = 0;
                    break;
                }
                nonint_vars.clear();
            }
            // With limit 5 the search stops once attempts is 5, though one pass can try both sides
            // and go from 4 to 6. The subtraction is unsigned: limit 0 wraps to the largest value,
            // which amounts to no limit.
            if (limit - 1 < attempts) {
                log(4) << "internal BB: reached limit on branches" << endlog;
                conflict.clear();
                bb_frames.clear();
                ++num_internal_bb_timeouts;
                result = 0;
                break;
            }
            BBFrame& f = bb_frames.back();
            bool go_right = false;
            bool exhausted = false;
            if (f.left > 0) {
                const int c = f.left;
                log(4) << "internal BB: going left, constraint: " << c << ", " << linear_term(c) << endlog;
                ++attempts;
                bb_solver->push_constraint(c);
                // Marked as tried before the check, so that a later return to this frame goes on
                // to the right side.
                f.left = -c;
                if (bb_solver->check(false)) {
                    ++depth;
                    feasible = true;
                    continue;
                }
                log(4) << "internal BB: conflict left!" << endlog;
                record_conflict(f, c);
                // Depth was not raised for this bound, so it is not lowered here either; only a
                // feasible left side counts.
                bb_solver->pop_constraint();
                go_right = true;
            } else if (f.right > 0) {
                // Everything below the left side failed.
                bb_solver->pop_constraint();
                // The left bound was feasible when pushed and therefore counted in depth, unlike
                // one that failed at once.
                --depth;
                go_right = true;
            } else {
                exhausted = true;
            }
            if (go_right) {
                const int c = f.right;
                log(4) << "internal BB: going right, constraint: " << c << ", " << linear_term(c) << endlog;
                ++attempts;
                bb_solver->push_constraint(c);
                ++depth;
                f.right = -c;
                if (bb_solver->check(false)) {
                    feasible = true;
                    continue;
                }
                log(4) << "internal BB: conflict right!" << endlog;
                record_conflict(f, c);
                exhausted = true;
            }
            feasible = false;
            if (!exhausted) {
                continue;
            }
            // Exactly one bound of this frame is still pushed here: the right one, or the left one
            // if a backjump marked the right side as spent without trying it.
            bb_solver->pop_constraint();
            --depth;
            const int l = std::abs(f.left);
            const int r = std::abs(f.right);
            if (bb_frames.size() == 1) {
                log(4) << "internal BB: final conflict!" << endlog;
                conflict.clear();
                // The frame's own two ids are left out because together its sides cover every
                // integral point. Equations that set-up added are unknown to the caller, so each
                // is replaced by the equalities it was derived from.
                for (int id : f.conflict_set) {
                    if (id == l || id == r) {
                        continue;
                    }
                    log(4) << " BB: constr: " << id << endlog;
                    auto src = subst_sources.find(id);
                    if (src != subst_sources.end()) {
                        conflict.insert(conflict.end(), src->second.begin(), src->second.end());
                    } else {
                        conflict.push_back(id);
                    }
                }
                if (proof_generation) {
                    final_proof = frame_proof(f);
                }
                done = true;
            } else {
                // Both sides are refuted, so what remains in the set explains the failure without
                // this split and can be handed to the parent.
                f.conflict_set.erase(l);
                f.conflict_set.erase(r);
                BBFrame& p = bb_frames[bb_frames.size() - 2];
                bool jumped = false;
                // Say the parent has left -50 and right 51, and this frame's set is {7, 12} after
                // the erasures. Since 50 is absent, the refutation holds without it and 51 need
                // not be tried. With {7, 50} the parent would go on to 51.
                if (p.right > 0 && f.conflict_set.count(std::abs(p.left)) == 0) {
                    // P's first decision played no part: its second side fails the same way.
                    log(4) << "internal BB: backjumping over " << "constraint: " << p.right << endlog;
                    // Negating the id makes the next pass find both sides spent; it then pops the
                    // left bound, which is still pushed. The set is cleared so that this frame's
                    // conflict alone explains the parent.
                    p.right = -p.right;
                    p.conflict_set.clear();
                    jumped = true;
                }
                if (proof_generation) {
                    // This is the parent's side that was just refuted. After a jump p.right is
                    // already negative although the left side was the active one, hence the extra
                    // flag.
                    const int a = std::abs(jumped || p.right > 0 ? p.left : p.right);
                    proof::Proof*& slot = bb_proofs[a];
                    proof::Proof::release(slot);
                    slot = frame_proof(f);
                    log(4) << "internal BB: " << "attached proof to constraint: " << a << endlog;
                }
                if (p.conflict_set.empty()) {
                    p.conflict_set = f.conflict_set;
                } else {
                    p.update_conflict(f.conflict_set);
                }
            }
            log(4) << "internal BB: backtracking" << endlog;
            bb_frames.pop_back();
            if (bb_frames.empty()) {
                result = -1;
            }
        } while (!done && !bb_frames.empty());
    } catch (...) {
        // An interrupted run still gives its ids and proofs back now, before
        // later atoms take the numbers above them.
        proof::Proof::release(final_proof);
        conflict.clear();
        nonint_vars.clear();
        internal_bb_deinit();
        num_internal_bb_branches += attempts;
        throw;
    }
    // This releases the proofs in bb_proofs; final_proof survives because frame_proof gave it
    // references of its own.
    internal_bb_deinit();
    // Only an infeasible result leaves a conflict for the caller to read.
    if (result != -1) {
        conflict.clear();
    }
    num_internal_bb_branches += attempts;
    if (final_proof != nullptr) {
        // Ownership of final_proof passes to conflict_proof, so the old proof is released first
        // and no further reference is taken.
        proof::Proof::release(conflict_proof);
        conflict_proof = final_proof;
        conflict_proof_set = true;
    }
    return result;
}

// Builds the refutation of a frame from the proofs of its two sides. The caller owns a reference
// to the result and must release it.
proof::Proof* Solver::frame_proof(const BBFrame& f)
{
    const int l = std::abs(f.left);
    const int r = std::abs(f.right);
    // A lookup with find, since operator[] would add empty entries for sides without a proof.
    auto find = [&](int id) -> proof::Proof* {
        auto found = bb_proofs.find(id);
        return found != bb_proofs.end() ? found->second : nullptr;
    };
    proof::Proof* left = find(l);
    proof::Proof* right = find(r);
    // After a backjump only the left side has a proof. It does not depend on the split, so it
    // serves for the whole frame.
    if (right == nullptr) {
        if (left != nullptr) {
            left->retain();
        }
        return left;
    }
    auto* p = new LaZInternalBBProof();
    if (left != nullptr) {
        // The new proof holds both branches beyond the life of bb_proofs, so each needs its own
        // reference.
        left->retain();
    }
    right->retain();
    p->branch1 = left;
    p->branch2 = right;
    p->constraint1 = l;
    p->constraint2 = r;
    p->term1 = linear_term(l);
    p->term2 = linear_term(r);
    return p;
}

// Adds one frame with two constraints that together cover every integral point, without pushing
// either; the main loop does that. Returns false if there is no variable to branch on.
bool Solver::internal_bb_branch(bool use_unsat_proof)
{
    log(4) << "internal BB: building BBFrame" << endlog;
    la::LinearTerm first;
    la::LinearTerm second;
    int var = 0;
    bool equation_frame = false;
    if (use_unsat_proof) {
        // Tells the tear-down to keep the variable numbers, as the cut system may hold some of
        // them. It is set before that system is used, so that it also applies after a throw.
        bb_cut_vars = true;
        identify_defining_constraints(bb_solver);
        if (defining_constraints_infeasible() && good_unsat_proof()) {
            log(4) << "internal BB: branching on unsat proof: " << cut_equation << endlog;
            cut_equation.mult(cut_gcd.inv());
            // An equation met for the first time is only remembered, and the frame then splits on
            // a variable as usual.
            if (!bb_proof_equations.insert(cut_equation).second) {
                // Seen before in this run: the split on the equation itself.
                const QNumber d = cut_equation.constant() != nullptr ? *cut_equation.constant() : QNumber();
                // The equation reads sum + d = 0. For x + y - 5/2 = 0, d is -5/2 and k is 2, so
                // the sides are x + y <= 2 and x + y >= 3.
                const QNumber k = d.neg().floor();
                for (const la::Equation::VarCoeff& vc : cut_equation) {
                    first.sum.add_var(vc.coeff, vc.var);
                }
                second.sum = first.sum;
                first.relation = la::LinearTerm::LE;
                first.constant = k;
                second.relation = la::LinearTerm::GE;
                second.constant = k + QNumber(1L);
                equation_frame = true;
            }
        }
    }
    if (!equation_frame) {
        var = internal_bb_pick_variable();
        if (var == 0) {
            return false;
        }
        QNumber f;
        // A value of 5/2 gives the sides v <= 2 and v >= 3, and -1/2 gives v <= -1 and v >= 0; the
        // current value satisfies neither.
        bb_solver->get_floor_value(var, &f);
        nonint_vars.clear();
        first.sum.add_var(QNumber(1L), var);
        second.sum = first.sum;
        first.relation = la::LinearTerm::LE;
        first.constant = f;
        second.relation = la::LinearTerm::GE;
        second.constant = f + QNumber(1L);
    }
    auto make = [&](const la::LinearTerm& t) {
        const int id = mapper->next_constraint_++;
        la::LinearTerm& stored = linear_terms[id];
        stored = t;
        bb_mapper->tell_constraint(bb_solver, id, stored, true);
        return id;
    };
    int l = make(first);
    int r = make(second);
    // Every id listed here is given back by the tear-down, which works from the end of the list,
    // so the newest goes first.
    bb_fresh_constraints.push_back(l);
    bb_fresh_constraints.push_back(r);
    // Left merely means tried first: after a swap it is the GE side.
    if (random_draw() % 2 != 0) {
        std::swap(l, r);
    }
    bb_frames.emplace_back();
    BBFrame& frame = bb_frames.back();
    frame.branch_var = var;
    frame.left = l;
    frame.right = r;
    return true;
}

// Prefers the variable with the highest recorded score and draws at random when no candidate has
// one. The result 0 stands for no variable.
int Solver::internal_bb_pick_variable()
{
    if (nonint_vars.empty()) {
        return 0;
    }
    int best = 0;
    double best_score = 0;
    for (int v : nonint_vars) {
        auto found = bb_var_scores.find(v);
        if (found == bb_var_scores.end() || (proof_generation && dioph.is_artificial_var(v))) {
            continue;
        }
        const double score = found->second();
        if (best == 0 || score > best_score) {
            best = v;
            best_score = score;
        }
    }
    if (best != 0) {
        return best;
    }
    int v = nonint_vars[random_draw() % nonint_vars.size()];
    // With proofs on, an artificial variable is replaced by the first one that is not; if all are
    // artificial, the last is taken.
    if (proof_generation && dioph.is_artificial_var(v)) {
        v = nonint_vars.back();
        for (int w : nonint_vars) {
            if (!dioph.is_artificial_var(w)) {
                v = w;
                break;
            }
        }
    }
    return v;
}

// Leaves the offending variables in nonint_vars, where the main loop counts them and
// internal_bb_pick_variable chooses among them.
bool Solver::internal_bb_model_is_integral()
{
    nonint_vars.clear();
    // A variable that only bounds constrain has no tableau row: it is checked too.
    std::vector<int> vars = bb_solver->tableau_.get_all_variables();
    hsh::HashSet<int> seen;
    for (int v : vars) {
        seen.insert(v);
    }
    for (int id : bb_told_constraints) {
        for (const la::Equation::VarCoeff& vc : linear_term(id).sum) {
            if (seen.insert(vc.var).second) {
                vars.push_back(vc.var);
            }
        }
    }
    auto collect = [&]() {
        for (int v : vars) {
            la::DNumber value;
            // A nonzero d() part makes a value non-integral even if r() is an integer. Variables
            // without a value are passed over.
            if (!bb_solver->get_abstract_value(v, &value) || (value.d().is_zero() && value.r().is_integral())) {
                continue;
            }
            if (counts_as_int(v)) {
                nonint_vars.push_back(v);
            }
        }
    };
    collect();
    // Adjusting for disequalities can move values, so it is done only once all are integral, and
    // they are then collected again.
    if (nonint_vars.empty() && !bb_solver->active_diseqs_.empty()) {
        bb_solver->adjust_model_for_disequalities();
        collect();
    }
    return nonint_vars.empty();
}

// Once the tear-down has given back the numbers from bb_var_mark upward, other variables may take
// them, and the private simplex would answer with a stale value. With a mark of 40, 39 is still
// answered afterwards but 42 is not.
bool Solver::owns_bb_value(int var) const { return bb_solver != nullptr && !(bb_vars_freed && var >= bb_var_mark); }

bool Solver::internal_bb_get_value(int var, QNumber* out)
{
    if (!owns_bb_value(var)) {
        return false;
    }
    QNumber q;
    if (!bb_solver->get_value(var, &q)) {
        return false;
    }
    // Rounding serves the unit-cube result, whose point may be fractional: each variable moves by
    // at most 1/2, which the shifted constraints allow for.
    if (model_state != 3 && !q.is_integral() && counts_as_int_in_model(var)) {
        q = nearest(q);
    }
    *out = q;
    return true;
}

bool Solver::internal_bb_get_abstract_value(int var, la::DNumber* out)
{
    if (!owns_bb_value(var)) {
        return false;
    }
    // Eliminated variables take their value from the separate table; without an entry there the
    // call fails rather than ask the simplex.
    if (eliminated_set.count(var) != 0) {
        auto known = abstract_eliminated_values.find(var);
        if (known == abstract_eliminated_values.end()) {
            return false;
        }
        *out = la::DNumber(known->second);
        return true;
    }
    la::DNumber d;
    if (!bb_solver->get_abstract_value(var, &d)) {
        return false;
    }
    if (model_state != 3 && !(d.d().is_zero() && d.r().is_integral()) && counts_as_int_in_model(var)) {
        const QNumber r = d.floor();
        d = la::DNumber(d - la::DNumber(r) > la::DNumber(QNumber(1L, 2L)) ? r + QNumber(1L) : r);
    }
    *out = d;
    return true;
}

// An equation variable is judged by the other variables of its equation, any other variable by
// itself; one artificial variable is enough to refuse.
bool Solver::var_is_good_for_bb(int var) const
{
    if (!cmapper->is_equation_var(var)) {
        return !dioph.is_artificial_var(var);
    }
    for (const la::Equation::VarCoeff& vc : *cmapper->get_equation(var)) {
        if (vc.var != var && dioph.is_artificial_var(vc.var)) {
            return false;
        }
    }
    return true;
}

// Stricter than var_is_good_for_bb, as the other variables must also be integer ones. The equation
// is read without a check, so var must be an equation variable.
bool Solver::equation_is_good_for_bb(int var) const
{
    for (const la::Equation::VarCoeff& vc : *cmapper->get_equation(var)) {
        if (vc.var != var && (dioph.is_artificial_var(vc.var) || !is_int_var(vc.var))) {
            return false;
        }
    }
    return true;
}

} // namespace laz
} // namespace bron
