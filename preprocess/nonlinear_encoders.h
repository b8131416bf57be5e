#ifndef BRON_PREPROCESS_NONLINEAR_ENCODERS_H
#define BRON_PREPROCESS_NONLINEAR_ENCODERS_H

#include "preprocess/constraint_encoder.h"

namespace bron {

#if BRON_LINUX_BUILD
// The encoders the non-linear arithmetic support adds to the constraint
// encoder: the sign constraints of a product with no numeral factor, and the
// definition of a quotient. Each returns a new encoder for the caller to own,
// or null while that support is not part of the library.
ConstraintEncoder::enc_fun* new_times_zero_line_encoder();
ConstraintEncoder::enc_fun* new_divide_encoder();
#endif

} // namespace bron

#endif
