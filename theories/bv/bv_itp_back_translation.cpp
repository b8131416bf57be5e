// From an integer formula over the encoder's variables back to a bit-vector
// formula: each variable becomes the term it stands for, each arithmetic
// operator a bit-vector one as wide as its widest operand, and a numeral
// takes the width of its translated siblings. The result is not exact
// (integers do not wrap); its user checks it. A part with no bit-vector
// counterpart (an operator outside the table, a variable the map does not
// hold, a numeral with no width, a floor with no divisor) makes the whole
// translation null, never a term with a hole in it.
#include "foundation/bvnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/bv/bv_itp_lia_encoder.h"

namespace bron {
namespace bv {
namespace lazy {

namespace {

class BackTranslation {
public:
    BackTranslation(BvLiaEncoder* e, TermManager* s, TermManager* d, bool u) : enc(e), src(s), dst(d), is_unsigned(u)
    {
    }

    Term_ const* run(Term_ const* root)
    {
        if (is_numeral(root)) {
            return nullptr; // no sibling gives it a width
        }
        std::vector<std::pair<Term_ const*, bool>> stack{{root, false}};
        while (!stack.empty()) {
            auto top = stack.back();
            Term_ const* u = top.first;
            if (memo.find(u) != memo.end()) {
                stack.pop_back();
                continue;
            }
            if (!top.second) {
                stack.back().second = true;
                if (u->get_symbol() == dst->get_floor_symbol()) {
                    floors.push_back(u);
                }
                for (std::size_t i = u->get_arity(); i-- > 0;) {
                    Term_ const* c = u->get_child(i);
                    if (!is_numeral(c) && memo.find(c) == memo.end()) {
                        stack.push_back({c, false});
                    }
                }
                continue;
            }
            stack.pop_back();
            Term_ const* r = translate(u);
            if (!floors.empty() && floors.back() == u) {
                floors.pop_back();
            }
            if (r == nullptr) {
                return nullptr;
            }
            memo[u] = r;
        }
        return memo[root];
    }

private:
    bool is_numeral(Term_ const* t) const { return t->get_arity() == 0 && dst->is_number(t->get_symbol(), nullptr); }

    std::size_t width(Term_ const* t) const { return enc->get_width(t); }

    // q reduced into w bits.
    static QNumber reduce(QNumber const& q, std::size_t w)
    {
        QNumber top;
        BVNumber::pow2(w, &top);
        if (q < top) {
            return q;
        }
        QNumber quot;
        QNumber rem;
        q.divmod(top, quot, rem);
        return rem;
    }

    // A numeral operand of u, w bits wide; null without a width or a floor for its denominator.
    Term_ const* numeral(Term_ const* t, std::size_t w)
    {
        QNumber q;
        dst->is_number(t->get_symbol(), &q);
        if (w == 0) {
            return nullptr;
        }
        if (!q.is_integral()) {
            if (floors.empty()) {
                return nullptr;
            }
            divisors.insert({floors.back(), q.get_den()});
            q = q.get_num();
        }
        const bool negative = q.sign() < 0;
        Term_ const* n = src->make_bv_number(reduce(abs(q), w), w);
        return negative ? src->make_bv_sub(src->make_bv_number(QNumber(0), w), n) : n;
    }

