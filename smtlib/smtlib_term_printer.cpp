// Names, sorts, numerals and the let/flet layout of the SMT-LIB printers.
// Every user name is quoted or escaped, so that no name can change the
// meaning of the text around it.

#include "smtlib/smtlib_term_printer.h"

#include <cstring>

#include <gmpxx.h>

#include "foundation/sort.h"
#include "terms/term_visitor.h"

namespace bron {

namespace {

// Characters of v2 names that force quoting (beyond blanks, controls and
// bytes from 128 up).
bool v2_needs_quote_char(unsigned char c)
{
    // The blank and control test runs first and also catches byte 0, which strchr would otherwise
    // match as the end of its own list.
    return c <= ' ' || c >= 127 || std::strchr("\"#'(),:;[\\]`{|}", c) != nullptr;
}

// Words that the v2 grammar reserves (its reader takes the command words as
// tokens of their own) and the literals; a user name spelled so is quoted.
bool v2_reserved(const std::string& name)
{
    // The comparison is exact and case-sensitive, so "let" is quoted while "Let" prints plain. A
    // command word added to the v2 reader belongs here too, or a symbol of that name would print
    // as a bare keyword.
    static const char* const words[] = {
        "_", "!", "as", "let", "exists", "forall", "match", "par", "NUMERAL", "DECIMAL", "STRING", "BINARY",
        "HEXADECIMAL", "true", "false", "set-logic", "declare-sort", "define-sort", "declare-fun", "declare-const",
        "define-fun", "define-const", "push", "pop", "assert", "check-sat", "get-assertions", "get-unsat-core",
        "get-proof", "set-option", "get-info", "set-info", "get-assignment", "get-model", "get-value", "exit",
        "check-sat-assumptions", "check-sat-assuming", "get-unsat-assumptions", "reset-assertions",
        "get-interpolant", "check-allsat", ".internal-parse-terms"};
    for (const char* w : words) {
        if (name == w) {
            return true;
        }
    }
    return false;
}

// Names the v1 reader takes as something else: its keywords, the bit-vector
// literal forms and the predefined bit0 and bit1 (which hide declarations).
bool v1_reserved(const std::string& name)
{
    // The v1 reader would take these four for itself, so to_smtlib puts "_" before them: a user
    // symbol bit0 prints as _bit0.
    if (name == "let" || name == "flet" || name == "bit0" || name == "bit1") {
        return true;
    }
    // True when at least one character follows position from and they all belong to digits. The
    // size test keeps a bare "bv" or "bvbin" out of the reserved names.
    auto all = [&](std::size_t from, const char* digits) {
        return name.size() > from && name.find_first_not_of(digits, from) == std::string::npos;
    };
    // So "bv12", "bvbin01" and "bvhexfF" are reserved, while "bv", "bvx" and "bvbin2" are ordinary
    // names. Comparing a prefix of a name shorter than it just yields a mismatch, so short names
    // need no test of their own.
    return name.compare(0, 2, "bv") == 0 &&
           (all(2, "0123456789") || (name.compare(0, 5, "bvbin") == 0 && all(5, "01")) ||
            (name.compare(0, 5, "bvhex") == 0 && all(5, "0123456789abcdefABCDEF")));
}

// The count bits of the value starting at bit hi and going down, as "#b...".
std::string bits_text(const QNumber& v, std::size_t hi, std::size_t count)
{
    // Needs count <= hi + 1, or hi - i would wrap below bit 0. With v = 5, hi = 2 and count = 3 it
    // reads bits 2, 1 and 0 and gives "#b101".
    std::string s = "#b";
    for (std::size_t i = 0; i < count; ++i) {
        s += v.test_bit(hi - i) ? '1' : '0';
    }
    return s;
}

// Arithmetic terms, shared by print_atom only from four occurrences on.
bool is_arith_tag(SymbolTag::tag g)
{
    // The two range tests depend on the order of the tags in SymbolTag: an operator added between
    // BV_NEG and BV_SEXT, or between FP_NEG and FP_AS_IEEEBV, counts as arithmetic here without
    // further notice.
    return g == SymbolTag::PLUS || g == SymbolTag::TIMES || g == SymbolTag::FLOOR ||
#if BRON_LINUX_BUILD
           g == SymbolTag::DIVIDE ||
#endif
           (g >= SymbolTag::BV_NEG && g <= SymbolTag::BV_SEXT) ||
           (g >= SymbolTag::FP_NEG && g <= SymbolTag::FP_AS_IEEEBV);
}

} // namespace

// Fills the three tables that to_smtlib consults. symbol_names and type_names go by pointer and
// later serve as caches for texts worked out on demand; operator_names goes by tag and is complete
// once the constructor returns.
SmtLibTermPrinter::SmtLibTermPrinter(bool v1, TermManager* mgr, const Configuration::Printer* s,
                                     const std::string& lg, const std::string& st)
    : TermPrinter(mgr, s), smtlib1(v1), logic(lg), status(st), open_bindings(0), sort_counter(0),
      single_term(false), multi_line(true)
{
    type_names[mgr->get_rational_type()] = "Real";
    type_names[mgr->get_integer_type()] = "Int";
    symbol_names[mgr->get_true_symbol()] = "true";
    symbol_names[mgr->get_false_symbol()] = "false";
    symbol_names[mgr->get_and_symbol()] = "and";
    symbol_names[mgr->get_or_symbol()] = "or";
    symbol_names[mgr->get_not_symbol()] = "not";
    // In v1 the equivalence of formulas has a name of its own. Since symbol_names is searched
    // before the equality test in to_smtlib, this entry decides the text whatever that test would
    // say.
    symbol_names[mgr->get_iff_symbol()] = v1 ? "iff" : "=";
    symbol_names[mgr->get_rat_plus_symbol()] = "+";
    symbol_names[mgr->get_int_plus_symbol()] = "+";
    symbol_names[mgr->get_rat_times_symbol()] = "*";
    symbol_names[mgr->get_int_times_symbol()] = "*";
    symbol_names[mgr->get_rat_leq_symbol()] = "<=";
    symbol_names[mgr->get_int_leq_symbol()] = "<=";
    symbol_names[mgr->get_floor_symbol()] = "to_int";
#if BRON_LINUX_BUILD
    symbol_names[mgr->get_rat_divide_symbol()] = "/";
#endif
    using T = SymbolTag;
    // These operators are entered by tag and not by symbol, so one entry serves every symbol
    // carrying the tag, whatever its sorts or widths.
    const std::pair<T::tag, const char*> both[] = {
        {T::EQ, "="},           {T::ITE, "ite"},          {T::BV_CONCAT, "concat"}, {T::BV_NOT, "bvnot"},
        {T::BV_AND, "bvand"},   {T::BV_OR, "bvor"},       {T::BV_XOR, "bvxor"},     {T::BV_ULT, "bvult"},
        {T::BV_SLT, "bvslt"},   {T::BV_ULE, "bvule"},     {T::BV_SLE, "bvsle"},     {T::BV_COMP, "bvcomp"},
        {T::BV_NEG, "bvneg"},   {T::BV_ADD, "bvadd"},     {T::BV_SUB, "bvsub"},     {T::BV_MUL, "bvmul"},
        {T::BV_UDIV, "bvudiv"}, {T::BV_SDIV, "bvsdiv"},   {T::BV_UREM, "bvurem"},   {T::BV_SREM, "bvsrem"},
        {T::BV_LSHL, "bvshl"},  {T::BV_LSHR, "bvlshr"},   {T::BV_ASHR, "bvashr"},   {T::ARRAY_READ, "select"},
        {T::ARRAY_WRITE, "store"}};
    for (const auto& e : both) {
        operator_names[e.first] = e.second;
    }
    // v1 gets no names for Bool, rounding modes or floating-point operators. Such an operator then
    // falls through to indexed_text, which refuses it, and to_smtlib throws for the Bool sort.
    if (v1) {
        return;
    }
    type_names[mgr->get_bool_type()] = "Bool";
    type_names[mgr->get_fprounding_type()] = "RoundingMode";
    symbol_names[mgr->get_fprounding_even()] = "RNE";
    symbol_names[mgr->get_fprounding_zero()] = "RTZ";
    symbol_names[mgr->get_fprounding_plus_inf()] = "RTP";
    symbol_names[mgr->get_fprounding_minus_inf()] = "RTN";
    const std::pair<T::tag, const char*> v2_only[] = {
        {T::FP_EQ, "fp.eq"},
        {T::FP_LT, "fp.lt"},
        {T::FP_LE, "fp.leq"},
        {T::FP_NEG, "fp.neg"},
        {T::FP_ADD, "fp.add"},
        {T::FP_SUB, "fp.sub"},
        {T::FP_MUL, "fp.mul"},
        {T::FP_DIV, "fp.div"},
        {T::FP_SQRT, "fp.sqrt"},
        {T::FP_ABS, "fp.abs"},
        {T::FP_MIN, "fp.min"},
        {T::FP_MAX, "fp.max"},
        {T::FP_AS_IEEEBV, "FP_AS_IEEEBV"},
        {T::FP_ISNAN, "fp.isNaN"},
        {T::FP_ISINF, "fp.isInfinite"},
        {T::FP_ISZERO, "fp.isZero"},
        {T::FP_ISSUBNORMAL, "fp.isSubnormal"},
        {T::FP_ISNORMAL, "fp.isNormal"},
        {T::FP_ISNEG, "fp.isNegative"},
        {T::FP_ISPOS, "fp.isPositive"},
        {T::FP_ROUND_TO_INT, "fp.roundToIntegral"},
        {T::INT_FROM_SBV, "sbv_to_int"},
        {T::INT_FROM_UBV, "ubv_to_int"}};
    for (const auto& e : v2_only) {
        operator_names[e.first] = e.second;
    }
}

SmtLibTermPrinter::~SmtLibTermPrinter() = default;

// Does not return. indexed_text counts on that: after a failed query its out values hold nothing
// to print, and the code behind the call would go on to write them.
void SmtLibTermPrinter::cannot_print(const Symbol* s) const
{
    throw error(std::string("can't print interpreted symbol ") + s->get_name() + "in SMT-LIB format");
}

// The order of the steps matters: fixed and cached texts, then equality and ite, then user
// symbols, then operators by tag, and last the numerals and indexed operators, whose text has to
// be built.
std::string SmtLibTermPrinter::to_smtlib(const Symbol* s)
{
    auto it = symbol_names.find(s);
    if (it != symbol_names.end()) {
        return it->second;
    }
    // Equality and ite are recognised by a query to the manager, and the answer is stored so that
    // the next request for the same symbol ends at the lookup above.
    if (manager->is_equality(s)) {
        return symbol_names[s] = "=";
    }
    if (manager->is_term_ite(s, nullptr)) {
        return symbol_names[s] = "ite";
    }
    if (!manager->is_interpreted(s)) {
        if (smtlib1 && (manager->is_system_function(s, ".uf.div") || manager->is_system_function(s, ".uf.mod"))) {
            // v1 has no div or mod: under its own name it would read back as a caller's function.
            cannot_print(s);
        }
        // The conversion to std::string selects the overload that quotes or escapes. The result is
        // not cached, so a user name is worked out anew on each request.
        return to_smtlib(std::string(s->get_name()));
    }
    auto op = operator_names.find(manager->get_tag(s));
    if (op != operator_names.end()) {
        return op->second;
    }
    // The value must be a local copy, because to_smtlib(QNumber&) overwrites what it is given. The
    // finished text is cached under the symbol.
    QNumber value;
    std::string text = manager->is_number(s, &value) ? numeral_text(s, value) : indexed_text(s);
    symbol_names[s] = text;
    return text;
}

// Picks the notation by the sort of s: bit-vector, floating-point, or else a plain number. Without
// settings both number formats default to 1, the binary form.
std::string SmtLibTermPrinter::numeral_text(const Symbol* s, QNumber& value)
{
    const DataType* type = s->get_output_type();
    std::size_t w = 0;
    IEEEFloat::format f;
    std::ostringstream o;
    if (manager->is_bv_type(type, &w)) {
        // For value 10 at width 8, format 1 gives "#b00001010", format 2 gives "#x0a", any other
        // gives "(_ bv10 8)", and v1 gives "bv10[8]" whatever the setting. A hex digit stands for
        // four bits, so at width 6 format 2 falls back to binary.
        int fmt = settings != nullptr ? settings->bv_number_format : 1;
        if (smtlib1) {
            o << "bv" << value << "[" << w << "]";
        } else if (fmt == 1 || (fmt == 2 && w % 4 != 0)) {
            o << to_smtlib_bin(value, w);
        } else if (fmt == 2) {
            o << to_smtlib_hex(value, w);
        } else {
            o << "(_ bv" << value << " " << w << ")";
        }
        return o.str();
    }
    if (manager->is_fp_type(type, &f)) {
        if (smtlib1) {
            cannot_print(s);
        }
        // mant_width leaves out the hidden bit that SMT-LIB counts in the significand, hence m + 1
        // wherever the format is written. With e = 8 and m = 23 the sort reads 8 24 and the value
        // has e + m + 1 = 32 bits.
        std::size_t e = f.exp_width, m = f.mant_width;
        IEEEFloat x = IEEEFloat::from_bits(value, f);
        // Infinities and NaN are written by name before the format is looked at. In format 2,
        // negative zero is found by its bits: the highest and the lowest set bit are both the sign
        // bit e + m, so with e = 8 and m = 23 the value is 2^31.
        int fmt = settings != nullptr ? settings->fp_number_format : 1;
        if (x.is_inf()) {
            o << (x.get_sign() ? "(_ -oo " : "(_ +oo ") << e << " " << m + 1 << ")";
        } else if (x.is_nan()) {
            o << "(_ NaN " << e << " " << m + 1 << ")";
        } else if (fmt == 0) {
            o << "((_ to_fp " << e << " " << m + 1 << ") (_ bv" << value << " " << e + m + 1 << "))";
        } else if (fmt == 2 && x.get_sign() && value.bit_length() == e + m + 1 && value.scan1(0) == e + m) {
            // A decimal text has no sign of zero; -0 would read back as +0.
            o << "(_ -zero " << e << " " << m + 1 << ")";
        } else if (fmt == 2) {
            // The sign is taken off the number and written as an SMT-LIB negation around the
            // decimal text, since decimals in SMT-LIB carry no sign.
            bool neg = x.get_sign();
            x.set_sign(false);
            o << "((_ to_fp " << e << " " << m + 1 << ") RNE " << (neg ? "(- " : "") << x.to_float_str()
              << (neg ? ")" : "") << ")";
        } else {
            // The value is cut into the sign at bit e + m, the e exponent bits below it and the m
            // stored significand bits at the bottom. For 1.0 with e = 8 and m = 23 this gives #b0,
            // #b01111111 and 23 zero bits.
            o << "(fp " << (value.test_bit(e + m) ? "#b1" : "#b0") << " " << bits_text(value, e + m - 1, e) << " "
              << bits_text(value, m - 1, m) << ")";
        }
        return o.str();
    }
    return to_smtlib(value);
}

// Builds the text of operators that carry numbers or a sort in their name. The queries read those
// back from the symbol into a to d, whose meaning changes from case to case. A tag without a case
// ends in cannot_print.
std::string SmtLibTermPrinter::indexed_text(const Symbol* s)
{
    std::ostringstream o;
    std::size_t a = 0, b = 0, c = 0, d = 0;
    QNumber k;
    const DataType* index = nullptr;
    const DataType* element = nullptr;
    switch (manager->get_tag(s)) {
    case SymbolTag::INT_MOD_CONGR:
        // Only the operator with its modulus is written here. The difference it is applied to
        // comes from write_application or do_print_atom, which both test for this tag.
        manager->is_int_modular_congruence(s, &k);
        o << (smtlib1 ? "divisible[" : "(_ divisible ") << k << (smtlib1 ? "]" : ")");
        break;
    case SymbolTag::BV_EXTRACT:
        // The third value is needed for the query only; the text holds the two bit positions, as
        // "extract[7:0]" in v1 and "(_ extract 7 0)" in v2.
        manager->is_bv_extract(s, &a, &b, &c);
        o << (smtlib1 ? "extract[" : "(_ extract ") << a << (smtlib1 ? ":" : " ") << b << (smtlib1 ? "]" : ")");
        break;
    case SymbolTag::BV_ROL:
    case SymbolTag::BV_ROR:
    case SymbolTag::BV_ZEXT:
    case SymbolTag::BV_SEXT: {
        SymbolTag::tag g = manager->get_tag(s);
        // The name and the query below are chosen by the same chain of tests, so a tag added to
        // one must be added to the other. Only the first value, the amount, is printed.
        const char* name = g == SymbolTag::BV_ROL   ? "rotate_left"
                           : g == SymbolTag::BV_ROR ? "rotate_right"
                           : g == SymbolTag::BV_ZEXT ? "zero_extend"
                                                     : "sign_extend";
        (g == SymbolTag::BV_ROL   ? manager->is_bv_rotate_left(s, &a, &b)
         : g == SymbolTag::BV_ROR ? manager->is_bv_rotate_right(s, &a, &b)
         : g == SymbolTag::BV_ZEXT ? manager->is_bv_zero_extend(s, &a, &b)
                                   : manager->is_bv_sign_extend(s, &a, &b));
        if (smtlib1) {
            o << name << "[" << a << "]";
        } else {
            o << "(_ " << name << " " << a << ")";
        }
        break;
    }
    case SymbolTag::ARRAY_CONST:
        // v2 writes the whole array sort, since the element argument alone would not tell the
        // index sort. v1 has just two forms, "const" for integer arrays and "const[32:8]" for
        // bit-vector ones; other arrays are refused.
        if (!smtlib1) {
            o << "(as const " << to_smtlib(s->get_output_type()) << ")";
            break;
        }
        manager->is_array_const(s, &index, &element);
        if (index == manager->get_integer_type() && element == manager->get_integer_type()) {
            o << "const";
        } else if (manager->is_bv_type(index, &a) && manager->is_bv_type(element, &b)) {
            o << "const[" << a << ":" << b << "]";
        } else {
            cannot_print(s);
        }
        break;
    case SymbolTag::FP_CAST:
        // Of the four values the last two are the format converted to. The one converted from is
        // left out, because the argument's own sort tells it.
        if (smtlib1 || !manager->is_fp_cast(s, &a, &b, &c, &d)) {
            cannot_print(s);
        }
        o << "(_ to_fp " << c << " " << d + 1 << ")";
        break;
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: {
        // In SMT-LIB, to_fp reads a bit-vector after a rounding mode as signed, so the unsigned
        // conversion needs the separate name. Swapping the two would change the value of arguments
        // whose top bit is set.
        bool sgn = manager->get_tag(s) == SymbolTag::FP_FROM_SBV;
        if (smtlib1 || !(sgn ? manager->is_fp_from_sbv(s, &a, &b, &c) : manager->is_fp_from_ubv(s, &a, &b, &c))) {
            cannot_print(s);
        }
        o << (sgn ? "(_ to_fp " : "(_ to_fp_unsigned ") << b << " " << c + 1 << ")";
        break;
    }
    case SymbolTag::FP_TO_BV:
        if (smtlib1 || !manager->is_fp_to_bv(s, &a, &b, &c)) {
            cannot_print(s);
        }
        o << "(_ fp.to_sbv " << c << ")";
        break;
    case SymbolTag::FP_FROM_IEEEBV:
        // The head has the same spelling as that of a cast or a signed conversion. SMT-LIB tells
        // them apart by the arguments: a lone bit-vector is taken as the bits of the number.
        if (smtlib1 || !manager->is_fp_from_ieeebv(s, &a, &b)) {
            cannot_print(s);
        }
        o << "(_ to_fp " << a << " " << b + 1 << ")";
        break;
    case SymbolTag::INT_TO_BV:
        if (smtlib1 || !manager->is_int_to_bv(s, &a)) {
            cannot_print(s);
        }
        o << "(_ to_bv " << a << ")";
        break;
    default:
        cannot_print(s);
    }
    return o.str();
}

std::string SmtLibTermPrinter::to_smtlib(QNumber& q)
{
    // The sign is set aside and q is replaced by its absolute value, which the caller finds in it
    // afterwards. So -3/4 becomes "(- (/ 3 4))" in v2 and -7 becomes "(~ 7)" in v1.
    int sign = q.sign();
    q = abs(q);
    std::ostringstream o;
    if (sign < 0) {
        o << (smtlib1 ? "(~ " : "(- ");
    }
    if (q.is_integral()) {
        o << q;
    } else {
        o << "(/ " << q.get_num() << " " << q.get_den() << ")";
    }
    if (sign < 0) {
        o << ")";
    }
    return o.str();
}

std::string SmtLibTermPrinter::to_smtlib_bin(const QNumber& q, std::size_t w)
{
    // Width 0 has no top bit, and w - 1 would wrap around.
    return w == 0 ? std::string("#b") : bits_text(q, w - 1, w);
}

std::string SmtLibTermPrinter::to_smtlib_hex(const QNumber& q, std::size_t w)
{
    // get_str drops leading zeros, so they are put back up to w / 4 digits: 10 at width 16 goes
    // from "a" to "#x000a". The width must be a multiple of 4, which numeral_text checks before it
    // calls.
    std::string digits = q.get_num_mpz().get_str(16);
    std::size_t n = w / 4;
    if (digits.size() < n) {
        digits.insert(0, n - digits.size(), '0');
    }
    return "#x" + digits;
}

// Answers from type_names when it can, otherwise builds the text and stores it there. A sort
// without a text gives an empty string, which is not stored, so a name entered later by
// print_type_declaration still takes effect.
std::string SmtLibTermPrinter::to_smtlib(const DataType* t)
{
    auto it = type_names.find(t);
    if (it != type_names.end()) {
        return it->second;
    }
    std::ostringstream o;
    std::size_t w = 0, w2 = 0;
    IEEEFloat::format f;
    std::vector<const DataType*> args;
    const DataType* result = nullptr;
    const DataType* index = nullptr;
    const DataType* element = nullptr;
    if (smtlib1) {
        // v1 keeps formulas apart from terms, so Bool has no spelling. A function sort with a Bool
        // argument ends here as well, through the recursion below.
        if (t == manager->get_bool_type()) {
            throw error("SMT-LIB v1 format doesn't have an explicit Bool type");
        }
        if (manager->is_function_type(t, &args, &result)) {
            for (const DataType* a : args) {
                o << to_smtlib(a) << " ";
            }
            // A Bool result is left out, since print_symbol_declaration already tells predicates
            // from functions by its keyword.
            if (result != manager->get_bool_type()) {
                o << to_smtlib(result);
            }
        } else if (manager->is_array_type(t, &index, &element)) {
            // Integer arrays have the bare name; the rest need bit-vectors on both sides, as in
            // "Array[32:8]". The error names the side that does not fit.
            if (index == manager->get_integer_type() && element == manager->get_integer_type()) {
                o << "Array";
            } else if (!manager->is_bv_type(index, &w)) {
                throw error("unsupported index type for Array: " + index->to_str());
            } else if (!manager->is_bv_type(element, &w2)) {
                throw error("unsupported element type for Array: " + element->to_str());
            } else {
                o << "Array[" << w << ":" << w2 << "]";
            }
        } else if (manager->is_bv_type(t, &w)) {
            o << "BitVec[" << w << "]";
        } else if (manager->is_fp_type(t, nullptr) || t == manager->get_fprounding_type() ||
                   is_sort_application(manager, t)) {
            throw error("type " + t->to_str() + " unsupported in SMT-LIB v1");
        } else {
            return "";
        }
    } else if (t->is_simple()) {
        // User sorts are quoted unconditionally, and print_type_declaration does the same, so the
        // declaration and its uses have the same spelling.
        o << quote_v2(t->to_str());
    } else if (manager->is_array_type(t, &index, &element)) {
        o << "(Array " << to_smtlib(index) << " " << to_smtlib(element) << ")";
    } else if (manager->is_bv_type(t, &w)) {
        o << "(_ BitVec " << w << ")";
    } else if (manager->is_fp_type(t, &f)) {
        o << "(_ FloatingPoint " << f.exp_width << " " << f.mant_width + 1 << ")";
    } else if (is_sort_application(manager, t)) {
        // Component 0 is the sort's head and the others are its arguments, so Pair of Int and Bool
        // gives "(|Pair| Int Bool)".
        o << "(" << quote_v2(t->get_component(0)->to_str());
        for (std::size_t i = 1; i < t->get_num_components(); ++i) {
            o << " " << to_smtlib(t->get_component(i));
        }
        o << ")";
    } else {
        return "";
    }
    return type_names[t] = o.str();
}

std::string SmtLibTermPrinter::quote_v2(const std::string& name)
{
    // A bar closes the name unless a backslash stands before it, so a name
    // ending in a backslash has no quoted form that reads back.
    if (!name.empty() && name.back() == '\\') {
        throw error("can't quote the name " + name + " in SMT-LIB v2 format");
    }
    // A bar inside the name gets a backslash before it, so a|b becomes |a\|b|. Everything else is
    // copied unchanged.
    std::string r = "|";
    for (char c : name) {
        if (c == '|') {
            r += '\\';
        }
        r += c;
    }
    return r + "|";
}

std::string SmtLibTermPrinter::v1_escape(const std::string& name, bool lead) const
{
    // Letters, digits and dots stay; other characters become "_h", their code and "_". With lead
    // set, "a-b" gives "a_h45_b", "1x" gives "_1x" and "_a" gives "_h95_a". An empty name gives
    // "_".
    std::string r;
    unsigned char first = name.empty() ? 0 : static_cast<unsigned char>(name[0]);
    if (lead && !(std::isalpha(first) && first < 128) && first != '_') {
        r += '_';
    }
    // A user name that could read as the escape of another name (it starts
    // with "_" or holds "_h") has its underscores escaped too, so that two
    // names never print alike.
    bool keep_underscore = !lead || (first != '_' && name.find("_h") == std::string::npos);
    for (char c : name) {
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 128 && std::isalnum(u)) || (c == '_' && keep_underscore) || c == '.') {
            r += c;
        } else {
            // The code is taken as a signed char, so bytes from 128 up give negative numbers on
            // every platform: byte 195 becomes "_h-61_".
            r += "_h" + std::to_string(static_cast<int>(static_cast<signed char>(c))) + "_";
        }
    }
    return r;
}

