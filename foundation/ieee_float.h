#ifndef BRON_FOUNDATION_IEEE_FLOAT_H
#define BRON_FOUNDATION_IEEE_FLOAT_H

#include "foundation/exception.h"
#include "foundation/qnumber.h"

#include <gmpxx.h>

#include <cstdint>
#include <string>
#include <utility>

namespace bron {

// One IEEE 754 binary value of any format. Binary32 and binary64 values are
// held as their native patterns and computed by the software float core.
// Other formats small enough (see get_best_repr) hold their packed pattern in
// a machine word and compute on word-sized integers; the rest hold it in a
// QNumber and compute on exact big integers. Both round once.
class IEEEFloat {
public:
    BRON_NESTED_ERROR(error);

    // The widest exponent or significand field a value may have. Every
    // practical format (up to binary256 and well beyond) lies far below it,
    // while the exact integers of a format at the bound still fit GMP's limits
    // with room to spare; wider formats are refused with an error.
    static const uint64_t MAX_WIDTH = uint64_t(1) << 24;

    struct format {
        uint64_t exp_width;  // e
        uint64_t mant_width; // m, without the hidden bit

        format() : exp_width(0), mant_width(0) {}
        format(uint64_t e, uint64_t m) : exp_width(e), mant_width(m) {}

        // Raises IEEEFloat::error when a width exceeds MAX_WIDTH.
        void check() const;
        QNumber bias() const;         // 2^(e-1) - 1
        QNumber max_exponent() const; // 2^e - 1
        QNumber max_mantissa() const; // 2^m - 1

        bool operator==(const format& o) const { return exp_width == o.exp_width && mant_width == o.mant_width; }
        bool operator!=(const format& o) const { return !(*this == o); }
        bool operator<(const format& o) const
        {
            return exp_width < o.exp_width || (exp_width == o.exp_width && mant_width < o.mant_width);
        }
    };

    enum rounding_mode : int { ROUND_EVEN = 0, ROUND_ZERO = 1, ROUND_PLUS_INF = 2, ROUND_MINUS_INF = 3 };
    enum Repr : int { REPR_F32 = 0, REPR_F64 = 1, REPR_QNUMBER = 2, REPR_WORD = 3 };
    // The widest fields of a format held as a word: its pattern (63 bits at
    // most) fits a signed word, and the exact sums, products and quotients
    // before rounding fit 128 bits.
    static const uint64_t WORD_MAX_EXP_WIDTH = 22;
    static const uint64_t WORD_MAX_MANT_WIDTH = 40;

    // Scratch integers of one operation: process-wide in the macOS build,
    // owned by each operation in the Linux build.
    struct TempNumProvider {
        mpz_class exp1, mant1, exp2, mant2, tmp1, tmp2, tmp3;
    };

    // A value seen through the packed order: NaN lowest, then -inf, the
    // negative values, -0, +0, the positive values, +inf.
    class Packed {
    public:
        explicit Packed(const IEEEFloat& v) : value(v) {}
        const IEEEFloat& value;
    };

    IEEEFloat();
    IEEEFloat(const format& f, rounding_mode rm);
    IEEEFloat(const format& f, Repr r, rounding_mode rm);
    // Copies, moves and comparisons of values held in a word stay inline: the
    // interval search makes them by the million on small formats.
    IEEEFloat(const IEEEFloat& other) : fmt(other.fmt), mode_repr(other.mode_repr), bits(other.bits)
    {
        if (get_repr() == REPR_QNUMBER) {
            bits.q = copy_number(*other.bits.q);
        }
    }
    IEEEFloat(IEEEFloat&& other) noexcept : fmt(other.fmt), mode_repr(other.mode_repr), bits(other.bits)
    {
        other.set_repr(REPR_F64);
        other.bits.f64 = 0;
    }
    IEEEFloat& operator=(const IEEEFloat& other)
    {
        if (get_repr() != REPR_QNUMBER && other.get_repr() != REPR_QNUMBER) {
            fmt = other.fmt;
            mode_repr = other.mode_repr;
            bits = other.bits;
        } else if (this != &other) {
            IEEEFloat copy(other);
            *this = std::move(copy);
        }
        return *this;
    }
    IEEEFloat& operator=(IEEEFloat&& other) noexcept
    {
        if (this != &other) {
            std::swap(fmt, other.fmt);
            std::swap(mode_repr, other.mode_repr);
            std::swap(bits, other.bits);
        }
        return *this;
    }
    ~IEEEFloat()
    {
        if (get_repr() == REPR_QNUMBER) {
            delete_number(bits.q);
        }
    }

