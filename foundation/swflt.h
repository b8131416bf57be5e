#ifndef BRON_FOUNDATION_SWFLT_H
#define BRON_FOUNDATION_SWFLT_H

#include <cstdint>

// IEEE 754 binary32/binary64 arithmetic in integer code, on bit patterns, so
// that results never depend on the host FPU's mode or state.
namespace bron {
namespace swflt {

typedef uint32_t float32;
typedef uint64_t float64;

// Rounding modes as these routines number them (only the low 8 bits of the
// mode argument count, read as a signed byte).
enum {
    float_round_nearest_even = 0,
    float_round_down = 1,
    float_round_up = 2,
    float_round_to_zero = 3
};

enum {
    float_flag_invalid = 0x01,
    float_flag_divbyzero = 0x04,
    float_flag_overflow = 0x08,
    float_flag_underflow = 0x10,
    float_flag_inexact = 0x20
};

enum {
    float_tininess_after_rounding = 0,
    float_tininess_before_rounding = 1
};

// The Linux build keeps the two state bytes per thread, so that its number
// code stays reentrant; the macOS build keeps them process-wide.
#if BRON_MACOS_BUILD
#define BRON_SWFLT_STATE
#else
#define BRON_SWFLT_STATE thread_local
#endif

extern BRON_SWFLT_STATE int8_t float_exception_flags;
extern BRON_SWFLT_STATE int8_t float_detect_tininess;

void float_raise(int8_t flags);

float32 float32_add(float32 a, float32 b, int mode);
float32 float32_sub(float32 a, float32 b, int mode);
float32 float32_mul(float32 a, float32 b, int mode);
float32 float32_div(float32 a, float32 b, int mode);
float32 float32_rem(float32 a, float32 b, int mode);
float32 float32_sqrt(float32 a, int mode);
float32 float32_round_to_int(float32 a, int8_t mode);
int float32_eq(float32 a, float32 b);
int float32_le(float32 a, float32 b);
int float32_lt(float32 a, float32 b);
int float32_eq_signaling(float32 a, float32 b);
int float32_le_quiet(float32 a, float32 b);
int float32_lt_quiet(float32 a, float32 b);
int float32_is_nan(float32 a);
int float32_is_signaling_nan(float32 a);
int float32_is_inf(float32 a);
int float32_is_zero(float32 a);
int float32_is_subnormal(float32 a);
int float32_sign(float32 a);
float32 float32_negate(float32 a);
float32 float32_set_sign(float32 a, int8_t sign);
float32 float32_make_nan();
float32 float32_make_inf();

float64 float64_add(float64 a, float64 b, int mode);
float64 float64_sub(float64 a, float64 b, int mode);
float64 float64_mul(float64 a, float64 b, int mode);
float64 float64_div(float64 a, float64 b, int mode);
float64 float64_rem(float64 a, float64 b, int mode);
float64 float64_sqrt(float64 a, int mode);
float64 float64_round_to_int(float64 a, int8_t mode);
int float64_eq(float64 a, float64 b);
int float64_le(float64 a, float64 b);
int float64_lt(float64 a, float64 b);
int float64_eq_signaling(float64 a, float64 b);
int float64_le_quiet(float64 a, float64 b);
int float64_lt_quiet(float64 a, float64 b);
int float64_is_nan(float64 a);
int float64_is_signaling_nan(float64 a);
int float64_is_inf(float64 a);
int float64_is_zero(float64 a);
int float64_is_subnormal(float64 a);
int float64_sign(float64 a);
float64 float64_negate(float64 a);
float64 float64_set_sign(float64 a, int8_t sign);
float64 float64_make_nan();
float64 float64_make_inf();

float64 float32_to_float64(float32 a);
float32 float64_to_float32(float64 a, int mode);

} // namespace swflt
} // namespace bron

#endif
