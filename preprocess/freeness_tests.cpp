// When a term's free operands let it take every value of its type whatever
// its other operands are. Each condition is one that a value for the free
// operands can always be computed back from any value of the term; where the
// same term stands in two operand places, or a numeral pins a comparison at
// the end of its range, that fails, so those cases are refused.
#include "preprocess/freeness_tests.h"

#include "terms/term_manager.h"

namespace bron {

namespace {

// Whether v is 2^k.
bool is_pow2(QNumber const& v, std::size_t k)
{
    return v.bit_length() == k + 1 && v.scan1(0) == k;
}

// The width of a bit-vector term.
std::size_t width_of(TermManager* m, Term_ const* t)
{
    std::size_t w = 0;
    m->is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
}

} // namespace

bool apply_freerulers(std::vector<FreeCoder::test_fun*> const& tests, Term_ const* term, bool declare_mode)
{
    for (FreeCoder::test_fun* test : tests) {
        if ((*test)(term, declare_mode)) {
            return true;
        }
    }
    return false;
}

bool OperandFreenessTest::is_operand_free(Term_ const* operand, Term_ const* term, bool declare_mode)
{
    if (declare_mode) {
        return coder->is_free_in_this_session(operand);
    }
    return term_manager->is_constant(operand->get_symbol()) &&
           coder->child_still_frees_parent_in_current_session(operand, term);
}

bool OperandFreenessTest::check_operand_free(Term_ const* term, bool declare_mode)
{
    return is_operand_free(term->get_child(0), term, declare_mode);
}

bool OperandFreenessTest::check_both_operands_free(Term_ const* term, bool declare_mode)
{
    return is_operand_free(term->get_child(0), term, declare_mode) &&
           is_operand_free(term->get_child(1), term, declare_mode);
}

bool BVFreeCoderTest::operator()(Term_ const* term, bool declare_mode)
{
    switch (term_manager->get_tag(term->get_symbol())) {
    case SymbolTag::BV_CONCAT:
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR: return check_both_operands_free_and_not_equal(term, declare_mode);
    case SymbolTag::BV_AND:
    case SymbolTag::BV_OR: return check_both_operands_free(term, declare_mode);
    case SymbolTag::BV_EXTRACT:
    case SymbolTag::BV_NOT:
    case SymbolTag::BV_NEG:
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR: return check_operand_free(term, declare_mode);
    case SymbolTag::BV_XOR:
    case SymbolTag::BV_COMP:
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB: return check_one_operand_free_and_not_equal(term, declare_mode);
    case SymbolTag::BV_ULT:
    case SymbolTag::BV_SLT:
    case SymbolTag::BV_ULE:
    case SymbolTag::BV_SLE: return check_bv_lt_operands(term, declare_mode);
    case SymbolTag::BV_MUL: return check_multiplication(term, declare_mode);
    default: return false;
    }
}

bool BVFreeCoderTest::check_both_operands_free_and_not_equal(Term_ const* term, bool declare_mode)
{
    return term->get_child(0) != term->get_child(1) && check_both_operands_free(term, declare_mode);
}

bool BVFreeCoderTest::check_one_operand_free(Term_ const* term, bool declare_mode)
{
    return is_operand_free(term->get_child(0), term, declare_mode) ||
           is_operand_free(term->get_child(1), term, declare_mode);
}

bool BVFreeCoderTest::check_one_operand_free_and_not_equal(Term_ const* term, bool declare_mode)
{
    return term->get_child(0) != term->get_child(1) && check_one_operand_free(term, declare_mode);
}

// A numeral at the end of the range fixes the comparison whatever the free
// side is (x < 0, x <= all ones, MIN <= x, ...), as does one term on both
// sides, so neither is free.
bool BVFreeCoderTest::check_bv_lt_operands(Term_ const* term, bool declare_mode)
{
    Term_ const* a = term->get_child(0);
    Term_ const* b = term->get_child(1);
    if (a == b) {
        return false;
    }
    SymbolTag::tag tag = term_manager->get_tag(term->get_symbol());
    bool is_signed = tag == SymbolTag::BV_SLT || tag == SymbolTag::BV_SLE;
    bool strict = tag == SymbolTag::BV_ULT || tag == SymbolTag::BV_SLT;
    std::size_t w = width_of(term_manager, a);
    auto is_min = [&](QNumber const& n) { return is_signed ? is_pow2(n, w - 1) : n.is_zero(); };
    auto is_max = [&](QNumber const& n) {
        QNumber next = n;
        next += QNumber(1);
        return is_pow2(next, is_signed ? w - 1 : w);
    };
    QNumber n;
    bool a_free = is_operand_free(a, term, declare_mode);
    if (a_free && is_operand_free(b, term, declare_mode)) {
        return true;
    }
    if (a_free && term_manager->is_number(b->get_symbol(), &n)) {
        return strict ? !is_min(n) : !is_max(n);
    }
    if (term_manager->is_number(a->get_symbol(), &n) && is_operand_free(b, term, declare_mode)) {
        return strict ? !is_max(n) : !is_min(n);
    }
    return false;
}

bool BVFreeCoderTest::check_multiplication(Term_ const* term, bool declare_mode)
{
    Term_ const* a = term->get_child(0);
    Term_ const* b = term->get_child(1);
    QNumber n;
    if (is_operand_free(a, term, declare_mode) && term_manager->is_number(b->get_symbol(), &n)) {
        return n.test_bit(0) || check_both_operands_free_and_not_equal(term, declare_mode);
    }
    if (is_operand_free(b, term, declare_mode) && term_manager->is_number(a->get_symbol(), &n)) {
        return n.test_bit(0) || check_both_operands_free_and_not_equal(term, declare_mode);
    }
    return check_both_operands_free_and_not_equal(term, declare_mode);
}

bool BoolFreeCoderTest::operator()(Term_ const* term, bool declare_mode)
{
    switch (term_manager->get_tag(term->get_symbol())) {
    case SymbolTag::AND:
    case SymbolTag::OR: return check_both_operands_free(term, declare_mode);
    case SymbolTag::NOT: return check_operand_free(term, declare_mode);
    case SymbolTag::EQ:
        return term_manager->is_bv_type(term->get_child(0)->get_symbol()->get_output_type(), nullptr) &&
               check_one_operand_free(term, declare_mode);
    case SymbolTag::ITE: return check_term_ite(term, declare_mode);
    default: return false;
    }
}

// x = x is true whatever x is.
bool BoolFreeCoderTest::check_one_operand_free(Term_ const* term, bool declare_mode)
{
    return term->get_child(0) != term->get_child(1) &&
           (is_operand_free(term->get_child(0), term, declare_mode) ||
            is_operand_free(term->get_child(1), term, declare_mode));
}

// An Int branch of a Real if-then-else (its to_real folded away) takes no
// fractional value, so it does not make the if-then-else take every value.
bool BoolFreeCoderTest::check_term_ite(Term_ const* term, bool declare_mode)
{
    const DataType* int_type = term_manager->get_integer_type();
    const DataType* type = term->get_symbol()->get_output_type();
    int n = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        Term_ const* c = term->get_child(i);
        bool narrower = i > 0 && type != int_type && c->get_symbol()->get_output_type() == int_type;
        n += !narrower && is_operand_free(c, term, declare_mode) ? 1 : 0;
    }
    return n >= 2;
}

bool ArrayFreeCoderTest::operator()(Term_ const* term, bool declare_mode)
{
    switch (term_manager->get_tag(term->get_symbol())) {
    case SymbolTag::ARRAY_READ: return is_read_free(term, declare_mode);
    case SymbolTag::ARRAY_WRITE: return is_write_free(term, declare_mode);
    default: return false;
    }
}

bool ArrayFreeCoderTest::is_read_free(Term_ const* term, bool declare_mode)
{
    return is_operand_free(term->get_child(0), term, declare_mode);
}

// The written cell holds the value whatever the array is, so a constrained
// value (or the index itself written as value) keeps the write from taking
// every array value.
bool ArrayFreeCoderTest::is_write_free(Term_ const* term, bool declare_mode)
{
    return term->get_child(1) != term->get_child(2) &&
           is_operand_free(term->get_child(0), term, declare_mode) &&
           is_operand_free(term->get_child(1), term, declare_mode) &&
           is_operand_free(term->get_child(2), term, declare_mode);
}

} // namespace bron
