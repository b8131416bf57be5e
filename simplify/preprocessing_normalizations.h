// The rules of an environment's preprocessing normaliser.
#ifndef BRON_SIMPLIFY_PREPROCESSING_NORMALIZATIONS_H
#define BRON_SIMPLIFY_PREPROCESSING_NORMALIZATIONS_H

#include "foundation/configuration.h"

namespace bron {

class TermNormalizer;
// Model-reconstruction stack of an environment; the array read rule records
// its rewrites there.
class RewriteStack;

// Registers the preprocessing rules that "preprocessor.simplification" in
// config selects. stack may be null (no rewrite is recorded then).
void register_preprocessing_normalizations(Configuration* config, TermNormalizer* n, RewriteStack* stack);

}  // namespace bron

#endif
