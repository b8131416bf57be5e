// The LA solver in theory combination and after a satisfiable answer:
// interface terms, the abstract model that compares them, the rational model
// with its values, statistics, and the end of the EUF-fragment mode.
#include <ostream>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_solver_interface.h"
#include "theories/la/model_mutation.h"

namespace bron {

// Connects the arithmetic solver to other theories and produces its models. Terms shared with
// other solvers are registered first; build_abstract_model then adjusts the assignment over them,
// equal_in_model compares pairs and records in model_equations_ some of the differences it
// reports, and build_model turns the result into rational values that get_model_value reads as
// numerals. Work goes to the integer layer when laz_ is set and to the simplex otherwise. While
// euf_fragment_ is on, the model steps do nothing or give no answer; the first shared arithmetic
// term that is not a numeral ends that mode and replays the held constraints.
void LaSolverInterface::notify_interface_term(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    if (type != term_manager->get_integer_type() && type != term_manager->get_rational_type()) {
        return;
    }
    Symbol const* s = t->get_symbol();
    const SymbolTag::tag tag = term_manager->get_tag(s);
    const bool numeral = term_manager->is_number(s, nullptr);
    // Sums, products and numerals get no interface variable of their own here; make_linear below
    // gives variables to the parts they are built from.
    if (tag != SymbolTag::PLUS && tag != SymbolTag::TIMES && !numeral) {
        simplex_->interface_vars_.insert(mapper_.variable(t, false));
    }
    if (interface_terms_.insert(t).second) {
        mapper_.make_linear(t, false);
    }
    // The flag is cleared before the replay. A numeral alone does not end the mode.
    if (euf_fragment_ && !numeral) {
        euf_fragment_ = false;
        push_euf_fragment();
    }
}

void LaSolverInterface::retract_interface_term(Term_ const* t) { interface_terms_.erase(t); }

// An equality is alien as soon as one side is. Free constants and if-then-else terms of arithmetic
// type are not, while applications of uninterpreted functions and array reads are, because another
// theory decides their values.
bool LaSolverInterface::is_alien(Term_ const* t)
{
    Symbol const* s = t->get_symbol();
    if (s == term_manager->get_rat_leq_symbol() || s == term_manager->get_int_leq_symbol()) {
        return false;
    }
    if (term_manager->is_equality(s)) {
        return is_alien(t->get_child(0)) || is_alien(t->get_child(1));
    }
    DataType const* type = s->get_output_type();
    if (type != term_manager->get_integer_type() && type != term_manager->get_rational_type()) {
        return !term_manager->is_int_modular_congruence(s, nullptr);
    }
    if (term_manager->is_term_ite(s, nullptr) || (term_manager->is_constant(s) && !term_manager->is_interpreted(s))) {
        return false;
    }
    if (term_manager->is_interpreted(s)) {
        return term_manager->get_tag(s) == SymbolTag::ARRAY_READ;
    }
    return true;
}

bool LaSolverInterface::is_interesting_interface_equality(Term_ const* a, Term_ const* b)
{
    DataType const* type = a->get_symbol()->get_output_type();
    if (type != term_manager->get_integer_type() && type != term_manager->get_rational_type()) {
        return false;
    }
    const auto unary_app = [this](Term_ const* t) {
        return t->get_arity() == 1 && term_manager->is_uninterpreted_function(t->get_symbol());
    };
    const bool a_num = term_manager->is_number(a->get_symbol(), nullptr);
    const bool b_num = term_manager->is_number(b->get_symbol(), nullptr);
    return (a_num && unary_app(b)) || (b_num && unary_app(a));
}

void LaSolverInterface::build_abstract_model()
{
    relaxed_model_ = false;
    // Differences recorded against the previous assignment must not reach the next build_model.
    model_equations_.clear();
    if (euf_fragment_) {
        return;
    }
    if (laz_ != nullptr) {
        laz_->build_abstract_model(interface_terms_);
    } else if (!simplex_->interface_vars_.empty()) {
        simplex_->do_model_mutation(la::IntVarTest{term_manager, &mapper_});
        simplex_->adjust_model_for_disequalities();
    }
}

// Needs the assignment left by build_abstract_model. Two terms with variables are compared
// directly; otherwise the equality is put in linear form and evaluated. For x against y + 2 the
// form is x - y = 2, so x = 5 and y = 3 give 2 on both sides and the answer 0.
int LaSolverInterface::equal_in_model(Term_ const* a, Term_ const* b)
{
    if (euf_fragment_) {
        return 2;
    }
    const int va = mapper_.variable(a, true);
    const int vb = mapper_.variable(b, true);
    if (va != 0 && vb != 0) {
        const bool same = laz_ != nullptr ? laz_->equal_in_model(va, vb) : simplex_->are_equal(va, vb);
        return same ? 0 : 1;
    }
    DataType const* type = a->get_symbol()->get_output_type();
    if (type != term_manager->get_integer_type() && type != term_manager->get_rational_type()) {
        return 2;
    }
    // Building the equality may already settle the answer, as when both sides are the same term,
    // and then no values are needed.
    Term_ const* e = term_manager->make_equal(a, b);
    if (e == term_manager->make_true()) {
        return 0;
    }
    if (e == term_manager->make_false()) {
        return 1;
    }
    la::LinearTerm lt;
    // The lookup creates no lasting variables; an equality that would need new ones is reported as
    // equal, as is one with a variable of unknown value.
    if (!term_manager->is_equality(e->get_symbol()) || !mapper_.get_linear(e, lt)) {
        return 0;
    }
    la::DNumber sum;
    for (la::Equation::VarCoeff const& vc : lt.sum) {
        la::DNumber value;
        const bool known = laz_ != nullptr ? laz_->get_abstract_model_value(vc.var, &value)
                                           : simplex_->get_abstract_value(vc.var, &value);
        if (!known) {
            return 0;
        }
        sum += value * vc.coeff;
    }
    if (la::cmp(sum, la::DNumber(lt.constant)) == 0) {
        return 0;
    }
    // The recorded expression is sum - constant, which is zero exactly when the two terms are
    // equal; build_model receives it with the others.
    la::Equation eq = lt.sum;
    eq.add_const(lt.constant.neg());
    model_equations_.push_back(eq);
    return 1;
}

void LaSolverInterface::build_model()
{
    relaxed_model_ = false;
    if (euf_fragment_) {
        return;
    }
    if (laz_ != nullptr) {
        laz_->build_model(model_equations_);
    } else {
        simplex_->build_model(model_equations_);
    }
}

QNumber LaSolverInterface::do_get_model_value(int var)
{
    // Stays at its default when the chosen source has no value for the variable.
    QNumber value;
    if (relaxed_model_) {
        la::DNumber d;
        if (simplex_->get_abstract_value(var, &d)) {
            value = d.r();
        }
    } else if (laz_ != nullptr) {
        laz_->get_model_value(var, &value);
    } else {
        simplex_->get_value(var, &value);
    }
    return value;
}

Term_ const* LaSolverInterface::do_eval_model(Term_ const* t)
{
    la::LinearTerm lt;
    if (!mapper_.get_linear(t, lt)) {
        return nullptr;
    }
    // Numbers were moved to the right-hand side with their sign changed, so negating restores
    // them: x + 2 is held as sum x with constant -2, and x = 5 evaluates to 2 + 5 = 7.
    QNumber value = lt.constant.neg();
    for (la::Equation::VarCoeff const& vc : lt.sum) {
        value += vc.coeff * do_get_model_value(vc.var);
    }
    return term_manager->make_number(value);
}

Term_ const* LaSolverInterface::get_model_value(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    if (euf_fragment_ || (type != term_manager->get_integer_type() && type != term_manager->get_rational_type())) {
        return nullptr;
    }
    const int v = mapper_.variable(t, true);
    if (v != 0) {
        return term_manager->make_number(do_get_model_value(v));
    }
    return do_eval_model(t);
}

TheorySolver::Stats LaSolverInterface::get_stats() const
{
    Stats stats;
    stats.emplace_back("num equalities split", std::to_string(num_equalities_split_));
    simplex_->get_stats(stats);
    if (laz_ != nullptr) {
        laz_->get_stats(stats);
    }
    return stats;
}

void LaSolverInterface::print_extra_stats(std::ostream& out) const { simplex_->print_stats(out); }

// Builds the model, then recomputes each product from the values of its subterms. With x = 2 and y
// = 3, a product variable valued 5 fails, because substitution gives 6. The comparison is by term
// pointer, so it relies on both numerals being the same term.
bool LaSolverInterface::check_nonlinear_model()
{
    build_model();
    std::vector<bool>& marks = term_manager->get_scratch_marks();
    std::vector<Term_ const*> inner;
    for (int v : mapper_.nonlinear_vars_) {
        Term_ const* root = mapper_.term(v);
        std::vector<std::pair<Term_ const*, bool>> todo{{root, false}};
        while (!todo.empty()) {
            Term_ const* t = todo.back().first;
            const bool leaving = todo.back().second;
            todo.pop_back();
            // Two marks per term id: entered, then left. They persist across roots, so a shared
            // subterm is walked once.
            const std::size_t at = 2 * static_cast<std::size_t>(t->get_id());
            if (marks.size() < at + 2) {
                marks.resize(at + 2, false);
            }
            if (leaving) {
                marks[at + 1] = true;
                // The root is kept out of the substitution; otherwise it would be replaced by its
                // own model value and the comparison would prove nothing.
                if (t != root && mapper_.variable(t, true) != 0) {
                    inner.push_back(t);
                }
                continue;
            }
            if (marks[at]) {
                continue;
            }
            marks[at] = true;
            todo.emplace_back(t, true);
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                todo.emplace_back(t->get_child(i), false);
            }
        }
    }
    // The marks belong to the term manager and are shared, so they go back all false.
    std::fill(marks.begin(), marks.end(), false);
    std::vector<Term_ const*> from;
    std::vector<Term_ const*> values;
    for (Term_ const* t : inner) {
        if (Term_ const* value = get_model_value(t)) {
            from.push_back(t);
            values.push_back(value);
        }
    }
    for (int v : mapper_.nonlinear_vars_) {
        Term_ const* t = mapper_.term(v);
        Term_ const* expected = get_model_value(t);
        Term_ const* actual = term_manager->substitute(t, from, values);
        if (expected == nullptr || actual != expected) {
            log(2) << "eval_nonlinear: evaluation of " << t->to_shallow_str() << " gives " << actual->to_shallow_str()
                   << ", but expected is " << (expected != nullptr ? expected->to_shallow_str() : "nothing")
                   << endlog;
            return false;
        }
    }
    return true;
}

// Replays the queue in arrival order, where -1 stands for the opening of a decision level. The
// order matters: each constraint must be counted in pushed_at_level_ at the level it was assumed
// at, or backtracking would pop the wrong number.
void LaSolverInterface::push_euf_fragment()
{
    drop_kept_delayed();
    while (!euf_queue_.empty()) {
        const int32_t k = euf_queue_.front();
        euf_queue_.pop_front();
        if (k == -1) {
            new_decision_level();
        } else {
            ++pushed_at_level_;
            push(k);
        }
    }
    euf_levels_ = 0;
    // Splits held back during the mode are queued now, except for atoms that still occur only
    // positively.
    for (auto const& entry : tell_trail_) {
        auto info = split_info_.find(entry.first);
        if (info != split_info_.end() && info->second == (SPLIT_EQ | SPLIT_DEFERRED) && !only_positive(entry.first)) {
            queue_split(entry.first);
        }
    }
}

} // namespace bron
