#ifndef BRON_PREPROCESS_CONSTRAINT_ENCODER_H
#define BRON_PREPROCESS_CONSTRAINT_ENCODER_H

#include <cstdint>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"
#include "terms/symbol_tag.h"
#include "terms/term_visitor.h"

namespace bron {

class RewriteStack;
class TermIteEncoder;
class TermManager;
class TerminationTest;
class Term_;

namespace itp {
class AtomClassifier;
}

// The pass that removes from a formula the operators the theory solvers do
// not handle directly, by adding constraints that define their values. The
// operator's term stays in the formula unless interpolation needs it
// replaced by a fresh constant.
class ConstraintEncoder {
public:
    BRON_NESTED_ERROR(error);

    // The settings of the pass.
    struct config {
        bool interpolation_ite_elimination = false; // replace every encoded term by a fresh constant
        bool term_ite_simplification = false;       // basic term if-then-else simplifications first
        bool ite_minimization = false;              // aggressive if-then-else minimisation first
        std::int64_t ite_minimization_call_limit = 0; // 0: unlimited
        bool bv_div_by_zero_uf = false;             // encode bit-vector division by zero
        bool fp_minmax_zero_uf = false;             // encode min/max of two zeros
#if BRON_LINUX_BUILD
        bool arith_encoding = false; // zero-line constraints of products
#endif
    };

    // The encoder of one operator.
    class enc_fun {
    public:
        virtual ~enc_fun() = default;
        // The operator it encodes.
        virtual SymbolTag::tag get_tag() const = 0;
        // Appends the defining constraints of `term`, records the fresh
        // constants it makes in `added`, and tells whether the term counts as
        // encoded (only the constant replacement of interpolation asks).
        virtual bool operator()(TermManager* m, const Term_* term, std::vector<const Term_*>& constraints,
                                hsh::HashSet<const Term_*>& added) = 0;
    };

#if BRON_LINUX_BUILD
    // Runs several encoders of one operator in order; the answer is the OR of
    // theirs. Unless told to apply all, it stops after the first true one.
    class chain_enc : public enc_fun {
    public:
        chain_enc(SymbolTag::tag t, std::int32_t apply_all_encoders) : tag(t), apply_all(apply_all_encoders) {}
        ~chain_enc() override;
        chain_enc(const chain_enc&) = delete;
        chain_enc& operator=(const chain_enc&) = delete;
        // Takes ownership of f.
        void add(enc_fun* f);
        SymbolTag::tag get_tag() const override { return tag; }
        bool operator()(TermManager* m, const Term_* term, std::vector<const Term_*>& constraints,
                        hsh::HashSet<const Term_*>& added) override;

    private:
        SymbolTag::tag tag;
        std::int32_t apply_all;
        std::vector<enc_fun*> encoders;
    };
#endif

    ConstraintEncoder(TermManager* m, config c, RewriteStack* s);
    ~ConstraintEncoder();
    ConstraintEncoder(const ConstraintEncoder&) = delete;
    ConstraintEncoder& operator=(const ConstraintEncoder&) = delete;

    // The test polled once per encoded term; not owned.
    void set_termination_test(const TerminationTest* t);
    // From now on replacement constants carry the classifier's current group.
    void set_classifier(itp::AtomClassifier* c);

    // The formula, encoded, conjoined with all its defining constraints.
    const Term_* operator()(const Term_* formula);
    // The encoded formula; its defining constraints are appended to `out`.
    const Term_* encode(const Term_* formula, std::vector<const Term_*>* out);
    // Forgets the added constants and the if-then-else caches.
    void reset();
    // Every fresh constant made since the last reset.
    const hsh::HashSet<const Term_*>& get_added_constants() const { return added; }

    // The walker's callback.
    int visit(const Term_* t, bool preorder);
    // The fresh constant that replaces an encoded term.
    const Term_* make_constr_const(const Term_* e);

private:
    void build_table();
    void register_encoder(SymbolTag::tag t, enc_fun* f);
    TermIteEncoder* new_ite_encoder() const;
    // Replaces the encoded terms by their constants, recording the steps.
    void make_replacements(hsh::HashMap<const Term_*, const Term_*>& map);

    TermManager* manager;
    config cfg;
    RewriteStack* rewrite_stack;
    const TerminationTest* termination_test;
    std::vector<const Term_*> constraints;
    hsh::HashMap<SymbolTag::tag, enc_fun*> encoders;
    TermIteEncoder* ite_encoder;
    itp::AtomClassifier* classifier;
    TermVisitor<ConstraintEncoder> walker;
    hsh::HashSet<const Term_*> added;
    std::vector<bool> marks;
    std::vector<const Term_*> encoded;
    FreshSymbols fresh;
};

} // namespace bron

#endif
