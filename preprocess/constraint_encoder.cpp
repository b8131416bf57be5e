// Operators that no theory solver handles directly are kept in the formula
// and pinned down by defining constraints; one encoder per operator tag.
#include "preprocess/constraint_encoder.h"

#include <climits>
#include <string>

#include "foundation/termination_test.h"
#include "itp/atom_classifier.h"
#include "preprocess/nonlinear_encoders.h"
#include "preprocess/operator_encoders.h"
#include "preprocess/rewrite_stack.h"
#include "preprocess/term_ite_encoder.h"
#include "terms/term_manager.h"

namespace bron {

namespace {

// An encoded term replaced by its fresh constant.
class ConstrElimRewriteStep : public RewriteStep {
public:
    ConstrElimRewriteStep(const Term_* s, const Term_* d) : src_term(s), dst_term(d) {}
    void undo() override {}
    const Term_* src() const override { return src_term; }
    const Term_* dst() const override { return dst_term; }
    RewriteStep* new_copy() const override { return new ConstrElimRewriteStep(*this); }
    // Valid only for heap objects such as those from new_copy, not for a temporary like the one
    // make_replacements builds.
    void destroy() override { delete this; }
    bool is_adhoc() const override { return false; }

private:
    const Term_* src_term;
    const Term_* dst_term;
};

// The encoder takes the limit as an int; a larger setting means the same
// as the largest int rather than wrapping round to "unlimited" or below.
int narrow_call_limit(std::int64_t limit)
{
    // With 32-bit ints, 4294967296 would be cut to 0 and read as no limit; here it becomes
    // 2147483647. A limit of 0 passes unchanged.
    return limit > INT_MAX ? INT_MAX : static_cast<int>(limit);
}

} // namespace

#if BRON_LINUX_BUILD
ConstraintEncoder::chain_enc::~chain_enc()
{
    for (enc_fun* f : encoders) {
        delete f;
    }
}

void ConstraintEncoder::chain_enc::add(enc_fun* f)
{
    // push_back may throw while growing; f is freed then, so the caller has nothing to clean up on
    // either path.
    try {
        encoders.push_back(f);
    } catch (...) {
        delete f;
        throw;
    }
}

bool ConstraintEncoder::chain_enc::operator()(TermManager* m, const Term_* term,
                                              std::vector<const Term_*>& constraints,
                                              hsh::HashSet<const Term_*>& added)
{
    bool any = false;
    for (enc_fun* f : encoders) {
        if ((*f)(m, term, constraints, added)) {
            any = true;
            // With apply_all at 0 the order of the add calls is a priority: for products,
            // TimesZeroLineEncoder runs only when TimesIteEncoder answered false.
            if (apply_all == 0) {
                break;
            }
        }
    }
    return any;
}
#endif

ConstraintEncoder::ConstraintEncoder(TermManager* m, config c, RewriteStack* s)
    : manager(m), cfg(c), rewrite_stack(s), termination_test(nullptr), ite_encoder(nullptr), classifier(nullptr),
      walker(this, true)
{
    // The destructor does not run when a constructor throws, so the encoders registered so far are
    // freed here.
    try {
        build_table();
    } catch (...) {
        for (auto& entry : encoders) {
            delete entry.second;
        }
        throw;
    }
}

ConstraintEncoder::~ConstraintEncoder()
{
    for (auto& entry : encoders) {
        delete entry.second;
    }
}

TermIteEncoder* ConstraintEncoder::new_ite_encoder() const
{
    return new TermIteEncoder(manager, cfg.ite_minimization, narrow_call_limit(cfg.ite_minimization_call_limit),
                              cfg.term_ite_simplification);
}

// Owns f from the call on, also when the table cannot take it.
void ConstraintEncoder::register_encoder(SymbolTag::tag t, enc_fun* f)
{
    // A tag registered twice would overwrite its first pointer and leak that encoder; build_table
    // uses each tag once.
    try {
        encoders[t] = f;
    } catch (...) {
        delete f;
        throw;
    }
}

void ConstraintEncoder::build_table()
{
    // ite_encoder is a second pointer to the table's entry, kept for simplify and the termination
    // test. The table's pointer is the one the destructor deletes.
    ite_encoder = new_ite_encoder();
    register_encoder(SymbolTag::ITE, ite_encoder);
    register_encoder(SymbolTag::INT_MOD_CONGR, new IntModCongrEncoder());
    register_encoder(SymbolTag::FLOOR, new FloorEncoder());
#if BRON_LINUX_BUILD
    if (cfg.arith_encoding) {
        chain_enc* chain = new chain_enc(SymbolTag::TIMES, 0);
        // Registering the still empty chain first puts it under the table's ownership, so a throw
        // while its members are added does not leak it.
        register_encoder(SymbolTag::TIMES, chain);
        chain->add(new TimesIteEncoder());
        chain->add(new TimesZeroLineEncoder());
    } else {
        register_encoder(SymbolTag::TIMES, new TimesIteEncoder());
    }
    register_encoder(SymbolTag::DIVIDE, new DivideEncoder());
#else
    register_encoder(SymbolTag::TIMES, new TimesIteEncoder());
#endif
    register_encoder(SymbolTag::INT_TO_BV, new IntToBvEncoder());
    register_encoder(SymbolTag::INT_FROM_UBV, new IntFromBvEncoder(SymbolTag::INT_FROM_UBV));
    register_encoder(SymbolTag::INT_FROM_SBV, new IntFromBvEncoder(SymbolTag::INT_FROM_SBV));
    // With the flag off these tags have no entry, and visit passes such terms by without adding
    // constraints.
    if (cfg.bv_div_by_zero_uf) {
        for (SymbolTag::tag t : {SymbolTag::BV_UDIV, SymbolTag::BV_SDIV, SymbolTag::BV_UREM, SymbolTag::BV_SREM}) {
            register_encoder(t, new BvDivEncoder(t));
        }
    }
    if (cfg.fp_minmax_zero_uf) {
        register_encoder(SymbolTag::FP_MIN, new FpMinMaxEncoder(SymbolTag::FP_MIN));
        register_encoder(SymbolTag::FP_MAX, new FpMinMaxEncoder(SymbolTag::FP_MAX));
    }
}

void ConstraintEncoder::set_termination_test(const TerminationTest* t)
{
    // Kept here as well, because reset must hand it to the new if-then-else encoder.
    termination_test = t;
    ite_encoder->set_termination_test(t);
}

void ConstraintEncoder::set_classifier(itp::AtomClassifier* c)
{
    classifier = c;
}

int ConstraintEncoder::visit(const Term_* t, bool preorder)
{
    if (!preorder) {
        return 2;
    }
    // Uses find because operator[] would insert a null encoder for an unknown tag.
    auto it = encoders.find(manager->get_tag(t->get_symbol()));
    if (it == encoders.end()) {
        return 2;
    }
    if (termination_test != nullptr) {
        (*termination_test)();
    }
    // A product stays even then: its zero-line constraints alone do not
    // define it, and a constant in its place would lose its value.
    if ((*it->second)(manager, t, constraints, added) && cfg.interpolation_ite_elimination &&
        it->first != SymbolTag::TIMES) {
        // The encoder has already run in the condition, so its constraints are added whatever this
        // flag says; the flag decides only whether the term is also replaced.
        encoded.push_back(t);
    }
    // Operators nested in an encoded term need their constraints too.
    return 2;
}

const Term_* ConstraintEncoder::make_constr_const(const Term_* e)
{
    std::string name = ".constr" + std::to_string(e->get_id());
    // A term with id 42 in group 3 gets the name .constr42@3, so the same term met in another
    // group is named differently.
    if (classifier != nullptr) {
        name += "@" + std::to_string(classifier->get_current_group());
    }
    const Term_* k = manager->make_constant(fresh.declare(manager, name, e->get_symbol()->get_output_type()));
    added.insert(k);
    return k;
}

void ConstraintEncoder::make_replacements(hsh::HashMap<const Term_*, const Term_*>& map)
{
    for (const Term_* e : encoded) {
        const Term_* k = make_constr_const(e);
        map[e] = k;
        if (rewrite_stack != nullptr) {
            rewrite_stack->push_rewrite(ConstrElimRewriteStep(e, k));
        }
    }
}

const Term_* ConstraintEncoder::operator()(const Term_* formula)
{
    const Term_* result = ite_encoder->simplify(formula);
    // Leftovers of a call that ended in an exception must not slip into this one.
    constraints.clear();
    encoded.clear();
    walker.set_marks(&manager->get_scratch_marks());
    walker.visit(result, true);
    // The constraints are joined before the substitution so that it reaches them too. Otherwise
    // they would go on defining the old term and leave its constant unconstrained.
    for (const Term_* c : constraints) {
        result = manager->make_and(result, c);
    }
    constraints.clear();
    if (cfg.interpolation_ite_elimination) {
        hsh::HashMap<const Term_*, const Term_*> map;
        make_replacements(map);
        result = manager->substitute(result, map, manager->get_scratch_marks(), false);
    }
    return result;
}

const Term_* ConstraintEncoder::encode(const Term_* formula, std::vector<const Term_*>* out)
{
    const Term_* result = ite_encoder->simplify(formula);
    constraints.clear();
    encoded.clear();
    walker.set_marks(&marks);
    walker.visit(result, true);
    // Entries the caller already had stay untouched: with 2 in `out` and 3 added, the substitution
    // below runs over indices 2 to 4.
    std::size_t first = out->size();
    out->insert(out->end(), constraints.begin(), constraints.end());
    constraints.clear();
    if (cfg.interpolation_ite_elimination) {
        hsh::HashMap<const Term_*, const Term_*> map;
        make_replacements(map);
        result = manager->substitute(result, map, marks, false);
        for (std::size_t i = first; i < out->size(); ++i) {
            (*out)[i] = manager->substitute((*out)[i], map, marks, false);
        }
    }
    return result;
}

void ConstraintEncoder::reset()
{
    // Made before the old one is deleted, so a failed allocation leaves the object as it was.
    TermIteEncoder* fresh_ite = new_ite_encoder();
    delete ite_encoder;
    ite_encoder = fresh_ite;
    // The table still holds the deleted pointer at this point; without the update, visit and the
    // destructor would use freed memory. The entry exists because build_table registers ITE under
    // every setting.
    encoders.find(SymbolTag::ITE)->second = fresh_ite;
    fresh_ite->set_termination_test(termination_test);
    marks.clear();
    added.clear();
    constraints.clear();
    encoded.clear();
}

} // namespace bron