    static Repr get_best_repr(const format& f);

    const format& get_format() const { return fmt; }
    Repr get_repr() const { return Repr(mode_repr >> 30); }
    rounding_mode get_rounding_mode() const { return rounding_mode(mode_repr & MODE_MASK); }
    // Writes the low 30 bits of the mode field.
    void set_rounding_mode(rounding_mode rm) { mode_repr = (mode_repr & ~MODE_MASK) | (uint32_t(rm) & MODE_MASK); }

    bool get_sign() const
    {
        Word v;
        return word_view(v) ? (v.w & v.sign) != 0 : number_sign();
    }
    void set_sign(bool neg);
    bool is_inf() const
    {
        Word v;
        return word_view(v) ? v.magnitude() == v.inf : number_is_inf();
    }
    bool is_nan() const
    {
        Word v;
        return word_view(v) ? v.magnitude() > v.inf : number_is_nan();
    }
    bool is_zero() const
    {
        Word v;
        return word_view(v) ? v.magnitude() == 0 : number_is_zero();
    }
    bool is_subnormal() const;
    bool is_normal() const;
    void self_neg();
    void self_nan();
    void self_inf(bool neg);
    void self_zero(bool neg);

    // The value of format f with the given pattern and rounding mode 0. Bits
    // above the pattern's 1 + e + m are ignored; a negative or fractional
    // pattern is refused.
    static IEEEFloat from_bits(const QNumber& bits, const format& f);
    QNumber get_bits() const;
    // Whether both hold the identical pattern (compared in their own representation).
    bool same_bits(const IEEEFloat& other) const
    {
        Word x, y;
        if (get_repr() == other.get_repr() && word_view(x) && other.word_view(y)) {
            return x.w == y.w;
        }
        return same_bits_general(other);
    }
    // The value's place in the packed order as one word (NaN 0, then -inf
    // upwards; values of one format only), when its pattern fits a word.
    bool packed_rank(uint64_t& out) const;
    void self_specialize_repr(Repr r);
    // Holds a native or word pattern as a QNumber pattern, so that the next
    // operation on this value takes the rational path (its result is native
    // or a word again).
    void self_generalize_repr();
    static IEEEFloat max_value(const format& f);

    // Rounds (-1)^sign * mant * 2^(exp - m) into f with mode rm and writes the
    // packed pattern into result.
    static void round_and_pack_float(TempNumProvider& t, const format& f, rounding_mode rm, bool sign, QNumber& exp,
                                     QNumber& mant, QNumber& result);
    void set_format(const format& f);
    static IEEEFloat from_number(const QNumber& q, const format& f, rounding_mode rm);

    void next_representable(bool up);
    void packed_next(bool up);

    IEEEFloat& operator+=(const IEEEFloat& y);
    IEEEFloat& operator-=(const IEEEFloat& y);
    IEEEFloat& operator*=(const IEEEFloat& y);
    IEEEFloat& operator/=(const IEEEFloat& y);
    IEEEFloat& sqrt();

    QNumber to_number() const;
    // The value rounded with its own mode; width 0 means unbounded, otherwise
    // the magnitude is reduced modulo 2^width before the sign is applied.
    QNumber to_integer(unsigned long width) const;
    std::string to_float_str() const;
    std::string to_str() const;

    friend bool operator<(const IEEEFloat& a, const IEEEFloat& b);
    friend bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
    friend bool operator==(const IEEEFloat& a, const IEEEFloat& b);
    friend bool operator<=(const Packed& a, const Packed& b);

private:
    static const uint32_t MODE_MASK = (uint32_t(1) << 30) - 1;

