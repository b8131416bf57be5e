// Translation of arithmetic atoms into linear terms: a work stack unfolds sums
// and products by numbers, numbers move to the right-hand side, anything else
// becomes a variable, and atoms over integers only get integral constants.
#include "theories/la/linear_term_mapper.h"

#include <algorithm>
#include <ostream>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/interface_equality.h"
#include "theory/theory_eq.h"

namespace bron {
namespace la {

// Turns atoms and terms into linear form and hands out the numbers the simplex works with:
// variables for terms, constraint ids for atoms, their negations and interface equalities.
// make_linear does the translation; map_term and map_teq pair it with an id, and the literal
// tables lead from ids back to theory literals. Variables and ids are counters that are wound back
// on release, so callers must release in the reverse order of creation. Variable 0 and constraint
// 0 mean "none".
uint64_t LinearTermMapper::TEqKeyHash::operator()(const TEqKey& k) const
{
    // The key is ordered: ids 3 and 5 give 3 * 2^32 + 5, while the swapped pair hashes to a
    // different number.
    return (static_cast<uint64_t>(k.lhs->get_id()) << 32) + static_cast<uint64_t>(k.rhs->get_id());
}

LinearTermMapper::LinearTermMapper(TermManager* tm) : term_manager_(tm), logger_(new Logger()) {}

LinearTermMapper::~LinearTermMapper()
{
    if (owns_logger_) {
        delete logger_;
    }
}

void LinearTermMapper::set_logger(Logger* l)
{
    // Only the logger made by the constructor is owned; one passed in here is never deleted by the
    // mapper.
    if (owns_logger_) {
        delete logger_;
    }
    logger_ = l;
    owns_logger_ = false;
}

Logger& LinearTermMapper::log(int level) { return (*logger_)("MAPPER") << loglevel(level) << "MAPPER - "; }

LinearTerm::op LinearTermMapper::get_op(Term_ const* t) const
{
    const Symbol* s = t->get_symbol();
    if (term_manager_->is_equality(s)) {
        return LinearTerm::EQ;
    }
    if (s == term_manager_->get_rat_leq_symbol() || s == term_manager_->get_int_leq_symbol()) {
        return LinearTerm::LE;
    }
    const DataType* type = s->get_output_type();
    // A symbol that is neither an equality nor <= must be an arithmetic term; it gets NONE, and
    // anything else is refused.
    if (type != term_manager_->get_rational_type() && type != term_manager_->get_integer_type()) {
        throw error(std::string("unsupported symbol: ") + s->get_name());
    }
    return LinearTerm::NONE;
}

// An atom a OP b is read as a - b OP 0, and every number met is moved to the right. For 2*x + 3 <=
// y the stack yields 2*x - y <= -3: x arrives with factor 2, y with -1, and 3 is subtracted from
// the constant. The term and the variables may thus be new after the call, which get_linear checks
// for.
LinearTerm LinearTermMapper::make_linear(Term_ const* t, bool negated)
{
    TermManager* tm = term_manager_;
    const DataType* rat = tm->get_rational_type();
    const DataType* integer = tm->get_integer_type();
    LinearTerm result;
    result.term = t;
    result.negated = negated;
    result.relation = get_op(t);
    if (negated) {
        result.relation = LinearTerm::invert_op(result.relation);
    }
    // A failed translation gives back the variables it made, keeping the numbering in stack order.
    const int first_var = next_var_;
    try {
        std::vector<std::pair<Term_ const*, QNumber>> stack;
        if (t->get_symbol()->get_output_type() == tm->get_bool_type()) {
            stack.emplace_back(t->get_child(0), QNumber(1L));
            stack.emplace_back(t->get_child(1), QNumber(-1L));
        } else {
            stack.emplace_back(t, QNumber(1L));
        }
        bool all_int = true;
        while (!stack.empty()) {
            Term_ const* u = stack.back().first;
            // Copied, not referenced, because the pop below destroys the entry.
            const QNumber k = stack.back().second;
            const Symbol* s = u->get_symbol();
            const DataType* type = s->get_output_type();
            if (type != rat && type != integer) {
                throw error("unknown term type: " + u->to_str());
            }
            stack.pop_back();
            QNumber value;
            if (tm->is_number(s, &value)) {
                result.constant -= value * k;
            } else if (s == tm->get_rat_plus_symbol() || s == tm->get_int_plus_symbol()) {
                stack.emplace_back(u->get_child(0), k);
                stack.emplace_back(u->get_child(1), k);
            } else if (s == tm->get_rat_times_symbol() || s == tm->get_int_times_symbol()) {
                Term_ const* a = u->get_child(0);
                Term_ const* b = u->get_child(1);
                // A product with a number on either side stays linear: the number multiplies the
                // factor carried so far and only the other side is unfolded.
                if (tm->is_number(a->get_symbol(), &value)) {
                    stack.emplace_back(b, value * k);
                } else if (tm->is_number(b->get_symbol(), &value)) {
                    stack.emplace_back(a, value * k);
                } else {
                    // A product of two non-numbers is one opaque variable. Looking it up first
                    // makes sure it enters nonlinear_vars_ only when its variable is made here, so
                    // repeated translations do not list it twice.
                    int x = variable(u, true);
                    if (x == 0) {
                        x = variable(u, false);
                        nonlinear_vars_.push_back(x);
                    }
                    result.sum.add_var(k, x);
                }
                if (type != integer) {
                    all_int = false;
                }
            } else if (tm->get_tag(s) == SymbolTag::PLUS || tm->get_tag(s) == SymbolTag::TIMES) {
                // Without this, a sum or product of another kind would silently become an opaque
                // variable.
                throw error("unsupported term: " + u->to_str());
            } else {
                result.sum.add_var(k, variable(u, false));
                if (type != integer) {
                    all_int = false;
                }
            }
        }
        // Over integer variables a bound can be rounded to the nearest integer inside it, and
        // strict relations become non-strict. An equality keeps its constant even when it is
        // fractional.
        if (all_int) {
            QNumber& c = result.constant;
            switch (result.relation) {
            case LinearTerm::LT:
                // x < 5 becomes x <= 4; x < 5/2 only needs the floor and becomes x <= 2.
                if (c.is_integral()) {
                    c -= QNumber(1L);
                }
                result.relation = LinearTerm::LE;
                c = c.floor();
                break;
            case LinearTerm::LE:
                c = c.floor();
                break;
            case LinearTerm::GT:
                // x > 5 becomes x >= 6, while x > 5/2 rounds up to x >= 3. The negation of the
                // integer atom x <= 3 therefore arrives as x >= 4.
                if (c.is_integral()) {
                    c += QNumber(1L);
                }
                result.relation = LinearTerm::GE;
                if (!c.is_integral()) {
                    c = c.floor() + QNumber(1L);
                }
                break;
            case LinearTerm::GE:
                if (!c.is_integral()) {
                    c = c.floor() + QNumber(1L);
                }
                break;
            default:
                break;
            }
        }
    } catch (...) {
        free_vars_upto(first_var);
        throw;
    }
    return result;
}

int LinearTermMapper::map_term(Term_ const* atom, bool negated, LinearTerm* out, bool record_lit)
{
    const int id = do_map_term(atom, negated, out);
    if (record_lit) {
        map_constr_to_lit(id, TheoryLit(atom, negated));
    }
    return id;
}

// An atom holds up to two ids, one for each polarity, with 0 for one not made yet. A known id is
// returned again, but the linear term is still rebuilt for the caller.
int LinearTermMapper::do_map_term(Term_ const* atom, bool negated, LinearTerm* out)
{
    auto found = atom_constraints_.find(atom);
    if (found != atom_constraints_.end()) {
        if (out != nullptr) {
            *out = make_linear(atom, negated);
        }
        const unsigned long known = negated ? found->second.second : found->second.first;
        if (known != 0) {
            return static_cast<int>(known);
        }
    }
    // Must be taken before the lookup below, which inserts an entry. It decides whether a failure
    // clears one id or removes the whole entry.
    const bool had_entry = found != atom_constraints_.end();
    const int id = next_constraint_++;
    std::pair<unsigned long, unsigned long>& ids = atom_constraints_[atom];
    (negated ? ids.second : ids.first) = static_cast<unsigned long>(id);
    if (out != nullptr) {
        try {
            *out = make_linear(atom, negated);
        } catch (...) {
            // The id goes back, so numbering stays in stack order.
            --next_constraint_;
            if (had_entry) {
                (negated ? ids.second : ids.first) = 0;
            } else {
                atom_constraints_.erase(atom);
            }
            throw;
        }
    }
    Logger& l = log(2);
    if (l.is_active()) {
        l << "term: " << outtlit{term_manager_, TheoryLit(atom, negated)};
        if (out != nullptr) {
            l << " mapped to: " << out->to_str() << " (constr: " << id << ")";
        } else {
            l << " mapped to: NULL (constr: " << id << ")";
        }
    }
    l << endlog;
    return id;
}

void LinearTermMapper::map_constr_to_lit(int id, TheoryLit lit)
{
    const size_t k = static_cast<size_t>(id);
    if (k >= constraint_lits_.size()) {
        // At least doubles the table, but always reaches the id: with 4 entries and id 9 it grows
        // to 10. The gaps hold the empty literal.
        constraint_lits_.resize(std::max(2 * constraint_lits_.size(), k + 1), TheoryLit());
    }
    constraint_lits_[k] = lit;
    lit_constraints_[lit] = id;
}

int LinearTermMapper::map_teq(TheoryEq const* eq, LinearTerm* out)
{
    // A repeated equality with the same sides in the same order gets the same id.
    const TEqKey key{eq->first, eq->second};
    auto found = teq_constraints_.find(key);
    int id;
    if (found != teq_constraints_.end()) {
        id = found->second;
    } else {
        id = next_constraint_++;
        teq_constraints_[key] = id;
    }
    if (out != nullptr) {
        *out = make_linear(make_interface_equality(term_manager_, eq->first, eq->second), false);
    }
    return id;
}

void LinearTermMapper::unmap_term(Term_ const* atom)
{
    log(2) << "unmapping term: " << outtlit{term_manager_, TheoryLit(atom, false)} << endlog;
    auto found = atom_constraints_.find(atom);
    if (found == atom_constraints_.end()) {
        return;
    }
    const std::pair<unsigned long, unsigned long> ids = found->second;
    for (unsigned long id : {ids.first, ids.second}) {
        // Ids mapped without recording a literal have nothing to erase.
        if (id != 0 && id < constraint_lits_.size() && constraint_lits_[id] != TheoryLit()) {
            lit_constraints_.erase(constraint_lits_[id]);
            constraint_lits_[id] = TheoryLit();
        }
    }
    next_constraint_ = static_cast<int>(ids.first != 0 ? ids.first : ids.second);
    atom_constraints_.erase(atom);
}

void LinearTermMapper::unmap_teq(TheoryEq const* eq)
{
    log(2) << "unmapping theory eq: " << static_cast<const void*>(eq) << endlog;
    // Gives back the newest id, so the equality must be the last constraint mapped.
    --next_constraint_;
    teq_constraints_.erase(TEqKey{eq->first, eq->second});
}

void LinearTermMapper::free_constraint(int id)
{
    (void)id; // ids come back in stack order: the latest one goes
    --next_constraint_;
}

int LinearTermMapper::variable(Term_ const* t, bool lookup_only)
{
    auto found = term_to_var_.find(t);
    if (found != term_to_var_.end()) {
        return found->second;
    }
    // Lets callers ask whether a term has a variable without creating one.
    if (lookup_only) {
        return 0;
    }
    const int v = next_var_++;
    term_to_var_[t] = v;
    var_to_term_[v] = t;
    return v;
}

// Sets both directions of the map but leaves the counter alone.
void LinearTermMapper::set_variable(int v, Term_ const* t)
{
    term_to_var_[t] = v;
    var_to_term_[v] = t;
}

Term_ const* LinearTermMapper::term(int v) const
{
    auto found = var_to_term_.find(v);
    return found == var_to_term_.end() ? nullptr : found->second;
}

void LinearTermMapper::free_vars_upto(int v)
{
    // Goes from newest to oldest, matching nonlinear_vars_, whose products were appended as their
    // variables were made. With next_var_ at 8 and v at 5, variables 7, 6 and 5 go and the next
    // new one is 5 again.
    for (int i = next_var_ - 1; i >= v; --i) {
        auto found = var_to_term_.find(i);
        if (found != var_to_term_.end()) {
            term_to_var_.erase(found->second);
            var_to_term_.erase(i);
        }
        if (!nonlinear_vars_.empty() && nonlinear_vars_.back() == i) {
            nonlinear_vars_.pop_back();
        }
    }
    next_var_ = v;
    // Told after the tables and the counter are wound back, so the listener sees the final state.
    if (release_listener_ != nullptr) {
        release_listener_->vars_released(v);
    }
}

// Translates only with variables that already exist. Any new ones are released again, so on false
// the content of out names variables that are gone and must not be used.
bool LinearTermMapper::get_linear(Term_ const* t, LinearTerm& out)
{
    const int before = next_var_;
    out = make_linear(t, false);
    if (next_var_ != before) {
        free_vars_upto(before);
        return false;
    }
    return true;
}

bool LinearTermMapper::is_mapped(Term_ const* atom) const
{
    return atom_constraints_.find(atom) != atom_constraints_.end();
}

TheoryLit LinearTermMapper::constraint_to_lit(int id) const
{
    const size_t k = static_cast<size_t>(id);
    // An id past the table and an id whose literal was erased both give the empty literal.
    return k < constraint_lits_.size() ? constraint_lits_[k] : TheoryLit();
}

int LinearTermMapper::lit_to_constraint(TheoryLit lit) const
{
    auto found = lit_constraints_.find(lit);
    return found == lit_constraints_.end() ? 0 : found->second;
}

LinearTerm LinearTermMapper::linear_term(int id)
{
    // Rebuilt from the recorded literal, so the id must have one; an id from map_teq alone does
    // not.
    const TheoryLit lit = constraint_to_lit(id);
    return make_linear(lit.atom(), lit.is_negated());
}

} // namespace la
} // namespace bron
