// Stand-ins until the non-linear arithmetic support brings its encoders; the
// constraint encoder registers nothing for a null encoder.
#include "preprocess/nonlinear_encoders.h"

namespace bron {

#if BRON_LINUX_BUILD
ConstraintEncoder::enc_fun* new_times_zero_line_encoder()
{
    return nullptr;
}

ConstraintEncoder::enc_fun* new_divide_encoder()
{
    return nullptr;
}
#endif

} // namespace bron
