// Registration of the generated bit-vector rewrite rules.
#ifndef BRON_SIMPLIFY_BV_REWRITE_RULES_H
#define BRON_SIMPLIFY_BV_REWRITE_RULES_H

#include "foundation/configuration.h"

namespace bron {

class TermNormalizer;

// The 179 rules of the standard set, in their order.
void register_generated_standard_rules(TermNormalizer* n);
// The preprocessing rules (37; 36 in the Linux build), in their order; the
// eight (seven) rules right only for hardware division by zero read bv's mode.
void register_generated_preprocessing_rules(TermNormalizer* n, const Configuration::Theory::Bv* bv);

}  // namespace bron

#endif
