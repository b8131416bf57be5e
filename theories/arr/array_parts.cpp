// The makers of the array parts that this build does not hold yet: each
// answers null, and the front refuses what would need the part.
#include "theories/arr/array_parts.h"

#if BRON_LINUX_BUILD

namespace bron {
namespace arr {

LodEngine* make_lod_engine(Configuration::Theory::Arr* /*config*/, TermManager* /*tm*/, EufSolverInterface* /*euf*/)
{
    return nullptr;
}

ModelBuilderPart* make_model_builder(TermManager* /*tm*/, ModelComputer* /*computer*/, euf::Solver* /*euf*/)
{
    return nullptr;
}

InterpolatorPart* make_interpolator(TermManager* /*tm*/) { return nullptr; }

} // namespace arr
} // namespace bron

#endif
