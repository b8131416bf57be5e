// The propagation engine: constraints are made once per literal, the queue is
// refilled per check, and every round runs the whole queue (no wake-up lists),
// since both owners stop after one round anyway.

#include "theories/fp/fp_icp.h"

#include "foundation/sort.h"
#include "terms/symbol_tag.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"
#include "theories/fp/fp_packed.h"

namespace bron {
namespace fp {

namespace {

// Narrows the intervals of floating-point terms until a conflict, a fixpoint or a limit is
// reached. For a theory literal, init_propagation turns the atom and the operations below it into
// constraints, each a projection with its terms, and queues them for propagate to run. A bounds
// clause skips the queue and is handled by unit propagation in check_sat. Both paths read
// intervals through current and write them through set_lower and set_upper, which work on a copy,
// so the caller's element keeps its bounds. The working copies and the lookup slots are valid for
// one check only.
struct NamedProj {
    FpIcp::Proj proj;
    const char* name;
};

const NamedProj named_projs[] = {
    {&FpIcp::proj_add_direct, "proj_add_direct"},
    {&FpIcp::proj_add_inv1, "proj_add_inv1"},
    {&FpIcp::proj_add_inv2, "proj_add_inv2"},
    {&FpIcp::proj_sub_direct, "proj_sub_direct"},
    {&FpIcp::proj_sub_inv1, "proj_sub_inv1"},
    {&FpIcp::proj_sub_inv2, "proj_sub_inv2"},
    {&FpIcp::proj_mul_direct, "proj_mul_direct"},
    {&FpIcp::proj_mul_inv1, "proj_mul_inv1"},
    {&FpIcp::proj_mul_inv2, "proj_mul_inv2"},
    {&FpIcp::proj_div_direct, "proj_div_direct"},
    {&FpIcp::proj_div_inv1, "proj_div_inv1"},
    {&FpIcp::proj_div_inv2, "proj_div_inv2"},
    {&FpIcp::proj_cast_direct, "proj_cast_direct"},
    {&FpIcp::proj_cast_inv, "proj_cast_inv"},
    {&FpIcp::proj_neg_direct, "proj_neg_direct"},
    {&FpIcp::proj_neg_inv, "proj_neg_inv"},
    {&FpIcp::proj_fold_direct, "proj_fold_direct"},
    {&FpIcp::proj_eq_arg1, "proj_eq_arg1"},
    {&FpIcp::proj_eq_arg2, "proj_eq_arg2"},
    {&FpIcp::proj_eq_neg_arg1, "proj_eq_neg_arg1"},
    {&FpIcp::proj_eq_neg_arg2, "proj_eq_neg_arg2"},
    {&FpIcp::proj_fpeq_arg1, "proj_fpeq_arg1"},
    {&FpIcp::proj_fpeq_arg2, "proj_fpeq_arg2"},
    {&FpIcp::proj_fpeq_neg_arg1, "proj_fpeq_neg_arg1"},
    {&FpIcp::proj_fpeq_neg_arg2, "proj_fpeq_neg_arg2"},
    {&FpIcp::proj_lt_arg1, "proj_lt_arg1"},
    {&FpIcp::proj_lt_arg2, "proj_lt_arg2"},
    {&FpIcp::proj_lt_neg_arg1, "proj_lt_neg_arg1"},
    {&FpIcp::proj_lt_neg_arg2, "proj_lt_neg_arg2"},
    {&FpIcp::proj_le_arg1, "proj_le_arg1"},
    {&FpIcp::proj_le_arg2, "proj_le_arg2"},
    {&FpIcp::proj_le_neg_arg1, "proj_le_neg_arg1"},
    {&FpIcp::proj_le_neg_arg2, "proj_le_neg_arg2"},
};

// The true and false projections of one predicate tag.
struct PredProjs {
    // For a predicate with one argument, pos2 and neg2 are null and no second constraint is made.
    FpIcp::Proj pos1, pos2, neg1, neg2;
};

// Returns false and leaves out unchanged for a tag that is not a supported predicate.
bool predicate_projs(SymbolTag::tag tag, PredProjs& out)
{
    switch (tag) {
    case SymbolTag::EQ:
        out = {&FpIcp::proj_eq_arg1, &FpIcp::proj_eq_arg2, &FpIcp::proj_eq_neg_arg1, &FpIcp::proj_eq_neg_arg2};
        return true;
    case SymbolTag::FP_EQ:
        out = {&FpIcp::proj_fpeq_arg1, &FpIcp::proj_fpeq_arg2, &FpIcp::proj_fpeq_neg_arg1, &FpIcp::proj_fpeq_neg_arg2};
        return true;
    case SymbolTag::FP_LT:
        out = {&FpIcp::proj_lt_arg1, &FpIcp::proj_lt_arg2, &FpIcp::proj_lt_neg_arg1, &FpIcp::proj_lt_neg_arg2};
        return true;
    case SymbolTag::FP_LE:
        out = {&FpIcp::proj_le_arg1, &FpIcp::proj_le_arg2, &FpIcp::proj_le_neg_arg1, &FpIcp::proj_le_neg_arg2};
        return true;
    case SymbolTag::FP_ISNAN: out = {&FpIcp::proj_isnan, nullptr, &FpIcp::proj_isnan_neg, nullptr}; return true;
    case SymbolTag::FP_ISINF: out = {&FpIcp::proj_isinf, nullptr, &FpIcp::proj_isinf_neg, nullptr}; return true;
    case SymbolTag::FP_ISZERO: out = {&FpIcp::proj_iszero, nullptr, &FpIcp::proj_iszero_neg, nullptr}; return true;
    case SymbolTag::FP_ISNEG: out = {&FpIcp::proj_isneg, nullptr, &FpIcp::proj_isneg_neg, nullptr}; return true;
    case SymbolTag::FP_ISPOS: out = {&FpIcp::proj_ispos, nullptr, &FpIcp::proj_ispos_neg, nullptr}; return true;
    case SymbolTag::FP_ISSUBNORMAL:
        out = {&FpIcp::proj_issubnormal, nullptr, &FpIcp::proj_issubnormal_neg, nullptr};
        return true;
    case SymbolTag::FP_ISNORMAL:
        out = {&FpIcp::proj_isnormal, nullptr, &FpIcp::proj_isnormal_neg, nullptr};
        return true;
    default: return false;
    }
}

} // namespace

// Walks an atom and makes the constraints of the operations below it.
class FpIcp::ProjVisitor {
public:
    // The literal passed in decides under which key the constraints are filed; init_propagation
    // passes the positive one for both polarities.
    ProjVisitor(FpIcp& e, TheoryLit l) : icp(e), lit(l), use_inverse(e.use_inverse) { }

