// Soundness of deduction and abduction by enumeration on a tiny format:
// every value tuple that satisfies a constraint keeps every deduced bound,
// and every explanation holds on the trail and, with its reason, entails the
// bound it explains, under every generalisation setting.

#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "theories/fp/acdcl_abduction.h"
#include "theories/fp/acdcl_deduction.h"
#include "theories/fp/acdcl_search.h"
#include "theories/fp/fp_packed.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace bron;
using namespace bron::fp;

namespace {

// The position in this array is the mode number used throughout: rounding() returns it, table is
// indexed by it, and ms, rm_value and the constants array of the second test follow the same
// order. Reordering it means changing all of them together.
const IEEEFloat::rounding_mode modes[] = {IEEEFloat::ROUND_EVEN, IEEEFloat::ROUND_ZERO, IEEEFloat::ROUND_PLUS_INF,
                                          IEEEFloat::ROUND_MINUS_INF};

// The values of a tiny format by index in the packed order (NaN once, at 0);
// an interval is then an index range.
struct Values {
    IEEEFloat::format f;
    std::vector<IEEEFloat> v;
    std::vector<int> index_of_bits;

    explicit Values(const IEEEFloat::format& fmt) : f(fmt)
    {
        // Bit patterns are built as plain integers. For the 2,2 format used here sign is 16 and
        // top is 12, the pattern with full exponent and zero mantissa.
        const long sign = 1L << (f.exp_width + f.mant_width);
        const long top = sign - (1L << f.mant_width); // +inf
        // Patterns above infinity, 13 to 15 and 29 to 31 in the 2,2 format, are not visited by the
        // loops below, so they keep index 0 and map to NaN whatever their payload.
        index_of_bits.assign(static_cast<std::size_t>(2 * sign), 0);
        IEEEFloat nan(f, IEEEFloat::ROUND_EVEN);
        nan.self_nan();
        v.push_back(nan);
        // Negative magnitudes run downwards so that values rise with the index: -inf gets 1 and -0
        // gets 13. The second loop starts at +0 with 14 and ends at +inf with 26, giving 27
        // values. The two zeros stay distinct neighbours.
        for (long m = top; m >= 0; --m) {
            index_of_bits[static_cast<std::size_t>(sign | m)] = static_cast<int>(v.size());
            v.push_back(IEEEFloat::from_bits(QNumber(sign | m), f));
        }
        for (long m = 0; m <= top; ++m) {
            index_of_bits[static_cast<std::size_t>(m)] = static_cast<int>(v.size());
            v.push_back(IEEEFloat::from_bits(QNumber(m), f));
        }
    }

    int size() const { return static_cast<int>(v.size()); }
    int index(const IEEEFloat& x) const
    {
        // NaN is answered before its bits are read, so its bit pattern does not matter here.
        return x.is_nan() ? 0 : index_of_bits[static_cast<std::size_t>(x.get_bits().to_long())];
    }
};

// Fixture with two halves that meet in the enumeration. operand(), atom() and random_bound() make
// random constraints and bounds from rng; value() and holds() evaluate them on the point stored in
// at and mode, which every() moves through a box. Anything calling value() or holds() outside
// every() must set at and mode first.
class AcdclSoundness : public ::testing::Test {
protected:
    TermManager tm;
    Logger logger;
    Values vals{IEEEFloat::format(2, 2)};
    std::vector<const Term_*> vars;
    const Term_* r = nullptr;
    // The fixed seed gives both tests the same starting state, since gtest builds a new fixture
    // for each. An extra draw anywhere shifts the scenarios after it, and with them the totals
    // compared with minimums at the end of each test.
    std::mt19937 rng{11};
    // The values of the variables and of r while a constraint is evaluated.
    std::vector<int> at;
    // Position in modes that r currently stands for. every() sets it and rounding() reads it;
    // operations with a constant rounding mode ignore it.
    int mode = 0;
    // Index of each numeral term already seen, keyed by term pointer. A numeral does not depend on
    // at or mode, so an entry stays right for the whole test.
    hsh::HashMap<const Term_*, int> numerals;
    std::vector<bool> lt, le, eq;
    std::vector<std::vector<bool>> classes;
    std::vector<int> negation;
    // Memoised operation results by value indices, per operation and mode.
    std::vector<int> table[4][4];

