// The converter instance over the SAT engine's own sink is built once here;
// other sinks instantiate the template where they are defined.
#include "preprocess/tseitin_cnf_generator.h"

#include "preprocess/dpll_clause_sink.h"

namespace bron {

template class TseitinCNFGenerator<DpllClauseSink>;

} // namespace bron