    int visit(const Term_* t, bool preorder)
    {
        // Constraints are made on the way down only, so the second call for a term adds nothing.
        if (!preorder) {
            return 1;
        }
        const Symbol* s = t->get_symbol();
        // Both tests are needed: is_leaf is false for numerals, which have arity 0 but no
        // operation to project.
        if (s->get_arity() == 0 || icp.is_leaf(t)) {
            return 1;
        }
        std::vector<ProjConstr*>& list = icp.lit_constraints[lit];
        auto add = [&](Proj p, const ProjData& d, bool inverse) { list.push_back(icp.new_constr(p, d, lit, inverse)); };
        switch (icp.tm->get_tag(s)) {
        case SymbolTag::FP_NEG: {
            ProjData d{t, t->get_child(0), nullptr, nullptr};
            add(&FpIcp::proj_neg_direct, d, false);
            if (use_inverse) {
                add(&FpIcp::proj_neg_inv, d, true);
            }
            break;
        }
        case SymbolTag::FP_CAST: {
            // The fields are result, first operand, second operand and rounding mode. Child 0 of a
            // cast is the rounding mode, so the operand is child 1.
            ProjData d{t, t->get_child(1), nullptr, t->get_child(0)};
            add(&FpIcp::proj_cast_direct, d, false);
            if (use_inverse) {
                add(&FpIcp::proj_cast_inv, d, true);
            }
            break;
        }
        case SymbolTag::FP_ADD:
            binary(add, t, &FpIcp::proj_add_direct, &FpIcp::proj_add_inv1, &FpIcp::proj_add_inv2);
            break;
        case SymbolTag::FP_SUB:
            binary(add, t, &FpIcp::proj_sub_direct, &FpIcp::proj_sub_inv1, &FpIcp::proj_sub_inv2);
            break;
        case SymbolTag::FP_MUL:
            binary(add, t, &FpIcp::proj_mul_direct, &FpIcp::proj_mul_inv1, &FpIcp::proj_mul_inv2);
            break;
        case SymbolTag::FP_DIV:
            binary(add, t, &FpIcp::proj_div_direct, &FpIcp::proj_div_inv1, &FpIcp::proj_div_inv2);
            break;
        case SymbolTag::FP_SQRT:
        case SymbolTag::FP_ROUND_TO_INT:
            // These operations get a direct projection only, even when use_inverse is set: the
            // result is narrowed from the operand, never the operand from the result.
            add(&FpIcp::proj_fold_direct, ProjData{t, t->get_child(1), nullptr, t->get_child(0)}, false);
            break;
        case SymbolTag::FP_ABS:
            add(&FpIcp::proj_fold_direct, ProjData{t, t->get_child(0), nullptr, nullptr}, false);
            break;
        case SymbolTag::FP_MIN:
        case SymbolTag::FP_MAX:
            add(&FpIcp::proj_fold_direct, ProjData{t, t->get_child(0), t->get_child(1), nullptr}, false);
            break;
        // The atom's own predicate ends here, since its constraints are made in init_propagation.
        default: break;
        }
        return 2;
    }

private:
    template <typename Add> void binary(Add& add, const Term_* t, Proj direct, Proj inv1, Proj inv2)
    {
        ProjData d{t, t->get_child(1), t->get_child(2), t->get_child(0)};
        add(direct, d, false);
        if (use_inverse) {
            add(inv1, d, true);
            add(inv2, d, true);
        }
    }

