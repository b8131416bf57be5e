// The C interface's queries on terms and declarations, the walk over a term
// with the caller's callback, and substitution: reads of the term manager's
// tables, with the environment's scratch marks for walks.
#include "api/c_api_frame.h"
#include "foundation/qnumber.h"
#include "terms/term_visitor.h"

using namespace bron;
using namespace bron::capi;

// bron_decl_get_tag hands the manager's tag out as a plain number with no translation, so a C
// enumerator must have the same value as its SymbolTag partner. These two pairs are compared at
// compile time, and a shift at either one stops the build.
static_assert(int(BRON_TAG_FLOOR) == int(SymbolTag::FLOOR), "the C tags follow the build's symbol tags");
static_assert(int(BRON_TAG_INT_TO_BV) == int(SymbolTag::INT_TO_BV), "the C tags follow the build's symbol tags");

namespace {

// Hands each step of a walk to the caller: its answers 0 descend, 1 skip the
// arguments, anything else stop.
struct CTermVisitorCallback {
    // The caller's own handle, passed back unchanged at each step so that the callback can query
    // the term it is given.
    bron_env env;
    bron_visit_term_callback func;
    void* user_data;

    // Translates the callback's answer into the code TermVisitor works with: on the way down 2
    // goes into the arguments, 1 passes over them and 0 ends the walk. An answer of 0 thus becomes
    // 2, 1 stays 1, and 7 or -1 becomes 0.
    int visit(Term_ const* t, bool preorder)
    {
        // The third argument tells the callback which visit this is: 1 before the term's
        // arguments, 0 after them.
        int answer = func(env, term_handle(t), preorder ? 1 : 0, user_data);
        if (preorder) {
            return answer == 0 ? 2 : answer == 1 ? 1 : 0;
        }
        // The arguments are already done here, so there is nothing left to skip: answers 0 and 1
        // both mean go on, and other answers still stop.
        return answer == 0 || answer == 1 ? 1 : 0;
    }
};

} // namespace

extern "C" {

// The accessors below have no environment: a null handle leaves its
// message in the slot of calls that name none, as the printers do.

size_t bron_term_id(bron_term t)
{
    // Passing a null record to guarded sends the failure text to the loose slot. That has to be an
    // explicit nullptr, since a term handle says nothing about its environment.
    return guarded(nullptr, size_t(0), [&]() { return term_of(t)->get_id(); });
}

// Counts the arguments of this very term; bron_decl_get_arity asks the declaration instead.
size_t bron_term_arity(bron_term t)
{
    return guarded(nullptr, size_t(0), [&]() { return term_of(t)->get_arity(); });
}

// Arguments count from 0. For a term of arity 2, i = 0 and i = 1 give handles and i = 2 gives a
// null handle. A null result therefore has two readings: a null term also stores a message, an
// index past the end does not.
bron_term bron_term_get_arg(bron_term t, size_t i)
{
    return guarded(nullptr, bron_term{nullptr}, [&]() {
        Term_ const* term = term_of(t);
        // Past the arity is an answer of its own, with no message.
        return i < term->get_arity() ? term_handle(term->get_child(i)) : bron_term{nullptr};
    });
}

// A term's type is read off its top symbol, as the symbol's output type, so it agrees with
// bron_decl_get_return_type on the term's declaration.
bron_type bron_term_get_type(bron_term t)
{
    return guarded(nullptr, bron_type{nullptr},
                   [&]() { return type_handle(term_of(t)->get_symbol()->get_output_type()); });
}

bron_decl bron_term_get_decl(bron_term t)
{
    return guarded(nullptr, bron_decl{nullptr}, [&]() { return decl_handle(term_of(t)->get_symbol()); });
}

// The text is a malloc block that passes to the caller; a null result means that the term was null
// or that printing or copying failed.
char* bron_term_repr(bron_term t)
{
    return guarded(nullptr, static_cast<char*>(nullptr), [&]() { return copy_string(term_of(t)->to_str()); });
}

// The comparison is by symbol pointer, which is meaningful because test_term has first checked
// that the environment's manager, or one sharing it, made the term. A null handle or a foreign
// term gives 0 and leaves no message.
int bron_term_is_true(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_true_symbol(); });
}

int bron_term_is_false(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_false_symbol(); });
}

// Needs both conditions: a constant symbol, and an output type that is the manager's Boolean type,
// again compared by pointer. bron_term_is_constant drops the second one.
int bron_term_is_boolean_constant(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) {
        return tm.is_constant(x->get_symbol()) && x->get_symbol()->get_output_type() == tm.get_bool_type();
    });
}

