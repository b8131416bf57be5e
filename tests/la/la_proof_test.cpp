#include <gtest/gtest.h>

#include "theories/la/la_proof.h"

namespace bron {
namespace la {
namespace {

// Counts destructions of the hypotheses it stands for.
struct CountedHyp : LaHyp {
    explicit CountedHyp(int* deaths) : deaths(deaths) {}
    ~CountedHyp() override { ++*deaths; }
    int* deaths;
};

TEST(LaProof, ReleasingTheRootFreesAllButSharedNodes)
{
    int deaths = 0;
    auto* cached = new CountedHyp(&deaths);
    cached->retain(); // the simplex's cache keeps one reference
    auto* other = new CountedHyp(&deaths);
    auto* inner = new LaComb(nullptr, cached, new QNumber(2L), other, 1, 1, 0);
    auto* imp = new LaCombImp(5, 0, inner);
    auto* neq = new LaNeq();
    neq->constraint = 9;
    neq->lt_proof = imp;
    neq->gt_proof = new LaComb(nullptr, new CountedHyp(&deaths), nullptr, new CountedHyp(&deaths), 0, 0, 0);
    EXPECT_EQ(LaComb::one, QNumber(1L));
    proof::Proof::release(neq);
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(cached->refcount(), 1);
    proof::Proof::release(cached);
    EXPECT_EQ(deaths, 4);

    auto* fake = new LaFakeHyp();
    fake->expr = new Equation();
    proof::Proof::release(fake); // frees its equation (checked by the sanitizer)
}

} // namespace
} // namespace la
} // namespace bron