std::string SmtLibTermPrinter::to_smtlib(const std::string& name)
{
    if (smtlib1) {
        // An escaped name begins with "_" and a letter only here, so the
        // escape names no other symbol.
        return v1_reserved(name) ? "_" + name : v1_escape(name, true);
    }
    // An empty name has to be quoted to be visible at all, and one that begins with a digit would
    // be read as a numeral. So "x y" prints as |x y|, "2a" as |2a| and "x1" as it is.
    bool quote = name.empty() || (name[0] >= '0' && name[0] <= '9') || v2_reserved(name);
    for (char c : name) {
        quote = quote || v2_needs_quote_char(static_cast<unsigned char>(c));
    }
    return quote ? quote_v2(name) : name;
}

// ---------------------------------------------------------------------------
// Layout

void SmtLibTermPrinter::print_start(std::ostream& out)
{
    // Clears what belongs to one run of output, also for a single term, which then leaves without
    // a header. type_names is kept, so sort names found earlier stay valid.
    open_bindings = 0;
    declared_heads.clear();
    if (single_term) {
        return;
    }
    if (smtlib1) {
        // The parenthesis opened here is closed by print_end, which tests single_term in the same
        // way; the flag must not change between the two.
        out << "(benchmark unnamed\n";
        if (!status.empty()) {
            out << ":status " << v1_escape(status, true) << "\n";
        }
        if (!logic.empty()) {
            out << ":logic " << v1_escape(logic, true) << "\n";
        }
        out << ":source { printed by Brontal }\n";
    } else {
        if (!logic.empty()) {
            out << "(set-logic " << to_smtlib(logic) << ")\n";
        }
        if (!status.empty()) {
            out << "(set-info :status " << to_smtlib(status) << ")\n";
        }
        out << "(set-info :source |printed by Brontal|)\n";
    }
}