// The null argument says that the value itself is not wanted; bron_term_to_number makes the same
// call with a place to put it.
int bron_term_is_number(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return tm.is_number(x->get_symbol(), nullptr); });
}

// Looks at the top symbol and nowhere deeper: an "and" below a "not" gives 0 here.
int bron_term_is_and(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_and_symbol(); });
}

int bron_term_is_or(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_or_symbol(); });
}

int bron_term_is_not(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_not_symbol(); });
}

int bron_term_is_iff(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return x->get_symbol() == tm.get_iff_symbol(); });
}

// Accepts a constant of any type, Boolean or not.
int bron_term_is_constant(bron_env e, bron_term t)
{
    return test_term(e, t, [](TermManager& tm, Term_ const* x) { return tm.is_constant(x->get_symbol()); });
}

size_t bron_decl_id(bron_decl d)
{
    return guarded(nullptr, size_t(0), [&]() { return decl_of(d)->get_id(); });
}

// Answers for the declaration alone, so no term needs to have been built from it. A null handle
// gives 0 as well, and the stored message is what tells it from a declaration without arguments.
size_t bron_decl_get_arity(bron_decl d)
{
    return guarded(nullptr, size_t(0), [&]() { return decl_of(d)->get_arity(); });
}

bron_type bron_decl_get_return_type(bron_decl d)
{
    return guarded(nullptr, bron_type{nullptr}, [&]() { return type_handle(decl_of(d)->get_output_type()); });
}

// Gives the bare name in a malloc block owned by the caller; bron_decl_repr adds the type.
char* bron_decl_get_name(bron_decl d)
{
    return guarded(nullptr, static_cast<char*>(nullptr), [&]() { return copy_string(decl_of(d)->get_name()); });
}


// Defines a complete C function that answers 1 or 0 through test_term. The expression can use s
// (the top symbol), x (the term) and tm, but no other local, because the lambda captures nothing.
// Commas in it must sit inside parentheses or the preprocessor splits the argument. The cast to
// void keeps an expression that does not name tm free of an unused parameter warning.
#define BRON_C_SYMBOL_TEST(cname, expr)                                                                \
    int cname(bron_env e, bron_term t)                                                                 \
    {                                                                                                  \
        return test_term(e, t, [](TermManager& tm, Term_ const* x) {                                   \
            Symbol const* s = x->get_symbol();                                                         \
            (void)tm;                                                                                  \
            return (expr);                                                                             \
        });                                                                                            \
    }

// An atom is a Boolean term whose top symbol is neither a truth value nor one of the connectives
// and, or, not, iff. So x <= y is an atom, while its negation is not. In the table below, null
// arguments decline the details a manager test could report, such as widths, and the tests for
// leq, plus and times accept the rational and the integer symbol alike, since the manager keeps
// one of each.
BRON_C_SYMBOL_TEST(bron_term_is_atom,
                   s->get_output_type() == tm.get_bool_type() && s != tm.get_true_symbol() &&
                       s != tm.get_false_symbol() && s != tm.get_and_symbol() && s != tm.get_or_symbol() &&
                       s != tm.get_not_symbol() && s != tm.get_iff_symbol())
