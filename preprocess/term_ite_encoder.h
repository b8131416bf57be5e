#ifndef BRON_PREPROCESS_TERM_ITE_ENCODER_H
#define BRON_PREPROCESS_TERM_ITE_ENCODER_H

#include <cstdint>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/constraint_encoder.h"
#include "terms/term_visitor.h"

namespace bron {

class Symbol;

// Term if-then-else: simplifies a whole formula before encoding, and encodes
// each remaining ite(c, a, b) term t by (not c or t = a) and (c or t = b).
class TermIteEncoder : public ConstraintEncoder::enc_fun {
public:
    // The key of a two-argument atom over given arguments.
    struct SimpleConvKey {
        const Symbol* symbol;
        const Term_* left;
        const Term_* right;
    };
    // Hash and equality of SimpleConvKey.
    struct hash_eq {
        std::uint64_t operator()(const SimpleConvKey& k) const;
        bool operator()(const SimpleConvKey& a, const SimpleConvKey& b) const;
    };

    TermIteEncoder(TermManager* m, bool ite_minimization, int call_limit, bool term_ite_simplification);
    TermIteEncoder(const TermIteEncoder&) = delete;
    TermIteEncoder& operator=(const TermIteEncoder&) = delete;

    // The test polled by the simplifications; not owned.
    void set_termination_test(const TerminationTest* t) { termination_test = t; }
    // The formula with the configured if-then-else simplifications applied.
    const Term_* simplify(const Term_* formula);

    SymbolTag::tag get_tag() const override { return SymbolTag::ITE; }
    bool operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                    hsh::HashSet<const Term_*>& added) override;
    // The two defining clauses of an if-then-else term; needs no encoder.
    static void encode_ite(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints);

    // The walker's callback.
    int visit(const Term_* t, bool preorder);

    // Collapses if-then-else terms whose condition an enclosing one assumes.
    const Term_* aggressively_simplify(const Term_* t, int& collapsed, bool& keeps_ite);
    const Term_* do_basic_simplifications(const Term_* f);
    const Term_* do_trivial_ite_simplifications(const Term_* t);
    // Evaluates a two-argument atom over if-then-else trees of constants.
    const Term_* do_simplify_special_case(const Term_* t);
    bool can_use_simple_conversion(const Term_* t) const;
    const Term_* do_simple_conversion(const Term_* t);
    const Term_* do_simple_conversion(const Term_* atom, const Term_* left, const Term_* right);
    // The Boolean if-then-else of c, t and e, in its smallest usual form.
    const Term_* make_bool_ite(const Term_* c, const Term_* t, const Term_* e);

private:
    int visit_simpl_1(const Term_* t, bool preorder);
    int visit_simpl_2(const Term_* t, bool preorder);
    bool is_ite(const Term_* t) const;
    bool is_bool_atom(const Term_* t) const;
    void poll() const;

    TermManager* manager;
    const TerminationTest* termination_test;
    bool ite_minimization;
    std::int64_t call_limit;
    std::uint64_t calls;
    hsh::HashMap<const Term_*, const Term_*> rewrite_cache;
    hsh::HashMap<const Term_*, const Term_*> conversion_cache;
    hsh::HashSet<const Term_*> path_conditions;
    hsh::HashSet<const Term_*> settled;
    hsh::HashMap<SimpleConvKey, const Term_*, hash_eq, hash_eq> simple_conversions;
    bool term_ite_simplification;
    int mode;
    TermVisitor<TermIteEncoder> walker;
    std::vector<const Term_*> args;
};

} // namespace bron

#endif