void SmtLibTermPrinter::print_type_declaration(std::ostream& out, const DataType* t)
{
    if (!single_term && is_sort_application(manager, t)) {
        // The sort is declared with its arity, once, by its first application.
        const DataType* head = t->get_component(0);
        if (smtlib1) {
            throw error("type " + t->to_str() + " unsupported in SMT-LIB v1");
        }
        // Different applications share one head, so insert lets only the first of them write the
        // declaration. The arity is the number of components less the head: Pair of Int and Bool
        // declares |Pair| with 2.
        if (declared_heads.insert(head).second) {
            out << "(declare-sort " << quote_v2(head->to_str()) << " " << t->get_num_components() - 1 << ")\n";
        }
        return;
    }
    // Built-in sorts need no declaration, and compound ones are written out in full where they are
    // used.
    if (single_term || !t->is_simple() || t == manager->get_bool_type() || t == manager->get_rational_type() ||
        t == manager->get_integer_type() || t == manager->get_fprounding_type()) {
        return;
    }
    std::string name;
    if (smtlib1) {
        // v1 replaces the sort's own name by U0, U1 and so on, which needs no escaping.
        name = "U" + std::to_string(sort_counter++);
        out << ":extrasorts (" << name << ")\n";
    } else {
        name = quote_v2(t->to_str());
        out << "(declare-sort " << name << " 0)\n";
    }
    // From here on to_smtlib finds the sort under this name. In v1 that is the only way a user
    // sort gets a text, so sorts must be declared before the symbols that use them.
    type_names[t] = name;
}

