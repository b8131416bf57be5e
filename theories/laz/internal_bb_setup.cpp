// Set-up and tear-down of the internal branch and bound: a private simplex
// over the active constraints in their substituted forms, without the ones a
// one-sided variable makes redundant, and the unit-cube test, which tightens
// every constraint so that rounding a feasible point cannot leave it.
#include "foundation/exception.h"
#include "theories/la/linear_term_mapper.h"
#include "theories/la/simplex.h"
#include "theories/laz/laz_proof.h"
#include "theories/laz/laz_solver.h"

namespace bron {
namespace laz {

namespace {

// Whether sum OP constant holds for the value sum.
bool relation_holds(la::LinearTerm::op op, const QNumber& sum, const QNumber& k)
{
    switch (op) {
    case la::LinearTerm::LT:
        return sum < k;
    case la::LinearTerm::LE:
        return sum <= k;
    case la::LinearTerm::EQ:
        return sum == k;
    case la::LinearTerm::NE:
        return sum != k;
    case la::LinearTerm::GE:
        return sum >= k;
    case la::LinearTerm::GT:
        return sum > k;
    default:
        return true;
    }
}

// v written through the equality system's definitions, divided by the gcd of
// its coefficients (g gets it when given); used gets the equalities it took.
Equation substituted_form(DiophantineSystem& dioph, int v, QNumber* g, std::vector<int>* used)
{
    Equation one;
    one.add_var(QNumber(1L), v);
    Equation form;
    dioph.apply_substitution(one, &form, used, g, nullptr);
    return form;
}

} // namespace

int Solver::internal_bb_init(const hsh::HashSet<TheoryLit>& skip)
{
    delete bb_solver;
    bb_solver = nullptr;
    delete bb_mapper;
    bb_mapper = nullptr;
    eliminated_vars.clear();
    if (proof_generation) {
        release_bb_proofs();
    }
    bb_cube_constraints.clear();
    bb_var_mark = mapper->next_var_;
    bb_cut_vars = false;
    bb_vars_freed = false;
    log(4) << "initializing internal Branch&Bound" << endlog;

    bb_mapper = new la::ConstraintMapper(mapper);
    bb_solver = new la::Solver(false, 0);
    bb_solver->deduction_level_ = 0;
    bb_solver->eliminate_unconstrained_ = false;
    bb_solver->termination_test_ = termination_test;
    bb_solver->proof_generation_ = proof_generation;
    bb_solver->logger_ = solver->logger_;
    bb_mapper->set_proof_logging(proof_generation);

    auto current_form = [&](int s) {
        if (proof_generation) {
            return s;
        }
        auto found = subst_constraints.find(s);
        return found != subst_constraints.end() && found->second >= 0 && mixed_derived.count(found->second) == 0
                   ? found->second
                   : s;
    };
    const bool drop_equalities = config->laz_equality_elimination && !proof_generation;

    // Pass A: skipped, trivially true and (with elimination) integer equalities.
    hsh::HashSet<int> redundant;
    for_each_stack_position(solver, [&](int s, int) {
        if (skip.count(mapper->constraint_to_lit(s)) != 0) {
            redundant.insert(s);
            return true;
        }
        auto found = subst_constraints.find(s);
        const int f = found != subst_constraints.end() && found->second >= 0 ? found->second : s;
        const la::LinearTerm& t = linear_term(f);
        if (t.is_true()) {
            redundant.insert(f);
        } else if (drop_equalities && constr_is_int(f)) {
            if (t.relation == la::LinearTerm::NE) {
                log(4) << "not checking NE constraint " << f << endlog;
            } else if (t.relation == la::LinearTerm::EQ) {
                log(4) << (f == s ? "original " : "") << "constraint " << f << ", (linear: " << t << ")"
                       << " redundant because EQ" << endlog;
                redundant.insert(f);
            }
        }
        return true;
    });

    // The variables of the equality system's definitions: pass C adds the
    // definitions to the private problem when a constraint keeps a
    // substituted variable, and there they bound such a variable from both
    // sides, so its constraints stay.
    bool keeps_substituted = false;
    if (drop_equalities) {
        for_each_stack_position(solver, [&](int s, int) {
            const int e = current_form(s);
            if (redundant.count(e) == 0) {
                for (const la::Equation::VarCoeff& vc : linear_term(e).sum) {
                    keeps_substituted = keeps_substituted || dioph.has_substitution(vc.var);
                }
            }
            return !keeps_substituted;
        });
    }
    hsh::HashSet<int> defining;
    if (keeps_substituted) {
        for (int v : cmapper->get_all_vars()) {
            if (!dioph.has_substitution(v)) {
                continue;
            }
            std::vector<int> used;
            for (const la::Equation::VarCoeff& vc : substituted_form(dioph, v, nullptr, &used)) {
                defining.insert(vc.var);
            }
        }
    }

    // Pass B: a variable that every remaining constraint bounds from one side
    // only can always be moved to satisfy them; its constraints leave.
    uint64_t total = 0;
    for (uint64_t marked = 1; marked != 0;) {
        marked = 0;
        for (int v : cmapper->get_all_vars()) {
            // A variable another solver shares keeps its constraints: its
            // value is compared in theory combination before a model exists,
            // and one computed afterwards could meet another's.
            if ((!proof_generation && dioph.has_substitution(v)) || solver->interface_vars_.contains(v) ||
                defining.count(v) != 0) {
                continue;
            }
            int dir = 0;
            bool passed_over = false;
            std::vector<int> list;
            for_each_stack_position(solver, [&](int s, int) {
                const int e = current_form(s);
                if (redundant.count(e) != 0) {
                    return true;
                }
                const la::LinearTerm& t = linear_term(e);
                if (t.relation != la::LinearTerm::LE && t.relation != la::LinearTerm::GE) {
                    passed_over = true;
                    return false;
                }
                const QNumber& a = t.sum.coeff(v);
                if (a.is_zero()) {
                    return true;
                }
                // A substituted variable has no value of the private problem
                // when v's value is computed from the constraint afterwards.
                if (!proof_generation) {
                    for (const la::Equation::VarCoeff& vc : t.sum) {
                        if (dioph.has_substitution(vc.var)) {
                            passed_over = true;
                            return false;
                        }
                    }
                }
                int d = a.sign() > 0 ? 1 : -1;
                if (t.relation == la::LinearTerm::GE) {
                    d = -d;
                }
                if (dir != 0 && d != dir) {
                    passed_over = true;
                    return false;
                }
                dir = d;
                list.push_back(e);
                return true;
            });
            if (passed_over || dir == 0) {
                continue;
            }
            Logger& l = log(4);
            l << "found " << list.size() << " redundant constraints " << "because of var: " << dir * v;
            if (l.is_active()) {
                for (int id : list) {
                    l << "\n    " << id;
                }
            }
            l << endlog;
            for (int id : list) {
                redundant.insert(id);
            }
            eliminated_vars.emplace_back(dir * v, list);
            marked += list.size();
            total += list.size();
        }
    }

    // Pass C: the private problem.
    bb_told_constraints.clear();
    bool substituted = false;
    bool noted = false;
    for_each_stack_position(solver, [&](int s, int) {
        const int e = current_form(s);
        const bool is_int = e != s || constr_is_int(s);
        la::LinearTerm& t = linear_term(e);
        if (redundant.count(e) != 0) {
            Logger& l = log(4);
            if (l.is_active()) {
                l << "skipping redundant " << (e == s ? "original " : "") << "constraint: " << e << ", linear: " << t;
            }
            l << endlog;
            return true;
        }
        // A derived bound sits on the stack beside the constraint it came from.
        if (!bb_mapper->tell_constraint(bb_solver, e, t, is_int)) {
            return true;
        }
        bb_told_constraints.push_back(e);
        log(4) << "adding simplified constraint: " << e << " (original: " << s << ")" << ", linear: " << t << endlog;
        if (drop_equalities && !noted) {
            for (const la::Equation::VarCoeff& vc : t.sum) {
                if (dioph.has_substitution(vc.var)) {
                    substituted = true;
                    noted = true;
                    break;
                }
            }
        }
        internal_bb_push_cube_constraints(0, t, is_int);
        return true;
    });

    // The equality system's definitions tie the substituted variables to the rest.
    if (substituted) {
        log(4) << "internal BB: adding equations " << "in the diophantine tableau" << endlog;
        const std::vector<int> vars = cmapper->get_all_vars();
        for (int v : vars) {
            if (!dioph.has_substitution(v)) {
                continue;
            }
            QNumber g;
            std::vector<int> used;
            const Equation form = substituted_form(dioph, v, &g, &used);
            la::LinearTerm t;
            t.relation = la::LinearTerm::EQ;
            for (const la::Equation::VarCoeff& vc : form) {
                t.sum.add_var(vc.coeff, vc.var);
            }
            t.sum.add_var(g.is_zero() ? QNumber(-1L) : g.inv().neg(), v);
            t.constant = form.constant() != nullptr ? form.constant()->neg() : QNumber();
            const int d = mapper->next_constraint_++;
            bb_fresh_constraints.push_back(d);
            la::LinearTerm& stored = linear_terms[d];
            stored = t;
            bb_mapper->tell_constraint(bb_solver, d, stored, true);
            bb_told_constraints.push_back(d);
            subst_sources[d] = used;
            log(4) << "  adding diophantine equation: " << d << ", linear: " << stored << endlog;
            internal_bb_push_cube_constraints(0, stored, true);
        }
    }

    int code = 2;
    for (int id : bb_told_constraints) {
        if (!bb_solver->push_constraint(id)) {
            code = 1;
        }
    }
    if (!bb_solver->check(false)) {
        code = 1;
    }
    if (code == 1) {
        conflict.clear();
        std::swap(conflict, bb_solver->conflict_);
        std::vector<int> expanded;
        for (int q : conflict) {
            auto src = subst_sources.find(q);
            if (src == subst_sources.end()) {
                expanded.push_back(q);
            }
        }
        for (int q : conflict) {
            auto src = subst_sources.find(q);
            if (src != subst_sources.end()) {
                expanded.insert(expanded.end(), src->second.begin(), src->second.end());
            }
        }
        conflict.swap(expanded);
    }
    log(4) << "internal BB: tot_redundant: " << total << endlog;
    bb_proof_equations.clear();

    if (code == 2 && config->laz_unit_cube_test) {
        for (int id : bb_cube_constraints) {
            bb_solver->push_constraint(id);
        }
        // Cube constraints shift disequalities too, so a rounded point can
        // still hit an excluded value: only a model that keeps every
        // constraint counts.
        if (bb_solver->check(false) && unit_cube_model_holds(skip)) {
            code = 0;
        } else {
            for (std::size_t i = 0; i < bb_cube_constraints.size(); ++i) {
                bb_solver->pop_constraint();
            }
        }
    }
    bb_cube_constraints.clear();
    return code;
}

void Solver::internal_bb_push_cube_constraints(int /*n*/, const la::LinearTerm& t, bool is_int)
{
    if (!config->laz_unit_cube_test) {
        return;
    }
    QNumber h;
    for (const la::Equation::VarCoeff& vc : t.sum) {
        h += abs(vc.coeff);
    }
    h *= QNumber(1L, 2L);
    auto add = [&](la::LinearTerm::op op, const QNumber& k) {
        la::LinearTerm c;
        c.relation = op;
        c.sum = t.sum;
        c.constant = k;
        const int id = mapper->next_constraint_++;
        bb_fresh_constraints.push_back(id);
        bb_cube_constraints.push_back(id);
        bb_mapper->tell_constraint(bb_solver, id, c, is_int);
    };
    switch (t.relation) {
    case la::LinearTerm::EQ:
        add(la::LinearTerm::LE, t.constant - h);
        add(la::LinearTerm::GE, t.constant + h);
        break;
    case la::LinearTerm::GE:
    case la::LinearTerm::GT:
        add(t.relation, t.constant + h);
        break;
    case la::LinearTerm::LE:
    case la::LinearTerm::LT:
    case la::LinearTerm::NE:
        add(t.relation, t.constant - h);
        break;
    default:
        break;
    }
}

bool Solver::unit_cube_model_holds(const hsh::HashSet<TheoryLit>& skip)
{
    const int saved_state = model_state;
    model_state = 4;
    bool holds = true;
    try {
        bb_solver->build_model(std::vector<la::Equation>());
        dioph.build_model();
        compute_eliminated_values();
        for_each_stack_position(solver, [&](int s, int) {
            if (skip.count(mapper->constraint_to_lit(s)) != 0) {
                return true;
            }
            const la::LinearTerm& t = linear_term(s);
            QNumber sum;
            for (const la::Equation::VarCoeff& vc : t.sum) {
                QNumber w;
                if (!get_model_value(vc.var, &w)) {
                    holds = false;
                    return false;
                }
                sum += vc.coeff * w;
            }
            holds = relation_holds(t.relation, sum, t.constant);
            return holds;
        });
    } catch (const Exception&) {
        holds = false;
    }
    eliminated_values.clear();
    model_state = saved_state;
    if (!holds) {
        log(4) << "internal BB: unit cube model violates a constraint" << endlog;
    }
    return holds;
}

void Solver::release_fresh_constraints()
{
    while (!bb_fresh_constraints.empty()) {
        const int id = bb_fresh_constraints.back();
        bb_fresh_constraints.pop_back();
        if (bb_mapper != nullptr) {
            bb_mapper->retract_constraint(nullptr, id);
        }
        mapper->free_constraint(id);
        // Everything cached under the id goes, so that a later owner of the
        // number finds nothing stale.
        retract_constraint(id);
    }
}

void Solver::release_bb_proofs()
{
    for (auto& kv : bb_proofs) {
        proof::Proof::release(kv.second);
    }
    bb_proofs.clear();
}

void Solver::internal_bb_deinit()
{
    release_fresh_constraints();
    // The private slacks' numbers go back too, or every run would take new
    // ones; not when the cut system took fresh variables among them, which it
    // still holds.
    if (!bb_cut_vars && mapper->next_var_ > bb_var_mark) {
        mapper->free_vars_upto(bb_var_mark);
    }
    bb_vars_freed = !bb_cut_vars;
    bb_frames.clear();
    if (proof_generation) {
        release_bb_proofs();
    }
}

} // namespace laz
} // namespace bron
