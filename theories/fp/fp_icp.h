#ifndef BRON_THEORIES_FP_FP_ICP_H
#define BRON_THEORIES_FP_FP_ICP_H

// Interval constraint propagation over the floating-point operations of a
// term network: projections narrow the interval of one term from the others
// until nothing changes, a round limit is reached or an interval empties.

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/ieee_float.h"
#include "foundation/logger.h"
#include "foundation/pool.h"
#include "theories/fp/fp_interval.h"
#include "theories/fp/fp_interval_domain.h"
#include "theory/theory_lit.h"

#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace bron {

class TermManager;

namespace fp {

// The propagation engine of the interval search; not re-entrant.
class FpIcp {
public:
    BRON_NESTED_ERROR(error);

    // The arithmetic operation of a conflict check or directed rounding.
    enum operation { OP_ADD = 0, OP_SUB = 1, OP_MUL = 2, OP_DIV = 3 };
    // A special value a term can be narrowed to.
    enum specialval { SV_NAN = 0, SV_PLUS_INF = 1, SV_MINUS_INF = 2, SV_PLUS_ZERO = 3, SV_MINUS_ZERO = 4 };

    // The counters of the engine; calls are counted by the owner.
    struct stats {
        std::uint64_t calls = 0;
        std::uint64_t attempts = 0;
        std::uint64_t propagations = 0;
    };

    // The operands of one projection.
    struct ProjData {
        const Term_* res;
        const Term_* arg1;
        const Term_* arg2;
        const Term_* rm;
    };

    // A projection: narrows one term of its data, returns it when it wrote, else null.
    using Proj = const Term_* (FpIcp::*)(const ProjData&);

    // One projection constraint.
    struct ProjConstr {
        Proj proj;
        ProjData data;
        TheoryLit lit;
        bool inverse;
    };

    // Hashes a projection by the bytes of its pointer.
    struct Hasher {
        std::uint64_t operator()(Proj p) const
        {
            std::uint64_t h = 0;
            std::memcpy(&h, &p, sizeof(h) < sizeof(p) ? sizeof(h) : sizeof(p));
            return h;
        }
    };

    // The order of a constraint list: direct before inverse, operations by result id.
    static bool ProjConstr_lt(const ProjConstr* p, const ProjConstr* q);

    // The integer argument has no effect.
    FpIcp(Logger* logger, FpIntervalDomain& domain, bool use_inverse, int unused);
    ~FpIcp();
    FpIcp(const FpIcp&) = delete;
    FpIcp& operator=(const FpIcp&) = delete;

    // Sets the chain limit of single-propagation mode (0 or less: none) and resets the chain.
    void set_single_propoagation_limit(int limit);
    // Records the known mode of a symbolic rounding-mode term.
    void set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode);
    // Checks c against the value element; false is a conflict. working() then holds the narrowed intervals.
    bool check_sat(FpValueElement& element, const FpConstraint& c, int max_rounds, bool single);
    // Whether c can propagate under the value element.
    bool is_unit(const FpValueElement& element, const FpConstraint& c) const;
    // Replaces the lower end of t's working interval.
    void set_lower(const Term_* t, const IEEEFloat& v);
    // Replaces the upper end of t's working interval.
    void set_upper(const Term_* t, const IEEEFloat& v);
    // Makes t only NaN (only_nan) or removes NaN from its lower end.
    void set_nan(const Term_* t, bool only_nan);
    // Gives t the canonical empty interval [s, +0].
    void set_empty(const Term_* t);
    // Narrows t to the special value v, or empties it when v is outside.
    const Term_* check_set_special(const Term_* t, specialval v);
    // With single-valued operands: empties t when the exact result is outside x, or narrows x to it.
    const Term_* check_op_conflict(operation op, const Term_* t, const ProjData& d, bool narrow);
    // The nearest value strictly beyond a op b with one operand stepped outwards, for every rounding mode.
    IEEEFloat theta_round(operation op, bool up, const IEEEFloat& a, const IEEEFloat& b, bool perturb_first);