void SmtLibTermPrinter::print_symbol_declaration(std::ostream& out, const Symbol* s)
{
    // The functions behind division by zero are skipped because their applications print as div or
    // mod, and a declaration would introduce a name the text never uses. In v1 they are not
    // skipped here, and to_smtlib refuses them.
    if (single_term || manager->is_interpreted(s) || by_zero_operator(s) != nullptr) {
        return;
    }
    const DataType* type = s->get_type();
    if (smtlib1) {
        out << (s->get_output_type() == manager->get_bool_type() ? ":extrapreds ((" : ":extrafuns ((")
            << to_smtlib(s);
        // A plain proposition has no sort to write. A predicate shows its argument sorts only, and
        // a constant or function ends with its result sort.
        if (type != manager->get_bool_type()) {
            out << " " << to_smtlib(type);
        }
        out << "))\n";
        return;
    }
    std::vector<const DataType*> args;
    const DataType* result = nullptr;
    out << "(declare-fun " << to_smtlib(s);
    if (manager->is_function_type(type, &args, &result)) {
        out << " (";
        for (std::size_t i = 0; i < args.size(); ++i) {
            out << (i > 0 ? " " : "") << to_smtlib(args[i]);
        }
        out << ") " << to_smtlib(result);
    } else {
        // A constant is declared as a function with an empty argument list.
        out << " () " << to_smtlib(type);
    }
    out << ")\n";
}

