/*
 * Turns symbols and operands into terms, and picks the right symbol for the logical, arithmetic,
 * equality and if-then-else operators. Most builders go through apply_to, which fills arg_buffer
 * and op_name and calls make_term; that checks the operands, offers the application to the
 * simplifier and otherwise asks the term bank. Integer numerals, fractions and fresh variables
 * declare their own symbol and go to the bank directly. Since arg_buffer, op_name and name_stream
 * are shared members, a nested builder call overwrites what an outer one left there.
 */
#include "terms/term_manager.h"

namespace bron {

namespace {

[[noreturn]] void arity_error(const Symbol* s, std::size_t n)
{
    throw TermManager::error(std::string("wrong arity for symbol ") + s->get_name() + ". expected " +
                             std::to_string(s->get_arity()) + ", got " + std::to_string(n));
}

} // namespace

const Term_* TermManager::make_term(const Symbol* s, const std::vector<const Term_*>& args)
{
    if (typecheck_enabled) {
        typecheck(s, args);
    } else if (args.size() != s->get_arity()) {
        // Checked also without type checking: the bank would read past the list.
        arity_error(s, args.size());
    }
    // The simplifier sees the operands only after they passed the checks above. A null answer
    // means it has no replacement, and the plain application is built.
    if (simplification_enabled && simplifier != nullptr) {
        const Term_* r = (*simplifier)(s, const_cast<std::vector<const Term_*>&>(args));
        if (r != nullptr) {
            return r;
        }
    }
    // A constant has no operands, so the bank gets a null pointer instead of the data of an empty
    // vector.
    return term_bank->make_term(s, args.empty() ? nullptr : args.data());
}

// Builds the application as given, bypassing type checks and the simplifier; only the operand
// count is still verified.
const Term_* TermManager::do_make_term(const Symbol* s, const std::vector<const Term_*>& args)
{
    if (args.size() != s->get_arity()) {
        arity_error(s, args.size());
    }
    return term_bank->make_term(s, args.empty() ? nullptr : args.data());
}

void TermManager::typecheck(const Symbol* s, const std::vector<const Term_*>& args)
{
    if (!typecheck_enabled) {
        return;
    }
    if (s->get_arity() != args.size()) {
        arity_error(s, args.size());
    }
    // An empty op_name means make_term was called without a builder, so error messages name the
    // symbol itself.
    if (op_name[0] == '\0') {
        op_name = s->get_name();
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Component 0 of a function type is the application marker, so argument i is described by
        // component i + 1. For a binary symbol, components 1 and 2 are the arguments and 3 is the
        // result.
        typecheck(args[i], s->get_type()->get_component(i + 1), op_name);
    }
    // Cleared so that a later direct make_term reports its own symbol and not this operation.
    op_name = "";
}

void TermManager::typecheck(const Term_* t, const DataType* expected, const char* op) const
{
    const DataType* actual = t->get_symbol()->get_output_type();
    // A subtype is enough: an Int operand passes where a rational is expected, which the mixed
    // arithmetic builders rely on.
    if (type_universe->is_subtype(actual, expected)) {
        return;
    }
    // Asked first, as a foreign term fails the subtype test too and deserves the more precise
    // message. If the term is ours, the call returns and the plain mismatch is thrown.
    own_operand(t, op);
    throw error("type error. term " + t->to_shallow_str() + " has type " + actual->to_str() + ", but " +
                expected->to_str() + " was expected. (" + op + ")");
}

// A term of another manager has types of its own, equal to none here. Asked
// before a builder runs too, as some read an operand's type before checking it.
const Term_* TermManager::own_operand(const Term_* t, const char* op) const
{
    if (!type_universe->owns(t->get_symbol()->get_output_type())) {
        throw error("type error. term " + t->to_shallow_str() + " belongs to another environment. (" + op + ")");
    }
    return t;
}

// The builders' common road: arguments into the buffer, name for messages.
const Term_* TermManager::apply_to(const Symbol* s, std::initializer_list<const Term_*> args, const char* op)
{
    // The operands are copied into the member vector because make_term wants a vector; its content
    // lasts until the next call of apply_to.
    arg_buffer.assign(args);
    op_name = op;
    return make_term(s, arg_buffer);
}

const Term_* TermManager::make_and(const Term_* a, const Term_* b)
{
    return apply_to(and_symbol, {a, b}, "make_and");
}

const Term_* TermManager::make_or(const Term_* a, const Term_* b)
{
    return apply_to(or_symbol, {a, b}, "make_or");
}

const Term_* TermManager::make_not(const Term_* a)
{
    return apply_to(not_symbol, {a}, "make_not");
}

const Term_* TermManager::make_iff(const Term_* a, const Term_* b)
{
    return apply_to(iff_symbol, {a, b}, "make_iff");
}

namespace {

// Compares type pointers, so both terms must belong to this manager. One rational operand is
// enough to make the answer false.
bool both_int(const Term_* a, const Term_* b, const DataType* int_type)
{
    return a->get_symbol()->get_output_type() == int_type &&
           b->get_symbol()->get_output_type() == int_type;
}

} // namespace

const Term_* TermManager::make_leq(const Term_* a, const Term_* b)
{
    // Int with Int gets the integer symbol; Int with rational gets the rational one, whose
    // signature accepts the Int operand as a subtype. Operands that are not numbers also end up at
    // the rational symbol and are left to the type check.
    return apply_to(both_int(a, b, int_type) ? int_leq_symbol : rat_leq_symbol, {a, b}, "make_leq");
}

const Term_* TermManager::make_plus(const Term_* a, const Term_* b)
{
    return apply_to(both_int(a, b, int_type) ? int_plus_symbol : rat_plus_symbol, {a, b}, "make_plus");
}

const Term_* TermManager::make_times(const Term_* a, const Term_* b)
{
    return apply_to(both_int(a, b, int_type) ? int_times_symbol : rat_times_symbol, {a, b}, "make_times");
}

#if BRON_LINUX_BUILD
// One symbol for every quotient: an integer division has a rational value too.
const Term_* TermManager::make_divide(const Term_* a, const Term_* b)
{
    return apply_to(rat_divide_symbol, {a, b}, "make_divide");
}
#endif

const Term_* TermManager::make_floor(const Term_* a)
{
    return apply_to(floor_symbol, {a}, "make_floor");
}

const Term_* TermManager::make_equal(const Term_* a, const Term_* b)
{
    const DataType* ta = a->get_symbol()->get_output_type();
    const Symbol* s;
    // Numbers need this special case because the two sides may differ in type: an Int equated with
    // a rational uses rat_eq_symbol whichever side comes first. Otherwise the type of a selects
    // the symbol and b is checked against it.
    if (type_universe->is_subtype(ta, rat_type)) {
        s = both_int(a, b, int_type) ? int_eq_symbol : rat_eq_symbol;
    } else {
        s = make_equality_symbol(ta);
    }
    return apply_to(s, {a, b}, "make_equal");
}

const Term_* TermManager::make_term_ite(const Term_* cond, const Term_* then_term, const Term_* else_term)
{
    const DataType* tt = then_term->get_symbol()->get_output_type();
    const Symbol* s;
    // The branches follow the same rule as equality: an Int and a rational branch give a rational
    // result, two Int branches an Int one. For other types the then-branch decides.
    if (type_universe->is_subtype(tt, rat_type)) {
        s = make_term_ite_symbol(both_int(then_term, else_term, int_type) ? int_type : rat_type);
    } else {
        s = make_term_ite_symbol(tt);
    }
    return apply_to(s, {cond, then_term, else_term}, "make_term_ite");
}

const Term_* TermManager::make_int_modular_congruence(const QNumber& modulus, const Term_* a, const Term_* b)
{
    return apply_to(make_int_modular_congruence_symbol(modulus), {a, b}, "make_int_modular_congruence");
}

const Term_* TermManager::make_constant(const Symbol* s)
{
    return apply_to(s, {}, "make_constant");
}

const Term_* TermManager::make_uninterpreted_function(const Symbol* s, const std::vector<const Term_*>& args)
{
    // The caller's vector is passed on as it is, without going through arg_buffer, so only the
    // name for messages is set here.
    op_name = "make_uninterpreted_function";
    return make_term(s, args);
}

const Term_* TermManager::make_number(const QNumber& value)
{
    // The lookup uses the address of the caller's number, while stored keys point into
    // numeral_values. Keys must therefore be compared by the numbers they point to for a hit to
    // occur.
    auto hit = number_cache.find(&value);
    if (hit != number_cache.end()) {
        return hit->second;
    }
    std::string text = value.to_str();
    const Symbol* s = signature->get_symbol(text.c_str());
    if (s != nullptr) {
        // The text of the number may already be declared as a symbol. It is reused if its type is
        // Int or rational, and its value is recorded below if that has not happened yet.
        if (!type_universe->is_subtype(s->get_type(), rat_type)) {
            throw error("a symbol for " + text + " already exists, but it has the wrong type: " +
                        s->get_type()->to_str());
        }
        if (numeral_values.find(s) == numeral_values.end()) {
            numeral_values[s] = value;
        }
    } else {
        // A slash in the text marks a fraction: 7 becomes an Int constant, 1/2 a rational one.
        const DataType* t = text.find('/') == std::string::npos ? int_type : rat_type;
        s = signature->add_symbol(text.c_str(), t);
        numeral_values[s] = value;
    }
    const Term_* term = term_bank->make_term(s, nullptr);
    // The key has to outlive this call, so it points at the copy in numeral_values and not at the
    // argument. That entry must keep its address for as long as the cache refers to it.
    const QNumber* key = &numeral_values.find(s)->second;
    auto res = number_cache.insert(std::make_pair(key, term));
    if (!res.second) {
        res.first->second = term;
    }
    return term;
}

const Term_* TermManager::make_fresh_variable(const DataType* type)
{
    if (is_function_type(type, nullptr, nullptr)) {
        throw error("Higher-order variables are not supported");
    }
    // Names like these also arrive from outside (user symbols, copies from
    // other managers): skip the taken ones. A removed symbol that is not yet
    // collected counts as taken, since declaring its name would revive it.
    std::string name;
    do {
        name_stream.str("");
        name_stream << '\'' << fresh_var_counter;
        // Advanced on every attempt, taken or not, so the loop moves on: with '5 taken, the
        // variable becomes '6 and the next search starts at 7.
        ++fresh_var_counter;
        name = name_stream.str();
    } while (signature->is_name_taken(name.c_str()));
    const Symbol* s = signature->add_symbol(name.c_str(), type);
    system_symbols.insert(s);
    return term_bank->make_term(s, nullptr);
}

// Prints a term down to its Boolean structure: theory operators are written out with their
// operands, while a nested and, or, or iff is cut to its shallow form.
std::string TermManager::to_shallow_str_literal(const Term_* t) const
{
    std::ostringstream out;
    // Depth is bounded by 10, so plain recursion is safe here.
    struct Walk {
        const TermManager* tm;
        std::ostringstream& out;
        void run(const Term_* t, int depth)
        {
            const Symbol* s = t->get_symbol();
            if (s == tm->and_symbol || s == tm->or_symbol || s == tm->iff_symbol) {
                out << t->to_shallow_str();
                return;
            }
            if (s->get_arity() == 0) {
                out << t->to_str();
                return;
            }
            // The root is at depth 0, so operators at depths 0 to 9 are expanded and one at depth
            // 10 is cut to its shallow form.
            if (depth == 10) {
                out << t->to_shallow_str();
                return;
            }
            out << "(" << s->get_name();
            // The three operands of an if-then-else are not followed; the term id stands in for
            // them and tells two such terms apart.
            if (tm->is_term_ite(s, nullptr)) {
                out << "<" << t->get_id() << "> _ _ _";
            } else {
                for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                    out << " ";
                    run(t->get_child(i), depth + 1);
                }
            }
            out << ")";
        }
    } walk{this, out};
    walk.run(t, 0);
    return out.str();
}

} // namespace bron