    // The projections of the operations.
    const Term_* proj_add_direct(const ProjData& d);
    const Term_* proj_add_inv1(const ProjData& d);
    const Term_* proj_add_inv2(const ProjData& d);
    const Term_* proj_sub_direct(const ProjData& d);
    const Term_* proj_sub_inv1(const ProjData& d);
    const Term_* proj_sub_inv2(const ProjData& d);
    const Term_* proj_mul_direct(const ProjData& d);
    const Term_* proj_mul_inv1(const ProjData& d);
    const Term_* proj_mul_inv2(const ProjData& d);
    const Term_* proj_div_direct(const ProjData& d);
    const Term_* proj_div_inv1(const ProjData& d);
    const Term_* proj_div_inv2(const ProjData& d);
    const Term_* proj_cast_direct(const ProjData& d);
    const Term_* proj_cast_inv(const ProjData& d);
    const Term_* proj_neg_direct(const ProjData& d);
    const Term_* proj_neg_inv(const ProjData& d);
    // Square root, absolute value, minimum, maximum and rounding to an
    // integral value, which get no interval projections: on single-valued
    // operands (and a known mode) the result is narrowed to the folded value.
    const Term_* proj_fold_direct(const ProjData& d);
    // The projections of the comparison literals.
    const Term_* proj_eq_arg1(const ProjData& d);
    const Term_* proj_eq_arg2(const ProjData& d);
    const Term_* proj_eq_neg_arg1(const ProjData& d);
    const Term_* proj_eq_neg_arg2(const ProjData& d);
    const Term_* proj_fpeq_arg1(const ProjData& d);
    const Term_* proj_fpeq_arg2(const ProjData& d);
    const Term_* proj_fpeq_neg_arg1(const ProjData& d);
    const Term_* proj_fpeq_neg_arg2(const ProjData& d);
    const Term_* proj_lt_arg1(const ProjData& d);
    const Term_* proj_lt_arg2(const ProjData& d);
    const Term_* proj_lt_neg_arg1(const ProjData& d);
    const Term_* proj_lt_neg_arg2(const ProjData& d);
    const Term_* proj_le_arg1(const ProjData& d);
    const Term_* proj_le_arg2(const ProjData& d);
    const Term_* proj_le_neg_arg1(const ProjData& d);
    const Term_* proj_le_neg_arg2(const ProjData& d);
    // The projections of the classification literals.
    const Term_* proj_isnan(const ProjData& d);
    const Term_* proj_isnan_neg(const ProjData& d);
    const Term_* proj_isinf(const ProjData& d);
    const Term_* proj_isinf_neg(const ProjData& d);
    const Term_* proj_iszero(const ProjData& d);
    const Term_* proj_iszero_neg(const ProjData& d);
    const Term_* proj_issubnormal(const ProjData& d);
    const Term_* proj_issubnormal_neg(const ProjData& d);
    const Term_* proj_isnormal(const ProjData& d);
    const Term_* proj_isnormal_neg(const ProjData& d);
    const Term_* proj_isneg(const ProjData& d);
    const Term_* proj_isneg_neg(const ProjData& d);
    const Term_* proj_ispos(const ProjData& d);
    const Term_* proj_ispos_neg(const ProjData& d);

    // The comparison helpers: narrow one argument of arg1 < arg2 (or <=).
    const Term_* do_proj_lt_arg1(const ProjData& d, bool drop_nan);
    const Term_* do_proj_lt_arg2(const ProjData& d, bool drop_nan);
    const Term_* do_proj_le_arg1(const ProjData& d, bool drop_nan);
    const Term_* do_proj_le_arg2(const ProjData& d, bool drop_nan);
    // With a single-valued argument: empties z when -arg1 is outside res, or narrows res to it.
    const Term_* check_neg_conflict(const Term_* z, const ProjData& d, bool direct);
    // With a single-valued argument and a known mode: the same for the conversion.
    const Term_* check_cast_conflict(const Term_* z, const ProjData& d, bool direct);