void SmtLibTermPrinter::print_single_term(std::ostream& out, const Term_* t, bool ml)
{
    // single_term silences the header, the declarations and the closing of the benchmark, so only
    // the formula with its lets comes out. The guard is built from multi_line and must come before
    // the two assignments.
    ModeGuard guard{this, multi_line};
    single_term = true;
    multi_line = ml;
    print_formula(out, t);
}

std::string SmtLibTermPrinter::make_label(const std::string& prefix, const Term_* t) const
{
    // The term's id keeps labels of different terms apart, and underscores are added until neither
    // a declared symbol nor a taken label has the name. If ".def_12" exists, the term gets
    // ".def_12_".
    std::string label = prefix + "def_" + std::to_string(t->get_id());
    while (manager->get_signature()->get_symbol(label.c_str()) != nullptr || taken_labels.count(label) != 0) {
        label += '_';
    }
    return label;
}

void SmtLibTermPrinter::get_define_label(const Term_* t, std::string& label)
{
    // An empty label means that no let is made: a constant or numeral is as short as any label for
    // it.
    if (t->get_arity() == 0) {
        label.clear();
        return;
    }
    // The prefix is "." unless the settings supply one. With v1 settings even an empty prefix is
    // used, giving "?def_12", because the "$" or "?" in front already sets the label apart.
    bool own = settings != nullptr && (!settings->defines_prefix.empty() || smtlib1);
    std::string prefix = own ? settings->defines_prefix : std::string(".");
    if (smtlib1) {
        bool is_bool = t->get_symbol()->get_output_type() == manager->get_bool_type();
        // v1 marks formula variables with "$" and term variables with "?", matching the flet and
        // let of print_define_start. As that mark leads the name, v1_escape is told not to treat
        // the start specially.
        label = (is_bool ? "$" : "?") + v1_escape(make_label(prefix, t), false);
    } else {
        label = to_smtlib(make_label(prefix, t));
    }
}