    AcdclSoundness()
    {
        // Comes before any term is built, so it covers all the terms made here. value() and
        // holds() know just the operators that operand() and atom() ask for, and treat other tags
        // as their default case.
        tm.set_simplification(false);
        for (const char* n : {"x", "y", "z"}) {
            vars.push_back(tm.make_constant(tm.make_symbol(n, tm.get_fp_type(2, 2))));
        }
        r = tm.make_constant(tm.make_symbol("r", tm.get_fprounding_type()));
        for (auto& row : table) {
            for (auto& t : row) {
                // The marker -1 means not computed yet; real results are indices from 0 up. The
                // tables get their full size here, 27 * 27 = 729 entries each, and are never
                // resized, so value() can hold a reference to an entry.
                t.assign(static_cast<std::size_t>(vals.size() * vals.size()), -1);
            }
        }
        // Comparisons, classes and negation by index, so enumeration does no arithmetic.
        for (const IEEEFloat& a : vals.v) {
            for (const IEEEFloat& b : vals.v) {
                lt.push_back(a < b);
                le.push_back(a <= b);
                eq.push_back(a == b);
            }
            // holds() reads these flags by position, 0 for NaN up to 4 for subnormal, so the order
            // must match its switch.
            classes.push_back({a.is_nan(), a.is_inf(), a.is_zero(), a.is_normal(), a.is_subnormal()});
            IEEEFloat n = a;
            n.self_neg();
            negation.push_back(vals.index(n));
        }
    }

