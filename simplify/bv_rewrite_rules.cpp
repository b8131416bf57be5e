#include "simplify/bv_rewrite_rules.h"

#include <string>

#include "generated_rewrite_rules.h"
#include "simplify/term_normalizer.h"
#include "simplify/term_rule_support.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"

namespace bron {

#include "generated_rewrite_rule_classes.h"

}  // namespace bron