// The reader's value of (div x 0) or (mod x 0) is a function of x that the
// system made for itself: written as its own name, it would read back as a
// caller's function, apart from the operator.
const char* SmtLibTermPrinter::by_zero_operator(const Symbol* s) const
{
    if (smtlib1) {
        return nullptr;
    }
    return manager->is_system_function(s, ".uf.div")   ? "div"
           : manager->is_system_function(s, ".uf.mod") ? "mod"
                                                       : nullptr;
}

// Writes t with the finished texts of its children, one per child in the same order. do_print_atom
// writes applications by the same rules without those texts, so a change to one must be made in
// the other.
void SmtLibTermPrinter::write_application(std::ostream& out, const Term_* t, const std::vector<std::string>& args)
{
    const Symbol* s = t->get_symbol();
    if (t->get_arity() == 0) {
        out << to_smtlib(s);
        return;
    }
    // A congruence holds two terms, but divisible takes one, so their difference is written:
    // modulus 3 over a and b gives "((_ divisible 3) (- a b))" in v2. The closing text below must
    // balance the parenthesis opened here.
    bool congr = manager->get_tag(s) == SymbolTag::INT_MOD_CONGR;
    const char* op = by_zero_operator(s);
    out << "(" << (op != nullptr ? std::string(op) : to_smtlib(s)) << (congr ? " (-" : "");
    for (std::size_t i = 0; i < args.size(); ++i) {
        // Component i + 1 of the symbol's type is the sort of argument i. Terms allow an Int where
        // a Real is expected; v2 text gets the conversion spelled out, as in "(+ (to_real x) y)".
        bool to_real = !smtlib1 && s->get_type()->get_component(i + 1) == manager->get_rational_type() &&
                       t->get_child(i)->get_symbol()->get_output_type() == manager->get_integer_type();
        if (to_real) {
            out << " (to_real " << args[i] << ")";
        } else {
            out << " " << args[i];
        }
    }
    // A by-zero function has only the dividend as its argument, so the divisor is added here: x
    // gives "(div x 0)".
    out << (op != nullptr ? " 0)" : congr ? "))" : ")");
}

