// The operators other than term if-then-else that the theory solvers leave
// to preprocessing. Each keeps its term in the formula and adds the
// constraints that pin down its value.
#include "preprocess/operator_encoders.h"

#include "foundation/bvnumber.h"
#include "preprocess/term_ite_encoder.h"
#include "terms/term_manager.h"

namespace bron {

namespace {

// The Int constant "." + word + id of t; the same term gives the same one.
const Term_* fresh_int(TermManager* m, FreshSymbols& fresh, std::ostringstream& names, const char* word,
                       const Term_* t, hsh::HashSet<const Term_*>& added)
{
    // The stream is reused between calls, so the text of the previous name is cleared first. The
    // term's id keeps the names of different terms apart.
    names.str("");
    names << '.' << word << t->get_id();
    const Term_* k = m->make_constant(fresh.declare(m, names.str(), m->get_integer_type()));
    added.insert(k);
    return k;
}

std::size_t bv_width(TermManager* m, const Term_* t)
{
    std::size_t w = 0;
    m->is_bv_type(t->get_symbol()->get_output_type(), &w);
    return w;
}

bool is_ite(TermManager* m, const Term_* t)
{
    return m->is_term_ite(t->get_symbol(), nullptr);
}

// The unsigned value of the bit-vector T of width w as an integer term:
// the sum of ite(bit i = 1, 2^i, 0), each ite encoded on the spot since the
// constraints are not walked.
const Term_* mksum(TermManager* m, const Term_* T, unsigned long w, std::vector<const Term_*>& constraints,
                   hsh::HashSet<const Term_*>&)
{
    // For w = 3 and T = 101 the summands are 1, 0 and 4, so the sum is 5. A width of 0 leaves the
    // numeral 0.
    const Term_* sum = m->make_number(QNumber(0));
    const Term_* one = m->make_bv_number(QNumber(1), 1);
    const Term_* zero = m->make_number(QNumber(0));
    QNumber weight;
    for (unsigned long i = 0; i < w; ++i) {
        BVNumber::pow2(i, &weight);
        const Term_* bit = m->make_bv_extract(i, i, T);
        const Term_* set = m->make_equal(bit, one);
        const Term_* b = m->make_term_ite(set, m->make_number(weight), zero);
        // When the bit's test folds, for instance for a literal T, the result need not be an
        // if-then-else and then has nothing to encode.
        if (is_ite(m, b)) {
            TermIteEncoder::encode_ite(m, b, constraints);
        }
        sum = m->make_plus(sum, b);
    }
    return sum;
}

} // namespace

bool IntModCongrEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                    hsh::HashSet<const Term_*>& added)
{
    // The modulus k is read from the symbol of t, which says that x and y are congruent modulo k.
    // X is the unbounded, possibly negative quotient and Y the remainder that separates x from y
    // when t is false.
    m->is_int_modular_congruence(t->get_symbol(), &modulus);
    const Term_* x = t->get_child(0);
    const Term_* y = t->get_child(1);
    const Term_* X = fresh_int(m, fresh, names, "int_mod_x_", t, added);
    const Term_* Y = fresh_int(m, fresh, names, "int_mod_y_", t, added);
    const Term_* nX = m->make_times(m->make_number(modulus), X);
    const Term_* s = m->make_plus(y, nX);
    const Term_* not_t = m->make_not(t);
    // If t holds, x = y + k * X. With k = 5, x = 13 and y = 3 this is met by X = 2.
    constraints.push_back(m->make_or(not_t, m->make_equal(x, s)));
    const Term_* shifted = m->make_plus(Y, s);
    // If t is false, x = y + k * X + Y. With k = 5, x = 14 and y = 3 this is met by X = 2 and Y =
    // 1.
    constraints.push_back(m->make_or(t, m->make_equal(x, shifted)));
    // The bounds 1 <= Y <= k - 1 keep the remainder from being a multiple of k, without which the
    // false case could also describe congruent numbers. They need no guard: when t holds, the
    // clause with Y is already satisfied.
    constraints.push_back(m->make_leq(m->make_number(QNumber(1)), Y));
    constraints.push_back(m->make_leq(Y, m->make_number(modulus - QNumber(1))));
    return true;
}

bool FloorEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                              hsh::HashSet<const Term_*>&)
{
    const Term_* x = t->get_child(0);
    // With t <= x and x < t + 1 exactly one integer is left for t. For x = -2.5 it is -3: -2 fails
    // the first bound and -4 the second.
    constraints.push_back(m->make_leq(t, x));
    const Term_* next = m->make_plus(t, m->make_number(QNumber(1)));
    constraints.push_back(m->make_not(m->make_leq(next, x)));
    return true;
}

