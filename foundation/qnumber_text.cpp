#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <sstream>

#include "foundation/exception.h"
#include "foundation/qnumber.h"

namespace bron {

namespace {

// A numeral is named by its printed value, so a decimal exponent is bounded where the result can
// still be read and printed at once; 10^5 covers the decimal range of every IEEE format in use
// (binary256 reaches 10^78913).
const long max_decimal_exponent = 100000;

std::string mpz_text(mpz_srcptr z)
{
    std::unique_ptr<char, decltype(&std::free)> digits(mpz_get_str(nullptr, 10, z), &std::free);
    return digits.get();
}

[[noreturn]] void refuse(const std::string& text)
{
    throw Exception("invalid argument to Number::from_str: ") << text;
}

// Parses an integer or "n/d" the way GMP reads base-10 rationals; a zero denominator is refused
// before GMP canonicalises (which would abort).
void parse_fraction(const std::string& fraction, const std::string& text, mpq_class& out)
{
    if (mpq_set_str(out.get_mpq_t(), fraction.c_str(), 10) != 0 || mpz_sgn(out.get_den_mpz_t()) == 0) {
        refuse(text);
    }
    out.canonicalize();
}

} // namespace

// The text is always decimal and goes out as one string, so both forms print alike whatever base
// or sign flags the stream carries (a field width pads the whole number).
std::ostream& operator<<(std::ostream& out, const QNumber& x)
{
    if (x.den_ != 0) {
        char text[48];
        int n = std::snprintf(text, sizeof text, "%ld", x.num_);
        if (x.den_ != 1) {
            std::snprintf(text + n, sizeof text - static_cast<size_t>(n), "/%ld", x.den_);
        }
        return out << text;
    }
    std::string text = mpz_text(mpq_numref(x.big()));
    if (mpz_cmp_ui(mpq_denref(x.big()), 1) != 0) {
        text += '/';
        text += mpz_text(mpq_denref(x.big()));
    }
    return out << text;
}

std::string QNumber::to_str() const
{
    std::ostringstream out;
    out << *this;
    return out.str();
}

QNumber QNumber::from_str(const std::string& text)
{
    // Decimal integers within a machine word: no allocation, no GMP.
    {
        size_t i = 0;
        bool negative = false;
        if (!text.empty() && text[0] == '-') {
            negative = true;
            i = 1;
        }
        unsigned long magnitude = 0;
        const unsigned long limit = 922337203685477580UL;
        const unsigned long last_digit = negative ? 8 : 7;
        for (; i < text.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if (c < '0' || c > '9') {
                break;
            }
            unsigned long digit = c - '0';
            if (magnitude > limit || (magnitude == limit && digit > last_digit)) {
                break;
            }
            magnitude = magnitude * 10 + digit;
        }
        if (i == text.size()) {
            if (!negative) {
                return QNumber(static_cast<long>(magnitude));
            }
            return QNumber(static_cast<long>(0UL - magnitude));
        }
    }

    // GMP reads C strings: text after a NUL would be ignored silently.
    if (text.find('\0') != std::string::npos) {
        refuse(text);
    }
    size_t point = text.find('.');
    size_t exp_letter = text.find_first_of("eE", point == std::string::npos ? 0 : point + 1);
    mpq_class value;
    if (point == std::string::npos && exp_letter == std::string::npos) {
        parse_fraction(text, text, value);
        return QNumber(value);
    }

    long exponent = 0;
    if (exp_letter != std::string::npos) {
        std::istringstream in(text.substr(exp_letter + 1));
        if (!(in >> exponent)) {
            refuse(text);
        }
        if (exponent > max_decimal_exponent || exponent < -max_decimal_exponent) {
            refuse(text);
        }
    }

    std::string mantissa = text.substr(0, exp_letter);
    std::string fraction;
    if (point != std::string::npos) {
        std::string decimals = mantissa.substr(point + 1);
        fraction = mantissa.substr(0, point) + decimals + "/1" + std::string(decimals.size(), '0');
    } else {
        fraction = mantissa + "/1";
    }
    parse_fraction(fraction, text, value);

    if (exponent != 0) {
        mpz_class scale;
        mpz_ui_pow_ui(scale.get_mpz_t(), 10, static_cast<unsigned long>(exponent < 0 ? -exponent : exponent));
        if (exponent > 0) {
            value.get_num() *= scale;
        } else {
            value.get_den() *= scale;
        }
        value.canonicalize();
    }
    return QNumber(value);
}

namespace {

uint64_t hash_limbs(uint64_t h, mpz_srcptr z)
{
    size_t n = mpz_size(z);
    for (size_t i = 0; i < n; ++i) {
        h ^= (h << 6) + (h >> 2) + static_cast<uint64_t>(mpz_getlimbn(z, static_cast<mp_size_t>(i)));
    }
    return h;
}

uint64_t hash_words(long num, long den)
{
    uint64_t n = static_cast<uint64_t>(num);
    return ((n << 32) | (n >> 32)) + 2 * static_cast<uint64_t>(den);
}

} // namespace

uint64_t QNumber::hash() const
{
    if (den_ != 0) {
        return hash_words(num_, den_);
    }
    // A big value that the small form could hold hashes as the small form, so equal keys meet.
    mpz_srcptr n = mpq_numref(big());
    mpz_srcptr d = mpq_denref(big());
    if (mpz_fits_slong_p(n) && mpz_fits_slong_p(d)) {
        long nw = mpz_get_si(n);
        if (nw != LONG_MIN) {
            return hash_words(nw, mpz_get_si(d));
        }
    }
    return hash_limbs(hash_limbs(0, n), d);
}

} // namespace bron