void SmtLibTermPrinter::print_term_and_children(std::ostream& out, const Term_* t,
                                               const std::vector<std::string>& args)
{
    write_application(out, t, args);
}

void SmtLibTermPrinter::print_define_section_start(std::ostream& out)
{
    if (!single_term) {
        out << "\n:formula\n";
    }
}

void SmtLibTermPrinter::print_define_start(std::ostream& out, const std::string& label, const Term_* t)
{
    bool is_bool = t->get_symbol()->get_output_type() == manager->get_bool_type();
    // Opens two parentheses. print_define_end closes the inner one after the bound text; the outer
    // one encloses all that follows and waits for print_end, which is why it is counted.
    out << "(" << (is_bool ? "flet" : "let") << " (" << label << " ";
    ++open_bindings;
}

void SmtLibTermPrinter::print_define_end(std::ostream& out, const Term_*)
{
    out << ")" << (multi_line ? "\n" : " ");
}

void SmtLibTermPrinter::print_formula_term(std::ostream& out, const std::string& text, const Term_*)
{
    if (multi_line) {
        out << "\n" << text << "\n";
    } else {
        out << text;
    }
}

void SmtLibTermPrinter::print_end(std::ostream& out)
{
    // One parenthesis for each let or flet opened since the count was last 0. They must be closed
    // before the benchmark itself.
    for (; open_bindings > 0; --open_bindings) {
        out << ")";
    }
    if (!single_term) {
        out << "\n)\n";
    }
    open_bindings = 0;
}

