// The encoder object: dispatch by symbol tag, the iterative driver with its
// cache and trail, the leaves, and the if-then-else abstraction that keeps
// the bit-blasted encodings free of multi-bit selections on literals.
#include "theories/fp/fp_encoder.h"

#include "foundation/check.h"

namespace bron {
namespace fp {

FpBvEncoder::FpBvEncoder(TermManager* fp_manager, TermManager* bv_manager, Configuration::Theory::Fp* config)
    : fp_manager(fp_manager), bv_manager(bv_manager), logger(new Logger()), owns_logger(true), debug_flag(false),
      termination_test(nullptr), config(config), rounding_counter(1), constant_counter(1), ite_counter(1)
{
    handlers[SymbolTag::EQ] = &FpBvEncoder::encode_equality;
    handlers[SymbolTag::FP_EQ] = &FpBvEncoder::encode_fp_equal;
    handlers[SymbolTag::FP_LT] = &FpBvEncoder::encode_lt;
    handlers[SymbolTag::FP_LE] = &FpBvEncoder::encode_le;
    handlers[SymbolTag::FP_NEG] = &FpBvEncoder::encode_neg;
    handlers[SymbolTag::FP_ADD] = &FpBvEncoder::encode_add;
    handlers[SymbolTag::FP_SUB] = &FpBvEncoder::encode_sub;
    handlers[SymbolTag::FP_MUL] = &FpBvEncoder::encode_mul;
    handlers[SymbolTag::FP_DIV] = &FpBvEncoder::encode_div;
    handlers[SymbolTag::FP_SQRT] = &FpBvEncoder::encode_sqrt;
    handlers[SymbolTag::FP_ABS] = &FpBvEncoder::encode_abs;
    handlers[SymbolTag::FP_MIN] = &FpBvEncoder::encode_min;
    handlers[SymbolTag::FP_MAX] = &FpBvEncoder::encode_max;
    handlers[SymbolTag::FP_CAST] = &FpBvEncoder::encode_cast;
    handlers[SymbolTag::FP_ROUND_TO_INT] = &FpBvEncoder::encode_round_to_int;
    handlers[SymbolTag::FP_FROM_SBV] = &FpBvEncoder::encode_from_sbv;
    handlers[SymbolTag::FP_FROM_UBV] = &FpBvEncoder::encode_from_ubv;
    handlers[SymbolTag::FP_FROM_IEEEBV] = &FpBvEncoder::encode_from_ieeebv;
    handlers[SymbolTag::FP_ISNAN] = &FpBvEncoder::encode_isnan;
    handlers[SymbolTag::FP_ISINF] = &FpBvEncoder::encode_isinf;
    handlers[SymbolTag::FP_ISZERO] = &FpBvEncoder::encode_iszero;
    handlers[SymbolTag::FP_ISSUBNORMAL] = &FpBvEncoder::encode_issubnormal;
    handlers[SymbolTag::FP_ISNORMAL] = &FpBvEncoder::encode_isnormal;
    handlers[SymbolTag::FP_ISNEG] = &FpBvEncoder::encode_isneg;
    handlers[SymbolTag::FP_ISPOS] = &FpBvEncoder::encode_ispos;

    // A mode is encoded as its 2-bit number in IEEEFloat's order.
    for (int k = 0; k < 4; ++k) {
        rounding_constants[k] = bv_manager->make_bv_number(QNumber(long(k)), 2);
        cache[fp_manager->make_fprounding(IEEEFloat::rounding_mode(k))] = rounding_constants[k];
    }
}

FpBvEncoder::~FpBvEncoder()
{
    if (owns_logger) {
        delete logger;
    }
}

void FpBvEncoder::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    logger = l;
    owns_logger = false;
}

const Term_* FpBvEncoder::get_cached(const Term_* t) const
{
    auto it = cache.find(t);
    return it == cache.end() ? nullptr : it->second;
}

const Term_* FpBvEncoder::get_cached_or_numeral(const Term_* t)
{
    const Term_* c = get_cached(t);
    if (c != nullptr || t->get_arity() != 0 || !fp_manager->is_fp_type(t->get_symbol()->get_output_type(), nullptr) ||
        !fp_manager->is_number(t->get_symbol(), nullptr)) {
        return c;
    }
    return encode_number(t);
}

const Term_* FpBvEncoder::arg(const Term_* t, std::size_t i) const { return get_cached(t->get_child(i)); }

const Term_* FpBvEncoder::get_bv_encoding(const Term_* t, std::vector<const Term_*>* side)
{
    side_constraints.clear();
    ite_cache.clear();
    work_stack.clear();
    // On a failure the cache goes back to where it was, so that no fresh
    // constant stays cached without the side constraints that were dropped.
    std::size_t trail_mark = trail.size();
    std::size_t new_bv_mark = new_bv_terms.size();
    bool root_cached = cache.find(t) != cache.end();
    work_stack.push_back(t);
    trail.push_back(t);
    try {
        while (!work_stack.empty()) {
            const Term_* u = work_stack.back();
            if (cache.find(u) != cache.end()) {
                work_stack.pop_back();
                continue;
            }
            if (u->get_arity() > 0) {
                SymbolTag::tag tag = fp_manager->get_tag(u->get_symbol());
                if (tag != SymbolTag::UNKNOWN && tag != SymbolTag::ITE && tag != SymbolTag::ARRAY_READ) {
                    bool pushed = false;
                    for (std::size_t i = 0; i < u->get_arity(); ++i) {
                        const Term_* c = u->get_child(i);
                        if (cache.find(c) == cache.end()) {
                            work_stack.push_back(c);
                            pushed = true;
                        }
                    }
                    if (pushed) {
                        continue;
                    }
                }
            }
            work_stack.pop_back();
            encode_one(u);
            if (u != t) {
                trail.push_back(u);
            }
        }
    } catch (...) {
        for (std::size_t k = trail_mark; k < trail.size(); ++k) {
            if (k != trail_mark || !root_cached) {
                cache.erase(trail[k]);
            }
        }
        trail.resize(trail_mark);
        new_bv_terms.resize(new_bv_mark);
        side_constraints.clear();
        work_stack.clear();
        throw;
    }
    side->swap(side_constraints);
    side_constraints.clear();
    return cache.find(t)->second;
}

void FpBvEncoder::encode_one(const Term_* u)
{
    const Symbol* sym = u->get_symbol();
    const Term_* r;
    auto h = handlers.find(fp_manager->get_tag(sym));
    const DataType* type = sym->get_output_type();
    if (h != handlers.end() && u->get_arity() > 0) {
        r = (this->*(h->second))(u);
    } else if (type == fp_manager->get_fprounding_type()) {
        r = encode_rounding(u);
    } else if (fp_manager->is_bv_type(type, nullptr)) {
        r = encode_bv_constant(u);
    } else if (fp_manager->is_number(sym, nullptr)) {
        r = encode_number(u);
    } else {
        r = encode_constant(u);
    }
    cache[u] = r;
}

void FpBvEncoder::retract_upto(const Term_* t)
{
    while (!trail.empty()) {
        const Term_* u = trail.back();
        trail.pop_back();
        cache.erase(u);
        if (u == t) {
            break;
        }
    }
}

void FpBvEncoder::retract_to(std::size_t mark)
{
    while (trail.size() > mark) {
        cache.erase(trail.back());
        trail.pop_back();
    }
}

bool FpBvEncoder::get_new_bv_terms(std::vector<const Term_*>& out)
{
    if (new_bv_terms.empty()) {
        return false;
    }
    out.clear();
    out.swap(new_bv_terms);
    return true;
}

IEEEFloat::format FpBvEncoder::format_of(const Term_* t) const
{
    IEEEFloat::format f;
    fp_manager->is_fp_type(t->get_symbol()->get_output_type(), &f);
    return f;
}

const Term_* FpBvEncoder::fresh_constant(const char* prefix, int& counter, const DataType* type)
{
    name_buffer.str("");
    name_buffer << '.' << prefix << counter;
    ++counter;
    return bv_manager->make_constant(bv_manager->make_unique_symbol(name_buffer.str(), type));
}

const Term_* FpBvEncoder::encode_constant(const Term_* u)
{
    Format f = format_of(u);
    const Term_* v =
        fresh_constant("fp.f", constant_counter, bv_manager->get_bv_type(1 + f.exp_width + f.mant_width));
    // Only the canonical pattern among the NaNs, so that bit equality is SMT-LIB equality.
    side_constraints.push_back(
        bv_manager->make_or(bv_manager->make_not(bit(enc_is_nan(v, f))), bv_manager->make_equal(v, nan_bits(f))));
    return v;
}

const Term_* FpBvEncoder::encode_number(const Term_* u)
{
    Format f = format_of(u);
    QNumber bits;
    fp_manager->is_number(u->get_symbol(), &bits);
    const Term_* r = num(bits, 1 + f.exp_width + f.mant_width);
    check_constant(fp_manager, u, bv_manager, r);
    return r;
}

namespace {

bool round_trips(TermManager* fp, const Term_* numeral, TermManager* bv, const Term_* encoded)
{
    IEEEFloat::format f;
    QNumber bits, pattern;
    std::size_t w = 0;
    if (!fp->is_fp_type(numeral->get_symbol()->get_output_type(), &f) ||
        !fp->is_number(numeral->get_symbol(), &bits) || !bv->is_number(encoded->get_symbol(), &pattern) ||
        !bv->is_bv_type(encoded->get_symbol()->get_output_type(), &w) || w != 1 + f.exp_width + f.mant_width) {
        return false;
    }
    IEEEFloat value = IEEEFloat::from_bits(bits, f);
    IEEEFloat back = IEEEFloat::from_bits(pattern, f);
    if (value.is_nan()) {
        IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
        nan.self_nan();
        return back.is_nan() && pattern == nan.get_bits();
    }
    return back.same_bits(value) && back.get_bits() == pattern;
}

} // namespace

void FpBvEncoder::check_constant(TermManager* fp, const Term_* numeral, TermManager* bv, const Term_* encoded)
{
    BRON_ASSERT(round_trips(fp, numeral, bv, encoded));
}

const Term_* FpBvEncoder::encode_bv_constant(const Term_* u)
{
    std::size_t w = 0;
    fp_manager->is_bv_type(u->get_symbol()->get_output_type(), &w);
    QNumber value;
    if (fp_manager->is_number(u->get_symbol(), &value)) {
        return num(value, w);
    }
    new_bv_terms.push_back(u);
    return fresh_constant("fp.bv", constant_counter, bv_manager->get_bv_type(w));
}

const Term_* FpBvEncoder::encode_rounding(const Term_* u)
{
    const Symbol* s = u->get_symbol();
    if (fp_manager->is_fprounding_even(s)) {
        return rounding_constants[0];
    }
    if (fp_manager->is_fprounding_zero(s)) {
        return rounding_constants[1];
    }
    if (fp_manager->is_fprounding_plus_inf(s)) {
        return rounding_constants[2];
    }
    if (fp_manager->is_fprounding_minus_inf(s)) {
        return rounding_constants[3];
    }
    return fresh_constant("fp.r", rounding_counter, bv_manager->get_bv_type(2));
}

const Term_* FpBvEncoder::enc_make_term_ite(const Term_* c, const Term_* a, const Term_* b)
{
    const Term_* t = bv_manager->make_term_ite(c, a, b);
    if (!bv_manager->is_term_ite(t->get_symbol(), nullptr)) {
        return t;
    }
    auto it = ite_cache.find(t);
    if (it != ite_cache.end()) {
        return it->second;
    }
    const Term_* k = fresh_constant("fp.i", ite_counter, a->get_symbol()->get_output_type());
    ite_cache[t] = k;
    side_constraints.push_back(bv_manager->make_or(bv_manager->make_not(c), bv_manager->make_equal(k, a)));
    side_constraints.push_back(bv_manager->make_or(c, bv_manager->make_equal(k, b)));
    return k;
}

const Term_* FpBvEncoder::enc_make_term_cond(const std::vector<const Term_*>& conds,
                                             const std::vector<const Term_*>& values)
{
    std::size_t n = values.size();
    const Term_* t = values[n - 1];
    for (std::size_t j = n - 1; j-- > 0;) {
        t = bv_manager->make_term_ite(conds[j], values[j], t);
    }
    if (!bv_manager->is_term_ite(t->get_symbol(), nullptr)) {
        return t;
    }
    auto it = ite_cache.find(t);
    if (it != ite_cache.end()) {
        return it->second;
    }
    const Term_* k = fresh_constant("fp.i", ite_counter, t->get_symbol()->get_output_type());
    ite_cache[t] = k;
    const Term_* prev = bv_manager->make_true();
    for (std::size_t j = 0; j < n; ++j) {
        side_constraints.push_back(bv_manager->make_or(bv_manager->make_not(bv_manager->make_and(prev, conds[j])),
                                                       bv_manager->make_equal(k, values[j])));
        prev = bv_manager->make_and(prev, bv_manager->make_not(conds[j]));
    }
    return k;
}

void FpBvEncoder::debug_track_term(const Term_* x, const char* name)
{
    if (!debug_flag) {
        return;
    }
    const DataType* type = x->get_symbol()->get_output_type();
    const Term_* k = bv_manager->make_constant(bv_manager->make_unique_symbol(name, type));
    side_constraints.push_back(type == bv_manager->get_bool_type() ? bv_manager->make_iff(x, k)
                                                                     : bv_manager->make_equal(x, k));
}

} // namespace fp
} // namespace bron
