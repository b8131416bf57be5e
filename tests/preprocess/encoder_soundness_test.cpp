// For random small formulas over the encoded operators: the encoded formula
// with its constraints holds for some values of the fresh constants exactly
// where the original holds, checked by enumeration over small domains.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "preprocess/constraint_encoder.h"
#include "preprocess/encoder_fixture.h"
#include "preprocess/term_evaluator.h"

namespace bron {
namespace test {
namespace {

// Generators draw random terms by recursion on a depth, and check() judges an encoding by trying
// all values of its constants. Domains stay tiny because the cost is the product of their sizes.
class EncoderSoundnessTest : public EncoderFixture {
protected:
    // The fixed seed repeats a run under one toolchain. Another may draw other formulas, since the
    // distribution's algorithm and the evaluation order of nested generator calls are not fixed by
    // the language.
    EncoderSoundnessTest() : rng(20261213), eval(m)
    {
        p = var("p", m.get_bool_type());
        r = var("r", m.get_rational_type());
        a = var("a", m.get_bv_type(2));
        b = var("b", m.get_bv_type(2));
    }

    // Uniform over 0 to n - 1, so n must be at least 1.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
    const Term_* bnum(long v) { return m.make_bv_number(QNumber(v), 2); }

    const Term_* cond()
    {
        const Term_* choices[] = {c, d, p};
        // One draw in four is negated; the constant is drawn anew in either branch.
        return pick(4) == 0 ? m.make_not(choices[pick(3)]) : choices[pick(3)];
    }
    // Integer terms whose values stay within [-4, 4].
    const Term_* small_int()
    {
        // domain() gives x, y and z values in [-2, 2], so the sum x + y is what reaches -4 and 4.
        switch (pick(5)) {
        case 0: return x;
        case 1: return y;
        case 2: return num(pick(5) - 2);
        case 3: return m.make_plus(x, y);
        default: return z;
        }
    }
    const Term_* bv(int depth)
    {
        // At depth 0 only the first three cases can be drawn, and these leaves end the recursion.
        switch (depth > 0 ? pick(9) : pick(3)) {
        case 0: return a;
        case 1: return b;
        case 2: return bnum(pick(4));
        // The integer may fall outside 0 to 3, so the conversion has to wrap modulo 4: -3 becomes
        // 1.
        case 3: return m.make_int_to_bv(2, small_int());
        // The divisor is not kept away from zero: a, b and the drawn number can all be 0, so
        // division by zero is part of what gets checked.
        case 4: return m.make_bv_udiv(bv(depth - 1), bv(depth - 1));
        case 5: return m.make_bv_urem(bv(depth - 1), bv(depth - 1));
        case 6: return m.make_bv_sdiv(bv(depth - 1), bv(depth - 1));
        case 7: return m.make_bv_srem(bv(depth - 1), bv(depth - 1));
        default: return m.make_bv_neg(bv(depth - 1));
        }
    }
    const Term_* integer(int depth)
    {
        if (depth == 0) {
            return small_int();
        }
        switch (pick(8)) {
        case 0: return ite(cond(), integer(depth - 1), integer(depth - 1));
        // The first factor is a nested ITE over the constants 0, 1, 2 and -1, so the product is
        // linear in each branch and stays within [-8, 8].
        case 1: return m.make_times(ite(cond(), num(pick(3)), ite(cond(), num(2), num(-1))), small_int());
        case 2: return m.make_int_from_ubv(bv(1));
        case 3: return m.make_int_from_sbv(bv(1));
        // With the values domain() gives r, the floor is -1 for -1 and -1/2, and 0 for 0 and 1/2.
        case 4: return m.make_floor(r);
        case 5: return m.make_plus(integer(depth - 1), small_int());
        case 6: return ite(cond(), num(pick(3)), num(pick(3) - 1));
        default: return small_int();
        }
    }
    const Term_* atom()
    {
        switch (pick(6)) {
        case 0: return m.make_leq(integer(2), integer(1));
        case 1: return m.make_equal(integer(2), integer(1));
        // The modulus is 2 or 3 and the right side runs from -1 to 1, so negative residues occur
        // too.
        case 2: return m.make_int_modular_congruence(QNumber(2 + pick(2)), small_int(), num(pick(3) - 1));
        case 3: return m.make_equal(bv(2), bv(1));
        case 4: return m.make_bv_ule(bv(2), bv(1));
        default: return cond();
        }
    }
    const Term_* formula(int depth)
    {
        if (depth == 0) {
            return atom();
        }
        switch (pick(4)) {
        case 0: return m.make_and(formula(depth - 1), formula(depth - 1));
        case 1: return m.make_or(formula(depth - 1), formula(depth - 1));
        case 2: return m.make_not(formula(depth - 1));
        default: return atom();
        }
    }