// ---------------------------------------------------------------------------
// One term with selective sharing

namespace {

// Counts how often each term stands as an argument and lists the compound terms. Each argument
// position counts, so (f s s) adds two for s; the root has no entry unless some term holds it.
struct OccurrenceCounter {
    hsh::HashMap<const Term_*, unsigned>* counts;
    std::vector<const Term_*>* compound;

    int visit(const Term_* t, bool before_children)
    {
        if (before_children && t->get_arity() > 0) {
            compound->push_back(t);
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                ++(*counts)[t->get_child(i)];
            }
        }
        return 2;
    }
};

} // namespace

// Prints t on one line, with lets for repeated subterms if share is set. open_bindings has to be 0
// on entry, since print_start is not called and print_end closes every let counted.
void SmtLibTermPrinter::print_atom(std::ostream& out, const Term_* t, bool share)
{
    ModeGuard guard{this, multi_line};
    multi_line = false;
    single_term = true;
    TextCache names;
    if (share) {
        hsh::HashMap<const Term_*, unsigned> counts;
        std::vector<const Term_*> compound;
        OccurrenceCounter cb{&counts, &compound};
        TermVisitor<OccurrenceCounter> walk(&cb, true);
        walk.visit(t, true);
        std::vector<const Term_*> chosen;
        for (const Term_* s : compound) {
            auto it = counts.find(s);
            unsigned n = it == counts.end() ? 0 : it->second;
            // An operator such as a read or an ite is shared from two occurrences on, an
            // arithmetic one only from four. A sum seen three times is therefore written out three
            // times.
            if (n >= 2 && (n > 3 || !is_arith_tag(manager->get_tag(s->get_symbol())))) {
                chosen.push_back(s);
            }
        }
        // A term is made after its subterms and so has the larger id. In this order each let can
        // use the labels before it and never needs a later one.
        sortimpl::sort(chosen.begin(), chosen.size(),
                       [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
        std::string label;
        for (const Term_* s : chosen) {
            get_define_label(s, label);
            // The label is entered before the term itself is printed. That works because
            // do_print_atom looks up children only, never its root; otherwise the let would bind
            // the label to itself.
            names[s] = label;
            print_define_start(out, label, s);
            do_print_atom(s, out, names);
            print_define_end(out, s);
        }
    }
    do_print_atom(t, out, names);
    print_end(out);
}

void SmtLibTermPrinter::do_print_atom(const Term_* root, std::ostream& out, const TextCache& names)
{
    // A work list of pieces instead of recursion keeps deep terms off the
    // call stack: a piece is a term to render or a text to copy.
    struct Piece {
        const Term_* term;
        const char* text;
    };
    // The last piece pushed is written first, so the pieces of an application go on in reverse.
    // For (f a b) the closing text goes on first, then b and its blank, then a and its blank, and
    // they come off as " ", a, " ", b, ")".
    std::vector<Piece> work;
    work.push_back({root, nullptr});
    while (!work.empty()) {
        // Copied before the pop, as the pushes below may move the vector's storage.
        Piece p = work.back();
        work.pop_back();
        if (p.term == nullptr) {
            out << p.text;
            continue;
        }
        const Term_* t = p.term;
        const Symbol* s = t->get_symbol();
        if (t->get_arity() == 0) {
            out << to_smtlib(s);
            continue;
        }
        bool congr = manager->get_tag(s) == SymbolTag::INT_MOD_CONGR;
        const char* op = by_zero_operator(s);
        out << "(" << (op != nullptr ? std::string(op) : to_smtlib(s)) << (congr ? " (-" : "");
        // Pieces hold bare pointers: this text is a literal, and the labels below belong to names,
        // which must not change while the loop runs.
        work.push_back({nullptr, op != nullptr ? " 0)" : congr ? "))" : ")"});
        for (std::uint64_t i = t->get_arity(); i-- > 0;) {
            const Term_* c = t->get_child(i);
            bool to_real = !smtlib1 && s->get_type()->get_component(i + 1) == manager->get_rational_type() &&
                           c->get_symbol()->get_output_type() == manager->get_integer_type();
            if (to_real) {
                work.push_back({nullptr, ")"});
            }
            // A labelled child is written by its label and not entered; any other child is written
            // out in full at each place it occurs.
            auto it = names.find(c);
            if (it != names.end()) {
                work.push_back({nullptr, it->second.c_str()});
            } else {
                work.push_back({c, nullptr});
            }
            work.push_back({nullptr, to_real ? " (to_real " : " "});
        }
    }
}

// Fixes the base class to the v1 vocabulary and layout; the settings, logic and status are passed
// on as they are.
SmtLib1TermPrinter::SmtLib1TermPrinter(TermManager* mgr, const Configuration::Printer* s, const std::string& lg,
                                       const std::string& st)
    : SmtLibTermPrinter(true, mgr, s, lg, st)
{
}

SmtLib1TermPrinter::~SmtLib1TermPrinter() = default;

} // namespace bron
