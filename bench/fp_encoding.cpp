// Floating point as bit-vectors: clauses per operator for Float32 and
// Float64 (cut-based and-inverter graphs, as the FP solvers blast), the time
// to encode and to bit-blast 10000 chained operations, and the exhaustive
// check of the tiny formats against IEEEFloat (every operand pair, operator
// and rounding mode), which is too slow for the sanitized test run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/ieee_float.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theories/bv/aig_word_clausifier.h"
#include "theories/fp/fp_encoder.h"

namespace {

using bron::IEEEFloat;
using bron::QNumber;
using bron::Term_;
using bron::TermManager;
using bron::bv::BvLit;

// Each benchmark builds a Setup, makes floating-point terms in its fpm manager and has enc
// translate them into bit-vector terms of bvm. Two of them then pass the translated root and its
// side constraints to an AigWordClausifier, which writes into this sink; the sink keeps no clause
// and only counts them. The exhaustive check stops before that step and compares the translated
// term itself with a value computed by IEEEFloat. Terms belong to the managers of one Setup, so
// nothing may be carried over to the next iteration.
struct CountingSink : bron::bv::ClauseSink {
    // Fresh literals are numbered upwards from 2, so this sink never hands out 0 or 1.
    BvLit next = 2;
    std::int64_t clauses = 0;
    BvLit new_atom() override { return next++; }
    // Answers no for every term and leaves the output untouched, so the clausifier never gets a
    // ready-made literal from here.
    bool get_proxy(Term_ const*, BvLit*) override { return false; }
    void add_clause() override
    {
        // The clause buffer comes from the base class. It is emptied after counting so that the
        // next clause starts from nothing and memory does not grow with the count.
        ++clauses;
        clause.clear();
    }
};

// The FP manager, the private BV manager with its simplifier, and the encoder.
struct Setup {
    // Member order matters: simpl and enc take the addresses of members declared above them, and
    // are therefore destroyed before those members.
    bron::Configuration conf;
    TermManager fpm;
    TermManager bvm;
    bron::StdTermSimplifier simpl{&bvm};
    bron::fp::FpBvEncoder enc{&fpm, &bvm, &conf.theory.fp};
    Setup()
    {
        // With type checks off, the callers must pass operands of matching formats themselves.
        fpm.typecheck_enabled = false;
        // The simplifier is attached before simplification is switched on, so bvm is never enabled
        // without one.
        bvm.simplifier = &simpl;
        bvm.simplification_enabled = true;
    }
    // Undoes the constructor in reverse. simpl is destroyed before bvm, so without this bvm would
    // be left holding a pointer to a dead simplifier during its own destruction.
    ~Setup()
    {
        bvm.simplification_enabled = false;
        bvm.simplifier = nullptr;
    }
    // e is the exponent width and s the stored mantissa width without the hidden bit, so Float32
    // is (8, 23).
    Term_ const* var(std::string const& name, std::size_t e, std::size_t s)
    {
        return fpm.make_constant(fpm.make_symbol(name, fpm.get_fp_type(e, s)));
    }
};

// The order carries meaning: values index op_names, ADD to RTI is the range the exhaustive check
// runs under every rounding mode, and NUM_OPS must stay last as the count.
enum Op { ADD, SUB, MUL, DIV, SQRT, RTI, FMIN, LT, FEQ, CAST, NUM_OPS };
const char* const op_names[] = {"add", "sub", "mul", "div", "sqrt", "roundToIntegral", "min", "lt", "eq", "cast"};

// Takes the union of all operands, and each operator uses what it needs: min, lt and eq ignore rm,
// while sqrt, roundToIntegral and cast ignore y. Only the cast reads e.
Term_ const* make_op(Setup& su, int op, Term_ const* rm, Term_ const* x, Term_ const* y, std::size_t e)
{
    TermManager& m = su.fpm;
    switch (op) {
    case ADD: return m.make_fp_add(rm, x, y);
    case SUB: return m.make_fp_sub(rm, x, y);
    case MUL: return m.make_fp_mul(rm, x, y);
    case DIV: return m.make_fp_div(rm, x, y);
    case SQRT: return m.make_fp_sqrt(rm, x);
    case RTI: return m.make_fp_round_to_int(rm, x);
    case FMIN: return m.make_fp_min(x, y);
    case LT: return m.make_fp_lt(x, y);
    case FEQ: return m.make_fp_equal(x, y);
    // CAST goes to the other standard format: an exponent width of 8 is widened to (11, 52),
    // anything else is narrowed to (8, 23).
    default: return e == 8 ? m.make_fp_cast(11, 52, rm, x) : m.make_fp_cast(8, 23, rm, x);
    }
}

// Clauses of one operator over variables: its encoding tied to a fresh
// result (or asserted, for a predicate) with its side constraints.
void clauses_per_operator(benchmark::State& state)
{
    int op = int(state.range(0));
    std::size_t e = state.range(1) == 32 ? 8 : 11, s = state.range(1) == 32 ? 23 : 52;
    bool symbolic = state.range(2) != 0;
    std::int64_t clauses = 0;
    bool blasted = true;
    for (auto _ : state) {
        Setup su;
        // In symbolic mode the rounding mode is a variable, so the encoding has to cover all modes
        // at once; with the constant it can be specialised to one.
        Term_ const* rm = symbolic ? su.fpm.make_constant(su.fpm.make_symbol("r", su.fpm.get_fprounding_type()))
                                   : su.fpm.make_fprounding_even();
        Term_ const* t = make_op(su, op, rm, su.var("x", e, s), su.var("y", e, s), e);
        // The type of z is read from the term and not from the operands, because a cast yields a
        // different format than it takes.
        Term_ const* atom = t->get_symbol()->get_output_type() == su.fpm.get_bool_type()
                                ? t
                                : su.fpm.make_equal(t, su.fpm.make_constant(su.fpm.make_symbol(
                                                           "z", t->get_symbol()->get_output_type())));
        // The encoder puts the constraints that its result depends on in this list. They are
        // blasted as well, or the count would miss part of the formula.
        std::vector<Term_ const*> side;
        Term_ const* enc = su.enc.get_bv_encoding(atom, &side);
        bron::bv::AigWordClausifier wc(&su.bvm, &su.conf.theory.fp.bv);
        CountingSink sink;
        try {
            wc.bit_blast(enc, &sink);
            for (Term_ const* c : side) {
                wc.bit_blast(c, &sink);
            }
        } catch (bron::Exception const&) {
            // The bit-blaster has no circuit for products and quotients yet.
            blasted = false;
        }
        clauses = sink.clauses;
    }
    // An exception can come after some clauses were already counted, so the partial count is
    // dropped and -1 is reported.
    state.counters["clauses"] = blasted ? double(clauses) : -1;
    state.SetLabel(std::string(op_names[op]) + (state.range(1) == 32 ? " Float32" : " Float64") +
                   (symbolic ? " symbolic mode" : " RNE") + (blasted ? "" : " (no circuit yet)"));
}
// CreateDenseRange includes its upper end, hence NUM_OPS - 1. Ten operators, two widths and two
// mode settings give 40 runs of one iteration each.
BENCHMARK(clauses_per_operator)
    ->ArgsProduct({benchmark::CreateDenseRange(0, NUM_OPS - 1, 1), {32, 64}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Additions (or minima) chained through their first operand: the time
// to encode the whole chain, then to bit-blast it.
void chained_operations(benchmark::State& state)
{
    int op = int(state.range(0));
    const int n = int(state.range(1));
    double encode_ms = 0, blast_ms = 0;
    std::int64_t clauses = 0;
    for (auto _ : state) {
        Setup su;
        Term_ const* rm = su.fpm.make_fprounding_even();
        Term_ const* acc = su.var("x0", 8, 23);
        for (int i = 0; i < n; ++i) {
            // Each step takes the previous result as x and a new variable as y, so the term nests
            // n deep and no two steps are the same.
            acc = make_op(su, op, rm, acc, su.var("y" + std::to_string(i), 8, 23), 8);
        }
        // The comparison gives the chain a Boolean root, which is what the clausifier is asked to
        // assert.
        Term_ const* atom = su.fpm.make_fp_lt(acc, su.var("bound", 8, 23));
        // The clock starts only after the terms are built. The benchmark's own time also includes
        // Setup and term building, which is why the two phases are reported as separate counters.
        auto t0 = std::chrono::steady_clock::now();
        std::vector<Term_ const*> side;
        Term_ const* enc = su.enc.get_bv_encoding(atom, &side);
        auto t1 = std::chrono::steady_clock::now();
        // Constructing the clausifier falls into the blasting time.
        bron::bv::AigWordClausifier wc(&su.bvm, &su.conf.theory.fp.bv);
        CountingSink sink;
        wc.bit_blast(enc, &sink);
        for (Term_ const* c : side) {
            wc.bit_blast(c, &sink);
        }
        auto t2 = std::chrono::steady_clock::now();
        encode_ms = std::chrono::duration<double, std::milli>(t1 - t0).count();
        blast_ms = std::chrono::duration<double, std::milli>(t2 - t1).count();
        clauses = sink.clauses;
    }
    state.counters["encode_ms"] = encode_ms;
    state.counters["blast_ms"] = blast_ms;
    state.counters["clauses"] = double(clauses);
    state.SetLabel(std::to_string(n) + " chained Float32 " + op_names[op]);
}
BENCHMARK(chained_operations)
    ->ArgsProduct({{ADD, FMIN}, {100, 1000, 10000}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Every operand pair of a tiny format under every operator and rounding
// mode, folded from numerals; mismatches against IEEEFloat are counted.
void exhaustive_tiny_format(benchmark::State& state)
{
    IEEEFloat::format f(state.range(0), state.range(1));
    std::int64_t checked = 0, mismatches = 0;
    for (auto _ : state) {
        Setup su;
        std::vector<IEEEFloat> values;
        bool nan_seen = false;
        // Walks all bit patterns of sign, exponent and mantissa. For (2, 1) that is 2^4 = 16
        // patterns, two of them NaN, which leaves 15 values.
        for (long p = 0; p < (1L << (1 + f.exp_width + f.mant_width)); ++p) {
            IEEEFloat v = IEEEFloat::from_bits(QNumber(p), f);
            // One NaN stands for all NaN patterns, as results are compared bit by bit and the
            // payload carries no meaning. The first one found is kept in the form self_nan gives
            // it.
            if (v.is_nan() && nan_seen) {
                continue;
            }
            nan_seen = nan_seen || v.is_nan();
            if (v.is_nan()) {
                v.self_nan();
            }
            values.push_back(v);
        }
        // The index rm picks a term here and is also cast to IEEEFloat::rounding_mode below, so
        // this order has to match that enumeration.
        Term_ const* modes[4] = {su.fpm.make_fprounding_even(), su.fpm.make_fprounding_zero(),
                                 su.fpm.make_fprounding_plus_inf(), su.fpm.make_fprounding_minus_inf()};
        auto num = [&](IEEEFloat const& v) { return su.fpm.make_fp_bits_number(v.get_bits(), f.exp_width, f.mant_width); };
        for (IEEEFloat const& x : values) {
            for (IEEEFloat const& y : values) {
                for (int rm = 0; rm < 4; ++rm) {
                    for (int op = ADD; op <= RTI; ++op) {
                        // Unary operators ignore y, so they run only for the first y. For (2, 1)
                        // this gives 15 * 2 * 4 = 120 checks, next to 225 * 4 * 4 = 3600 for the
                        // binary ones.
                        if ((op == SQRT || op == RTI) && !(y.same_bits(values[0]))) {
                            continue;
                        }
                        // The operators below work in place, so they act on a copy, and the
                        // rounding mode is set on that left operand.
                        IEEEFloat v = x;
                        v.set_rounding_mode(IEEEFloat::rounding_mode(rm));
                        switch (op) {
                        case ADD: v += y; break;
                        case SUB: v -= y; break;
                        case MUL: v *= y; break;
                        case DIV: v /= y; break;
                        case SQRT: v.sqrt(); break;
                        default: v = round(v); break;
                        }
                        // An operation may produce NaN with other bits than the chosen form, which
                        // would count as a false mismatch below.
                        if (v.is_nan()) {
                            v.self_nan();
                        }
                        std::vector<Term_ const*> side;
                        // The width argument can be 0 because only CAST reads it, and CAST is not
                        // among these operators.
                        Term_ const* r = su.enc.get_bv_encoding(make_op(su, op, modes[rm], num(x), num(y), 0), &side);
                        QNumber got;
                        ++checked;
                        // A result that did not fold to a numeral counts as a mismatch too, so the
                        // check also covers constant folding.
                        if (!su.bvm.is_number(r->get_symbol(), &got) || !(got == v.get_bits())) {
                            ++mismatches;
                        }
                    }
                }
                // These operators take no rounding mode, so once per pair is enough; modes[0] is
                // just a filler.
                for (int op : {FMIN, LT, FEQ}) {
                    std::vector<Term_ const*> side;
                    Term_ const* r = su.enc.get_bv_encoding(make_op(su, op, modes[0], num(x), num(y), 0), &side);
                    QNumber got;
                    bool ok;
                    if (op == FMIN) {
                        int c = bron::ieee_cmp(x, y);
                        // A NaN operand gives way to the other one, and the comparison result is
                        // used only when neither is NaN.
                        IEEEFloat pick = x.is_nan() ? y : y.is_nan() ? x : c <= 0 ? x : y;
                        // Zeros of either sign compare equal, so their sign is fixed separately:
                        // the expected zero is negative only when both operands are.
                        if (x.is_zero() && y.is_zero()) {
                            pick.self_zero(x.get_sign() && y.get_sign());
                        }
                        ok = su.bvm.is_number(r->get_symbol(), &got) && got == pick.get_bits();
                    } else {
                        bool expect = op == LT ? x < y : x == y;
                        // Predicates are compared by pointer, which relies on bvm having a single
                        // true and a single false term.
                        ok = r == (expect ? su.bvm.make_true() : su.bvm.make_false());
                    }
                    ++checked;
                    mismatches += ok ? 0 : 1;
                }
            }
        }
    }
    state.counters["checked"] = double(checked);
    state.counters["mismatches"] = double(mismatches);
    state.SetLabel("(" + std::to_string(f.exp_width) + "," + std::to_string(f.mant_width) + ") all pairs");
}
// The arguments are exponent and mantissa width. The last two formats have 8 bits in total, so up
// to 256 patterns and about 50000 to 63000 pairs each.
BENCHMARK(exhaustive_tiny_format)
    ->Args({2, 1})
    ->Args({2, 2})
    ->Args({3, 2})
    ->Args({3, 4})
    ->Args({5, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