    Term_ const* translate(Term_ const* u)
    {
        Symbol const* s = u->get_symbol();
        if (u->get_arity() == 0 && dst->is_constant(s)) {
            auto found = enc->get_var_map().find(u);
            return found == enc->get_var_map().end() ? nullptr : found->second;
        }
        // The operands: the non-numerals first, then the numerals at the
        // width of the first operand that has one.
        std::vector<Term_ const*> r(u->get_arity(), nullptr);
        std::size_t w_sib = 0;
        for (std::size_t i = 0; i < r.size(); ++i) {
            Term_ const* c = u->get_child(i);
            if (!is_numeral(c)) {
                r[i] = memo[c];
                if (w_sib == 0) {
                    w_sib = width(r[i]);
                }
            }
        }
        for (std::size_t i = 0; i < r.size(); ++i) {
            Term_ const* c = u->get_child(i);
            if (is_numeral(c) && (r[i] = numeral(c, w_sib)) == nullptr) {
                return nullptr;
            }
        }
        const std::size_t w = r.empty() ? 0 : std::max(width(r[0]), r.size() > 1 ? width(r[1]) : 0);
        auto ext = [&](Term_ const* t) { return enc->extend(t, w, is_unsigned); };
        auto both_bv = [&]() { return r.size() == 2 && width(r[0]) > 0 && width(r[1]) > 0; };
        switch (dst->get_tag(s)) {
        case SymbolTag::TRUE:
            return src->make_true();
        case SymbolTag::FALSE:
            return src->make_false();
        case SymbolTag::AND:
            return r.size() == 2 ? src->make_and(r[0], r[1]) : nullptr;
        case SymbolTag::OR:
            return r.size() == 2 ? src->make_or(r[0], r[1]) : nullptr;
        case SymbolTag::IFF:
            return r.size() == 2 ? src->make_iff(r[0], r[1]) : nullptr;
        case SymbolTag::NOT:
            return src->make_not(r[0]);
        case SymbolTag::PLUS:
            return both_bv() ? src->make_bv_add(ext(r[0]), ext(r[1])) : nullptr;
        case SymbolTag::TIMES:
            return both_bv() ? src->make_bv_mul(ext(r[0]), ext(r[1])) : nullptr;
        case SymbolTag::LEQ:
            if (!both_bv()) {
                return nullptr;
            }
            return is_unsigned ? src->make_bv_ule(ext(r[0]), ext(r[1])) : src->make_bv_sle(ext(r[0]), ext(r[1]));
        case SymbolTag::EQ:
            if (r.size() != 2 || (width(r[0]) == 0) != (width(r[1]) == 0)) {
                return nullptr;
            }
            return w == 0 ? src->make_iff(r[0], r[1]) : src->make_equal(ext(r[0]), ext(r[1]));
        case SymbolTag::ITE:
            return src->make_term_ite(r[0], r[1], r[2]);
        case SymbolTag::FLOOR: {
            auto d = divisors.find(u);
            if (d == divisors.end() || width(r[0]) == 0) {
                return nullptr;
            }
            Term_ const* n = src->make_bv_number(reduce(d->second, w), w);
            divisors.erase(u);
            return is_unsigned ? src->make_bv_udiv(r[0], n) : src->make_bv_sdiv(r[0], n);
        }
        case SymbolTag::INT_MOD_CONGR: {
            QNumber m;
            dst->is_int_modular_congruence(s, &m);
            if (!both_bv()) {
                return nullptr;
            }
            QNumber top;
            BVNumber::pow2(w, &top);
            if (!(m < top)) {
                return src->make_equal(ext(r[0]), ext(r[1]));
            }
            Term_ const* n = src->make_bv_number(m, w);
            Term_ const* rem = is_unsigned ? src->make_bv_urem(ext(r[0]), n) : src->make_bv_srem(ext(r[0]), n);
            return src->make_equal(rem, ext(r[1]));
        }
        default:
            return nullptr;
        }
    }

    BvLiaEncoder* enc;
    TermManager* src;
    TermManager* dst;
    bool is_unsigned;
    hsh::HashMap<Term_ const*, Term_ const*> memo;
    hsh::HashMap<Term_ const*, QNumber> divisors;
    std::vector<Term_ const*> floors;
};

} // namespace

Term_ const* BvLiaEncoder::make_bv(Term_ const* t, bool is_unsigned)
{
    return BackTranslation(this, src, dst, is_unsigned).run(t);
}

} // namespace lazy
} // namespace bv
} // namespace bron