bool TimesIteEncoder::collect_terminals(TermManager* m, const Term_* ite, std::vector<const Term_*>& paths,
                                        std::vector<const Term_*>& leaves)
{
    // Two parallel stacks hold the terms still to visit and the condition under which each is
    // reached. For ite(c, 2, ite(d, 3, 4)) the result pairs 4 with ~c & ~d, 3 with ~c & d, and 2
    // with c. The conditions exclude each other and together cover every case.
    std::vector<const Term_*> terms;
    std::vector<const Term_*> conds;
    hsh::HashSet<const Term_*> seen;
    const Term_* c = ite->get_child(0);
    terms.push_back(ite->get_child(1));
    conds.push_back(c);
    terms.push_back(ite->get_child(2));
    conds.push_back(m->make_not(c));
    while (!terms.empty()) {
        const Term_* u = terms.back();
        const Term_* path = conds.back();
        terms.pop_back();
        conds.pop_back();
        if (is_ite(m, u)) {
            // An inner if-then-else reached a second time ends the attempt. Walking it once per
            // path could multiply the leaves exponentially; without sharing, n nested ones give n
            // + 1 leaves.
            if (!seen.insert(u).second) {
                return false;
            }
            const Term_* d = u->get_child(0);
            const Term_* then_path = m->make_and(path, d);
            terms.push_back(u->get_child(1));
            conds.push_back(then_path);
            const Term_* not_d = m->make_not(d);
            const Term_* else_path = m->make_and(path, not_d);
            terms.push_back(u->get_child(2));
            conds.push_back(else_path);
        } else if (u->get_arity() == 0 && m->is_number(u->get_symbol(), nullptr)) {
            paths.push_back(path);
            leaves.push_back(u);
        } else {
            // A leaf that is no numeral would leave a non-linear product. On failure paths and
            // leaves may be partly filled, so they count only when the result is true.
            return false;
        }
    }
    return true;
}

void TimesIteEncoder::add_axioms(TermManager* m, const Term_* t, const Term_* factor,
                                 const std::vector<const Term_*>& paths, const std::vector<const Term_*>& leaves,
                                 std::vector<const Term_*>& constraints)
{
    // Each path implies t = leaf * factor, linear in the factor because the leaf is a numeral. For
    // t = ite(c, 2, 3) * y this gives ~c | t = 2 * y and c | t = 3 * y.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Term_* off_path = m->make_not(paths[i]);
        const Term_* value = m->make_times(leaves[i], factor);
        constraints.push_back(m->make_or(off_path, m->make_equal(t, value)));
    }
}

bool TimesIteEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                 hsh::HashSet<const Term_*>&)
{
    if (t->get_arity() != 2) {
        return false;
    }
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    // When a is no if-then-else, first is b whatever b is, so it is tested again below.
    const Term_* first = is_ite(m, a) ? a : b;
    const Term_* other = first == a ? b : a;
    std::vector<const Term_*> paths;
    std::vector<const Term_*> leaves;
    if (is_ite(m, first) && collect_terminals(m, first, paths, leaves)) {
        add_axioms(m, t, other, paths, leaves, constraints);
        // With two if-then-else factors, t is also described through the leaves of the second,
        // this time with the first as the factor. The lists still hold the first one's paths and
        // must be emptied before.
        if (is_ite(m, other)) {
            paths.clear();
            leaves.clear();
            if (collect_terminals(m, other, paths, leaves)) {
                add_axioms(m, t, first, paths, leaves, constraints);
            }
        }
    }
    // Products stay in the formula even for interpolation.
    return false;
}

bool IntToBvEncoder::operator()(TermManager* m, const Term_* T, std::vector<const Term_*>& constraints,
                                hsh::HashSet<const Term_*>& added)
{
    std::size_t w = bv_width(m, T);
    const Term_* x = T->get_child(0);
    const Term_* pos = m->make_leq(m->make_number(QNumber(0)), x);
    // Y counts the multiples of 2^w that the conversion drops. One constant serves both signs of
    // x, as only one of the two cases applies at a time.
    const Term_* Y = fresh_int(m, fresh, names, "int2bv_y_", T, added);
    constraints.push_back(m->make_leq(m->make_number(QNumber(0)), Y));
    // s1 is the unsigned value of T and s2 that of its two's complement negation. For w = 3, x =
    // 13 gives T = 101 and 13 = 5 + 8 * 1; x = -3 also gives T = 101, whose negation is 011, and 3
    // = 3 + 8 * 0.
    const Term_* s1 = mksum(m, T, w, constraints, added);
    const Term_* s2 = mksum(m, m->make_bv_neg(T), w, constraints, added);
    QNumber modulus;
    BVNumber::pow2(w, &modulus);
    const Term_* KY = m->make_times(m->make_number(modulus), Y);
    const Term_* e1 = m->make_equal(x, m->make_plus(s1, KY));
    const Term_* minus_x = m->make_times(m->make_number(QNumber(-1)), x);
    const Term_* e2 = m->make_equal(minus_x, m->make_plus(s2, KY));
    // When the sign test folds to a constant, as for a literal x, the clause of the impossible
    // case would hold trivially and is not added.
    if (pos != m->make_false()) {
        constraints.push_back(m->make_or(m->make_not(pos), e1));
    }
    if (pos != m->make_true()) {
        constraints.push_back(m->make_or(pos, e2));
    }
    return true;
}

