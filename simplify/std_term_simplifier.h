#ifndef BRON_SIMPLIFY_STD_TERM_SIMPLIFIER_H
#define BRON_SIMPLIFY_STD_TERM_SIMPLIFIER_H

#include <vector>

#include "foundation/hashtable.h"
#include "simplify/term_normalizer.h"
#include "terms/symbol_tag.h"
#include "terms/term_simplifier.h"

namespace bron {

class Logger;
class Symbol;
class TermManager;
class Term_;

// The standard construction-time hook: the functor of the operator's tag,
// then one cached normalisation step at the root.
class StdTermSimplifier : public TermSimplifier {
public:
    // The simplifier of one operator. It always returns a term; the base
    // builds the plain application. The list is the caller's scratch list:
    // a functor may reorder it, and must copy what it needs before calling
    // any builder of the manager, which reuses its own argument buffer.
    class simpl_fun {
    public:
        virtual ~simpl_fun() = default;
        virtual const Term_* operator()(TermManager* m, const Symbol* s, std::vector<const Term_*>& args);
    };

    explicit StdTermSimplifier(TermManager* m);
    ~StdTermSimplifier() override;
    StdTermSimplifier(const StdTermSimplifier&) = delete;
    StdTermSimplifier& operator=(const StdTermSimplifier&) = delete;

    const Term_* operator()(const Symbol* s, std::vector<const Term_*>& args) override;

    // Takes ownership of f; a second functor for one tag is refused.
    void register_simplification(SymbolTag::tag t, simpl_fun* f);
    void register_normalization(TermNormalizer::norm_fun* r);
    void set_logger(Logger* l);

    TermNormalizer& get_normalizer() { return normalizer; }
    // The functor of a tag, or null.
    simpl_fun* get_simplification(SymbolTag::tag t) const;
    std::size_t num_simplifications() const { return functors.size(); }

    // How deep rewrites may nest in builds they start; deeper builds skip the
    // normalisation step, so a cascade as deep as the term cannot exhaust the stack.
    static constexpr unsigned max_nesting = 200;

private:
    TermManager* manager;
    hsh::HashMap<SymbolTag::tag, simpl_fun*> functors;
    TermNormalizer normalizer;
    // Hook calls on the stack.
    unsigned nesting = 0;
};

namespace termsimpl {

// The standard functors and rules; called once by the constructor.
void register_standard_simplifications(TermManager* m, StdTermSimplifier* s);

} // namespace termsimpl

} // namespace bron

#endif