    // Every value a constant of t's type ranges over here; fresh integers
    // range wider so that every witness the encoders need is among them.
    std::vector<QNumber> domain(const Term_* t)
    {
        long bound = 2;
        // fresh_ints holds the fresh constants of every type, but the bound is read only by the
        // integer loop at the end. The rfind call at position 0 is a prefix test.
        if (fresh_ints.count(t) != 0) {
            bound = std::string(t->get_symbol()->get_name()).rfind(".constr", 0) == 0 ? 4 : 3;
        }
        const DataType* type = t->get_symbol()->get_output_type();
        std::vector<QNumber> out;
        if (type == m.get_bool_type()) {
            return {0, 1};
        }
        if (type == m.get_rational_type()) {
            // Steps in halves, giving -1, -1/2, 0 and 1/2, so that floor meets both whole and
            // fractional values.
            for (long i = -2; i <= 1; ++i) {
                out.push_back(QNumber(i, 2));
            }
            return out;
        }
        if (type == m.get_bv_type(2)) {
            return {0, 1, 2, 3};
        }
        for (long i = -bound; i <= bound; ++i) {
            out.push_back(i);
        }
        return out;
    }
    std::vector<const Term_*> constants_of(const Term_* f, const hsh::HashSet<const Term_*>& skip)
    {
        return user_constants(m, f, skip);
    }
    void collect_tags(const Term_* f, hsh::HashSet<SymbolTag::tag>& tags)
    {
        // No visited set is kept, so a shared subterm is walked once for each path to it, which
        // small formulas can afford.
        std::vector<const Term_*> todo{f};
        while (!todo.empty()) {
            const Term_* t = todo.back();
            todo.pop_back();
            tags.insert(m.get_tag(t->get_symbol()));
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                todo.push_back(t->get_child(i));
            }
        }
    }
    // Calls visit for every assignment of the constants; stops when it
    // returns false and then answers false.
    bool for_each_assignment(const std::vector<const Term_*>& consts, const std::vector<std::vector<QNumber>>& domains,
                             std::size_t i, const std::function<bool()>& visit)
    {
        // With no constants at all, visit still runs once, so a closed formula is evaluated too.
        if (i == consts.size()) {
            return visit();
        }
        for (const QNumber& v : domains[i]) {
            // Values are written into the shared evaluator in place. A nested enumeration over
            // other constants therefore sees the outer values unchanged.
            eval.values[consts[i]] = v;
            if (!for_each_assignment(consts, domains, i + 1, visit)) {
                return false;
            }
        }
        return true;
    }

    // Checks that encoded ∧ constraints holds for some fresh values exactly
    // where the original formula holds; answers the number of models.
    int check(const Term_* original, const Term_* encoded, const hsh::HashSet<const Term_*>& fresh,
              const std::string& what)
    {
        std::vector<const Term_*> user = constants_of(original, fresh);
        std::vector<const Term_*> extra;
        // Splits the encoded formula's constants into those of the original and the rest, and each
        // of the rest must have been reported by the encoder as fresh.
        for (const Term_* k : constants_of(encoded, hsh::HashSet<const Term_*>())) {
            bool is_user = false;
            for (const Term_* u : user) {
                is_user = is_user || u == k;
            }
            if (!is_user) {
                extra.push_back(k);
                EXPECT_EQ(fresh.count(k), 1u) << what << ": " << k->get_symbol()->get_name() << " is not fresh";
            }
        }
        // A double, so that the product of many domain sizes cannot overflow before it is compared
        // with the limit.
        double size = 1;
        std::vector<std::vector<QNumber>> user_domains;
        std::vector<std::vector<QNumber>> extra_domains;
        for (const Term_* k : user) {
            user_domains.push_back(domain(k));
            size *= static_cast<double>(user_domains.back().size());
        }
        for (const Term_* k : extra) {
            extra_domains.push_back(domain(k));
            size *= static_cast<double>(extra_domains.back().size());
        }
        // Three user integers and two bit-vectors give 5·5·5·4·4 = 2000 and are checked; one more
        // Boolean makes 4000 and is skipped. The caller must not count -1 as a result.
        if (size > 2500) {
            return -1; // too many to enumerate quickly
        }
        Evaluator::Program original_program = eval.compile(original);
        Evaluator::Program encoded_program = eval.compile(encoded);
        int models = 0;
        try {
        // The outer loop covers the user constants, and the inner one searches for fresh values
        // that satisfy the encoding.
        for_each_assignment(user, user_domains, 0, [&] {
            bool want = eval.holds(original_program);
            bool found = false;
            for_each_assignment(extra, extra_domains, 0, [&] {
                found = eval.holds(encoded_program);
                // Stops at the first witness. If none exists, found is still false from the last
                // try and the encoding counts as not holding here.
                return !found;
            });
            EXPECT_EQ(found, want) << what << "\n original " << show(original) << "\n encoded " << show(encoded);
            models += want ? 1 : 0;
            // Ends the enumeration at the first disagreement, so one bad encoding is reported once
            // rather than for every assignment.
            return found == want;
        });
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << what << ": " << e.what() << " in " << show(encoded);
        }
        return models;
    }

