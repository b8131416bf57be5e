#include "simplify/std_term_simplifier.h"

#include "foundation/exception.h"
#include "terms/term_manager.h"

namespace bron {

const Term_* StdTermSimplifier::simpl_fun::operator()(TermManager* m, const Symbol* s,
                                                      std::vector<const Term_*>& args)
{
    return m->do_make_term(s, args);
}

StdTermSimplifier::StdTermSimplifier(TermManager* m) : manager(m), normalizer(m)
{
    try {
        termsimpl::register_standard_simplifications(m, this);
    } catch (...) {
        for (auto& entry : functors) {
            delete entry.second;
        }
        throw;
    }
}

StdTermSimplifier::~StdTermSimplifier()
{
    for (auto& entry : functors) {
        delete entry.second;
    }
}

const Term_* StdTermSimplifier::operator()(const Symbol* s, std::vector<const Term_*>& args)
{
    if (args.empty()) {
        return nullptr;
    }
    // Each rule builds its result through the manager, which calls back here:
    // a cascade down a term nests one call per level. Past the bound the
    // functor's result is returned as it is: sound, only less simplified.
    struct Nest {
        unsigned& depth;
        explicit Nest(unsigned& d) : depth(d) { ++depth; }
        ~Nest() { --depth; }
    } nest(nesting);
    SymbolTag::tag t = manager->get_tag(s);
    auto it = functors.find(t);
    const Term_* r = it != functors.end() ? (*it->second)(manager, s, args) : manager->do_make_term(s, args);
    return nesting > max_nesting ? r : normalizer.norm_single(r);
}

void StdTermSimplifier::register_simplification(SymbolTag::tag t, simpl_fun* f)
{
    if (functors.find(t) != functors.end()) {
        throw Exception("simplification for " + SymbolTag::to_str(t) + " already registered");
    }
    functors[t] = f;
}

void StdTermSimplifier::register_normalization(TermNormalizer::norm_fun* r)
{
    normalizer.register_rule(r);
}

void StdTermSimplifier::set_logger(Logger* l)
{
    normalizer.set_logger(l);
}

StdTermSimplifier::simpl_fun* StdTermSimplifier::get_simplification(SymbolTag::tag t) const
{
    auto it = functors.find(t);
    return it == functors.end() ? nullptr : it->second;
}

} // namespace bron