bool IntFromBvEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                  hsh::HashSet<const Term_*>& added)
{
    const Term_* T = t->get_child(0);
    std::size_t w = bv_width(m, T);
    // The width test keeps w - 1 from wrapping around; a signed vector of width 0 takes the
    // unsigned branch, where its sum is 0.
    if (tag == SymbolTag::INT_FROM_SBV && w > 0) {
        const Term_* top = m->make_bv_extract(w - 1, w - 1, T);
        const Term_* sign = m->make_equal(top, m->make_bv_number(QNumber(1), 1));
        const Term_* s1 = mksum(m, T, w, constraints, added);
        // A set sign bit means t = -(unsigned value of -T). For w = 3, T = 101 gives -3. The
        // minimum 100 is its own negation with unsigned value 4, and so gives -4 as it should.
        const Term_* s2 = mksum(m, m->make_bv_neg(T), w, constraints, added);
        if (sign != m->make_true()) {
            constraints.push_back(m->make_or(sign, m->make_equal(t, s1)));
        }
        if (sign != m->make_false()) {
            const Term_* not_sign = m->make_not(sign);
            const Term_* negative = m->make_times(m->make_number(QNumber(-1)), s2);
            constraints.push_back(m->make_or(not_sign, m->make_equal(t, negative)));
        }
    } else {
        constraints.push_back(m->make_equal(t, mksum(m, T, w, constraints, added)));
    }
    return true;
}

const Symbol* BvDivEncoder::get_uf_div(TermManager* m, unsigned long w)
{
    // The reference is to the map's entry, null on first use, so assigning f also stores the
    // function. All terms of one width given to this encoder share it.
    const Symbol*& f = functions[w];
    if (f == nullptr) {
        const DataType* bv = m->get_bv_type(w);
        std::ostringstream name;
        name << ".uf." << SymbolTag::to_str(tag) << '.' << w;
        f = fresh.declare(m, name.str(), m->get_function_type({bv}, bv));
    }
    return f;
}

bool BvDivEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                              hsh::HashSet<const Term_*>&)
{
    const Term_* a = t->get_child(0);
    std::size_t w = bv_width(m, a);
    const Term_* z = m->make_equal(t->get_child(1), m->make_bv_number(QNumber(0), w));
    // Only a zero divisor is constrained here, by t = f(a): two divisions with equal dividends
    // then agree when both divisors are 0. For a divisor known to be nonzero the test folds to
    // false and no function is declared.
    if (z != m->make_false()) {
        const Symbol* f = get_uf_div(m, w);
        const Term_* not_z = m->make_not(z);
        const Term_* value = m->make_uninterpreted_function(f, {a});
        constraints.push_back(m->make_or(not_z, m->make_equal(t, value)));
    }
    // Divisions stay in the formula even for interpolation.
    return false;
}

const Symbol* FpMinMaxEncoder::get_uf_minmax(TermManager* m, unsigned long e, unsigned long s)
{
    // One function per format, taking both operands in order, so the results for (+0, -0) and (-0,
    // +0) may differ while equal operand pairs agree.
    const Symbol*& g = functions[IEEEFloat::format(e, s)];
    if (g == nullptr) {
        const DataType* fp = m->get_fp_type(e, s);
        std::ostringstream name;
        name << ".uf." << SymbolTag::to_str(tag) << '.' << e << '_' << s;
        g = fresh.declare(m, name.str(), m->get_function_type({fp, fp}, fp));
    }
    return g;
}

bool FpMinMaxEncoder::operator()(TermManager* m, const Term_* t, std::vector<const Term_*>& constraints,
                                 hsh::HashSet<const Term_*>&)
{
    const Term_* a = t->get_child(0);
    const Term_* b = t->get_child(1);
    IEEEFloat::format f;
    m->is_fp_type(a->get_symbol()->get_output_type(), &f);
    // This must be the equality that tells +0 from -0, not the IEEE comparison, which takes them
    // as equal. With both zero tests, z then holds exactly for zeros of opposite signs.
    const Term_* differ = m->make_not(m->make_equal(a, b));
    const Term_* a_zero = m->make_fp_iszero(a);
    const Term_* b_zero = m->make_fp_iszero(b);
    const Term_* z = m->make_and(differ, m->make_and(a_zero, b_zero));
    if (z == m->make_false()) {
        return false;
    }
    const Symbol* g = get_uf_minmax(m, f.exp_width, f.mant_width);
    const Term_* u = m->make_uninterpreted_function(g, {a, b});
    const Term_* not_z = m->make_not(z);
    constraints.push_back(m->make_or(not_z, m->make_equal(t, u)));
    // Without this, u could be a nonzero number where z holds; with it, t is left +0 or -0. It
    // needs no guard, as t is tied to u only under z.
    constraints.push_back(m->make_fp_iszero(u));
    return true;
}

} // namespace bron
