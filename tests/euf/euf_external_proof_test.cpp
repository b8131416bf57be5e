/*
 * Exports hand-built equality proofs to external proof nodes and checks the resulting tree: rule
 * names, child order, sharing, and which proofs are refused. The fixture's run passes a proof to
 * the exporter, which goes to Manager for cache lookups, term leaves and rule nodes. Proofs are
 * reference counted and a parent owns its steps, so releasing the root is enough; nodes belong to
 * the Manager and stay readable after the proof is released.
 */
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "theories/euf/euf_external_proof.h"
#include "euf_test_util.h"

namespace bron {
namespace {

// An external node: a term leaf or a rule with children.
struct Node {
    Term_ const* term = nullptr;
    std::string rule;
    std::vector<Node*> children;
};

// The proof manager's four operations, over owned nodes.
struct Manager {
    // Gives back the one reference per key that store_in_cache took.
    ~Manager()
    {
        for (auto& kv : cache) {
            proof::Proof::release(kv.first);
        }
    }
    Node* find_in_cache(proof::Proof* p) const
    {
        auto it = cache.find(p);
        return it == cache.end() ? nullptr : it->second;
    }
    void store_in_cache(proof::Proof* p, Node* n)
    {
        // A reference is taken on the first store only, so that the destructor's single release
        // balances it; storing again just replaces the node. The reference also keeps a cached
        // proof alive after the test drops its own, so its address cannot come back as another
        // proof's key.
        if (cache.find(p) == cache.end()) {
            p->retain();
        }
        cache[p] = n;
    }
    Node* get_term_proof(Term_ const* t)
    {
        // n refers to the map slot, so the assignment below also records the leaf; a second
        // request for t returns the same node.
        Node*& n = leaves[t];
        if (n == nullptr) {
            nodes.emplace_back(new Node);
            n = nodes.back().get();
            n->term = t;
        }
        return n;
    }
    Node* new_ExternalProof(const char* rule, std::size_t n, Node** children)
    {
        nodes.emplace_back(new Node);
        nodes.back()->rule = rule;
        nodes.back()->children.assign(children, children + n);
        // Leaves are not counted, so an unchanged count shows that no rule was converted twice.
        ++rules;
        return nodes.back().get();
    }
    std::map<proof::Proof*, Node*> cache;
    std::map<Term_ const*, Node*> leaves;
    std::vector<std::unique_ptr<Node>> nodes;
    int rules = 0;
};

struct ExternalProofTest : ::testing::Test {
    ExternalProofTest() : sig(tm) {}
    Node* run(proof::Proof* p) { return euf::ExternalProofExport::run(&m, p, tm.make_true()); }
    TermManager tm;
    testutil::EufSignature sig;
    // Declared last and so destroyed first: its cached proofs are released while tm still exists.
    Manager m;
};

TEST_F(ExternalProofTest, RulesChildrenAndSharing)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    Term_ const* c = sig.c("c");
    Term_ const* bc = sig.eq(b, c);
    auto* hyp = new euf::EqHyp(b, c, bc);
    // g(a, b) = g(a, c): the first argument pair is identical.
    auto* congr = new euf::EqCongr(sig.G(a, b), sig.G(a, c));
    // A null argument marks an identical pair, here a and a; it comes out below as the leaf true
    // that run passes in.
    congr->args = {nullptr, hyp};
    // The hypothesis is shared by the congruence and the transitivity step.
    hyp->retain();
    auto* trans = new euf::EqTrans(sig.G(a, b), sig.G(a, c));
    trans->steps = {congr, hyp};
    Term_ const* atom = sig.eq(sig.G(a, b), sig.G(a, c));
    auto* neq = new euf::EqNeq(atom, trans, nullptr);