    FpIcp& icp;
    TheoryLit lit;
    bool use_inverse;
};

// Orders direct constraints before inverse ones. Among those of equal direction, constraints with
// a result come before the predicate's, which have none and are compared by their first argument.
// For x + y < z the order is the direct addition, the two constraints of the comparison, then the
// inverses of the addition.
bool FpIcp::ProjConstr_lt(const ProjConstr* p, const ProjConstr* q)
{
    if (p->inverse != q->inverse) {
        return !p->inverse;
    }
    const bool pr = p->data.res != nullptr, qr = q->data.res != nullptr;
    if (pr != qr) {
        return pr;
    }
    if (pr) {
        return p->data.res->get_id() < q->data.res->get_id();
    }
    return p->data.arg1->get_id() < q->data.arg1->get_id();
}

FpIcp::FpIcp(Logger* lg, FpIntervalDomain& d, bool inverse, int)
    : stats_ptr(&own_stats),
      logger(lg),
      domain(d),
      tm(d.get_term_manager()),
      use_inverse(inverse),
      constr_pool(1024, 1.0f, 0)
{
    for (const NamedProj& p : named_projs) {
        proj_names[p.proj] = p.name;
    }
}

FpIcp::~FpIcp() = default;

// A projection without an entry in named_projs, such as proj_isnan, yields an empty string.
std::string FpIcp::proj_name(Proj p) const
{
    auto it = proj_names.find(p);
    return it == proj_names.end() ? std::string() : it->second;
}

// Changing the limit also forgets the current chain, so deductions made under the old limit do not
// count against the new one.
void FpIcp::set_single_propoagation_limit(int limit)
{
    single_limit = limit;
    chain_term = nullptr;
    chain_length = 0;
}

void FpIcp::set_rounding_value(const Term_* rm, IEEEFloat::rounding_mode mode) { rounding_values[rm] = mode; }

// A constant mode wins over the table. A mode term that is neither constant nor given a value by
// set_rounding_value falls back to dflt, as does a null one.
IEEEFloat::rounding_mode FpIcp::resolve_rm(const Term_* rm, IEEEFloat::rounding_mode dflt) const
{
    if (rm == nullptr) {
        return dflt;
    }
    IEEEFloat::rounding_mode constant;
    if (tm->fprounding_mode_of(rm->get_symbol(), &constant)) {
        return constant;
    }
    auto it = rounding_values.find(rm);
    return it == rounding_values.end() ? dflt : it->second;
}

bool FpIcp::is_leaf(const Term_* t) const
{
    const Symbol* s = t->get_symbol();
    if (s->get_arity() == 0) {
        // A variable is a leaf, while an interpreted constant such as a numeral is not, so in
        // single mode narrowing a numeral does not end propagation.
        return !tm->is_interpreted(s);
    }
    if (tm->is_uninterpreted_function(s)) {
        return true;
    }
    switch (tm->get_tag(s)) {
    case SymbolTag::ITE:
    case SymbolTag::ARRAY_READ:
    case SymbolTag::FP_FROM_SBV:
    case SymbolTag::FP_FROM_UBV: return true;
    default: return false;
    }
}

// Returns the interval to read for t: the working copy if this check has made one, else the
// element's own. The result may be the caller's data, so code that changes bounds must use
// working_of. A term missing from the element is added to it with its initial interval.
FpValueInterval& FpIcp::current(const Term_* t)
{
    Found& f = found_slot(t);
    // A slot counts only if it holds this very term and was filled during this check; terms may
    // share a slot, and pointers from an earlier check may refer to removed entries.
    if (f.term == t && f.check == check_number) {
        return *f.interval;
    }
    auto it = working.find(t);
    if (it != working.end()) {
        f = {t, &it->second, check_number, true};
        return it->second;
    }
    FpValueInterval& iv = (*element)[t];
    if (!iv.initialised()) {
        iv.init(tm, t);
    }
    f = {t, &iv, check_number, false};
    return iv;
}

// Copy on write: the first write to t in a check copies its interval from the element, and later
// reads and writes find the copy.
FpValueInterval& FpIcp::working_of(const Term_* t)
{
    Found& f = found_slot(t);
    // A slot filled by current may point into the element. Without the is_working test a write
    // would go through it and change the caller's bounds.
    if (f.term == t && f.check == check_number && f.is_working) {
        return *f.interval;
    }
    auto it = working.find(t);
    if (it != working.end()) {
        f = {t, &it->second, check_number, true};
        return it->second;
    }
    FpValueInterval& src = (*element)[t];
    if (!src.initialised()) {
        src.init(tm, t);
    }
    FpValueInterval& w = entry_on_spare(working, t, spare_stacks);
    w.init(src.lo(), src.hi());
    // Replaces a slot that may still point to the element's interval, so that current sees the
    // copy from now on.
    f = {t, &w, check_number, true};
    return w;
}

void FpIcp::set_lower(const Term_* t, const IEEEFloat& v)
{
    IEEEFloat& end = working_of(t).lo();
    // The flag is raised only when the end really changes; propagate relies on it to recognise a
    // fixpoint.
    if (!packed_eq(end, v)) {
        moved = true;
    }
    end = v;
}

void FpIcp::set_upper(const Term_* t, const IEEEFloat& v)
{
    IEEEFloat& end = working_of(t).hi();
    if (!packed_eq(end, v)) {
        moved = true;
    }
    end = v;
}

FpIcp::ProjConstr* FpIcp::new_constr(Proj p, const ProjData& d, TheoryLit lit, bool inverse)
{
    ProjConstr* c = static_cast<ProjConstr*>(constr_pool.allocate());
    // The pool returns raw memory and no constructor runs, so this gives any member not assigned
    // below a defined value.
    std::memset(static_cast<void*>(c), 0, sizeof(ProjConstr));
    c->proj = p;
    c->data = d;
    c->lit = lit;
    c->inverse = inverse;
    return c;
}

// Returns false for a conflict and true otherwise, which covers both a narrowed interval and
// nothing deduced. A clause can narrow only when one bound is open and the rest are false. With x
// in [0, 3] and y in [0, 9], the clause x >= 5 or y <= 2 has a false first bound, so the upper end
// of y becomes 2 in the working copy. If y could not meet its bound either, the clause would be a
// conflict.
bool FpIcp::check_sat(FpValueElement& el, const FpConstraint& c, int max_rounds, bool single)
{
    element = &el;
    clear_keeping_stacks(working, spare_stacks);
    // Makes every lookup slot stale at once; the slots may still point to working entries that
    // were just cleared.
    ++check_number;
    const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(&c);
    if (clause == nullptr) {
        init_propagation(static_cast<const FpTLitConstraint&>(c).lit);
        return propagate(max_rounds, single);
    }
    if (clause->empty()) {
        return false;
    }
    const FpBoundElement* open = nullptr;
    for (const FpBoundElement& b : *clause) {
        auto it = el.find(b.term());
        // A term the element does not know is unbounded as far as this clause is concerned, so
        // nothing can be deduced.
        if (it == el.end()) {
            return true;
        }
        if (!it->second.initialised()) {
            it->second.init(tm, b.term());
        }
        const int v = it->second.eval(b);
        // The result 0 means the bound already holds, 2 that it is still open; any other value
        // counts as false.
        if (v == 0) {
            return true;
        }
        if (v == 2) {
            // With two open bounds neither is forced.
            if (open != nullptr) {
                return true;
            }
            open = &b;
        }
    }
    if (open == nullptr) {
        return false;
    }
    const Term_* t = open->term();
    if (open->is_lower()) {
        // The bound is written only if it tightens the interval, so a weaker one never widens it.
        if (packed_lt(current(t).lo(), open->value)) {
            set_lower(t, open->value);
        }
    } else if (packed_lt(open->value, current(t).hi())) {
        set_upper(t, open->value);
    }
    return !current(t).empty();
}

// True for a clause with exactly one open bound and all others false. A clause whose bounds are
// all false is not unit, although check_sat reports it as a conflict. Unlike check_sat, this must
// not change the element, so an uninitialised interval gives false instead of being initialised.
// Theory literals always count as unit.
bool FpIcp::is_unit(const FpValueElement& el, const FpConstraint& c) const
{
    const FpBoundsConstraint* clause = dynamic_cast<const FpBoundsConstraint*>(&c);
    if (clause == nullptr) {
        return true;
    }
    if (clause->empty()) {
        return false;
    }
    bool open = false;
    for (const FpBoundElement& b : *clause) {
        auto it = el.find(b.term());
        if (it == el.end() || !it->second.initialised()) {
            return false;
        }
        const int v = it->second.eval(b);
        if (v == 0) {
            return false;
        }
        if (v == 2) {
            if (open) {
                return false;
            }
            open = true;
        }
    }
    return open;
}

void FpIcp::init_propagation(TheoryLit lit)
{
    // Operations below the atom hold whatever its truth value, so their constraints are filed
    // under the positive literal. Only the predicate's own constraints depend on the polarity.
    const TheoryLit pos(lit.atom(), false);
    if (set_up.count(lit) == 0) {
        const Term_* atom = lit.atom();
        const SymbolTag::tag tag = tm->get_tag(atom->get_symbol());
        PredProjs projs;
        // The throw comes before the literal is marked as set up, so a later call with the same
        // literal fails again instead of running without constraints.
        if (!predicate_projs(tag, projs)) {
            FpIcp::error e("unsupported operation: " + std::to_string(static_cast<unsigned>(tag)));
            throw Exception(e.what());
        }
        set_up.insert(lit);
        std::vector<ProjConstr*>& own = lit_constraints[lit];
        const ProjData d{nullptr, atom->get_child(0), atom->get_arity() > 1 ? atom->get_child(1) : nullptr, nullptr};
        if (lit.is_negated()) {
            own.push_back(new_constr(projs.neg1, d, lit, false));
            if (projs.neg2 != nullptr) {
                own.push_back(new_constr(projs.neg2, d, lit, false));
            }
        } else {
            own.push_back(new_constr(projs.pos1, d, lit, false));
            if (projs.pos2 != nullptr) {
                own.push_back(new_constr(projs.pos2, d, lit, false));
            }
        }
        // Called for its side effect: the argument gets an initialised entry in the element if it
        // had none.
        current(d.arg1);
        if (d.arg2 != nullptr) {
            current(d.arg2);
        }
        ProjVisitor pv(*this, pos);
        TermVisitor<ProjVisitor> walk(&pv, true);
        walk.visit(atom, true);
        std::vector<ProjConstr*>& list = lit_constraints[pos];
        sortimpl::sort(list.begin(), list.size(), ProjConstr_lt);
    }
    // propagate can return with constraints still queued, for example at a fixpoint, so leftovers
    // of the last literal must go.
    queue.clear();
    const std::vector<ProjConstr*>& ops = lit_constraints[pos];
    for (ProjConstr* c : ops) {
        if (c->data.res == nullptr) {
            break;
        }
        queue.push_back(c);
    }
    for (ProjConstr* c : lit_constraints[lit]) {
        // For a positive literal this list also holds the operations; the test keeps only the
        // predicate's constraints.
        if (c->data.res == nullptr) {
            queue.push_back(c);
        }
    }
    for (ProjConstr* c : lit_constraints[pos]) {
        if (c->inverse) {
            queue.push_back(c);
        }
    }
}

// Runs the whole queue once per round. False means that some interval became empty. True means no
// conflict was found, not that a fixpoint was reached, because the round limit and single mode
// also end with true. A max_rounds of 0 sets no limit.
bool FpIcp::propagate(int max_rounds, bool single)
{
    (*logger)("FPACDCL") << loglevel(3) << "FPACDCL - "
                         << "------------------ BEGIN PROPAGATION -------------" << endlog;
    for (int round = 0;; ++round) {
        if (max_rounds != 0 && round >= max_rounds) {
            return true;
        }
        if (queue.empty()) {
            return true;
        }
        bool changed = false;
        for (std::size_t i = 0; i < queue.size(); ++i) {
            ProjConstr* c = queue[i];
            ++stats_ptr->attempts;
            // Cleared for each constraint, so that it tells about this projection alone.
            moved = false;
            const Term_* t = (this->*(c->proj))(c->data);
            if (t == nullptr) {
                continue;
            }
            ++stats_ptr->propagations;
            // The chain is reset on a conflict, so counting starts afresh in the next call.
            if (current(t).empty()) {
                queue.clear();
                chain_term = nullptr;
                chain_length = 0;
                return false;
            }
            if (single && is_leaf(t)) {
                // The chain counts successive deductions on one leaf and survives between calls,
                // because single mode returns after each accepted one. With a limit of 2, the
                // first deduction on x gives length 0 and the next two give 1 and 2, all accepted;
                // the fourth gives 3 and is dropped, so another leaf gets its turn. A limit of 0
                // or less accepts every deduction.
                chain_length = t == chain_term ? chain_length + 1 : 0;
                chain_term = t;
                if (single_limit <= 0 || chain_length <= single_limit) {
                    queue.clear();
                    return true;
                }
                (*logger)("FPACDCL") << loglevel(3) << "FPACDCL - "
                                     << "Not deducing " << t->to_shallow_str() << " because detected chain of size "
                                     << chain_length << " (limit is " << single_limit << ")" << endlog;
                // Dropping the working copy undoes all narrowing of t in this check, and reads
                // fall back to the element's interval.
                working.erase(t);
                // The slot still points to the erased entry, and its check number is current, so
                // it has to be emptied by hand.
                found_slot(t).term = nullptr;
                continue;
            }
            // A write that moved no end is no change, or rounds without a limit never end.
            changed = changed || moved;
        }
        if (!changed) {
            return true;
        }
    }
}

} // namespace fp
} // namespace bron