    // The intervals the last check narrowed.
    const hsh::HashMap<const Term_*, FpValueInterval>& get_working() const { return working; }
    // The current interval of t: its working interval, else the value element's (initialised).
    FpValueInterval& current(const Term_* t);
    // The value element of the current check; set by check_sat, or by the caller for a direct projection.
    void set_element(FpValueElement* e)
    {
        element = e;
        clear_keeping_stacks(working, spare_stacks);
        ++check_number;
    }
    // The name of one of the 32 named projections, empty for any other.
    std::string proj_name(Proj p) const;
    // The propagation queue as last filled.
    const std::deque<ProjConstr*>& get_queue() const { return queue; }
    // Whether t is a leaf of the network: a variable, an uninterpreted application or a term not looked into.
    bool is_leaf(const Term_* t) const;

    stats* stats_ptr;

private:
    class ProjVisitor;
    friend class ProjVisitor;

    void init_propagation(TheoryLit lit);
    bool propagate(int max_rounds, bool single);
    // The working interval of t, created from its current interval.
    FpValueInterval& working_of(const Term_* t);
    ProjConstr* new_constr(Proj p, const ProjData& d, TheoryLit lit, bool inverse);
    // The mode of rm, or dflt when it is symbolic and unknown.
    IEEEFloat::rounding_mode resolve_rm(const Term_* rm, IEEEFloat::rounding_mode dflt) const;
    // A fresh special value of the format.
    static IEEEFloat make_special(const IEEEFloat::format& f, specialval v);
    const Term_* add_sub_direct(const ProjData& d, bool sub);
    // x - x, x * x and x / x: one operand twice, whose corners the general
    // projections would take apart (x - x over [1, 2] is a zero, not [-1, 1]).
    const Term_* sub_self_direct(const ProjData& d);
    const Term_* narrow_to(const Term_* t, const IEEEFloat& lo, const IEEEFloat& hi);
    const Term_* add_sub_inverse(const ProjData& d, operation op, const Term_* t, const Term_* o, int which);
    const Term_* mul_div_inverse(const ProjData& d, operation op, const Term_* t, const Term_* o, int which);
    const Term_* eq_neg(const ProjData& d);
    const Term_* neg_step(const ProjData& d, bool direct);

    Logger* logger;
    FpIntervalDomain& domain;
    TermManager* tm;
    bool use_inverse;
    FpValueElement* element = nullptr;
    hsh::HashMap<const Term_*, FpValueInterval> working;
    // The intervals current and working_of found in this check, direct-mapped
    // by term: projections ask for the same few terms over and over, and a
    // miss (or a slot of an earlier check) takes the two maps again.
    struct Found {
        const Term_* term = nullptr;
        FpValueInterval* interval = nullptr;
        std::uint64_t check = 0;
        bool is_working = false;
    };
    static const unsigned FOUND_SLOTS = 64;
    Found found[FOUND_SLOTS];
    // Numbers the checks (and direct projections' elements); a slot of another number is stale.
    std::uint64_t check_number = 1;
    Found& found_slot(const Term_* t)
    {
        return found[(reinterpret_cast<std::uintptr_t>(t) * UINT64_C(0x9E3779B97F4A7C15)) >> 58];
    }
    // Emptied stacks of earlier working intervals, for the next ones.
    std::vector<FpValueInterval> spare_stacks;
    hsh::HashMap<TheoryLit, std::vector<ProjConstr*>> lit_constraints;
    // The literals whose constraints are made (the atom's list alone does not tell).
    hsh::HashSet<TheoryLit> set_up;
    std::deque<ProjConstr*> queue;
    MemoryPool<pool_detail::block_size_for(sizeof(ProjConstr))> constr_pool;
    hsh::HashMap<Proj, std::string, Hasher> proj_names;
    hsh::HashMap<const Term_*, IEEEFloat::rounding_mode> rounding_values;
    // The last folding of each operation term: conflict generalisation asks
    // for the same operands over and over, and folding builds terms.
    struct Folding {
        IEEEFloat arg1, arg2;
        IEEEFloat::rounding_mode mode;
        bool folded; // else the operation gave no numeral
        IEEEFloat value;
    };
    hsh::HashMap<const Term_*, Folding> foldings;
    int single_limit = -1;
    const Term_* chain_term = nullptr;
    int chain_length = 0;
    stats own_stats;
    // Set by every write that moves an end; a write that moves nothing is no change.
    bool moved = false;
};

} // namespace fp
} // namespace bron

#endif