    // The pattern of a value held in a word (native or small format), with
    // its sign bit and the pattern of +inf.
    struct Word {
        uint64_t w, sign, inf;
        uint64_t magnitude() const { return w & (sign - 1); }
    };
    // Fills v unless the value is held as a QNumber.
    bool word_view(Word& v) const
    {
        switch (get_repr()) {
        case REPR_F32: v = {bits.f32, UINT64_C(1) << 31, UINT64_C(0x7F800000)}; return true;
        case REPR_F64: v = {bits.f64, UINT64_C(1) << 63, UINT64_C(0x7FF0000000000000)}; return true;
        case REPR_WORD:
            v = {bits.f64, UINT64_C(1) << (fmt.exp_width + fmt.mant_width),
                 ((UINT64_C(1) << fmt.exp_width) - 1) << fmt.mant_width};
            return true;
        default: return false;
        }
    }
    static QNumber* copy_number(const QNumber& q);
    static void delete_number(QNumber* q);
    // The classification and comparison of values held as a QNumber.
    bool number_sign() const;
    bool number_is_inf() const;
    bool number_is_nan() const;
    bool number_is_zero() const;
    bool same_bits_general(const IEEEFloat& other) const;
    static bool packed_le_general(const IEEEFloat& x, const IEEEFloat& y);

    void set_repr(Repr r) { mode_repr = (mode_repr & MODE_MASK) | (uint32_t(r) << 30); }
    int mode() const { return int(mode_repr & MODE_MASK); }
    // Whether the mode is one of the four; the native paths take only those.
    bool known_mode() const { return mode() <= ROUND_MINUS_INF; }
    int native_mode() const;
    void load_pattern(mpz_class& out) const;
    void store_pattern(const mpz_class& p);
    void specialize();
    void add_sub(const IEEEFloat& y, bool sub);
    // Unpacks x into exp1/mant1 and y into exp2/mant2 (signs and kinds out)
    // and settles NaN operands; true when that decided the result.
    // Unpacks this value into exp1/mant1 (E and F); returns its kind.
    int unpack_self(TempNumProvider& t, bool& sign) const;
    struct BinaryOperands {
        bool sx, sy;
        int kx, ky;
    };
    bool unpack_operands(const IEEEFloat& y, TempNumProvider& t, BinaryOperands& o);
    // The word paths of the operations: false (nothing changed) unless both
    // operands are words of one format and the mode is one of the four.
    bool word_binary(const IEEEFloat& y, char op);
    bool word_sqrt();

    format fmt;
    uint32_t mode_repr;
    union {
        uint32_t f32;
        uint64_t f64;
        QNumber* q;
    } bits;
};

// x rounded to an integral value of its format with its own mode.
IEEEFloat round(const IEEEFloat& x);
bool operator<(const IEEEFloat& a, const IEEEFloat& b);
bool operator<=(const IEEEFloat& a, const IEEEFloat& b);
bool operator==(const IEEEFloat& a, const IEEEFloat& b);

inline bool operator<=(const IEEEFloat::Packed& a, const IEEEFloat::Packed& b)
{
    const IEEEFloat& x = a.value;
    const IEEEFloat& y = b.value;
    IEEEFloat::Word wx, wy;
    if (x.get_repr() != y.get_repr() || !x.word_view(wx) || !y.word_view(wy)) {
        return IEEEFloat::packed_le_general(x, y);
    }
    if (wx.w == wy.w) {
        return true;
    }
    // NaN lowest, then by sign, then by the pattern (reversed for negatives).
    const bool xn = wx.magnitude() > wx.inf, yn = wy.magnitude() > wy.inf;
    if (xn != yn) {
        return xn;
    }
    const bool sx = (wx.w & wx.sign) != 0;
    if (sx != ((wy.w & wy.sign) != 0)) {
        return sx;
    }
    return (wx.w < wy.w) != sx;
}

// -1 when a < b, 1 when b < a, 0 when equal, -2 when unordered.
int ieee_cmp(const IEEEFloat& a, const IEEEFloat& b);

template <>
struct Hasher<IEEEFloat::format> {
    uint64_t operator()(const IEEEFloat::format& f) const { return (f.exp_width << 32) | f.mant_width; }
};

} // namespace bron

#endif
