#ifndef BRON_PREPROCESS_ARRAY_NORMALIZATIONS_H
#define BRON_PREPROCESS_ARRAY_NORMALIZATIONS_H

namespace bron {

class RewriteStack;
class TermNormalizer;

// Gives the preprocessing normaliser the array rules: shadowed writes are
// dropped from write chains in equalities, if-then-else branches and
// function arguments, and reads over writes at numeral indices become
// if-then-else chains. Each read rewrite is recorded on `stack` (may be null).
void register_array_normalizations(TermNormalizer* n, RewriteStack* stack);

} // namespace bron

#endif