BRON_C_SYMBOL_TEST(bron_term_is_term_ite, tm.is_term_ite(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_uf, tm.is_uninterpreted_function(s))
BRON_C_SYMBOL_TEST(bron_term_is_equal, tm.is_equality(s))
BRON_C_SYMBOL_TEST(bron_term_is_leq, s == tm.get_rat_leq_symbol() || s == tm.get_int_leq_symbol())
BRON_C_SYMBOL_TEST(bron_term_is_plus, s == tm.get_rat_plus_symbol() || s == tm.get_int_plus_symbol())
BRON_C_SYMBOL_TEST(bron_term_is_times, s == tm.get_rat_times_symbol() || s == tm.get_int_times_symbol())
BRON_C_SYMBOL_TEST(bron_term_is_floor, s == tm.get_floor_symbol())
BRON_C_SYMBOL_TEST(bron_term_is_array_read, tm.is_array_read(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_array_write, tm.is_array_write(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_array_const, tm.is_array_const(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_concat, tm.is_bv_concat(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_or, tm.is_bv_or(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_xor, tm.is_bv_xor(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_and, tm.is_bv_and(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_not, tm.is_bv_not(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_plus, tm.is_bv_add(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_minus, tm.is_bv_sub(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_times, tm.is_bv_mul(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_neg, tm.is_bv_neg(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_udiv, tm.is_bv_udiv(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_urem, tm.is_bv_urem(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_sdiv, tm.is_bv_sdiv(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_srem, tm.is_bv_srem(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_ult, tm.is_bv_ult(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_uleq, tm.is_bv_ule(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_slt, tm.is_bv_slt(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_sleq, tm.is_bv_sle(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_lshl, tm.is_bv_lshl(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_lshr, tm.is_bv_lshr(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_ashr, tm.is_bv_ashr(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_bv_comp, tm.is_bv_comp(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_roundingmode_nearest_even, tm.is_fprounding_even(s))
BRON_C_SYMBOL_TEST(bron_term_is_fp_roundingmode_zero, tm.is_fprounding_zero(s))
BRON_C_SYMBOL_TEST(bron_term_is_fp_roundingmode_plus_inf, tm.is_fprounding_plus_inf(s))
BRON_C_SYMBOL_TEST(bron_term_is_fp_roundingmode_minus_inf, tm.is_fprounding_minus_inf(s))
BRON_C_SYMBOL_TEST(bron_term_is_fp_equal, tm.is_fp_equal(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_lt, tm.is_fp_lt(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_leq, tm.is_fp_le(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_neg, tm.is_fp_neg(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_plus, tm.is_fp_add(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_minus, tm.is_fp_sub(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_times, tm.is_fp_mul(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_div, tm.is_fp_div(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_sqrt, tm.is_fp_sqrt(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_abs, tm.is_fp_abs(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_min, tm.is_fp_min(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_max, tm.is_fp_max(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_round_to_int, tm.is_fp_round_to_int(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_cast, tm.is_fp_cast(s, nullptr, nullptr, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_to_bv, tm.is_fp_to_bv(s, nullptr, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_from_sbv, tm.is_fp_from_sbv(s, nullptr, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_from_ubv, tm.is_fp_from_ubv(s, nullptr, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_as_ieeebv, tm.is_fp_as_ieeebv(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_from_ieeebv, tm.is_fp_from_ieeebv(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_isnan, tm.is_fp_isnan(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_isinf, tm.is_fp_isinf(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_iszero, tm.is_fp_iszero(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_issubnormal, tm.is_fp_issubnormal(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_isnormal, tm.is_fp_isnormal(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_isneg, tm.is_fp_isneg(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_fp_ispos, tm.is_fp_ispos(s, nullptr, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_int_to_bv, tm.is_int_to_bv(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_int_from_ubv, tm.is_int_from_ubv(s, nullptr))
BRON_C_SYMBOL_TEST(bron_term_is_int_from_sbv, tm.is_int_from_sbv(s, nullptr))

int bron_term_is_bv_extract(bron_env e, bron_term t, size_t* out_msb, size_t* out_lsb)
{
    // The caller's two pointers go straight to the manager's test, upper bit first; the last
    // argument declines the remaining detail. If test_term turns the handles down, the manager is
    // not asked and both outputs stay as they were.
    return test_term(e, t, [&](TermManager& tm, Term_ const* x) {
        return tm.is_bv_extract(x->get_symbol(), out_msb, out_lsb, nullptr);
    });
}

// Like the macro above, but for operators that carry a number, which goes to out_amount. The
// lambda has to capture by reference to reach that parameter, and the second macro argument is
// pasted in as the name of a TermManager method.
#define BRON_C_AMOUNT_TEST(cname, method)                                                              \
    int cname(bron_env e, bron_term t, size_t* out_amount)                                             \
    {                                                                                                  \
        return test_term(e, t, [&](TermManager& tm, Term_ const* x) {                                  \
            return tm.method(x->get_symbol(), out_amount, nullptr);                                    \
        });                                                                                            \
    }

BRON_C_AMOUNT_TEST(bron_term_is_bv_zext, is_bv_zero_extend)
BRON_C_AMOUNT_TEST(bron_term_is_bv_sext, is_bv_sign_extend)
BRON_C_AMOUNT_TEST(bron_term_is_bv_rol, is_bv_rotate_left)
BRON_C_AMOUNT_TEST(bron_term_is_bv_ror, is_bv_rotate_right)

int bron_term_is_int_modular_congruence(bron_env e, bron_term t, mpz_t out_modulus)
{
    // Has three answers, unlike the tests above: 1 for yes, 0 for no, and -1 with a stored message
    // for a null or foreign handle. Callers must compare with 1, since -1 also counts as true in
    // C.
    return with_env(e, -1, [&](Environment&, TermManager& tm) {
        QNumber m;
        if (!tm.is_int_modular_congruence(term_of(tm, t)->get_symbol(), &m)) {
            return 0;
        }
        // The modulus is optional, and it is written only when the answer is 1. It arrives as a
        // rational, so the numerator is what gets copied: a modulus of 6 is held as 6/1 and gives
        // 6. The caller must have initialised out_modulus, as mpz_set requires.
        if (out_modulus) {
            mpq_class q = m.to_mpq();
            mpz_set(out_modulus, q.get_num_mpz_t());
        }
        return 1;
    });
}

// Gives 0 when the value was written and -1 otherwise. This function bypasses with_env, so no
// failure here stores a message.
int bron_term_to_number(bron_env e, bron_term t, mpq_t out)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    // The record is tested before its manager is reached, and ownership comes last because it
    // needs both the manager and a non-null term.
    if (!rec || !t.ptr || !out || !owns(*rec->env->get_manager(), static_cast<Term_ const*>(t.ptr))) {
        return -1;
    }
    // The catch below keeps an exception from the number conversion from crossing into C code.
    try {
        QNumber value;
        if (!rec->env->get_manager()->is_number(static_cast<Term_ const*>(t.ptr)->get_symbol(), &value)) {
            return -1;
        }
        // The write is the last step, so out keeps its old value on the failures above. mpq_set
        // copies into a number that the caller has already initialised, and out stays valid after
        // value is gone.
        mpq_set(out, value.to_mpq().get_mpq_t());
        return 0;
    } catch (...) {
        return -1;
    }
}

// Gives the number of a SymbolTag, or 0 for a null environment, a null declaration or one from
// elsewhere.
size_t bron_decl_get_tag(bron_env e, bron_decl d)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    Symbol const* s = static_cast<Symbol const*>(d.ptr);
    // Ownership is decided through the declaration's type: the universe of this environment's
    // manager must own it.
    if (!rec || !s || !rec->env->get_manager()->get_type_universe()->owns(s->get_type())) {
        return 0;
    }
    return rec->env->get_manager()->get_tag(s);
}

bron_type bron_decl_get_arg_type(bron_decl d, size_t i)
{
    // The arguments start at component 1 of the symbol's type, hence the shift: with arity 2,
    // argument 0 is component 1 and argument 1 is component 2. An index of 2 gives a null handle
    // without a message.
    return guarded(nullptr, bron_type{nullptr}, [&]() {
        Symbol const* s = decl_of(d);
        return i < s->get_arity() ? type_handle(s->get_type()->get_component(i + 1)) : bron_type{nullptr};
    });
}

// Joins name and type with a colon and no spaces, so a declaration f reads as "f:" followed by the
// text of its type.
char* bron_decl_repr(bron_decl d)
{
    return guarded(nullptr, static_cast<char*>(nullptr), [&]() {
        Symbol const* s = decl_of(d);
        return copy_string(std::string(s->get_name()) + ":" + s->get_type()->to_str());
    });
}

// Returns 0 once the walk has ended, also when the callback stopped it early; -1 is kept for
// failures. A caller who needs to know about an early stop has to record it through user_data.
int bron_visit_term(bron_env e, bron_term t, bron_visit_term_callback func, void* user_data)
{
    // This may be null here. It is used only inside the body, which with_env does not run for a
    // null handle.
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    return with_env(e, -1, [&](Environment&, TermManager& tm) {
        if (!func) {
            throw Exception("null visit callback");
        }
        Term_ const* root = term_of(tm, t);
        CTermVisitorCallback callback{e, func, user_data};
        TermVisitor<CTermVisitorCallback> visitor(&callback, true);
        // The walk borrows the environment's mark vector instead of making its own.
        // bron_apply_substitution uses the same vector, and each call counts on finding it clear.
        visitor.set_marks(&rec->marks);
        visitor.visit(root, true);
        return 0;
    });
}

// Replaces to_subst[i] by values[i] for each i below n and returns the resulting term; t itself is
// only read. A null or foreign handle in either array fails the whole call.
bron_term bron_apply_substitution(bron_env e, bron_term t, size_t n, const bron_term* to_subst,
                                  const bron_term* values)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager& tm) {
        Term_ const* out = term_of(tm, t);
        // Both arrays must hold n handles. They are checked completely before the map is built, so
        // no substitution starts on a partly valid list.
        std::vector<Term_ const*> from = terms_of(tm, to_subst, n);
        std::vector<Term_ const*> to = terms_of(tm, values, n);
        hsh::HashMap<Term_ const*, Term_ const*> map;
        for (size_t i = 0; i < n; ++i) {
            // A term listed twice keeps its last value: with to_subst {x, x} and values {a, b}, x
            // maps to b.
            map[from[i]] = to[i];
        }
        return term_handle(env.apply_substitution(out, map, rec->marks));
    });
}

} // extern "C"