    std::mt19937 rng;
    Evaluator eval;
    hsh::HashSet<const Term_*> fresh_ints;
    const Term_* p;
    const Term_* r;
    const Term_* a;
    const Term_* b;
};

TEST_F(EncoderSoundnessTest, EncodedFormulasAreEquisatisfiable)
{
    struct Setting {
        const char* what;
        ConstraintEncoder::config cfg;
    };
    std::vector<Setting> settings(4);
    settings[0].what = "plain";
    settings[1].what = "term-ITE simplification and minimisation";
    settings[1].cfg.term_ite_simplification = true;
    settings[1].cfg.ite_minimization = true;
    settings[2].what = "interpolation ITE elimination";
    settings[2].cfg.interpolation_ite_elimination = true;
    settings[3].what = "everything";
    settings[3].cfg.term_ite_simplification = true;
    settings[3].cfg.ite_minimization = true;
    settings[3].cfg.interpolation_ite_elimination = true;
    settings[3].cfg.bv_div_by_zero_uf = true;

    int checked = 0;
    int satisfiable = 0;
    hsh::HashSet<SymbolTag::tag> covered;
    // A failure ends the rounds, but the remaining settings still run on the failing formula,
    // which shows which of them share the fault.
    for (int round = 0; round < 160 && !HasFailure(); ++round) {
        const Term_* f = formula(1);
        for (const Setting& s : settings) {
            // A new encoder for each setting, so that neither fresh constants nor constraints
            // carry over from the previous one.
            ConstraintEncoder enc(&m, s.cfg, nullptr);
            const Term_* g = enc(f);
            const hsh::HashSet<const Term_*>& fresh = enc.get_added_constants();
            // domain() reads this set, so it has to be refilled before check() or the bounds would
            // follow the previous encoder's constants.
            fresh_ints.clear();
            for (const Term_* k : fresh) {
                fresh_ints.insert(k);
            }
            int models = check(f, g, fresh, s.what);
            // Skipped formulas add to no counter, and their operators do not count as covered.
            if (models >= 0) {
                satisfiable += models > 0 ? 1 : 0;
                ++checked;
                collect_tags(f, covered);
            }
        }
    }
    // The generator must not have made the check vacuous.
    EXPECT_GT(checked, 200);
    for (SymbolTag::tag t : {SymbolTag::ITE, SymbolTag::INT_MOD_CONGR, SymbolTag::FLOOR, SymbolTag::TIMES,
                             SymbolTag::INT_TO_BV, SymbolTag::INT_FROM_UBV, SymbolTag::INT_FROM_SBV,
                             SymbolTag::BV_UDIV, SymbolTag::BV_SDIV, SymbolTag::BV_UREM, SymbolTag::BV_SREM}) {
        EXPECT_EQ(covered.count(t), 1u) << SymbolTag::to_str(t) << " never checked";
    }
    // If nearly all formulas were unsatisfiable, agreement would say little, so more than a
    // quarter of the checked ones need a model.
    EXPECT_GT(satisfiable, checked / 4);
}

} // namespace
} // namespace test
} // namespace bron