    // Linear search over the three variables. The result -1 tells value() that the term is
    // something else to evaluate; compile() does not check for it, so it must be given bounds on
    // the variables alone.
    int var_index(const Term_* t) const
    {
        for (std::size_t i = 0; i < vars.size(); ++i) {
            if (vars[i] == t) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int rounding(const Term_* t) const
    {
        const Symbol* s = t->get_symbol();
        if (tm.is_fprounding_even(s)) {
            return 0;
        }
        if (tm.is_fprounding_zero(s)) {
            return 1;
        }
        if (tm.is_fprounding_plus_inf(s)) {
            return 2;
        }
        if (tm.is_fprounding_minus_inf(s)) {
            return 3;
        }
        // Any symbol that is not one of the four constants is taken to be r, whose value is the
        // mode being enumerated.
        return mode;
    }

    // Evaluates a term bottom-up to a value index: a variable comes from at, a numeral from its
    // cache, and an operation from the values of its children. Results of operations are memoised
    // by operand values and not by term, so different terms with the same operator share entries.
    int value(const Term_* t)
    {
        const int vi = var_index(t);
        if (vi >= 0) {
            return at[static_cast<std::size_t>(vi)];
        }
        auto known = numerals.find(t);
        if (known != numerals.end()) {
            return known->second;
        }
        QNumber bits;
        if (tm.is_number(t->get_symbol(), &bits)) {
            return numerals[t] = vals.index(IEEEFloat::from_bits(bits, vals.f));
        }
        const SymbolTag::tag tag = tm.get_tag(t->get_symbol());
        if (tag == SymbolTag::FP_NEG) {
            return negation[static_cast<std::size_t>(value(t->get_child(0)))];
        }
        // These numbers select the row of table and the case in the switch below; a tag other than
        // the first three counts as division.
        const int op = tag == SymbolTag::FP_ADD ? 0 : tag == SymbolTag::FP_SUB ? 1 : tag == SymbolTag::FP_MUL ? 2 : 3;
        const int m = rounding(t->get_child(0));
        const int a = value(t->get_child(1)), b = value(t->get_child(2));
        // The left operand picks the row, which matters for subtraction and division: a = 14 and b
        // = 3 use slot 14 * 27 + 3 = 381. Both children are evaluated before the slot is taken.
        int& res = table[op][m][static_cast<std::size_t>(a * vals.size() + b)];
        if (res < 0) {
            // Works on a copy, because the rounding mode is set on the left operand and the
            // operation overwrites it; the entries of vals.v must stay as they are.
            IEEEFloat u = vals.v[static_cast<std::size_t>(a)];
            u.set_rounding_mode(modes[m]);
            const IEEEFloat& w = vals.v[static_cast<std::size_t>(b)];
            switch (op) {
            case 0: u += w; break;
            case 1: u -= w; break;
            case 2: u *= w; break;
            default: u /= w; break;
            }
            res = vals.index(u);
        }
        return res;
    }

    // A bound by variable position and value index, so enumeration does no conversions.
    struct Bound {
        // Position in vars, which is also the position in at.
        std::size_t var;
        bool lower;
        int v;
    };

    Bound compile(const FpBoundElement& e) const
    {
        return {static_cast<std::size_t>(var_index(e.term())), e.is_lower(), vals.index(e.value)};
    }

    // Comparing indices is enough because they follow the packed order. NaN is the smallest, so a
    // lower bound at index 0 excludes nothing, while a lower bound at index 1 excludes just NaN.
    bool holds(const Bound& b) const { return b.lower ? at[b.var] >= b.v : at[b.var] <= b.v; }

    // c is a literal, or the clause of the given bounds.
    bool holds(const FpConstraint& c, const std::vector<Bound>& clause)
    {
        // For a clause the truth comes from the compiled bounds, which the caller must have built
        // from this same c; an empty clause is false. For a literal the second argument is
        // ignored.
        if (dynamic_cast<const FpBoundsConstraint*>(&c) != nullptr) {
            for (const Bound& b : clause) {
                if (holds(b)) {
                    return true;
                }
            }
            return false;
        }
        const TheoryLit lit = static_cast<const FpTLitConstraint&>(c).lit;
        const Term_* atom = lit.atom();
        const std::size_t a = static_cast<std::size_t>(value(atom->get_child(0)));
        // Kept lazy because the class predicates have one child; reading child 1 is right for the
        // binary atoms alone. The offset matches the order in which the constructor filled lt, le
        // and eq.
        auto pair = [&]() { return a * vals.v.size() + static_cast<std::size_t>(value(atom->get_child(1))); };
        bool res = false;
        switch (tm.get_tag(atom->get_symbol())) {
        case SymbolTag::FP_LT: res = lt[pair()]; break;
        case SymbolTag::FP_LE: res = le[pair()]; break;
        case SymbolTag::FP_EQ: res = eq[pair()]; break;
        // Term equality compares identity, not IEEE equality: NaN equals NaN, and -0 at 13 differs
        // from +0 at 14. FP_EQ goes through the eq table instead.
        case SymbolTag::EQ: res = a == static_cast<std::size_t>(value(atom->get_child(1))); break;
        case SymbolTag::FP_ISNAN: res = classes[a][0]; break;
        case SymbolTag::FP_ISINF: res = classes[a][1]; break;
        case SymbolTag::FP_ISZERO: res = classes[a][2]; break;
        case SymbolTag::FP_ISNORMAL: res = classes[a][3]; break;
        default: res = classes[a][4]; break;
        }
        // Inequality of two booleans acts as exclusive or, flipping the result for a negated
        // literal.
        return res != lit.is_negated();
    }

    const Term_* operand(int depth)
    {
        // At depth 0 the draw stays below 5, so the result is a variable or a numeral and the
        // recursion ends. At depth 1 the odds are 3 in 8 for a variable, 2 for a numeral, 1 for a
        // negation and 2 for an operation.
        const unsigned k = rng() % (depth > 0 ? 8 : 5);
        if (k < 3) {
            return vars[rng() % vars.size()];
        }
        if (k < 5) {
            // Adding 1 skips index 0, so numerals are never NaN; they range over indices 1 to 26,
            // infinities and both zeros included.
            const IEEEFloat& v = vals.v[static_cast<std::size_t>(1 + rng() % static_cast<unsigned>(vals.size() - 1))];
            return tm.make_fp_bits_number(v.get_bits(), 2, 2);
        }
        if (k == 5) {
            return tm.make_fp_neg(operand(depth - 1));
        }
        // r is listed twice, so one operation in three on average rounds by the variable instead
        // of by a constant.
        const Term_* rms[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(), tm.make_fprounding_plus_inf(),
                              tm.make_fprounding_minus_inf(), r, r};
        const Term_* m = rms[rng() % 6];
        const Term_* a = operand(depth - 1);
        const Term_* b = operand(depth - 1);
        switch (rng() % 4) {
        case 0: return tm.make_fp_add(m, a, b);
        case 1: return tm.make_fp_sub(m, a, b);
        case 2: return tm.make_fp_mul(m, a, b);
        default: return tm.make_fp_div(m, a, b);
        }
    }

    // Makes one of nine predicates over operands of depth at most 1. Equality always has a plain
    // variable on its left side.
    const Term_* atom()
    {
        const Term_* a = operand(1);
        switch (rng() % 9) {
        case 0: return tm.make_fp_lt(a, operand(1));
        case 1: return tm.make_fp_le(a, operand(1));
        case 2: return tm.make_fp_equal(a, operand(1));
        case 3: return tm.make_equal(vars[rng() % vars.size()], a);
        case 4: return tm.make_fp_isnan(a);
        case 5: return tm.make_fp_isinf(a);
        case 6: return tm.make_fp_iszero(a);
        case 7: return tm.make_fp_isnormal(a);
        default: return tm.make_fp_issubnormal(a);
        }
    }

    FpBoundElement random_bound()
    {
        // Unlike the numerals of operand(), a bound may sit at NaN, since that is the lowest place
        // in the packed order.
        const IEEEFloat& v = vals.v[static_cast<std::size_t>(rng() % static_cast<unsigned>(vals.size()))];
        return FpBoundElement(rng() % 2 == 0, vars[rng() % vars.size()], v);
    }

    bool occurs(const Term_* v, const Term_* t) const
    {
        if (t == v) {
            return true;
        }
        for (std::size_t i = 0; i < t->get_arity(); ++i) {
            if (occurs(v, t->get_child(i))) {
                return true;
            }
        }
        return false;
    }

    bool occurs(const Term_* v, const FpConstraint& c) const
    {
        if (const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(&c)) {
            for (const FpBoundElement& e : *clause) {
                if (e.term() == v) {
                    return true;
                }
            }
            return false;
        }
        return occurs(v, static_cast<const FpTLitConstraint&>(c).lit.atom());
    }

    // The index range of t in el, the whole format when t has none.
    std::pair<int, int> range(const FpValueElement& el, const Term_* t) const
    {
        auto it = el.find(t);
        if (it == el.end() || !it->second.initialised()) {
            return {0, vals.size() - 1};
        }
        return {vals.index(it->second.lo()), vals.index(it->second.hi())};
    }

    // Calls f on every tuple of the box and every mode r may take.
    template <typename F> bool every(const std::vector<std::pair<int, int>>& box, const std::vector<int>& ms, F f)
    {
        at.assign(vars.size(), 0);
        for (std::size_t i = 0; i < box.size(); ++i) {
            if (box[i].second < box[i].first) {
                // An empty range leaves no tuple to check, so the claim holds vacuously.
                return true;
            }
            at[i] = box[i].first;
        }
        for (;;) {
            for (int m : ms) {
                mode = m;
                if (!f()) {
                    return false;
                }
            }
            std::size_t i = 0;
            // Positions at their upper end go back to their start and carry into the next one.
            // When all of them carry, i reaches the end and the enumeration is complete.
            while (i < box.size() && at[i] == box[i].second) {
                at[i] = box[i].first;
                ++i;
            }
            if (i == box.size()) {
                return true;
            }
            ++at[i];
        }
    }
};

TEST_F(AcdclSoundness, DeductionAndAbductionByEnumeration)
{
    int combo = 0, explained = 0;
    std::uint64_t searched = 0, widened = 0;
    for (int scenario = 0; scenario < 600; ++scenario) {
        FpIntervalDomain dom(&tm);
        FpBoundsTrail trail(dom);
        FpIntervalChoiceHeuristic choice(dom, trail);
        // A trail of strictly tightening, non-empty bounds; a prefix at level 0.
        const unsigned pushes = rng() % 7;
        const unsigned root_size = rng() % (pushes + 1);
        for (unsigned i = 0; i < pushes; ++i) {
            const FpBoundElement b = random_bound();
            FpValueInterval& iv = trail.values[b.term()];
            if (!iv.initialised()) {
                iv.init(&tm, b.term());
            }
            const bool tighter = b.is_lower() ? packed_lt(iv.lo(), b.value) : packed_lt(b.value, iv.hi());
            const bool crosses = b.is_lower() ? packed_lt(iv.hi(), b.value) : packed_lt(b.value, iv.lo());
            // Bounds that repeat or loosen the interval, or would empty it, are dropped, so the
            // trail may end up shorter than pushes.
            if (tighter && !crosses) {
                trail.push(dom.new_FpBoundElement(b.is_lower(), b.term(), b.value));
                if (i < root_size) {
                    // Taken from the trail and not from i, because dropped bounds add no element.
                    choice.root_size = trail.elements.size();
                }
            }
        }
        FpConstraint* c;
        if (rng() % 3 == 0) {
            // Mostly elements the trail falsifies, so that the clause propagates.
            FpBoundsConstraint* clause = new FpBoundsConstraint();
            for (unsigned n = 1 + rng() % 3; n > 0; --n) {
                const FpBoundElement b = random_bound();
                const std::pair<int, int> rg = range(trail.values, b.term());
                // All but the last element are made false on the current interval. With range
                // 5..20 an upper bound is drawn from indices 0..4; with 0..20 a lower bound comes
                // from 21 + (0..5), that is 21..26. A full range cannot be contradicted this way,
                // so the random bound is kept.
                if (n > 1 && rg.first > 0) {
                    const int below = static_cast<int>(rng() % static_cast<unsigned>(rg.first));
                    clause->push_back(FpBoundElement(false, b.term(), vals.v[static_cast<std::size_t>(below)]));
                } else if (n > 1 && rg.second < vals.size() - 1) {
                    const int above = rg.second + 1 + static_cast<int>(rng() % static_cast<unsigned>(vals.size() - 1 - rg.second));
                    clause->push_back(FpBoundElement(true, b.term(), vals.v[static_cast<std::size_t>(above)]));
                } else {
                    clause->push_back(b);
                }
            }
            c = clause;
        } else {
            c = new FpTLitConstraint(TheoryLit(atom(), rng() % 2 == 0));
        }
        // Frees the constraint at the end of the scenario, also when a failed ASSERT leaves the
        // test early.
        std::unique_ptr<FpConstraint> owner(c);
        std::vector<int> ms{0, 1, 2, 3};
        const bool fixed_rm = rng() % 2 == 0;
        const int rm_value = static_cast<int>(rng() % 4);
        // With r fixed, the enumeration must use that one mode, as the managers are told the same
        // value and may deduce more than holds for all four.
        if (fixed_rm) {
            ms = {rm_value};
        }

        FpIntervalDeductionManager dm(&logger, dom, static_cast<int>(rng() % 3));
        if (fixed_rm) {
            dm.set_rounding_value(r, modes[rm_value]);
        }
        std::vector<const FpBoundElement*> out;
        const bool ok = dm.deduce(trail, *c, out);
        // Variables the constraint does not mention take one value: nothing depends on them.
        std::vector<bool> used;
        for (const Term_* v : vars) {
            used.push_back(occurs(v, *c));
        }
        auto box_of = [&](const FpValueElement& el) {
            std::vector<std::pair<int, int>> b;
            for (std::size_t i = 0; i < vars.size(); ++i) {
                const std::pair<int, int> rg = range(el, vars[i]);
                // Pinning an unmentioned variable to its low end cuts the enumeration by up to a
                // factor of 27.
                b.push_back(used[i] ? rg : std::make_pair(rg.first, rg.first));
            }
            return b;
        };
        std::vector<std::pair<int, int>> box = box_of(trail.values);
        auto what = [&]() { return c->to_str() + " on\n" + trail.values.to_str(); };
        std::vector<Bound> clause_bounds;
        if (const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(c)) {
            for (const FpBoundElement& e : *clause) {
                clause_bounds.push_back(compile(e));
            }
        }
        std::vector<Bound> deduced;
        for (const FpBoundElement* d : out) {
            deduced.push_back(compile(*d));
        }
        // Goes through the solutions of c inside the trail's box. Each must satisfy all deduced
        // bounds, and if deduce() reported a conflict there must be none at all.
        ASSERT_TRUE(every(box, ms, [&]() {
            if (!holds(*c, clause_bounds)) {
                return true;
            }
            for (std::size_t i = 0; i < deduced.size(); ++i) {
                if (!holds(deduced[i])) {
                    ADD_FAILURE() << "deduction " << out[i]->to_str() << " loses a solution of " << what();
                    return false;
                }
            }
            if (!ok) {
                ADD_FAILURE() << "refuted a satisfiable " << what();
            }
            return ok;
        }));

        // Explain every deduced bound, a weakening of it, or the conflict.
        std::vector<const FpBoundElement*> targets;
        if (!ok) {
            targets.push_back(dom.get_bottom());
        }
        for (const FpBoundElement* d : out) {
            targets.push_back(d);
            IEEEFloat weaker = d->value;
            weaker.packed_next(!d->is_lower());
            // A lower bound weakened to NaN would exclude nothing, so it is not worth explaining.
            // A weakened upper bound is used just when it is not NaN and has no sign.
            if (!(d->is_lower() ? weaker.is_nan() : (weaker.is_nan() || weaker.get_sign()))) {
                targets.push_back(dom.new_FpBoundElement(d->is_lower(), d->term(), weaker));
            }
        }
        for (const FpBoundElement* target : targets) {
            // The counter is read as mixed-radix digits and runs on across scenarios, so 96
            // targets in a row cover all settings. For example k = 77 = 1 + 4 + 24 + 48 gives gen
            // 1, root_gen 0, cheap 1, limit 0, unfair 1, root 1.
            const int k = combo++;
            const int gen = k % 2;
            const bool root_gen = (k / 2) % 2 == 1;
            const bool cheap = (k / 4) % 2 == 1;
            const int limit = (k / 8) % 3;
            const bool unfair = (k / 24) % 2 == 1;
            const bool root = (k / 48) % 2 == 1;
            FpIntervalAbductionManager am(&logger, dom, gen, root_gen, cheap, limit, unfair);
            if (fixed_rm) {
                am.set_rounding_value(r, modes[rm_value]);
            }
            std::vector<const FpBoundElement*> answer;
            am.abduce(choice, trail, trail.elements.size(), target, *c, root, answer);
            ++explained;
            // The manager is new for each target, so its counters cover this one call and can
            // simply be added up.
            searched += am.own_stats.search_generalizations;
            widened += am.own_stats.syntactic_generalizations;
            auto setting = [&]() {
                return "gen " + std::to_string(gen) + " root_gen " + std::to_string(root_gen) +
                                        " cheap " + std::to_string(cheap) + " limit " + std::to_string(limit) +
                                        " unfair " + std::to_string(unfair) + " root " + std::to_string(root) +
                       ", explaining " + target->to_str() + " by " + what();
            };
            FpValueElement answer_box;
            for (const FpBoundElement* e : answer) {
                FpValueInterval& cur = trail.values[e->term()];
                if (!cur.initialised()) {
                    cur.init(&tm, e->term());
                }
                // The trail's interval must already decide the element as true, which eval()
                // reports as 0; otherwise the explanation would rest on something the trail does
                // not say.
                EXPECT_EQ(cur.eval(*e), 0) << e->to_str() << " is not entailed by the trail; " << setting();
                // Intersects the answer's bounds into one interval per variable, keeping the
                // tightest when several fall on the same side.
                FpValueInterval& a = answer_box[e->term()];
                if (!a.initialised()) {
                    a.init(vals.f);
                }
                if (e->is_lower() && packed_lt(a.lo(), e->value)) {
                    a.lo() = e->value;
                } else if (!e->is_lower() && packed_lt(e->value, a.hi())) {
                    a.hi() = e->value;
                }
            }
            // The box now comes from the answer alone and not from the trail, so it is usually
            // wider. That makes the check below meaningful: these bounds together with c must
            // force the target by themselves.
            box = box_of(answer_box);
            // The bottom element has no variable to compile, so a placeholder stands in; the check
            // below tests for bottom before it would read goal.
            const Bound goal = target == dom.get_bottom() ? Bound{0, true, 0} : compile(*target);
            EXPECT_TRUE(every(box, ms, [&]() {
                if (!holds(*c, clause_bounds)) {
                    return true;
                }
                if (target != dom.get_bottom() && holds(goal)) {
                    return true;
                }
                std::string tuple;
                for (std::size_t i = 0; i < vars.size(); ++i) {
                    tuple += " " + vals.v[static_cast<std::size_t>(at[i])].to_str();
                }
                ADD_FAILURE() << "answer does not entail the bound at" << tuple << " mode " << mode << "; "
                              << setting();
                return false;
            }));
        }
    }
    // The search and the clause widening both did work.
    EXPECT_GT(explained, 400);
    EXPECT_GT(searched, 40u);
    EXPECT_GT(widened, 20u);
}

TEST_F(AcdclSoundness, SearchAgreesWithEnumeration)
{
    // Random conjunctions of literals with the rounding variable fixed: a
    // model satisfies every literal, a conflict alone has no solution, and
    // an answer of unsat means enumeration finds none.
    int sat_count = 0, unsat_count = 0;
    const std::vector<Bound> no_clause;
    for (int trial = 0; trial < 160; ++trial) {
        std::vector<std::pair<TheoryLit, unsigned long>> lits;
        for (unsigned n = 1 + rng() % 4; n > 0; --n) {
            lits.push_back({TheoryLit(atom(), rng() % 2 == 0), lits.size()});
        }
        const int m = static_cast<int>(rng() % 4);
        std::vector<std::pair<int, int>> whole(vars.size(), {0, vals.size() - 1});
        auto satisfiable = [&](const std::vector<TheoryLit>& ls) {
            // Satisfiable means that not every tuple breaks some literal. The callback returns
            // false on a tuple where all literals hold, which ends the enumeration at the first
            // solution. An empty list counts as satisfiable.
            return !every(whole, {m}, [&]() {
                for (TheoryLit l : ls) {
                    if (!holds(FpTLitConstraint(l), no_clause)) {
                        return true;
                    }
                }
                return false;
            });
        };
        std::vector<TheoryLit> all;
        for (const auto& l : lits) {
            all.push_back(l.first);
        }
        const bool expect = satisfiable(all);
        FpAcdclOptions options;
        options.conflict_generalization = trial % 4;
        options.single_generalization_limit = (trial / 4) % 3;
        options.generalization_fair = (trial / 12) % 2 == 0;
        // Tied to the same low digits as conflict_generalization: proofs are on when trial % 4 is
        // 0 or 1, so the proof check further down runs with setting 1. Trial 17, for example, has
        // generalization 1, limit 1, fair off and proofs on.
        options.proofs = (trial / 2) % 2 == 0;
        FpDecDepManager deps(&tm);
        for (const auto& l : lits) {
            // Every atom is registered and its literal made active before the search is built on
            // deps.
            deps.tell_atom(l.first.atom());
            deps.active.insert(l.first);
        }
        FpAcdclSearch search(&logger, &tm, deps, options);
        const Term_* constants[] = {tm.make_fprounding_even(), tm.make_fprounding_zero(),
                                    tm.make_fprounding_plus_inf(), tm.make_fprounding_minus_inf()};
        // The mode and its term are both picked by m, so they name the same rounding;
        // satisfiable() enumerates with that m as well.
        search.set_rounding_value(r, modes[m], constants[m]);
        const bool sat = search.run(lits);
        // Restarts after 10, 15, 22, ... learnt constraints.
        std::uint64_t restarts = 0;
        // The numbers in the comment above are gaps, so the totals are 10, 25, 47 and so on. With
        // 30 learnt constraints the loop counts 2 restarts. The step is cut to a whole number,
        // 22.5 to 22, before it is added.
        for (std::uint64_t step = 10, total = 10; total <= search.engine.counters.learnt;
             step = static_cast<std::uint64_t>(static_cast<double>(step) * 1.5), total += step) {
            ++restarts;
        }
        EXPECT_EQ(search.engine.counters.restarts, restarts) << search.engine.counters.learnt;
        std::string text;
        for (TheoryLit l : all) {
            text += FpTLitConstraint(l).to_str() + "\n";
        }
        ASSERT_EQ(sat, expect) << "generalization " << options.conflict_generalization << " rm " << m << "\n" << text;
        if (sat) {
            ++sat_count;
            // Earlier enumeration left its own tuple in at, so it is reset first. A variable
            // absent from the model is then tested as index 0, NaN.
            at.assign(vars.size(), 0);
            for (std::size_t i = 0; i < vars.size(); ++i) {
                auto it = search.model.find(vars[i]);
                if (it != search.model.end()) {
                    at[i] = vals.index(it->second);
                }
            }
            mode = m;
            for (TheoryLit l : all) {
                EXPECT_TRUE(holds(FpTLitConstraint(l), no_clause)) << "model fails " << FpTLitConstraint(l).to_str();
            }
            continue;
        }
        ++unsat_count;
        EXPECT_FALSE(search.conflict.empty());
        // The conflict is enumerated on its own, without the other literals, so a reduction that
        // dropped a needed literal shows up here.
        EXPECT_FALSE(satisfiable(search.conflict)) << "conflict is satisfiable\n" << text;
        if (options.proofs && options.conflict_generalization != 0) {
            FpIntervalProof* proof = search.proof_manager.get_unsat_proof();
            ASSERT_NE(proof, nullptr);
            EXPECT_TRUE(search.proof_manager.debug_check_unsat_proof(proof, nullptr)) << text;
        }
        if (options.conflict_generalization == 0) {
            EXPECT_EQ(search.conflict.size(), all.size()); // without analysis every literal is used
        }
    }
    // Both outcomes must occur often enough among the 160 trials, or one branch of the checks
    // above would go almost unused.
    EXPECT_GT(sat_count, 20);
    EXPECT_GT(unsat_count, 20);
}

} // namespace
