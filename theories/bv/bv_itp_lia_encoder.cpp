// The integer encoder's walk, fresh symbols, leaves, bit decompositions and
// the operators that only rearrange pieces of vectors (comparisons,
// concatenation, extraction, extensions, complement).
#include "theories/bv/bv_itp_lia_encoder.h"

#include "foundation/bvnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"

namespace bron {
namespace bv {
namespace lazy {

// Source terms belong to s and integer terms to d; get_lia_encoding passes one manager for both. A
// true flag switches the definitions off, leaving nonlinear results bounded only by their range.
BvLiaEncoder::BvLiaEncoder(TermManager* s, TermManager* d, bool flag)
    : src(s), dst(d), current(&constraints), defs_switch(!flag)
{
}

Term_ const* BvLiaEncoder::num(QNumber const& q) { return dst->make_number(q); }

Term_ const* BvLiaEncoder::pow2(std::size_t n)
{
    QNumber q;
    BVNumber::pow2(n, &q);
    return num(q);
}

Term_ const* BvLiaEncoder::put(Term_ const* t, Term_ const* e)
{
    cache[t] = e;
    return e;
}

// The term must already be cached, as the iterator is used without a test. Visiting children
// before their parent provides this; code that builds terms itself must encode them first.
Term_ const* BvLiaEncoder::get(Term_ const* t) const { return cache.find(t)->second; }

std::size_t BvLiaEncoder::get_width(Term_ const* t) const
{
    std::size_t w = 0;
    return src->is_bv_type(t->get_symbol()->get_output_type(), &w) ? w : 0;
}

bool BvLiaEncoder::numeral_value(Term_ const* t, QNumber* q) const
{
    return t->get_arity() == 0 && src->is_number(t->get_symbol(), q);
}

// The names start with a dot, which no declared name may (the manager adds
// a counter when the name is taken all the same); the counter here only
// spares the manager's search through the names already made.
Term_ const* BvLiaEncoder::fresh(char const* base, std::uint64_t& counter, bool boolean)
{
    // Counts from the bare name: ".sigma", then ".sigma_0", ".sigma_1". Each base has its own
    // counter.
    std::string name = base;
    if (counter > 0) {
        name += "_" + std::to_string(counter - 1);
    }
    ++counter;
    Symbol const* s = dst->make_unique_symbol(name, boolean ? dst->get_bool_type() : dst->get_integer_type());
    return dst->make_constant(s);
}

// Both kinds are unbounded integers; wrap chooses only the name and counter. A caller that needs
// bounds pushes them itself or uses get_fresh_range_var.
Term_ const* BvLiaEncoder::get_fresh_var(bool wrap)
{
    return wrap ? fresh(".sigma", sigma_count, false) : fresh(".bv", bv_count, false);
}

Term_ const* BvLiaEncoder::get_fresh_bool_var() { return fresh(".B", bool_count, true); }

Term_ const* BvLiaEncoder::get_fresh_range_var(QNumber const& n)
{
    Term_ const* v = get_fresh_var(true);
    push_constr(dst->make_leq(num(0), v));
    push_constr(dst->make_leq(v, num(n)));
    return v;
}

void BvLiaEncoder::push_sigma_constr(Term_ const* v, QNumber const& lo, QNumber const& hi)
{
    push_constr(dst->make_and(dst->make_leq(num(lo), v), dst->make_leq(v, num(hi))));
}

void BvLiaEncoder::push_range(Term_ const* e, std::size_t w)
{
    QNumber top;
    BVNumber::pow2(w, &top);
    push_sigma_constr(e, QNumber(0), top - 1);
}

// Gives the integer for bits hi .. lo of t, making a variable on first use. Equal slices share one
// variable through the cache, which is what links constraints pushed by different operators.
Term_ const* BvLiaEncoder::lia_variable(Term_ const* t, std::size_t hi, std::size_t lo)
{
    const std::size_t w = get_width(t);
    std::size_t k = w;
    // A full-width slice stays t itself, so it finds the integer of the whole vector rather than
    // getting a second one.
    if (lo > 0 || hi + 1 < w) {
        t = src->make_bv_extract(hi, lo, t);
        k = hi - lo + 1;
    }
    // Looked up after the extraction is built, because the source manager may simplify it to a
    // term already encoded, or to a number, which is handled next.
    auto found = cache.find(t);
    if (found != cache.end()) {
        return found->second;
    }
    QNumber q;
    if (numeral_value(t, &q)) {
        return num(q);
    }
    Term_ const* v = get_fresh_var(false);
    cache[t] = v;
    // The range is pushed once, at creation, into whichever list is current; later calls return
    // the cached variable without it.
    push_range(v, k);
    // Recorded for the translation back to bit-vectors. Counters and helper Booleans stand for no
    // source term and get no entry.
    var_map[v] = t;
    return v;
}

void BvLiaEncoder::bitblast(Term_ const* t)
{
    // The set makes this idempotent, so callers may ask for a decomposition whenever they need
    // bits.
    if (!bitblasted.insert(t).second) {
        return;
    }
    const std::size_t w = get_width(t);
    Term_ const* e = lia_variable(t, w - 1, 0);
    Term_ const* sum = num(0);
    for (std::size_t i = 0; i < w; ++i) {
        sum = dst->make_plus(sum, dst->make_times(pow2(i), lia_variable(t, i, i)));
    }
    // The sum of 2^i times each bit equals the whole. Since every bit lies in 0 .. 1, this is the
    // binary expansion and fixes them all.
    push_constr(dst->make_equal(e, sum));
}

Term_ const* BvLiaEncoder::get_bit(Term_ const* t, std::size_t i)
{
    bitblast(t);
    return dst->make_equal(num(1), lia_variable(t, i, i));
}

Term_ const* BvLiaEncoder::get_sign_bit(Term_ const* t)
{
    const std::size_t w = get_width(t);
    // Needs no decomposition: at width 8 the top bit is set exactly when the value is at least
    // 128.
    return dst->make_leq(pow2(w - 1), lia_variable(t, w - 1, 0));
}

Term_ const* BvLiaEncoder::extend(Term_ const* t, std::size_t w, bool zero)
{
    const std::size_t n = get_width(t);
    if (n == w) {
        return t;
    }
    // w must not be below the term's width, as the difference is unsigned.
    return zero ? src->make_bv_zero_extend(w - n, t) : src->make_bv_sign_extend(w - n, t);
}

// Splits a numeral into maximal runs of equal bits, lowest first: 12 at width 4 (1100) gives two
// zeros from position 0 and two ones from position 2. The runs cover the width without gaps. For a
// term that is no numeral, the vector is left as it was.
bool BvLiaEncoder::get_bv_number_chunks(Term_ const* t, std::vector<BvChunk>& runs) const
{
    QNumber q;
    if (!numeral_value(t, &q)) {
        return false;
    }
    runs.clear();
    const std::size_t w = get_width(t);
    for (std::size_t i = 0; i < w; ++i) {
        const bool b = q.test_bit(i);
        if (runs.empty() || runs.back().value != b) {
            runs.push_back(BvChunk{i, 1, b});
        } else {
            ++runs.back().length;
        }
    }
    return true;
}

Term_ const* BvLiaEncoder::encode_constant(Term_ const* t)
{
    const std::size_t w = get_width(t);
    // Width 0 means the term is no bit-vector; it is then taken as a Boolean unknown.
    if (w == 0) {
        return put(t, get_fresh_bool_var());
    }
    return put(t, lia_variable(t, w - 1, 0));
}

Term_ const* BvLiaEncoder::encode_bv_number(Term_ const* t)
{
    QNumber q;
    numeral_value(t, &q);
    return put(t, num(q));
}

Term_ const* BvLiaEncoder::encode_equal(Term_ const* t)
{
    // Integer equality suffices because both encodings are kept within the vector's range, so
    // equal vectors cannot differ by a multiple of 2^w.
    return put(t, dst->make_equal(get(t->get_child(0)), get(t->get_child(1))));
}

Term_ const* BvLiaEncoder::encode_bv_leq(Term_ const* t, bool strict, bool is_unsigned)
{
    Term_ const* x = get(t->get_child(0));
    Term_ const* y = get(t->get_child(1));
    // Over the integers x < y is x + 1 <= y; the addition cannot wrap here.
    Term_ const* cmp = dst->make_leq(strict ? dst->make_plus(x, num(1)) : x, y);
    if (is_unsigned) {
        return put(t, cmp);
    }
    const std::size_t w = get_width(t->get_child(0));
    QNumber n;
    BVNumber::pow2(w - 1, &n);
    Term_ const* N = num(n);
    Term_ const* M = num(n - 1);
    Term_ const* neg = dst->make_leq(N, x);
    // With equal signs the signed order agrees with the unsigned one, so cmp decides. With
    // different signs x is smaller exactly when it is the negative one. For w = 4, x = 13 (-3) and
    // y = 2 differ in sign and x is negative, so the comparison holds although 13 > 2.
    Term_ const* same = dst->make_or(dst->make_and(dst->make_leq(N, x), dst->make_leq(N, y)),
                                     dst->make_and(dst->make_leq(x, M), dst->make_leq(y, M)));
    return put(t, dst->make_and(dst->make_or(dst->make_not(same), cmp), dst->make_or(same, neg)));
}

Term_ const* BvLiaEncoder::encode_bv_concat(Term_ const* t)
{
    Term_ const* low = t->get_child(1);
    // The high part moves up by the width of the low one: 2 joined to a 4-bit 5 is 2 * 16 + 5 =
    // 37. The result fits by construction, so no range or counter is needed.
    return put(t, dst->make_plus(dst->make_times(pow2(get_width(low)), get(t->get_child(0))), get(low)));
}

Term_ const* BvLiaEncoder::encode_bv_extract(Term_ const* t)
{
    std::size_t hi = 0;
    std::size_t lo = 0;
    std::size_t w = 0;
    src->is_bv_extract(t->get_symbol(), &hi, &lo, &w);
    Term_ const* x = t->get_child(0);
    Term_ const* ex = get(x);
    // Extracting everything is the operand itself, and there is no neighbouring slice to make.
    if (lo == 0 && hi + 1 == w) {
        return put(t, ex);
    }
    Term_ const* sum = nullptr;
    if (lo == 0) {
        Term_ const* L = lia_variable(x, hi, 0);
        Term_ const* H = lia_variable(x, w - 1, hi + 1);
        sum = dst->make_plus(L, dst->make_times(pow2(hi + 1), H));
    } else if (hi + 1 == w) {
        Term_ const* L = lia_variable(x, lo - 1, 0);
        Term_ const* H = lia_variable(x, w - 1, lo);
        sum = dst->make_plus(L, dst->make_times(pow2(lo), H));
    } else {
        // Cuts x into low, middle and high slices with their weights: bits 5 .. 2 of an 8-bit x
        // give x = L + 4 * P + 64 * H. The two cases above drop the slice that would be empty,
        // whose bounds would be invalid.
        Term_ const* L = lia_variable(x, lo - 1, 0);
        Term_ const* P = lia_variable(x, hi, lo);
        Term_ const* H = lia_variable(x, w - 1, hi + 1);
        sum = dst->make_plus(L, dst->make_plus(dst->make_times(pow2(lo), P), dst->make_times(pow2(hi + 1), H)));
    }
    // Makes the slice depend on x; each slice's range then allows only the true digits.
    push_constr(dst->make_equal(ex, sum));
    // Finds the slice variable made above in the cache and also records it under t itself, which
    // may be a different term from the extraction lia_variable builds.
    return put(t, lia_variable(x, hi, lo));
}

Term_ const* BvLiaEncoder::encode_bv_zext(Term_ const* t) { return put(t, get(t->get_child(0))); }

Term_ const* BvLiaEncoder::encode_bv_sext(Term_ const* t)
{
    Term_ const* x = t->get_child(0);
    const std::size_t w = get_width(t);
    Term_ const* s = get_sign_bit(x);
    Term_ const* v = lia_variable(t, w - 1, 0);
    QNumber K;
    QNumber low;
    BVNumber::pow2(w, &K);
    BVNumber::pow2(get_width(x), &low);
    // The amount added when the sign is set, 2^w minus 2^n for an n-bit operand, fills the new
    // high bits with ones. From 4 to 8 bits, 13 (-3) becomes 13 + 240 = 253, again -3.
    K -= low;
    push_constr(dst->make_or(dst->make_not(s), dst->make_equal(v, dst->make_plus(get(x), num(K)))));
    push_constr(dst->make_or(s, dst->make_equal(v, get(x))));
    return put(t, v);
}

Term_ const* BvLiaEncoder::encode_bv_not(Term_ const* t)
{
    const std::size_t w = get_width(t);
    QNumber top;
    BVNumber::pow2(w, &top);
    // All ones minus x, which never borrows, so the result stays in range without a counter.
    return put(t, dst->make_plus(num(top - 1), dst->make_times(num(-1), get(t->get_child(0)))));
}

// Called before and after a term's children. The first call sends known operators on to their
// children and settles leaves at once; the second builds the encoding from the children's cached
// integers.
int BvLiaEncoder::visit(Term_ const* t, bool pre)
{
    // A term reached again through another parent keeps its first encoding, so its constraints are
    // not repeated.
    if (cache.find(t) != cache.end()) {
        return 1;
    }
    const SymbolTag::tag tag = src->get_tag(t->get_symbol());
    if (pre) {
        switch (tag) {
        case SymbolTag::AND:
        case SymbolTag::OR:
        case SymbolTag::NOT:
        case SymbolTag::IFF:
        case SymbolTag::EQ:
        case SymbolTag::BV_CONCAT:
        case SymbolTag::BV_EXTRACT:
        case SymbolTag::BV_NOT:
        case SymbolTag::BV_AND:
        case SymbolTag::BV_OR:
        case SymbolTag::BV_XOR:
        case SymbolTag::BV_ULT:
        case SymbolTag::BV_SLT:
        case SymbolTag::BV_ULE:
        case SymbolTag::BV_SLE:
        case SymbolTag::BV_NEG:
        case SymbolTag::BV_ADD:
        case SymbolTag::BV_SUB:
        case SymbolTag::BV_MUL:
        case SymbolTag::BV_UDIV:
        case SymbolTag::BV_SDIV:
        case SymbolTag::BV_UREM:
        case SymbolTag::BV_SREM:
        case SymbolTag::BV_LSHL:
        case SymbolTag::BV_LSHR:
        case SymbolTag::BV_ASHR:
        case SymbolTag::BV_ZEXT:
        case SymbolTag::BV_SEXT:
            return 2;
        default:
            // Symbols outside the list are leaves: a number keeps its value, and the rest becomes
            // an unknown whose children, if it has some, are not encoded.
            if (numeral_value(t, nullptr)) {
                encode_bv_number(t);
            } else {
                encode_constant(t);
            }
            return 1;
        }
    }
    switch (tag) {
    case SymbolTag::AND:
        put(t, dst->make_and(get(t->get_child(0)), get(t->get_child(1))));
        break;
    case SymbolTag::OR:
        put(t, dst->make_or(get(t->get_child(0)), get(t->get_child(1))));
        break;
    case SymbolTag::IFF:
        put(t, dst->make_iff(get(t->get_child(0)), get(t->get_child(1))));
        break;
    case SymbolTag::NOT:
        put(t, dst->make_not(get(t->get_child(0))));
        break;
    case SymbolTag::EQ:
        encode_equal(t);
        break;
    case SymbolTag::BV_CONCAT:
        encode_bv_concat(t);
        break;
    case SymbolTag::BV_EXTRACT:
        encode_bv_extract(t);
        break;
    case SymbolTag::BV_NOT:
        encode_bv_not(t);
        break;
    case SymbolTag::BV_ULT:
        encode_bv_leq(t, true, true);
        break;
    case SymbolTag::BV_SLT:
        encode_bv_leq(t, true, false);
        break;
    case SymbolTag::BV_ULE:
        encode_bv_leq(t, false, true);
        break;
    case SymbolTag::BV_SLE:
        encode_bv_leq(t, false, false);
        break;
    case SymbolTag::BV_NEG: {
        // 0 - x, built unsimplified (the simplifier would give the negation back).
        Term_ const* x = t->get_child(0);
        Term_ const* zero = src->make_bv_number(QNumber(0), get_width(t));
        // The switch belongs to the shared source manager, so it is restored on the exception path
        // too; otherwise one failure would leave simplification off for its other users.
        const bool saved = src->simplification_enabled;
        src->simplification_enabled = false;
        Term_ const* sub = nullptr;
        try {
            sub = src->make_bv_sub(zero, x);
        } catch (...) {
            src->simplification_enabled = saved;
            throw;
        }
        src->simplification_enabled = saved;
        // The walk never visited this zero, and encode_bv_plus reads every summand from the cache.
        // The counter then ranges over -1 .. 0: at width 4, -3 becomes 13 with counter -1, and -0
        // stays 0 with counter 0.
        encode_bv_number(zero);
        put(t, encode_bv_plus(sub));
        break;
    }
    case SymbolTag::BV_ADD:
    case SymbolTag::BV_SUB:
        encode_bv_plus(t);
        break;
    case SymbolTag::BV_MUL:
        encode_bv_times(t, defs_switch);
        break;
    case SymbolTag::BV_UDIV:
    case SymbolTag::BV_SDIV:
        encode_bv_div(t, defs_switch);
        break;
    case SymbolTag::BV_UREM:
    case SymbolTag::BV_SREM:
        encode_bv_rem(t, defs_switch);
        break;
    case SymbolTag::BV_LSHL:
    case SymbolTag::BV_LSHR:
    case SymbolTag::BV_ASHR:
        encode_bv_shift(t, defs_switch);
        break;
    case SymbolTag::BV_AND:
        encode_bv_and(t, defs_switch);
        break;
    case SymbolTag::BV_OR:
        encode_bv_or(t, defs_switch);
        break;
    case SymbolTag::BV_XOR:
        encode_bv_xor(t, defs_switch);
        break;
    case SymbolTag::BV_ZEXT:
        encode_bv_zext(t);
        break;
    case SymbolTag::BV_SEXT:
        encode_bv_sext(t);
        break;
    default:
        break;
    }
    return 2;
}

// Returns the formula joined with its constraints, and separately the definitions. The first alone
// is a weaker statement that can be refuted cheaply; the second completes the meaning of the
// nonlinear operators.
std::pair<Term_ const*, Term_ const*> BvLiaEncoder::operator()(Term_ const* phi)
{
    if (phi == src->make_true()) {
        return {dst->make_true(), dst->make_true()};
    }
    {
        TermVisitor<BvLiaEncoder> walk(this, true);
        walk.visit(phi, true);
    }
    Term_ const* enc = get(phi);
    for (Term_ const* c : constraints) {
        enc = dst->make_and(enc, c);
    }
    Term_ const* defs = dst->make_true();
    for (Term_ const* d : definitions) {
        defs = dst->make_and(defs, d);
    }
    // Emptied so that the next formula gets only its own constraints. The cache stays, so a caller
    // encoding an independent side calls clear_nonconst_cache in between.
    constraints.clear();
    definitions.clear();
    return {enc, defs};
}

// Forgets compound terms but keeps constants and numbers, so that a second formula uses the same
// integers for the symbols it shares with the first and builds everything else anew.
void BvLiaEncoder::clear_nonconst_cache()
{
    TermMap old(cache);
    cache.clear();
    for (auto const& entry : old) {
        Symbol const* s = entry.first->get_symbol();
        if (src->is_constant(s) || numeral_value(entry.first, nullptr)) {
            cache.insert(entry);
        }
    }
    // Has to go with the cache: the slices get new variables, and a term still marked as
    // decomposed would never have them tied to its integer.
    bitblasted.clear();
}

// One-shot form that builds the integers in the term's own manager. Only constants are taken over
// from the caller's cache, so compound terms are encoded anew and their constraints are complete.
Term_ const* get_lia_encoding(TermManager* tm, Term_ const* t, hsh::HashMap<Term_ const*, Term_ const*>& cache,
                              std::vector<Term_ const*>& constraints)
{
    BvLiaEncoder enc(tm, tm, false);
    for (auto const& entry : cache) {
        if (tm->is_constant(entry.first->get_symbol())) {
            enc.cache.insert(entry);
        }
    }
    {
        TermVisitor<BvLiaEncoder> walk(&enc, true);
        walk.visit(t, true);
    }
    // Replaces the caller's list with constraints and definitions together; here the two are not
    // kept apart. The caller's cache is likewise overwritten with the full one, compound terms
    // included.
    constraints = enc.constraints;
    constraints.insert(constraints.end(), enc.definitions.begin(), enc.definitions.end());
    cache = enc.cache;
    return enc.get(t);
}

} // namespace lazy
} // namespace bv
} // namespace bron
