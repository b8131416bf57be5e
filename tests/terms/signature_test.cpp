/*
 * Checks the symbol table and the term store built on it, with emphasis on identity and ids.
 * Symbols are looked up by name and typed by a TypeUniverse, and terms are built from symbols and
 * argument arrays. Many checks compare pointers, because asking twice for the same thing must give
 * the same object. The rest follow ids through removal and collection, where the next id depends
 * on the highest survivor.
 */
#include <gtest/gtest.h>

#include "terms/signature.h"
#include "terms/term_bank.h"

namespace bron {
namespace {

class SignatureTest : public ::testing::Test {
protected:
    TypeUniverse tu;
    Signature sig{&tu};
    const DataType* integer = tu.make_type("Int");
    const DataType* real = tu.make_type("Real");
    // A function type starts with the application type, then lists the arguments and ends with the
    // result, so this one has arity 2 and output Real. The next type has several components but
    // another head, so its arity is 0.
    const DataType* fn2 = tu.make_type(std::vector<const DataType*>{tu.get_application_type(), integer, integer, real});
    const DataType* arr = tu.make_type(std::vector<const DataType*>{tu.make_type("Array"), integer, real});

    hsh::HashSet<const Symbol*> set_of(std::initializer_list<const Symbol*> l)
    {
        hsh::HashSet<const Symbol*> s;
        for (const Symbol* x : l) {
            s.insert(x);
        }
        return s;
    }
};

TEST_F(SignatureTest, DeclarationsAndArity)
{
    Symbol* x = sig.add_symbol("x", integer);
    Symbol* f = sig.add_symbol("f", fn2);
    EXPECT_EQ(x->get_id(), 1u);
    EXPECT_EQ(f->get_id(), 2u);
    EXPECT_EQ(sig.add_symbol("x", integer), x);
    // Repeating x used up no id, so y gets 3.
    EXPECT_EQ(sig.add_symbol("y", integer)->get_id(), 3u);
    EXPECT_EQ(f->get_arity(), 2u);
    EXPECT_EQ(f->get_output_type(), real);
    EXPECT_EQ(x->get_output_type(), integer);
    EXPECT_EQ(sig.compute_arity(arr), 0u);
    EXPECT_EQ(sig.compute_arity(integer), 0u);
    EXPECT_EQ(sig.get_symbol("x"), x);
    EXPECT_EQ(sig.get_symbol("nothing"), nullptr);
    try {
        sig.add_symbol("x", real);
        FAIL();
    } catch (const Signature::error& e) {
        EXPECT_STREQ(e.what(), "A symbol with name `x' already exists, with type: Int");
    }
    EXPECT_EQ(sig.get_symbol("x"), x);
}

TEST_F(SignatureTest, WithdrawAndRevive)
{
    Symbol* x = sig.add_symbol("x", integer);
    sig.remove_symbol("x");
    EXPECT_EQ(sig.get_symbol("x"), nullptr);
    EXPECT_EQ(sig.add_symbol("x", integer), x);
    EXPECT_EQ(sig.get_symbol("x"), x);

    sig.remove_symbol("x");
    // Only a matching type revives a withdrawn symbol. With Real the name goes to a new symbol,
    // and the old one is left for gc_removed() to count.
    Symbol* x2 = sig.add_symbol("x", real);
    EXPECT_NE(x2->get_id(), x->get_id());
    EXPECT_EQ(sig.gc_removed(), 1u);
    try {
        sig.remove_symbol("nope");
        FAIL();
    } catch (const Signature::error& e) {
        EXPECT_STREQ(e.what(), "No symbol with name `nope' is present");
    }
}

TEST_F(SignatureTest, CollectionResetsTheIdCounter)
{
    std::vector<Symbol*> s;
    for (int i = 0; i < 9; ++i) {
        s.push_back(sig.add_symbol(("s" + std::to_string(i)).c_str(), integer));
    }
    sig.remove_symbol("s8");
    // Ids run from 1 to 9. Keeping ids 1 and 7 drops seven symbols, the withdrawn s8 among them,
    // and the next id is 7 + 1 = 8.
    EXPECT_EQ(sig.gc(set_of({s[0], s[6]})), 7u);
    EXPECT_EQ(sig.add_symbol("n", integer)->get_id(), 8u);
    EXPECT_EQ(sig.gc(hsh::HashSet<const Symbol*>()), 3u);
    EXPECT_EQ(sig.add_symbol("m", integer)->get_id(), 1u);
}

TEST_F(SignatureTest, WithdrawnSymbolStillInUseSurvivesCollection)
{
    Symbol* x = sig.add_symbol("x", integer);
    sig.add_symbol("y", integer);
    sig.remove_symbol("x");
    EXPECT_EQ(sig.gc(set_of({x})), 1u);
    EXPECT_STREQ(x->get_name(), "x");
    // Its id stays reserved, and it can still come back.
    EXPECT_EQ(sig.add_symbol("z", integer)->get_id(), 2u);
    EXPECT_EQ(sig.add_symbol("x", integer), x);
}

class TermBankTest : public SignatureTest {
protected:
    TermBank bank;
    const Term_* constant(const char* name) { return bank.make_term(sig.add_symbol(name, integer), nullptr); }
    // No length is passed, so args must hold as many terms as the arity of s. The array lives only
    // until this call returns.
    const Term_* apply(const Symbol* s, std::vector<const Term_*> args) { return bank.make_term(s, args.data()); }
};

TEST_F(TermBankTest, HashConsing)
{
    const Term_* a = constant("a");
    const Term_* b = constant("b");
    Symbol* f = sig.add_symbol("f", fn2);
    Symbol* g = sig.add_symbol("g", fn2);
    const Term_* fab = apply(f, {a, b});
    EXPECT_EQ(apply(f, {a, b}), fab);
    // The repeated application added nothing: the bank holds a, b and one f term.
    EXPECT_EQ(bank.size(), 3u);
    EXPECT_NE(apply(f, {b, a}), fab);
    EXPECT_NE(apply(g, {a, b}), fab);
    EXPECT_EQ(fab->get_id(), 3u);
    EXPECT_EQ(fab->to_str(), "(f a b)");
    EXPECT_EQ(fab->to_shallow_str(), "(f _ _)");
    EXPECT_EQ(a->to_str(), "a");
    EXPECT_EQ(apply(f, {a, a})->to_str(), "(f a a)");
}

TEST_F(TermBankTest, WideTermsAndRemoval)
{
    const DataType* app = tu.get_application_type();
    Symbol* h = sig.add_symbol("h", tu.make_type(std::vector<const DataType*>{app, integer, integer, integer, integer, integer, real}));
    std::vector<const Term_*> cs;
    for (const char* n : {"a", "b", "c", "d", "e"}) {
        cs.push_back(constant(n));
    }
    const Term_* wide = apply(h, cs);
    EXPECT_EQ(apply(h, cs), wide);
    EXPECT_EQ(wide->to_str(), "(h a b c d e)");

    Symbol* f = sig.add_symbol("f", fn2);
    const Term_* nested = apply(f, {cs[0], cs[1]});
    const Term_* top = apply(f, {cs[2], cs[3]});
    (void)nested;
    (void)top;
    // Slots are indexed by term id and ids start at 1, so slot 0 stands for no term. The constants
    // have ids 1 to 5, wide 6, nested 7 and top 8, so six terms go. Pointers to them must not be
    // used afterwards.
    std::vector<bool> seen(3, false);
    seen[1] = seen[2] = true;
    // Everything from id 3 on is beyond the vector or unmarked.
    EXPECT_EQ(bank.remove_unseen(seen), 6u);
    EXPECT_EQ(bank.size(), 2u);
    EXPECT_EQ(constant("e")->get_id(), 3u);
    EXPECT_EQ(bank.remove_unseen(std::vector<bool>()), 3u);
    EXPECT_EQ(constant("a")->get_id(), 1u);
}

TEST_F(TermBankTest, RemovalKeepsMarkedIds)
{
    std::vector<const Term_*> t;
    for (int i = 0; i < 12; ++i) {
        t.push_back(constant(("c" + std::to_string(i)).c_str()));
    }
    std::vector<bool> seen(10, false);
    seen[1] = seen[2] = seen[9] = true;
    // Ids 3 to 8 are unmarked and 10 to 12 lie past the vector, which makes nine. The next id
    // follows the highest survivor, 9, and the gap from 3 to 8 is not refilled.
    EXPECT_EQ(bank.remove_unseen(seen), 9u);
    EXPECT_EQ(constant("fresh")->get_id(), 10u);
}

} // namespace
} // namespace bron