    Node* root = run(neq);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("euf-neq", root->rule);
    ASSERT_EQ(2u, root->children.size());
    EXPECT_EQ(atom, root->children[0]->term);
    Node* t = root->children[1];
    EXPECT_EQ("euf-trans", t->rule);
    ASSERT_EQ(2u, t->children.size());
    Node* g = t->children[0];
    EXPECT_EQ("euf-congr", g->rule);
    ASSERT_EQ(2u, g->children.size());
    EXPECT_EQ(tm.make_true(), g->children[0]->term);
    EXPECT_EQ(g->children[1], t->children[1]);
    EXPECT_EQ("euf-hyp", t->children[1]->rule);
    EXPECT_EQ(bc, t->children[1]->children[0]->term);
    // Hypothesis, congruence, transitivity and root make four; converting the shared hypothesis
    // twice would give five.
    EXPECT_EQ(4, m.rules);
    // Converted again: everything comes from the cache.
    EXPECT_EQ(root, run(neq));
    EXPECT_EQ(4, m.rules);
    proof::Proof::release(neq);
}

TEST_F(ExternalProofTest, NumericDisequalityHasItsNumerals)
{
    Term_ const* one = tm.make_number(QNumber(1));
    Term_ const* two = tm.make_number(QNumber(2));
    Term_ const* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    auto* h1 = new euf::EqHyp(one, x, tm.make_equal(one, x));
    auto* h2 = new euf::EqHyp(x, two, tm.make_equal(x, two));
    auto* trans = new euf::EqTrans(one, two);
    trans->steps = {h1, h2};
    auto* conflict = new euf::EqNumericNeq(one, two, trans);
    Node* root = run(conflict);
    proof::Proof::release(conflict);
    ASSERT_NE(nullptr, root);
    EXPECT_EQ("euf-numneq", root->rule);
    ASSERT_EQ(3u, root->children.size());
    EXPECT_EQ(one, root->children[0]->term);
    EXPECT_EQ(two, root->children[1]->term);
    EXPECT_EQ("euf-trans", root->children[2]->rule);
}

// Steps without a rule inside a proof are errors, not a silently missing
// step; a lemma or conflict without a rule, as the root, exports to nothing
// (its theory lemma stands by its clause) and never fails the whole proof.
TEST_F(ExternalProofTest, StepsWithoutRuleAreErrors)
{
    Term_ const* a = sig.c("a");
    Term_ const* b = sig.c("b");
    euf::EqDynAck ack(sig.F(a), sig.F(b));
    EXPECT_EQ(nullptr, run(&ack));
    Term_ const* one = tm.make_number(QNumber(1));
    euf::EqNumericRel rel(one, one, sig.eq(a, b), nullptr, nullptr);
    EXPECT_EQ(nullptr, run(&rel));
    EXPECT_EQ(0, m.rules);

    auto* inner = new euf::EqDynAck(a, b);
    auto* trans = new euf::EqTrans(a, b);
    // The same kind of step that gave null as a root throws once a chain depends on it.
    trans->steps = {inner};
    euf::EqNeq neq(sig.eq(a, b), trans, nullptr);
    EXPECT_THROW(run(&neq), euf::ExternalProofExport::error);

    auto* inner_rel = new euf::EqNumericRel(one, one, sig.eq(a, b), nullptr, nullptr);
    auto* through = new euf::EqTrans(a, b);
    through->steps = {inner_rel};
    euf::EqNeq neq_rel(sig.eq(a, b), through, nullptr);
    EXPECT_THROW(run(&neq_rel), euf::ExternalProofExport::error);

    auto* gap = new euf::EqTrans(a, b);
    // Unlike a null congruence argument, a null link in a chain does not mean equal terms and is
    // refused.
    gap->steps = {nullptr};
    euf::EqNeq with_gap(sig.eq(a, b), gap, nullptr);
    EXPECT_THROW(run(&with_gap), euf::ExternalProofExport::error);
    EXPECT_THROW(run(nullptr), euf::ExternalProofExport::error);
}

} // namespace
} // namespace bron
