// The floating-point front over a recording back end, the shared term
// predicates, and the FP/BV combination over recording listeners and over the
// eager bit-vector solver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dpll/dpll_solver.h"
#include "foundation/configuration.h"
#include "terms/term_manager.h"
#include "theories/bv/eager_bv_solver_interface.h"
#include "theories/fp/fp_bv_combination.h"
#include "theories/fp/fp_front.h"

namespace bron {
namespace {

// Records the calls that reach it; answers with fixed, recognisable values.
struct RecordingBackEnd : TheorySolver, FpBvCombListener {
    // log is borrowed and must outlive the back end, since even the destructor writes to it.
    explicit RecordingBackEnd(TermManager* tm, std::vector<std::string>* log) : TheorySolver(tm), log(log) {}
    // Leaves a trace of ownership: the front that got this object from the factory has to delete
    // it, and the entry shows when that happened.
    ~RecordingBackEnd() override { log->push_back("deleted"); }
    const char* get_name() const override { return "recording"; }
    std::pair<bool, bool> tell_atom(Term_ const*) override
    {
        log->push_back("tell_atom");
        // Two different halves, so a front that swapped them would be noticed.
        return {true, false};
    }
    bool check(bool approx) override
    {
        // The flag goes into the text, so a front that dropped approx on the way would log the
        // plain "check" instead.
        log->push_back(approx ? "check approx" : "check");
        return false;
    }
    int equal_in_model(Term_ const*, Term_ const*) override { return 1; }
    // Answers with the real predicate rather than a fixed value, and leaves no entry in the log.
    bool is_alien(Term_ const* t) override { return fp::is_alien(term_manager, t); }
    Stats get_stats() const override { return {{"calls", "3"}}; }
    void set_polarity_checker(AtomPolarity const* p) override
    {
        // An entry here means that the front passed the checker on; the log expected by
        // ForwardsToTheBackEnd has none.
        log->push_back("polarity");
        TheorySolver::set_polarity_checker(p);
    }
    void set_eq_propagator(TheoryEqPropagator*) override { log->push_back("propagator"); }
    void set_fp_bv_combination(FpBvCombination*) override { log->push_back("combination"); }
    void fp_bv_comb_notify_tell(Term_ const*) override { log->push_back("notify"); }
    // Three literals whatever the term, so the size alone tells the caller that the answer came
    // from here.
    void fp_bv_comb_get_bits(Term_ const*, std::vector<bv::BvLit>& out) override { out.assign(3, bv::l_true); }
    bool is_incomplete() const override { return true; }
    std::vector<std::string>* log;
};

// Makes the recording back end; connects its listener part unless told not to.
struct RecordingFactory : FpBackEndFactory {
    RecordingFactory(std::vector<std::string>* log, bool connect) : log(log), connect(connect) {}
    TheorySolver* make_back_end(Configuration::Theory::Fp*, TermManager* tm, DpllSolver*,
                                FpBvCombListener** listener) const override
    {
        // One object plays both parts: it is returned as the solver and also handed out as the
        // listener. Both pointers die together when the solver is deleted. With connect false the
        // listener is null, though the object could serve as one.
        RecordingBackEnd* b = new RecordingBackEnd(tm, log);
        *listener = connect ? b : nullptr;
        return b;
    }
    std::vector<std::string>* log;
    bool connect;
};

// Refuses to build anything, so the constructor of the front has to let the exception through to
// its caller.
struct ThrowingFactory : FpBackEndFactory {
    TheorySolver* make_back_end(Configuration::Theory::Fp*, TermManager*, DpllSolver*,
                                FpBvCombListener**) const override
    {
        throw Exception("back end refused");
    }
};

// Configuration, term manager and log are members, so they outlive the fronts and combinations
// that the tests create as locals with pointers to them.
class FpFrontTest : public ::testing::Test {
protected:
    Term_ const* var(const std::string& name, DataType const* type)
    {
        return tm.make_constant(tm.make_symbol(name, type));
    }
    Configuration conf;
    TermManager tm;
    std::vector<std::string> log;
};

TEST_F(FpFrontTest, ForwardsToTheBackEnd)
{
    RecordingFactory factory(&log, true);
    {
        // The inner scope ends the front's life before the log is compared, which is what puts
        // "deleted" at the end of it.
        FPSolverInterface front(&conf.theory.fp, &tm, nullptr, factory);
        // The front keeps its own name; the back end would have said "recording".
        EXPECT_STREQ("fp", front.get_name());
        Term_ const* x = var("x", tm.get_fp_type(8, 23));
        EXPECT_EQ(std::make_pair(true, false), front.tell_atom(tm.make_fp_isnan(x)));
        EXPECT_FALSE(front.check(true));
        EXPECT_EQ(1, front.equal_in_model(x, x));
        EXPECT_EQ((TheorySolver::Stats{{"calls", "3"}}), front.get_stats());
        // RecordingBackEnd defines no hint, so -1 is a default and not one of the recorded
        // answers.
        EXPECT_EQ(-1, front.get_model_value_hint(x));
        EXPECT_FALSE(front.is_euf_extension());
        // An answer the back end could not confirm stays unconfirmed (else unknown became sat).
        EXPECT_TRUE(front.is_incomplete());
        // The polarity checker stays with the front; the propagator is dropped.
        front.set_polarity_checker(nullptr);
        // A forwarded propagator would add an entry to the log, so its absence from the list below
        // is the actual check.
        front.set_eq_propagator(nullptr);
        front.set_fp_bv_combination(nullptr);
        front.fp_bv_comb_notify_tell(x);
        std::vector<bv::BvLit> bits;
        front.fp_bv_comb_get_bits(x, bits);
        EXPECT_EQ(3u, bits.size());
        EXPECT_TRUE(front.is_alien(tm.make_fp_as_ieeebv(x)));
    }
    // Checks the order as well as the calls. "polarity" and "propagator" are missing on purpose,
    // and is_alien, get_stats and the like never log.
    EXPECT_EQ((std::vector<std::string>{"tell_atom", "check approx", "combination", "notify", "deleted"}), log);
}

// With connect false the factory hands out no listener, so the front has a solver to ask but
// nobody to pass combination calls to. The second half covers construction that fails, by a
// factory that throws and by a mode without a back end.
TEST_F(FpFrontTest, BackEndWithoutListenerAndFailedConstruction)
{
    // As for the interval back end: the combination calls stop at the front.
    RecordingFactory factory(&log, false);
    FPSolverInterface front(&conf.theory.fp, &tm, nullptr, factory);
    Term_ const* x = var("x", tm.get_fp_type(8, 23));
    front.set_fp_bv_combination(nullptr);
    front.fp_bv_comb_notify_tell(x);
    // Seeded with arbitrary literals to show that the front leaves the vector untouched; had it
    // reached the back end, the result would be three times l_true.
    std::vector<bv::BvLit> bits{7, 8};
    front.fp_bv_comb_get_bits(x, bits);
    EXPECT_EQ((std::vector<bv::BvLit>{7, 8}), bits);
    // Neither "combination" nor "notify" arrived. "deleted" cannot be there yet either, as the
    // front is still alive.
    EXPECT_TRUE(log.empty());
    EXPECT_THROW(FPSolverInterface(&conf.theory.fp, &tm, nullptr, ThrowingFactory()), Exception);
    // Changes the configuration that the first front was built from, so this has to stay after the
    // last use of that front.
    conf.theory.fp.mode = 3;
    try {
        // Without a factory argument the front picks the back end from the configured mode, and
        // the message has to name that mode.
        FPSolverInterface unbuilt(&conf.theory.fp, &tm, nullptr);
        FAIL() << "a back end exists";
    } catch (const Exception& e) {
        EXPECT_STREQ("no floating-point back end for theory.fp.mode 3 in this build", e.what());
    }
}

// One table checks four predicates on the same terms, so a change to one predicate that disturbs
// another shows up as a named row.
TEST_F(FpFrontTest, SharedPredicates)
{
    DataType const* single = tm.get_fp_type(8, 23);
    DataType const* rm_type = tm.get_fprounding_type();
    Term_ const* x = var("x", single);
    Term_ const* y = var("y", single);
    Term_ const* r = var("r", rm_type);
    Term_ const* b = var("b", tm.get_bv_type(32));
    Term_ const* p = var("p", tm.get_bool_type());
    // An application of an uninterpreted function has a floating-point sort but belongs to another
    // theory: it is alien, and a leaf for this one.
    Term_ const* f_x = tm.make_uninterpreted_function(tm.make_symbol("f", tm.get_function_type({single}, single)),
                                                      {x});
    Term_ const* g_x =
        tm.make_uninterpreted_function(tm.make_symbol("g", tm.get_function_type({single}, rm_type)), {x});
    Term_ const* rne = tm.make_fprounding_even();
    Term_ const* sum = tm.make_fp_add(rne, f_x, y);
    Term_ const* to_bv = tm.make_fp_to_bv(32, rne, x);
    Term_ const* as_bv = tm.make_fp_as_ieeebv(x);
    Term_ const* from_sbv = tm.make_fp_from_sbv(8, 23, rne, b);
    Term_ const* from_ubv = tm.make_fp_from_ubv(8, 23, rne, b);
    Term_ const* from_bits = tm.make_fp_from_ieeebv(8, 23, b);
    Term_ const* ite = tm.make_term_ite(p, x, y);
    Term_ const* one = tm.make_fp_rat_number(QNumber(1), 8, 23, rne);
    // The four flags are independent. An equality with an alien side is both handled and alien,
    // while fp.add over the alien f(x) is not alien itself. Conversions from signed and unsigned
    // bit-vectors are terminal, the one from IEEE bits is not.
    struct Case {
        const char* what;
        Term_ const* t;
        bool handle, alien, terminal, concrete;
    } cases[] = {
        {"= on rounding modes", tm.make_equal(r, rne), true, false, false, false},
        {"= on floats", tm.make_equal(x, y), true, false, false, false},
        {"= on bit-vectors", tm.make_equal(b, to_bv), false, true, false, false},
        {"= with an alien side", tm.make_equal(f_x, y), true, true, false, false},
        {"fp.lt", tm.make_fp_lt(x, y), true, false, false, false},
        {"fp.isNaN", tm.make_fp_isnan(x), true, false, false, false},
        {"fp.add over f(x)", sum, false, false, false, false},
        {"fp.to_bv", to_bv, false, true, false, false},
        {"fp.as_ieee_bv", as_bv, false, true, false, false},
        {"f(x) of FP sort", f_x, false, true, true, false},
        {"FP constant", x, false, false, true, false},
        {"FP numeral", one, false, false, true, false},
        {"FP if-then-else", ite, false, false, true, false},
        {"rounding constant", rne, false, false, true, true},
        {"rounding variable", r, false, false, true, false},
        {"g(x) of rounding sort", g_x, false, true, true, false},
        {"from signed bv", from_sbv, false, false, true, false},
        {"from unsigned bv", from_ubv, false, false, true, false},
        {"from IEEE bits", from_bits, false, false, false, false},
        {"Boolean constant", p, false, true, true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.handle, fp::should_handle(&tm, c.t)) << c.what;
        EXPECT_EQ(c.alien, fp::is_alien(&tm, c.t)) << c.what;
        EXPECT_EQ(c.terminal, fp::is_terminal(&tm, c.t)) << c.what;
        EXPECT_EQ(c.concrete, fp::is_concrete_rounding(&tm, c.t)) << c.what;
    }
    // The remaining three modes; the even one has its row in the table.
    for (Term_ const* m : {tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()}) {
        EXPECT_TRUE(fp::is_concrete_rounding(&tm, m));
    }
}

// Gives every term told to it bits of its own, numbered from a base.
struct RecordingListener : FpBvCombListener {
    // Different bases let a test read off a literal which side it came from.
    explicit RecordingListener(bv::BvLit base) : base(base) {}
    void set_fp_bv_combination(FpBvCombination*) override {}
    void fp_bv_comb_notify_tell(Term_ const* t) override { told.push_back(t); }
    void fp_bv_comb_get_bits(Term_ const*, std::vector<bv::BvLit>& out) override
    {
        // The term is ignored: both literals are the base plus the number of terms told so far.
        // With base 100 and two terms told, the answer is 102 twice.
        out.assign(2, base + bv::BvLit(told.size()));
    }
    bv::BvLit base;
    std::vector<Term_ const*> told;
};

// No engine is needed here, as both listeners are fakes: the test looks at who is told, what
// get_bits returns, and what a backtrack forgets.
TEST_F(FpFrontTest, CombinationRoutesByOwnerAndBacktracks)
{
    FpBvDpllCombination comb(&tm, nullptr, nullptr);
    RecordingListener fp_side(100), bv_side(200);
    comb.set_fp_listener(&fp_side);
    comb.set_bv_listener(&bv_side);
    Term_ const* x = var("x", tm.get_fp_type(3, 4));
    Term_ const* r = var("r", tm.get_fprounding_type());
    Term_ const* b = var("b", tm.get_bv_type(8));
    Term_ const* p = var("p", tm.get_bool_type());
    std::vector<bv::BvLit> bits;
    // Told before the backtrack point, so b has to survive the pop below, while x, r and p do not.
    comb.tell_term(b);
    comb.push_backtrack_point();
    comb.tell_term(x);
    comb.tell_term(r);
    comb.tell_term(p);
    // A rounding mode is the floating-point side's, like a float.
    EXPECT_EQ((std::vector<Term_ const*>{x, r}), fp_side.told);
    EXPECT_EQ(std::vector<Term_ const*>{b}, bv_side.told);
    comb.get_bits(r, bits);
    EXPECT_EQ((std::vector<bv::BvLit>{102, 102}), bits);
    // A Boolean belongs to neither side. The vector still holds the literals of r, so get_bits has
    // to empty it.
    comb.get_bits(p, bits);
    EXPECT_TRUE(bits.empty());
    comb.pop_backtrack_point();
    comb.get_bits(x, bits);
    EXPECT_TRUE(bits.empty());
    comb.get_bits(b, bits);
    EXPECT_EQ((std::vector<bv::BvLit>{201, 201}), bits);
    // After the pop x counts as new and is routed again. The listener's own list is not rewound,
    // so it grows from two entries to three.
    comb.tell_term(x);
    EXPECT_EQ(3u, fp_side.told.size());
    // Unsupported: an error, and nothing recorded.
    comb.set_supported(false);
    try {
        // The pop has forgotten r too, so this would be a fresh entry for the floating-point side
        // if it were accepted.
        comb.tell_term(r);
        FAIL() << "no error";
    } catch (const FpBvCombination::error& e) {
        EXPECT_STREQ("FP<->BV combination unsupported by the current configuration", e.what());
    }
    EXPECT_EQ(3u, fp_side.told.size());
}

// The solver and the combination share one engine and one term manager, so the literals returned
// belong to variables of that engine.
TEST_F(FpFrontTest, CombinationTakesTheEagerBitVectorSolversBits)
{
    DpllSolver dpll(&conf.dpll, &tm);
    bv::eager::EagerBVSolverInterface bv_solver(&conf.theory.bv, &tm, &dpll);
    FpBvDpllCombination comb(&tm, &dpll, nullptr);
    comb.set_bv_listener(&bv_solver);
    Term_ const* b = var("b", tm.get_bv_type(8));
    comb.tell_term(b);
    std::vector<bv::BvLit> bits;
    comb.get_bits(b, bits);
    ASSERT_EQ(8u, bits.size());
    for (bv::BvLit l : bits) {
        // The sign is a negation and is dropped first. A magnitude of 2 or more stands for an
        // engine variable, with index magnitude minus 2, so no bit of an unconstrained b may be a
        // constant.
        EXPECT_GE(l < 0 ? -l : l, 2);
    }
}

} // namespace
} // namespace bron
