// The LA(Z) method of bit-vector interpolation. The integer problem is solved
// and interpolated in a nested environment over the private manager (it
// brings the encoder of floors and congruences the arithmetic solver needs);
// the bit-vector check runs in a nested environment over the caller's
// manager. Neither is given the caller's termination test: only their own
// work budgets bound them.
#include "theories/bv/bv_itp_lia.h"

#include <string>

#include "api/environment.h"
#include "foundation/configuration.h"
#include "foundation/logger.h"
#include "foundation/termination_test.h"
#include "itp/theory_atom_classifier.h"
#include "simplify/std_term_simplifier.h"
#include "simplify/term_aig_simplifier.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"

namespace bron {
namespace bv {
namespace lazy {

namespace {

// Stops a nested search once its decisions or conflicts reach their limits (0: none).
class LiaTerminationTest : public TerminationTest {
public:
    LiaTerminationTest(Environment* e, std::uint64_t d, std::uint64_t c) : env(e), decisions(d), conflicts(c) {}
    int operator()() const override
    {
        DpllSolver::stats const s = env->get_raw_stats().sat;
        if ((decisions != 0 && s.decisions >= decisions) || (conflicts != 0 && s.conflicts >= conflicts)) {
            throw terminated("");
        }
        return 0;
    }

private:
    Environment* env;
    std::uint64_t decisions;
    std::uint64_t conflicts;
};

// The number of distinct Boolean subterms: the size of the problem's clause form, roughly.
std::uint64_t boolean_size(TermManager* tm, std::vector<Term_ const*> const& roots)
{
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> stack(roots);
    std::uint64_t n = 0;
    while (!stack.empty()) {
        Term_ const* t = stack.back();
        stack.pop_back();
        if (!seen.insert(t).second || t->get_symbol()->get_output_type() != tm->get_bool_type()) {
            continue;
        }
        ++n;
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            stack.push_back(t->get_child(i));
        }
    }
    return n;
}

// Takes the test off the environment on every exit.
struct Budget {
    Budget(Environment* e, std::uint64_t d, std::uint64_t c) : env(e), test(e, d, c) { env->set_termination_test(&test); }
    ~Budget() { env->set_termination_test(nullptr); }
    Budget(Budget const&) = delete;
    Budget& operator=(Budget const&) = delete;
    Environment* env;
    LiaTerminationTest test;
};

} // namespace

LiaInterpolator::LiaInterpolator(TermManager* tm) : manager(tm) {}

LiaInterpolator::~LiaInterpolator()
{
    encoder.reset();
    simplifier.reset();
    private_manager.reset();
}

std::size_t LiaInterpolator::get_width(Term_ const* t) const
{
    std::size_t w = 0;
    return manager->is_bv_type(t->get_symbol()->get_output_type(), &w) ? w : 0;
}

void LiaInterpolator::init(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    encoder.reset();
    simplifier.reset();
    private_manager.reset();
    A_encoding = B_encoding = A_definitions = B_definitions = nullptr;
    A_formula = B_formula = nullptr;
    private_manager.reset(new TermManager());
    simplifier.reset(new StdTermSimplifier(private_manager.get()));
    private_manager->simplifier = simplifier.get();
    private_manager->set_simplification(true);

    classifier = k;
    Term_ const* A = manager->make_true();
    Term_ const* B = manager->make_true();
    for (TheoryLit l : conflict) {
        Term_ const* f = literal_formula(manager, l);
        if (literal_on_B(manager, k, l)) {
            B = manager->make_and(B, f);
        } else {
            A = manager->make_and(A, f);
        }
    }
    trivial = nullptr;
    if (A == manager->make_true()) {
        trivial = manager->make_true();
    } else if (B == manager->make_true()) {
        trivial = manager->make_false();
    } else if (k->is_B_colorable(k->classify(A, false))) {
        trivial = A;
    } else if (k->is_A_colorable(k->classify(B, false))) {
        trivial = manager->make_not(B);
    }
    if (trivial != nullptr) {
        return;
    }
    A_formula = A;
    B_formula = B;
    encoder.reset(new BvLiaEncoder(manager, private_manager.get(), false));
    encode_into_lia(A, B);
    if (A_encoding == private_manager->make_true()) {
        trivial = manager->make_true();
    } else if (B_encoding == private_manager->make_true()) {
        trivial = manager->make_false();
    }
}

void LiaInterpolator::encode_into_lia(Term_ const* A, Term_ const* B)
{
    TermManager* pm = private_manager.get();
    auto a = (*encoder)(A);
    A_encoding = a.first;
    A_definitions = a.second;
    std::vector<std::pair<Term_ const*, Term_ const*>> shared;
    for (auto const& entry : encoder->get_cache()) {
        Term_ const* t = entry.first;
        if (t->get_arity() > 0 && get_width(t) > 0 &&
            classifier->classify(t, false) == itp::TheoryAtomClassifier::AB_COMMON) {
            std::string name = ".shared";
            if (!shared.empty()) {
                name += "_" + std::to_string(shared.size() - 1);
            }
            Term_ const* s = pm->make_constant(pm->make_unique_symbol(name, pm->get_integer_type()));
            shared.push_back({t, s});
            A_encoding = pm->make_and(A_encoding, pm->make_equal(s, entry.second));
        }
    }
    encoder->clear_nonconst_cache();
    auto b = (*encoder)(B);
    B_encoding = b.first;
    B_definitions = b.second;
    for (auto const& p : shared) {
        auto found = encoder->get_cache().find(p.first);
        if (found != encoder->get_cache().end()) {
            B_encoding = pm->make_and(B_encoding, pm->make_equal(p.second, found->second));
        }
    }
    for (auto const& p : shared) {
        encoder->get_var_map()[p.second] = p.first;
    }
}

Term_ const* LiaInterpolator::make_bv_interpolant(Term_ const* t) { return encoder->make_bv(t, true); }

Term_ const* LiaInterpolator::get_interpolant(bool with_definitions)
{
    if (trivial != nullptr) {
        return trivial;
    }
    if (encoder == nullptr) {
        return nullptr; // no conflict prepared
    }
    TermManager* pm = private_manager.get();
    Configuration conf;
    conf.interpolation = true;
    conf.proof_generation = true;
    conf.theory.bv.enabled = false;
    conf.theory.arr.enabled = false;
    conf.theory.la.interpolation_laz_use_floor = true;
    conf.dpll.interpolation_mode = 0;
    // Top-level propagation would put A-local terms for shared ones.
    conf.preprocessor.toplevel_propagation = false;
    Term_ const* itp = nullptr;
    {
        Environment env(conf, pm);
        const int g0 = env.new_interpolation_group();
        const int g1 = env.new_interpolation_group();
        const int g2 = env.new_interpolation_group();
        const int g3 = env.new_interpolation_group();
        auto put = [&](int g, Term_ const* f) {
            if (f != pm->make_true()) {
                env.set_interpolation_group(g);
                env.assert_formula(f);
            }
        };
        put(g0, A_encoding);
        put(g2, B_encoding);
        int r = env.check();
        if (with_definitions && r == 1) {
            put(g1, A_definitions);
            put(g3, B_definitions);
            const std::uint64_t v =
                boolean_size(pm, {A_encoding, B_encoding, A_definitions, B_definitions});
            const std::uint64_t limit = 100 * v + env.get_raw_stats().sat.conflicts;
            Budget budget(&env, limit, limit);
            try {
                r = env.check();
            } catch (TerminationTest::terminated const&) {
                return nullptr;
            }
        }
        if (r != 0) {
            return nullptr;
        }
        itp = env.get_interpolant({g0, g1});
    }
    Term_ const* bv = encoder->make_bv(itp, true);
    if (bv == nullptr) {
        return nullptr;
    }
    TermAigSimplifier aig(manager, nullptr);
    bv = aig(bv);
    // Only a formula over shared symbols is an interpolant, whatever the check says.
    const itp::TheoryAtomClassifier::status s = classifier->classify(bv, false);
    if (s != itp::TheoryAtomClassifier::AB_COMMON) {
        return nullptr;
    }
    return check_bv_interpolant(bv) ? bv : nullptr;
}

bool LiaInterpolator::check_bv_interpolant(Term_ const* I)
{
    if (A_formula == nullptr) {
        return false; // no conflict prepared
    }
    Configuration conf;
    conf.theory.bv.enabled = true;
    conf.theory.arr.enabled = false;
    conf.theory.la.enabled = false;
    conf.preprocessor.simplification = 3;
    conf.preprocessor.free_input_propagation = true;
    Environment env(conf, manager);
    env.assert_formula(manager->make_or(manager->make_and(A_formula, manager->make_not(I)),
                                        manager->make_and(B_formula, I)));
    Budget budget(&env, 10000000, 0);
    try {
        return env.check() == 0;
    } catch (TerminationTest::terminated const&) {
        return false;
    }
}

} // namespace lazy
} // namespace bv
} // namespace bron
