/*
 * Checks the table that maps an operator tag to its simplification functor, and the normalisation
 * step that follows a functor. The tests read the table through get_simplification, try to replace
 * an entry, and then build terms through the manager m, whose make calls return already simplified
 * terms. The last test adds a rule with a call counter, so the count tells a fresh rewrite from a
 * remembered one.
 */
#include "simpl_fixture.h"

namespace bron {
namespace test {
namespace {

class StdTermSimplifierTest : public SimplFixture {};

TEST_F(StdTermSimplifierTest, OneFunctorPerOperatorTag)
{
#if BRON_LINUX_BUILD
    EXPECT_EQ(simpl->num_simplifications(), 70u);
#else
    EXPECT_EQ(simpl->num_simplifications(), 69u);
#endif
    for (std::uint32_t t = 0; t <= SymbolTag::INT_TO_BV; ++t) {
        SymbolTag::tag tag = static_cast<SymbolTag::tag>(t);
        // These three tags have no functor. The comparison below works both ways: a missing
        // functor fails, and so does an unexpected one.
        bool none = tag == SymbolTag::TRUE || tag == SymbolTag::FALSE || tag == SymbolTag::ARRAY_CONST;
        EXPECT_EQ(simpl->get_simplification(tag) == nullptr, none) << SymbolTag::to_str(tag);
    }
    EXPECT_NE(simpl->get_simplification(SymbolTag::EQ), simpl->get_simplification(SymbolTag::LEQ));
}

TEST_F(StdTermSimplifierTest, SecondFunctorForATagIsRefused)
{
    StdTermSimplifier::simpl_fun* first = simpl->get_simplification(SymbolTag::EQ);
    // A local object, so the registration has to be refused: a table that kept its address would
    // point to a dead object after this test.
    StdTermSimplifier::simpl_fun second;
    try {
        simpl->register_simplification(SymbolTag::EQ, &second);
        FAIL() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "simplification for SymbolTag::EQ already registered");
    }
    EXPECT_EQ(simpl->get_simplification(SymbolTag::EQ), first);
}

TEST_F(StdTermSimplifierTest, ConstantsAreLeftToTheManager)
{
    std::vector<const Term_*> none;
    const Symbol* p = m.make_symbol("p", m.get_bool_type());
    EXPECT_EQ((*simpl)(p, none), nullptr);
}

// A rule that counts how often it is tried.
class OrToAnd : public TermNormalizer::norm_fun {
public:
    explicit OrToAnd(int* calls) : calls(calls) {}
    SymbolTag::tag get_applicant() override { return SymbolTag::OR; }
    bool operator()(TermManager* m, const Term_* t, const Term_** out) const override
    {
        ++*calls;
        *out = m->make_and(t->get_child(0), t->get_child(1));
        return true;
    }
    std::string get_signature() override { return "or -> and"; }

private:
    int* calls;
};

TEST_F(StdTermSimplifierTest, FunctorThenOneCachedNormalisationStep)
{
    int calls = 0;
    simpl->register_normalization(new OrToAnd(&calls));
    const Term_* p = var("p", m.get_bool_type());
    const Term_* q = var("q", m.get_bool_type());
    // The functor orders the arguments first, then the rule rewrites.
    EXPECT_EQ(show(m.make_or(q, p)), "(and p q)");
    EXPECT_EQ(calls, 1);
    // The same disjunction is built again; the count stays at 1, so the rewritten result comes
    // from the cache.
    EXPECT_EQ(show(m.make_or(q, p)), "(and p q)");
    EXPECT_EQ(calls, 1);
    // The functor's own result comes back without the rule.
    EXPECT_EQ(m.make_or(p, m.make_true()), m.make_true());
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace test
} // namespace bron
