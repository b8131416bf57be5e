// The model store: collects the facts of a satisfiable check and rebuilds
// from them, lazily, a model of the formulas as asserted. Values are computed
// in an E-graph of the store's own, where every fact and every chosen value
// is asserted, so later answers stay consistent with earlier ones.
#include "preprocess/model_store.h"

#include <functional>
#include <string>

#include "dpll/dpll_solver.h"
#include "foundation/logger.h"
#include "foundation/sort.h"
#include "preprocess/adhoc_calculators.h"
#include "preprocess/model_order.h"
#include "preprocess/polarity_query.h"
#include "preprocess/rewrite_stack.h"
#include "foundation/bvnumber.h"
#include "simplify/term_normalizer.h"
#include "simplify/termsimpl.h"
#include "terms/signature.h"
#include "terms/term_manager.h"
#include "terms/term_visitor.h"

namespace bron {

namespace {

// Collects the uninterpreted constants and applications of a term (and, in
// every mode but 3, its if-then-else terms). Mode 1 keeps Boolean terms only,
// 2 non-Boolean ones, 0 and 3 all.
class TerminalCallback {
public:
    TerminalCallback(TermManager* tm, std::vector<Term_ const*>* out, int mode, bool on_enter)
        : tm(tm), out(out), mode(mode), on_enter(on_enter)
    {
    }
    int visit(Term_ const* t, bool preorder)
    {
        if (preorder == on_enter) {
            act(t);
        }
        return 2;
    }

private:
    void act(Term_ const* t)
    {
        Symbol const* s = t->get_symbol();
        SymbolTag::tag g = tm->get_tag(s);
        bool take = false;
        if (g == SymbolTag::UNKNOWN) {
            take = tm->is_constant(s) || tm->is_uninterpreted_function(s);
        } else if (g == SymbolTag::ITE) {
            take = mode != 3;
        }
        if (!take || mode > 3) {
            return;
        }
        bool b = s->get_output_type() == tm->get_bool_type();
        if ((mode == 1 && !b) || (mode == 2 && b)) {
            return;
        }
        out->push_back(t);
    }

    TermManager* tm;
    std::vector<Term_ const*>* out;
    int mode;
    bool on_enter;
};

// Whether s over x and y is fp.min or fp.max of two zeros of opposite signs;
// then zeros holds +0 and -0 of the format.
bool opposite_zeros(TermManager* tm, Symbol const* s, Term_ const* x, Term_ const* y, bool* is_max,
                    Term_ const* zeros[2])
{
    std::size_t e = 0;
    std::size_t m = 0;
    *is_max = tm->is_fp_max(s, &e, &m);
    if (!*is_max && !tm->is_fp_min(s, &e, &m)) {
        return false;
    }
    QNumber a;
    QNumber b;
    if (!tm->is_number(x->get_symbol(), &a) || !tm->is_number(y->get_symbol(), &b)) {
        return false;
    }
    QNumber negative_zero;
    BVNumber::pow2(e + m, &negative_zero);
    if (!((a.is_zero() && b == negative_zero) || (b.is_zero() && a == negative_zero))) {
        return false;
    }
    zeros[0] = tm->make_fp_bits_number(QNumber(0), e, m);
    zeros[1] = tm->make_fp_bits_number(negative_zero, e, m);
    return true;
}

} // namespace

// While one evaluation runs: two abstract values are equal only when they
// are the same constant, and array values are compared index by index.
class ModelStore::ModelTermSimplifier : public TermSimplifier {
public:
    ModelTermSimplifier(TermManager* tm, ModelStore const* store)
        : tm(tm), previous(tm->simplifier), div_hardware(store->bv_div_by_zero_hardware),
          minmax_zero_mode(store->fp_minmax_zero_mode)
    {
        tm->simplifier = this;
    }
    ~ModelTermSimplifier() override { tm->simplifier = previous; }
    Term_ const* operator()(Symbol const* s, std::vector<Term_ const*>& args) override
    {
        if (div_hardware && args.size() == 2) {
            if (Term_ const* v = divide_by_zero(s, args)) {
                return v;
            }
        }
        if (args.size() == 2) {
            if (Term_ const* v = min_max_of_zeros(s, args)) {
                return v;
            }
        }
        if (args.size() == 2 && tm->is_array_read(s, nullptr, nullptr)) {
            if (Term_ const* v = read_value(args[0], args[1])) {
                return v;
            }
        }
        if (args.size() == 2 && tm->is_equality(s)) {
            Term_ const* a = args[0];
            Term_ const* b = args[1];
            if (termsimpl::is_abstract_value_symbol(tm, a->get_symbol()) &&
                termsimpl::is_abstract_value_symbol(tm, b->get_symbol()) && a->get_arity() == 0 &&
                b->get_arity() == 0) {
                return a->get_symbol() == b->get_symbol() ? tm->make_true() : tm->make_false();
            }
            // Two rounding-mode constants are two modes.
            if (a->get_symbol()->get_output_type() == tm->get_fprounding_type() &&
                termsimpl::is_value(tm, a, false) && termsimpl::is_value(tm, b, false)) {
                return a == b ? tm->make_true() : tm->make_false();
            }
            if (tm->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr) &&
                termsimpl::is_value(tm, a, true) && termsimpl::is_value(tm, b, true)) {
                termsimpl::ValueCmp c = termsimpl::compare_array_values(tm, a, b, true);
                if (c != termsimpl::ValueCmp::UNDECIDED) {
                    return c == termsimpl::ValueCmp::EQUAL ? tm->make_true() : tm->make_false();
                }
            }
        }
        return previous != nullptr ? (*previous)(s, args) : nullptr;
    }

private:
    // The element of an array value at an index value, abstract values
    // included (the standard simplifier folds reads over literals only).
    Term_ const* read_value(Term_ const* a, Term_ const* i) const
    {
        if (!termsimpl::is_value(tm, a, true) || !termsimpl::is_value(tm, i, true)) {
            return nullptr;
        }
        DataType const* type = i->get_symbol()->get_output_type();
        Term_ const* cur = a;
        for (; !tm->is_array_const(cur->get_symbol(), nullptr, nullptr); cur = cur->get_child(0)) {
            Term_ const* j = cur->get_child(1);
            termsimpl::ValueCmp c = termsimpl::ValueCmp::DIFFERENT;
            if (j == i) {
                c = termsimpl::ValueCmp::EQUAL;
            } else if (tm->is_array_type(type, nullptr, nullptr)) {
                c = termsimpl::compare_array_values(tm, j, i);
            } else if (type != tm->get_bool_type()) {
                // Through this simplifier: two abstract values are equal
                // only when they are one constant.
                Term_ const* e = tm->make_equal(j, i);
                c = e == tm->make_true()    ? termsimpl::ValueCmp::EQUAL
                    : e == tm->make_false() ? termsimpl::ValueCmp::DIFFERENT
                                            : termsimpl::ValueCmp::UNDECIDED;
            }
            if (c == termsimpl::ValueCmp::EQUAL) {
                return cur->get_child(2);
            }
            if (c == termsimpl::ValueCmp::UNDECIDED) {
                return nullptr;
            }
        }
        return cur->get_child(0);
    }

    // A numeral divided by zero, with the results of hardware dividers (the
    // simplifier leaves these alone, since their value depends on the mode).
    Term_ const* divide_by_zero(Symbol const* s, std::vector<Term_ const*>& args) const
    {
        std::size_t w = 0;
        QNumber a;
        QNumber b;
        if (!tm->is_number(args[0]->get_symbol(), &a) || !tm->is_number(args[1]->get_symbol(), &b) || !b.is_zero()) {
            return nullptr;
        }
        bool const rem = tm->is_bv_urem(s, &w) || tm->is_bv_srem(s, &w);
        bool const sdiv = !rem && tm->is_bv_sdiv(s, &w);
        if (!rem && !sdiv && !tm->is_bv_udiv(s, &w)) {
            return nullptr;
        }
        if (rem) {
            return args[0];
        }
        QNumber ones;
        BVNumber::pow2(w, &ones);
        ones -= QNumber(1);
        // The quotient's sign follows the dividend's: -1 for a >= 0, 1 for a < 0.
        bool const negative = sdiv && w > 0 && a.test_bit(w - 1);
        return tm->make_bv_number(negative ? QNumber(1) : ones, w);
    }

    // fp.min and fp.max of +0 and -0, as the bit-blasters encode them under
    // the mode (the simplifier leaves these alone: SMT-LIB allows either).
    // Left open, the model gave such a term a free value, not even a zero.
    Term_ const* min_max_of_zeros(Symbol const* s, std::vector<Term_ const*>& args) const
    {
        bool is_max = false;
        Term_ const* zeros[2];
        if (minmax_zero_mode < 0 || minmax_zero_mode > 3 || args.size() != 2 ||
            !opposite_zeros(tm, s, args[0], args[1], &is_max, zeros)) {
            return nullptr;
        }
        switch (minmax_zero_mode) {
        case 0:
            return zeros[is_max ? 0 : 1];
        case 1:
            return zeros[0];
        case 2:
            return args[0];
        default:
            return args[1];
        }
    }

    TermManager* tm;
    TermSimplifier* previous;
    bool div_hardware;
    int minmax_zero_mode;
};

// Installs a simplifier with simplification on; puts both back on exit.
class ModelStore::SimplifierGuard {
public:
    SimplifierGuard(TermManager* tm, TermSimplifier* s)
        : tm(tm), saved(tm->simplifier), saved_on(tm->simplification_enabled)
    {
        tm->simplifier = s;
        tm->simplification_enabled = true;
    }
    ~SimplifierGuard()
    {
        tm->simplifier = saved;
        tm->simplification_enabled = saved_on;
    }

private:
    TermManager* tm;
    TermSimplifier* saved;
    bool saved_on;
};

// Marks a value as being asked until the question ends, by an error too;
// what was marked before comes back, so a question asked inside another
// leaves the outer one marked.
class ModelStore::AskingGuard {
public:
    explicit AskingGuard(bool& flag) : flag(flag), saved(flag) { flag = true; }
    ~AskingGuard() { flag = saved; }
    AskingGuard(AskingGuard const&) = delete;
    AskingGuard& operator=(AskingGuard const&) = delete;

private:
    bool& flag;
    bool saved;
};

ModelStore::ModelStore(TermManager* tm, RewriteStack* stack, FreeCoder* coder, DpllSolver* dpll,
                       ModelTheoryValues* theory, PolarityQuery* polarity, TermNormalizer* normalizer)
    : refcount(1),
      detached(false),
      full(theory != nullptr),
      tm(tm),
      rewrite_stack(stack),
      coder(coder),
      dpll(dpll),
      theory(theory),
      polarity(polarity),
      normalizer(normalizer),
      termination_test(nullptr),
      logger(new Logger()),
      owns_logger(true),
      state(0),
      own_simplifier(tm)
{
}

ModelStore::~ModelStore()
{
    for (auto& c : calculators) {
        delete c.second;
    }
    if (owns_logger) {
        delete logger;
    }
}

void ModelStore::release()
{
    if (--refcount <= 0) {
        delete this;
    }
}

void ModelStore::forget_solver()
{
    rewrite_stack = nullptr;
    coder = nullptr;
    dpll = nullptr;
    theory = nullptr;
    polarity = nullptr;
    normalizer = nullptr;
    termination_test = nullptr;
    if (!owns_logger) {
        logger = new Logger();
        owns_logger = true;
    }
}

void ModelStore::make_self_contained()
{
    check_attached();
    if (state == 0) {
        compute();
    }
    if (state == 1 && full) {
        compute_full();
    }
    forget_solver();
}

void ModelStore::detach()
{
    detached = true;
    // The E-graph reads its terms when it goes: free it while they exist.
    graph.reset();
    selector.reset();
    forget_solver();
}

void ModelStore::check_attached() const
{
    if (detached) {
        throw error("model is no longer available: its environment was reset or destroyed");
    }
}

void ModelStore::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    logger = l;
    owns_logger = false;
}

Logger& ModelStore::log(int level) { return (*logger)("MODELSTORE") << loglevel(level) << "MODELSTORE - "; }

bool ModelStore::log_on(int level) const { return logger->section_enabled("MODELSTORE") && level <= logger->verbosity; }

void ModelStore::add_formula(Term_ const* f) { formulas.push_back(f); }

bool ModelStore::is_bool(Term_ const* t) const { return t->get_symbol()->get_output_type() == tm->get_bool_type(); }

bool ModelStore::is_bool_constant(Term_ const* t) const
{
    return t->get_arity() == 0 && is_bool(t) && tm->is_constant(t->get_symbol());
}

bool ModelStore::is_good_model_value(Term_ const* t) const { return termsimpl::is_value(tm, t, true); }

Term_ const* ModelStore::interface_eq(Term_ const* a, Term_ const* b)
{
    if (a == b) {
        return tm->make_true();
    }
    if (a->get_id() > b->get_id()) {
        std::swap(a, b);
    }
    // An integral value of a Real term is an Int numeral: the equality is
    // over the wider sort, or the graph takes the two for different sorts.
    DataType const* ta = a->get_symbol()->get_output_type();
    DataType const* tb = b->get_symbol()->get_output_type();
    DataType const* type = tm->is_subtype(ta, tb) ? tb : ta;
    return tm->do_make_term(tm->make_equality_symbol(type), {a, b});
}

void ModelStore::assert_value(Term_ const* t, Term_ const* v)
{
    if (is_bool(t)) {
        if (v == tm->make_true() || v == tm->make_false()) {
            add_model_constraint(t, v == tm->make_true());
        }
        return;
    }
    Term_ const* e = interface_eq(t, v);
    if (e != tm->make_true()) {
        add_model_constraint(e, true);
    }
}

void ModelStore::find_terminals()
{
    formula_terminals.clear();
    if (theory != nullptr) {
        TerminalCallback cb(tm, &formula_terminals, 3, true);
        TermVisitor<TerminalCallback> v(&cb, true);
        for (Term_ const* f : formulas) {
            v.visit(f, false);
        }
    }
    TerminalCallback cb(tm, &theory_terminals, 2, true);
    TermVisitor<TerminalCallback> v(&cb, true);
    std::vector<Term_ const*> const& v2t = dpll->var_to_term();
    for (int var = 0, n = dpll->next_var(); var < n; ++var) {
        if (!dpll->is_problem_var(var) || static_cast<std::size_t>(var) >= v2t.size() || v2t[var] == nullptr) {
            continue;
        }
        Term_ const* t = v2t[var];
        Symbol const* s = t->get_symbol();
        if (!is_bool(t) || s == tm->get_true_symbol() || s == tm->get_false_symbol() || s == tm->get_and_symbol() ||
            s == tm->get_or_symbol() || s == tm->get_not_symbol() || s == tm->get_iff_symbol()) {
            continue;
        }
        atom_vars.push_back(var);
        if (theory != nullptr) {
            v.visit(t, false);
        }
    }
}

void ModelStore::compute()
{
    check_attached();
    if (dpll == nullptr) {
        // Self-contained: what was computed stays.
        return;
    }
    state = 1;
    values.clear();
    constraints.clear();
    array_values.clear();
    rewrites.clear();
    find_terminals();
    std::vector<Term_ const*> const& v2t = dpll->var_to_term();
    for (int var : atom_vars) {
        lbool b = dpll->get_model_value(var);
        if (b == l_Undef) {
            continue;
        }
        Term_ const* t = v2t[var];
        Term_ const* val = b == l_True ? tm->make_true() : tm->make_false();
        bool constant = tm->is_constant(t->get_symbol());
        if (theory == nullptr || constant) {
            values[t] = val;
        }
        if (log_on(4)) {
            log(4) << "DPLL MODEL: " << t->to_str() << " " << val->to_shallow_str() << endlog;
        }
        if (theory == nullptr) {
            continue;
        }
        if (!constant && polarity != nullptr) {
            int p = polarity->polarity(t);
            if ((p == 1 && b == l_True) || (p == 2 && b == l_False)) {
                continue;
            }
        }
        constraints.push_back({t, nullptr, b == l_True});
    }
    if (theory == nullptr) {
        compute_bool_rewrites();
        return;
    }
    // An array's value may hold terms no atom has, the solvers' own (an
    // extensionality witness as an index, found equal to a numeral by a
    // lemma): each takes the solvers' value too, else the model chose one
    // freely that their reasoning had not.
    hsh::HashSet<Term_ const*> seen(theory_terminals.begin(), theory_terminals.end());
    std::vector<Term_ const*> inner;
    auto add_value = [&](Term_ const* x, Term_ const* y) {
        constraints.push_back({x, y, true});
        if (tm->is_constant(x->get_symbol()) && y != nullptr && is_good_model_value(y)) {
            values[x] = y;
        }
        if (y != nullptr && y != x && tm->is_array_type(y->get_symbol()->get_output_type(), nullptr, nullptr)) {
            inner.push_back(y);
        }
    };
    for (Term_ const* x : theory_terminals) {
        add_value(x, theory->get_model_value(x));
    }
    while (!inner.empty()) {
        Term_ const* t = inner.back();
        inner.pop_back();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            Term_ const* c = t->get_child(i);
            if (!seen.insert(c).second || is_bool(c) || termsimpl::is_value(tm, c, true)) {
                continue;
            }
            inner.push_back(c);
            Term_ const* y = theory->get_model_value(c);
            if (y != nullptr && y != c) {
                add_value(c, y);
            }
        }
    }
    if (rewrite_stack == nullptr) {
        return;
    }
    for (auto it = rewrite_stack->begin(), e = rewrite_stack->end(); it != e; ++it) {
        RewriteStep* step = *it;
        if (step->is_active() && step->dst() != nullptr) {
            rewrites.push_back({step->src(), step->dst(), step->is_adhoc()});
        }
    }
}

void ModelStore::compute_bool_rewrites()
{
    if (rewrite_stack == nullptr) {
        return;
    }
    // Boolean constants a preprocessor eliminated have no SAT variable: each
    // takes the value of its definition under the engine's values, the newest
    // step first, since an older definition may mention a newer eliminated
    // constant. A constant of no assignment is free: false.
    std::vector<RewriteStep*> steps;
    for (auto it = rewrite_stack->begin(), e = rewrite_stack->end(); it != e; ++it) {
        RewriteStep* step = *it;
        if (step->is_active() && step->dst() != nullptr && !step->is_adhoc() && is_bool_constant(step->src())) {
            steps.push_back(step);
        }
    }
    for (std::size_t i = steps.size(); i-- > 0;) {
        Term_ const* def = steps[i]->dst();
        hsh::HashSet<Term_ const*> consts;
        std::vector<Term_ const*> todo{def};
        while (!todo.empty()) {
            Term_ const* t = todo.back();
            todo.pop_back();
            if (!consts.insert(t).second) {
                continue;
            }
            if (is_bool_constant(t) && values.find(t) == values.end()) {
                values[t] = tm->make_false();
            }
            for (std::size_t k = 0; k < t->get_arity(); ++k) {
                todo.push_back(t->get_child(k));
            }
        }
        hsh::HashMap<Term_ const*, Term_ const*> cache(values);
        std::vector<bool> marks;
        Term_ const* v = tm->substitute(def, cache, marks, true);
        if (v == tm->make_true() || v == tm->make_false()) {
            values[steps[i]->src()] = v;
        }
    }
}

void ModelStore::tell(Term_ const* t)
{
    if (!graph->has_node(t)) {
        graph->tell_atom(t);
    }
}

void ModelStore::add_model_constraint(Term_ const* atom, bool polarity_)
{
    tell(atom);
    graph->push_constraint(atom, polarity_);
    if (!graph->check()) {
        throw error("Invalid model");
    }
}

bool ModelStore::unmergeable_terms(Term_ const* a, Term_ const* b)
{
    Term_ const* e = interface_eq(a, b);
    if (e == tm->make_true()) {
        return false;
    }
    graph->push_checkpoint();
    tell(e);
    graph->push_constraint(e, true);
    bool bad = !graph->check();
    graph->backtrack(1);
    return bad;
}

void ModelStore::register_ad_hoc_rule(SymbolTag::tag tag, adhoccalculator::AdHocCalculator* calc)
{
    std::unique_ptr<adhoccalculator::AdHocCalculator> owned(calc);
    if (calculators.find(tag) != calculators.end()) {
        throw Exception("AdHoc calculations for " + SymbolTag::to_str(tag) + " already registered");
    }
    calculators[tag] = owned.release();
}

void ModelStore::register_ad_hoc_rules() { adhoccalculator::register_all(this, tm, coder); }

void ModelStore::init_aux_structures()
{
    if (!full) {
        return;
    }
    if (!egraph_factory) {
        throw error("no E-graph to build the model in");
    }
    graph.reset(egraph_factory(tm));
    graph->set_deduction_level(0);
    selector.reset(new ModelRootSelector(tm, graph.get()));
    graph->set_root_policy(selector.get());
    register_ad_hoc_rules();
}

void ModelStore::test_init_aux_structures()
{
    init_aux_structures();
    state = 2;
}

void ModelStore::sort_model(std::vector<Term_ const*>& v)
{
    sortimpl::sort(v.begin(), v.size(), Model_lt{selector.get()});
}

void ModelStore::reverse_adhoc(Term_ const* src, Term_ const* dst)
{
    Term_ const* n = get_normalized(src, false);
    if (!is_good_model_value(n)) {
        int local = 0;
        assign_free_constants(src, &local);
        n = get_normalized(src, false);
    }
    Term_ const* m = get_normalized(dst, false);
    if (m == n) {
        return;
    }
    auto it = calculators.find(tm->get_tag(dst->get_symbol()));
    if (it == calculators.end() && tm->get_tag(dst->get_symbol()) == SymbolTag::ARRAY_READ) {
        // A read was free-coded because its array occurs nowhere else: that
        // array holds the proxy's value everywhere.
        Term_ const* a = dst->get_child(0);
        assert_value(a, tm->make_array_const(a->get_symbol()->get_output_type(), n));
        return;
    }
    if (it == calculators.end() && tm->get_tag(dst->get_symbol()) == SymbolTag::ARRAY_WRITE) {
        // A write free-coded because its array, index and element occur
        // nowhere else: the array takes the value itself and the write
        // stores the element that value already holds.
        bool const write = tm->is_array_write(n->get_symbol(), nullptr, nullptr);
        if (write || tm->is_array_const(n->get_symbol(), nullptr, nullptr)) {
            assert_value(dst->get_child(0), n);
            if (write) {
                assert_value(dst->get_child(1), n->get_child(1));
            }
            assert_value(dst->get_child(2), n->get_child(write ? 2 : 0));
            return;
        }
    }
    if (it == calculators.end()) {
        throw error("cannot compute a model value for the free-coded term " + dst->to_shallow_str());
    }
    (*it->second)(dst, n);
}

void ModelStore::compute_full()
{
    check_attached();
    try {
        reconstruct();
    } catch (Exception const& e) {
        // Half a model answers nothing: every later query fails the same way.
        failure = e.what();
        throw;
    }
}

void ModelStore::check_usable() const
{
    check_attached();
    if (!failure.empty()) {
        throw error(failure);
    }
}

void ModelStore::reconstruct()
{
    state = 2;
    in_progress.clear();
    init_aux_structures();
    if (graph == nullptr) {
        return;
    }
    SimplifierGuard guard(tm, &own_simplifier);
    std::vector<Term_ const*> atoms;
    for (ModelData const& c : constraints) {
        if (c.second == nullptr) {
            atoms.push_back(c.first);
            add_model_constraint(c.first, c.flag);
        } else if (c.second == c.first) {
            if (!graph->has_node(c.first)) {
                if (log_on(4)) {
                    log(4) << "Unassigned: " << c.first->to_shallow_str() << endlog;
                }
                graph->tell_atom(c.first);
            }
        } else {
            Term_ const* e = interface_eq(c.first, c.second);
            if (log_on(4)) {
                log(4) << "THEORY MODEL: " << e->to_str() << endlog;
            }
            add_model_constraint(e, c.flag);
            if (tm->is_array_type(c.second->get_symbol()->get_output_type(), nullptr, nullptr)) {
                array_values.push_back(c.second);
            }
        }
    }
    constraints.clear();
    std::vector<Term_ const*> reps;
    graph->get_all_representatives(&reps);
    sort_model(reps);
    for (Term_ const* r : reps) {
        get_normalized(r, false);
    }
    int counter = 0;
    // Non-array definitions that were no value when their step came up.
    std::vector<Term_ const*> open_definitions;
    open_definition_of.clear();
    while (!rewrites.empty()) {
        ModelData r = rewrites.back();
        rewrites.pop_back();
        if (r.flag) {
            reverse_adhoc(r.first, r.second);
            continue;
        }
        if (log_on(4)) {
            log(4) << "Working reversing top: " << r.first->to_shallow_str() << " <== " << r.second->to_shallow_str()
                   << endlog;
        }
        Term_ const* m = get_normalized(r.second, false);
        if (!is_bool(r.first)) {
            // A definition that is no value yet joins src to its class:
            // choosing values now would fix terms that an older rewrite
            // still defines (a newer step may mention a constant an older
            // one eliminates). A non-array one is evaluated once every step
            // is in, or an interpreted operation (a division by zero) would
            // get a free value at the end instead of its result.
            // A bare constant has nothing to evaluate: a term rewritten to
            // a constant that an older step defines (a read over a write at
            // its index, to the value written) took a free value before
            // that definition, or stood in for it as the array's definition.
            if (!is_good_model_value(m) && r.second->get_arity() > 0) {
                // Without a theory value an array class takes the definition's.
                bool array = tm->is_array_type(r.first->get_symbol()->get_output_type(), nullptr, nullptr);
                (array ? array_values : open_definitions).push_back(r.second);
                if (!array && r.first->get_arity() == 0) {
                    open_definition_of[r.first] = r.second;
                }
            }
            Term_ const* e = interface_eq(r.first, m);
            if (log_on(4)) {
                log(4) << "REWRITE: " << e->to_str() << endlog;
            }
            add_model_constraint(e, true);
        } else if (is_bool_constant(r.first)) {
            values[r.first] = is_good_model_value(m) ? m : assign_free_constants(m, &counter);
        } else {
            if (log_on(4)) {
                log(4) << "REWRITE: " << r.first->to_str() << " --> " << m->to_str() << endlog;
            }
            tell(r.first);
            if (m == tm->make_true()) {
                add_model_constraint(r.first, true);
            } else if (m == tm->make_false()) {
                add_model_constraint(r.first, false);
            }
        }
    }
    for (Term_ const* d : open_definitions) {
        evaluate_definition(d, &counter, 0);
    }
    open_definition_of.clear();
    if (!graph->check()) {
        throw error("Invalid model");
    }
    sort_model(formula_terminals);
    for (Term_ const* t : formula_terminals) {
        Term_ const* n = get_normalized(t, false);
        if (is_bool_constant(t)) {
            if (values.find(t) == values.end() && !is_good_model_value(n)) {
                values[t] = assign_free_constants(n, &counter);
            }
        } else {
            tell(t);
        }
    }
    reps.clear();
    graph->get_all_representatives(&reps);
    sort_model(reps);
    for (Term_ const* r : reps) {
        counter = value_operation(r, counter, true);
    }
    for (Term_ const* f : formulas) {
        atoms.push_back(normalizer != nullptr ? (*normalizer)(f) : f);
    }
    check_operations(atoms);
}

bool ModelStore::different_values(Term_ const* a, Term_ const* b)
{
    if (a == b) {
        return false;
    }
    if (is_bool(a)) {
        return true;
    }
    if (tm->is_array_type(a->get_symbol()->get_output_type(), nullptr, nullptr)) {
        return termsimpl::compare_array_values(tm, a, b) == termsimpl::ValueCmp::DIFFERENT;
    }
    ModelTermSimplifier simpl(tm, this);
    return tm->make_equal(a, b) == tm->make_false();
}

bool ModelStore::checked_operation(Symbol const* s) const
{
    return tm->is_equality(s) || s == tm->get_int_plus_symbol() || s == tm->get_rat_plus_symbol() ||
           s == tm->get_int_times_symbol() || s == tm->get_rat_times_symbol() || s == tm->get_int_leq_symbol() ||
           s == tm->get_rat_leq_symbol() || s == tm->get_floor_symbol() || tm->is_array_read(s, nullptr, nullptr) ||
           tm->is_array_write(s, nullptr, nullptr) || tm->is_array_const(s, nullptr, nullptr);
}

void ModelStore::check_operations(std::vector<Term_ const*> const& roots)
{
    // The E-graph puts a term in the class an atom or a theory value merged
    // it with, and takes the class's value for it without applying the
    // operation: values that break an atom would let that atom evaluate
    // true. Each equality, array operation and linear arithmetic operation
    // must have the value of its operation on its arguments' values.
    std::vector<Term_ const*> todo(roots);
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> parts;
    while (!todo.empty()) {
        Term_ const* t = todo.back();
        todo.pop_back();
        if (!seen.insert(t).second) {
            continue;
        }
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            todo.push_back(t->get_child(i));
        }
        Symbol const* s = t->get_symbol();
        if (t->get_arity() == 0 || !checked_operation(s) || is_bool(t->get_child(0))) {
            continue;
        }
        Term_ const* own = get_normalized(t, false);
        parts.clear();
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            parts.push_back(get_normalized(t->get_child(i), false));
        }
        Term_ const* applied;
        {
            ModelTermSimplifier simpl(tm, this);
            applied = tm->make_term(s, parts);
        }
        if (is_good_model_value(own) && is_good_model_value(applied) && different_values(own, applied)) {
            if (log_on(2)) {
                log(2) << "a term against its operation: " << t->to_shallow_str() << endlog;
            }
            throw error("Invalid model");
        }
    }
}

Term_ const* ModelStore::get_value(Term_ const* t)
{
    check_usable();
    auto hit = values.find(t);
    if (hit != values.end()) {
        return hit->second;
    }
    if (!full) {
        return t;
    }
    if (state == 0) {
        compute();
    }
    if (state == 1) {
        compute_full();
    }
    SimplifierGuard guard(tm, &own_simplifier);
    // The free values of a term's parts (a function at an index) may close
    // a write over them into an array some class holds: a function over
    // that write is then that class's.
    AskingGuard asked(asking);
    Term_ const* v = get_normalized(t, true);
    if (!is_good_model_value(v)) {
        Term_ const* w = assign_free_constants(v, nullptr);
        if (is_good_model_value(w)) {
            v = w;
        } else {
            Term_ const* a = get_abstract_model_value(w);
            if (a != w) {
                assert_value(w, a);
            }
            v = a;
        }
    }
    values[t] = v;
    return v;
}

Term_ const* ModelStore::rep(Term_ const* x)
{
    SymbolTag::tag g = tm->get_tag(x->get_symbol());
    if (g == SymbolTag::TRUE || g == SymbolTag::FALSE || g == SymbolTag::AND || g == SymbolTag::OR ||
        g == SymbolTag::NOT || g == SymbolTag::IFF || is_bool_constant(x)) {
        return x;
    }
    tell(x);
    return graph->get_representative(x);
}

Term_ const* ModelStore::get_normalized(Term_ const* t, bool apply_normalizer)
{
    if (graph == nullptr) {
        throw error("the model has not been reconstructed");
    }
    ModelTermSimplifier simpl(tm, this);
    memo.clear();
    work.clear();
    if (apply_normalizer && normalizer != nullptr) {
        t = (*normalizer)(t);
    }
    memo[tm->make_true()] = tm->make_true();
    memo[tm->make_false()] = tm->make_false();
    if (log_on(4)) {
        log(4) << "get normalized: " << t->get_id() << endlog;
    }
    // A value asked of a term the graph has not seen (one no formula holds)
    // may spell its arrays otherwise than the model does.
    bool const asked = apply_normalizer || asking;
    bool const outside = apply_normalizer && !graph->has_node(t);
    Term_ const* root = rep(t);
    work.push_back(root);
    // The terms under way: a class may hold a term over itself (an array
    // and a write over it), and its members' arguments lead back to it.
    // Such an argument stands for itself, else the walk never ends.
    hsh::HashSet<Term_ const*> open;
    while (!work.empty()) {
        Term_ const* a = work.back();
        if (memo.find(a) != memo.end()) {
            work.pop_back();
            continue;
        }
        open.insert(a);
        args.clear();
        bool ready = true;
        for (std::uint64_t i = 0, n = a->get_arity(); i < n; ++i) {
            Term_ const* c = rep(a->get_child(i));
            auto m = memo.find(c);
            if (m != memo.end()) {
                args.push_back(m->second);
            } else if (open.find(c) != open.end()) {
                args.push_back(c);
            } else {
                work.push_back(c);
                ready = false;
            }
        }
        if (!ready) {
            continue;
        }
        if (log_on(4)) {
            log(4) << "normalizing: " << a->get_id() << endlog;
        }
        work.pop_back();
        open.erase(a);
        if (is_bool_constant(a)) {
            auto v = values.find(a);
            memo[a] = v != values.end() ? v->second : a;
            continue;
        }
        std::vector<Term_ const*> call_args(args);
        Term_ const* made = tm->make_term(a->get_symbol(), call_args);
        bool const fresh = outside || (asked && !graph->has_node(made));
        Term_ const* n = rep(made);
        if (fresh) {
            n = join_equal_array_value(n);
        }
        if (n != a && !is_bool(n)) {
            add_model_constraint(interface_eq(a, n), true);
        }
        memo[a] = n;
    }
    return memo[root];
}

Term_ const* ModelStore::join_equal_array_value(Term_ const* n)
{
    DataType const* type = n->get_symbol()->get_output_type();
    if (!tm->is_array_type(type, nullptr, nullptr) || !is_good_model_value(n)) {
        return n;
    }
    // A write over a value made here (a term no formula holds, such as an
    // argument of a function) may spell a value some class already has in
    // other words: unjoined, an application over it took a free value
    // against the function's value at that array. Several classes may
    // spell the same array (a write of the element a cell holds): it joins
    // them all, else a function over it took the value of one of them and
    // clashed with another's when a later value joined that one.
    std::vector<Term_ const*> reps;
    graph->get_all_representatives(&reps);
    for (Term_ const* r : reps) {
        if (r != n && r->get_symbol()->get_output_type() == type && is_good_model_value(r) &&
            termsimpl::compare_array_values(tm, r, n) == termsimpl::ValueCmp::EQUAL) {
            add_model_constraint(interface_eq(n, r), true);
        }
    }
    return rep(n);
}

Term_ const* ModelStore::theory_array_value(Term_ const* t)
{
    Term_ const* r = rep(t);
    for (Term_ const* v : array_values) {
        if (rep(v) == r) {
            return v;
        }
    }
    return nullptr;
}

int ModelStore::set_theory_array_value(Term_ const* t, int counter, bool fresh)
{
    Term_ const* r = rep(t);
    Term_ const* value = theory_array_value(t);
    // A class met again through its own chain keeps it for the caller.
    if (value == nullptr || !in_progress.insert(r).second) {
        return counter;
    }
    // A definition by cases stands for its branch taken: as a term it
    // normalizes to the class itself, which then took a constant array of
    // its own against the write the branch defines it by.
    Term_ const* whole = value;
    while (tm->is_term_ite(value->get_symbol(), nullptr)) {
        counter = value_operation(value->get_child(0), counter, fresh);
        Term_ const* c = get_normalized(value->get_child(0), false);
        if (c != tm->make_true() && c != tm->make_false()) {
            break;
        }
        value = value->get_child(c == tm->make_true() ? 1 : 2);
    }
    // The indices and elements first (a part that is itself an open array
    // comes here again), then the writes over them.
    std::vector<Term_ const*> chain;
    for (Term_ const* w = value;; w = w->get_child(0)) {
        // A write over a definition by cases rests on its branch taken too:
        // the cases often fall into the class itself (the write changes no
        // cell of the branch), which would then take a constant array of
        // its own under the write.
        while (w != value && tm->is_term_ite(w->get_symbol(), nullptr)) {
            counter = value_operation(w->get_child(0), counter, fresh);
            Term_ const* c = get_normalized(w->get_child(0), false);
            if (c != tm->make_true() && c != tm->make_false()) {
                break;
            }
            w = w->get_child(c == tm->make_true() ? 1 : 2);
        }
        chain.push_back(w);
        if (!tm->is_array_write(w->get_symbol(), nullptr, nullptr)) {
            break;
        }
    }
    // A definition's writes may rest on another array rather than on a
    // constant one: that array gets its own value first.
    Term_ const* bottom = chain.back();
    bool open_bottom = !tm->is_array_const(bottom->get_symbol(), nullptr, nullptr);
    // A cell that is itself an array value (a row of an array of arrays,
    // a chain of writes over a constant array) is valued part by part: its
    // class, a row read of the array being built, would stay open.
    auto value_term = [this](Term_ const* e) {
        return tm->is_array_write(e->get_symbol(), nullptr, nullptr) ||
               tm->is_array_const(e->get_symbol(), nullptr, nullptr);
    };
    std::function<void(Term_ const*)> value_cell = [&](Term_ const* e) {
        if (!value_term(e)) {
            counter = value_operation(e, counter, fresh);
            return;
        }
        bool write = tm->is_array_write(e->get_symbol(), nullptr, nullptr);
        value_cell(e->get_child(0));
        if (write) {
            counter = value_operation(e->get_child(1), counter, fresh);
            value_cell(e->get_child(2));
        }
    };
    for (Term_ const* w : chain) {
        if (w == bottom && open_bottom) {
            // As any term: a read there (a row of an array of arrays) takes
            // its cell of its array's value, not a constant array of its own.
            counter = value_operation(w, counter, fresh);
            continue;
        }
        bool write = tm->is_array_write(w->get_symbol(), nullptr, nullptr);
        if (write) {
            counter = value_operation(w->get_child(1), counter, fresh);
        }
        value_cell(w->get_child(write ? 2 : 0));
    }
    in_progress.erase(r);
    // get_normalized starts at a term's representative, which need not be
    // the write: each write is rebuilt from its own arguments, and so is
    // each cell that is an array value.
    std::function<Term_ const*(Term_ const*)> rebuilt = [&](Term_ const* e) {
        if (!value_term(e)) {
            return get_normalized(e, false);
        }
        std::vector<Term_ const*> parts;
        for (std::uint64_t i = 0; i < e->get_arity(); ++i) {
            parts.push_back(i == 1 ? get_normalized(e->get_child(i), false) : rebuilt(e->get_child(i)));
        }
        ModelTermSimplifier simpl(tm, this);
        return tm->make_term(e->get_symbol(), parts);
    };
    Term_ const* done = open_bottom ? get_normalized(bottom, false) : nullptr;
    for (std::size_t k = open_bottom ? chain.size() - 1 : chain.size(); k-- > 0;) {
        Term_ const* w = chain[k];
        std::vector<Term_ const*> parts;
        for (std::uint64_t i = 0; i < w->get_arity(); ++i) {
            parts.push_back(i == 0 && done != nullptr ? done : i == 1 ? get_normalized(w->get_child(i), false)
                                                                      : rebuilt(w->get_child(i)));
        }
        ModelTermSimplifier simpl(tm, this);
        done = tm->make_term(w->get_symbol(), parts);
    }
    if (done != value) {
        add_model_constraint(interface_eq(value, done), true);
    }
    // The class holds the definition by cases, not the branch: it is tied
    // to the branch's value too, else it keeps a value of its own.
    if (whole != value) {
        add_model_constraint(interface_eq(whole, done), true);
    }
    return counter;
}

int ModelStore::value_operation(Term_ const* t, int counter, bool fresh)
{
    Term_ const* n = get_normalized(t, false);
    if (is_good_model_value(n)) {
        return counter;
    }
    SymbolTag::tag g = tm->get_tag(n->get_symbol());
    if (g == SymbolTag::ARRAY_READ) {
        // A read takes its cell of the array's value: a free value of its
        // own would contradict the array valued later. A read of an array
        // whose value is being built stays free, and so does one met again
        // through its own array or index. An array-valued one (a row of an
        // array of arrays) takes its class's theory value first, as any
        // array; without one it is left to its cell of its array's value
        // (a row written with reads of the row itself, or of a write over
        // the array being built), which a constant array of its own would
        // contradict.
        bool row = tm->is_array_type(n->get_symbol()->get_output_type(), nullptr, nullptr);
        if (row && theory_array_value(t) != nullptr) {
            counter = set_theory_array_value(t, counter, fresh);
            n = get_normalized(t, false);
            if (is_good_model_value(n)) {
                return counter;
            }
        }
        Term_ const* r = rep(t);
        bool read = tm->get_tag(r->get_symbol()) == SymbolTag::ARRAY_READ;
        bool open_array = read && in_progress.find(rep(r->get_child(0))) != in_progress.end();
        if (read && !open_array && in_progress.insert(r).second) {
            counter = value_operation(r->get_child(0), counter, fresh);
            counter = value_operation(r->get_child(1), counter, fresh);
            in_progress.erase(r);
            n = get_normalized(t, false);
            if (is_good_model_value(n)) {
                return counter;
            }
        }
        if (row) {
            return counter;
        }
    }
    if (g != SymbolTag::ARRAY_READ && tm->get_tag(t->get_symbol()) == SymbolTag::ARRAY_READ &&
        tm->is_array_type(t->get_symbol()->get_output_type(), nullptr, nullptr) &&
        in_progress.find(rep(t->get_child(0))) == in_progress.end() && in_progress.insert(t).second) {
        // A row read whose class another term stands for (a constant
        // eliminated as that row) is evaluated from its own array and index:
        // the class's term has no arguments to carry the read, and took a
        // constant array of its own against its cell of the array's value.
        counter = value_operation(t->get_child(0), counter, fresh);
        counter = value_operation(t->get_child(1), counter, fresh);
        in_progress.erase(t);
        hsh::HashMap<Term_ const*, Term_ const*> seen;
        Term_ const* v = value_from_arguments(t, seen, 0);
        if (is_good_model_value(v)) {
            assert_value(t, v);
            return counter;
        }
    }
    // An array the theories gave a value to takes that value below.
    bool array = tm->is_array_type(n->get_symbol()->get_output_type(), nullptr, nullptr);
    if (n->get_arity() > 0 && g != SymbolTag::UNKNOWN && g != SymbolTag::ARRAY_READ &&
        (!array || (theory_array_value(t) == nullptr && in_progress.insert(rep(t)).second))) {
        // An interpreted operation (a sum, an if-then-else, a comparison in
        // its condition, a write) takes the value of its arguments' values:
        // a free value of its own would contradict them (reads are seen to
        // above).
        for (std::uint64_t i = 0; i < n->get_arity(); ++i) {
            counter = value_operation(n->get_child(i), counter, fresh);
        }
        if (array) {
            in_progress.erase(rep(t));
        }
        n = get_normalized(t, false);
        // A write over an array whose value is being built is a value once
        // that array is one: a free value now would contradict it.
        if (is_good_model_value(n) || array) {
            return counter;
        }
        if (is_bool(n) && !is_bool(n->get_child(0)) && atom_from_arguments(n) != nullptr) {
            return counter;
        }
    }
    return set_abstract_model_value(n, counter, fresh);
}

void ModelStore::cache_bool_constant(Term_ const* x)
{
    if (is_bool_constant(x) && values.find(x) == values.end()) {
        Term_ const* v = get_normalized(graph->get_representative(x), false);
        if (is_good_model_value(v)) {
            values[x] = v;
        }
    }
}

Term_ const* ModelStore::atom_from_arguments(Term_ const* t)
{
    // The class of an atom over two arrays is no value even once both are
    // values: the atom is decided by comparing them, not fixed true.
    std::vector<Term_ const*> args;
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        args.push_back(get_normalized(t->get_child(i), false));
    }
    Term_ const* v;
    {
        ModelTermSimplifier simpl(tm, this);
        v = tm->make_term(t->get_symbol(), args);
    }
    if (v != tm->make_true() && v != tm->make_false()) {
        return nullptr;
    }
    assert_value(t, v);
    return v;
}

Term_ const* ModelStore::evaluate_definition(Term_ const* t, int* counter, int depth)
{
    Term_ const* n = get_normalized(t, false);
    if (is_good_model_value(n)) {
        return n;
    }
    Symbol const* s = t->get_symbol();
    // A constant another step defines is valued by that definition first:
    // a free value now (it occurs in an older step's definition) would
    // contradict it.
    auto own = t->get_arity() == 0 ? open_definition_of.find(t) : open_definition_of.end();
    if (own != open_definition_of.end() && depth <= 64) {
        Term_ const* d = own->second;
        open_definition_of.erase(t);
        evaluate_definition(d, counter, depth + 1);
        n = get_normalized(t, false);
        if (is_good_model_value(n)) {
            return n;
        }
    }
    // An application's arguments are valued first: an array argument may
    // take the value of another array, whose application then gives this
    // one its value; a free value now would contradict it.
    // So are a theory atom's: fixed while they are free, the atom may
    // contradict the values they take later (two writes apart, then equal).
    bool atom = is_bool(t) && t->get_arity() > 0 && !is_bool(t->get_child(0));
    if (t->get_arity() > 0 && ((tm->get_tag(s) == SymbolTag::UNKNOWN && !is_bool(t)) || atom) && depth <= 64) {
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            evaluate_definition(t->get_child(i), counter, depth + 1);
        }
        n = get_normalized(t, false);
        if (is_good_model_value(n)) {
            return n;
        }
    }
    if (atom && depth <= 64) {
        Term_ const* v = atom_from_arguments(t);
        if (v != nullptr) {
            return v;
        }
    }
    // Deep definitions are rare: past a bound they take free values.
    if (t->get_arity() == 0 || tm->get_tag(s) == SymbolTag::UNKNOWN || is_bool(t) || depth > 64) {
        return assign_free_constants(t, counter);
    }
    // Evaluation starts at a term's representative, which may be the
    // defined constant itself: the definition is rebuilt from its own
    // arguments, and of an if-then-else only the branch taken.
    std::vector<Term_ const*> parts;
    if (tm->is_term_ite(s, nullptr)) {
        Term_ const* c = evaluate_definition(t->get_child(0), counter, depth + 1);
        if (c == tm->make_true() || c == tm->make_false()) {
            Term_ const* v = evaluate_definition(t->get_child(c == tm->make_true() ? 1 : 2), counter, depth + 1);
            if (is_good_model_value(v)) {
                add_model_constraint(interface_eq(t, v), true);
                return v;
            }
        }
        return assign_free_constants(t, counter);
    }
    for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
        parts.push_back(evaluate_definition(t->get_child(i), counter, depth + 1));
    }
    Term_ const* v;
    {
        ModelTermSimplifier simpl(tm, this);
        v = tm->make_term(s, parts);
    }
    if (!is_good_model_value(v)) {
        return assign_free_constants(t, counter);
    }
    add_model_constraint(interface_eq(t, v), true);
    return v;
}

Term_ const* ModelStore::abstract_constant(std::string const& name, DataType const* type)
{
    // A caller's symbol of that name is never taken as a value, whatever its type.
    Symbol const* s = tm->get_symbol(name);
    if (s == nullptr) {
        return tm->make_constant(tm->make_unique_symbol(name, type));
    }
    return tm->is_system_symbol(s) && s->get_type() == type ? tm->make_constant(s) : nullptr;
}

Term_ const* ModelStore::default_value(DataType const* type)
{
    if (type == tm->get_bool_type()) {
        return tm->make_false();
    }
    if (type == tm->get_fprounding_type()) {
        return tm->make_fprounding_even();
    }
    DataType const* index = nullptr;
    DataType const* element = nullptr;
    if (tm->is_array_type(type, &index, &element)) {
        return tm->make_array_const(type, default_value(element));
    }
    if (type == tm->get_integer_type() || type == tm->get_rational_type() || tm->is_bv_type(type, nullptr) ||
        tm->is_fp_type(type, nullptr)) {
        return make_number(QNumber(0), type);
    }
    if (tm->is_function_type(type, nullptr, nullptr)) {
        throw error("no model value of the function type " + type->to_str());
    }
    // Declared sorts have no literals: an abstract value.
    auto it = abstract_values.find(type);
    if (it != abstract_values.end()) {
        return it->second;
    }
    for (std::uint64_t k = 0;; ++k) {
        if (Term_ const* v = abstract_constant("@" + std::to_string(k), type)) {
            abstract_values[type] = v;
            return v;
        }
    }
}

Term_ const* ModelStore::assign_free_constants(Term_ const* t, int* counter)
{
    std::vector<Term_ const*> terminals;
    {
        TerminalCallback cb(tm, &terminals, 0, false);
        TermVisitor<TerminalCallback> v(&cb, true);
        v.visit(t, true);
    }
    for (Term_ const* x : terminals) {
        if (graph->has_node(x)) {
            Term_ const* n = get_normalized(graph->get_representative(x), false);
            hsh::HashMap<Term_ const*, Term_ const*> seen;
            Term_ const* e = is_good_model_value(n) ? n : value_from_arguments(x, seen, 0);
            if (!is_good_model_value(n) && is_good_model_value(e)) {
                assert_value(x, e);
            } else if (!is_good_model_value(n)) {
                int r = set_abstract_model_value(n, counter != nullptr ? *counter : 0, counter != nullptr);
                if (counter != nullptr) {
                    *counter = r;
                }
            }
            cache_bool_constant(x);
            continue;
        }
        Term_ const* n = get_normalized(x, false);
        if (is_good_model_value(n)) {
            values[x] = n;
        } else if (values.find(n) == values.end()) {
            Term_ const* d = default_value(x->get_symbol()->get_output_type());
            values[n] = d;
            values[x] = d;
            if (!is_bool(x)) {
                // Keep the E-graph in step with the cache.
                assert_value(x, d);
            }
        }
    }
    Term_ const* n = get_normalized(graph->has_node(t) ? graph->get_representative(t) : t, false);
    if (is_good_model_value(n)) {
        values[t] = n;
        return n;
    }
    // A class may hold a term over itself (a sum equal to one of its own
    // arguments, the others being zero): normalization then stops at the
    // term although its arguments have values. A default there would
    // contradict them.
    hsh::HashMap<Term_ const*, Term_ const*> seen;
    Term_ const* e = value_from_arguments(t, seen, 0);
    if (is_good_model_value(e)) {
        values[t] = e;
        assert_value(t, e);
        return e;
    }
    // An interpreted operation over one that has no result of its own (a
    // division by zero) values its arguments first: a default for the whole
    // term would contradict the value that argument takes later (x equal to
    // its floor taken false, then x valued as an integer). Fresh values: one
    // a class already holds may be barred from the argument by a disequality.
    if (t->get_arity() > 0 && tm->get_tag(t->get_symbol()) != SymbolTag::UNKNOWN) {
        int local = counter != nullptr ? *counter : 0;
        for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
            local = value_operation(t->get_child(i), local, true);
        }
        if (counter != nullptr) {
            *counter = local;
        }
        seen.clear();
        e = value_from_arguments(t, seen, 0);
        if (is_good_model_value(e)) {
            values[t] = e;
            assert_value(t, e);
            return e;
        }
    }
    Term_ const* d = default_value(t->get_symbol()->get_output_type());
    values[n] = d;
    values[t] = d;
    assert_value(t, d);
    return d;
}

Term_ const* ModelStore::value_from_arguments(Term_ const* t, hsh::HashMap<Term_ const*, Term_ const*>& seen,
                                              int depth)
{
    auto hit = seen.find(t);
    if (hit != seen.end()) {
        return hit->second;
    }
    Term_ const* v = get_normalized(t, false);
    // Deep terms are rare: past a bound they keep the caller's default.
    if (!is_good_model_value(v) && t->get_arity() > 0 && depth <= 64) {
        Symbol const* s = t->get_symbol();
        if (tm->is_term_ite(s, nullptr)) {
            Term_ const* c = value_from_arguments(t->get_child(0), seen, depth + 1);
            if (c == tm->make_true() || c == tm->make_false()) {
                Term_ const* b = value_from_arguments(t->get_child(c == tm->make_true() ? 1 : 2), seen, depth + 1);
                if (is_good_model_value(b)) {
                    v = b;
                }
            }
        } else {
            std::vector<Term_ const*> parts;
            for (std::uint64_t i = 0; i < t->get_arity(); ++i) {
                parts.push_back(value_from_arguments(t->get_child(i), seen, depth + 1));
                if (!is_good_model_value(parts.back())) {
                    break;
                }
            }
            if (parts.size() == t->get_arity() && is_good_model_value(parts.back())) {
                ModelTermSimplifier simpl(tm, this);
                Term_ const* w = tm->make_term(s, parts);
                if (is_good_model_value(w)) {
                    v = w;
                }
            }
        }
    }
    seen[t] = v;
    return v;
}

Term_ const* ModelStore::make_number(QNumber const& q, DataType const* type)
{
    std::size_t w = 0;
    IEEEFloat::format f;
    if (type == tm->get_integer_type() || type == tm->get_rational_type()) {
        return tm->make_number(q);
    }
    if (tm->is_bv_type(type, &w)) {
        return tm->make_bv_number(q, w);
    }
    if (tm->is_fp_type(type, &f)) {
        return tm->make_fp_bits_number(q, f.exp_width, f.mant_width);
    }
    throw error("no numerals of type " + type->to_str());
}

int ModelStore::set_abstract_model_value(Term_ const* t, int counter, bool fresh)
{
    DataType const* type = t->get_symbol()->get_output_type();
    if (type == tm->get_bool_type()) {
        if (t != tm->make_true() && t != tm->make_false()) {
            add_model_constraint(t, true);
            // An if-then-else over the constant valued next must take this
            // value, not a free one of its own.
            cache_bool_constant(t);
        }
        return counter;
    }
    DataType const* index = nullptr;
    DataType const* element = nullptr;
    if (type == tm->get_integer_type() || type == tm->get_rational_type() || tm->is_bv_type(type, nullptr) ||
        tm->is_fp_type(type, nullptr)) {
        if (tm->is_number(t->get_symbol(), nullptr)) {
            return counter;
        }
        // With the result of min/max of opposite zeros left open (mode 4) the
        // solver knows it only as a zero: a free value (no zero) breaks that.
        bool is_max = false;
        Term_ const* zeros[2];
        if (t->get_arity() == 2 &&
            opposite_zeros(tm, t->get_symbol(), t->get_child(0), t->get_child(1), &is_max, zeros)) {
            for (Term_ const* z : {zeros[is_max ? 0 : 1], zeros[is_max ? 1 : 0]}) {
                if (!graph->has_node(z) || !unmergeable_terms(z, t)) {
                    add_model_constraint(interface_eq(t, z), true);
                    return counter;
                }
            }
        }
        QNumber size;
        Term_ const* v = nullptr;
        if (tm->is_finite_domain_type(type, &size)) {
            for (QNumber n(counter); n < size; n = n + 1) {
                counter = static_cast<int>(n.to_long());
                Term_ const* c = make_number(n, type);
                if (!fresh || !graph->has_node(c)) {
                    v = c;
                    break;
                }
            }
            if (v == nullptr) {
                if (fresh) {
                    for (QNumber m(0); m < size && v == nullptr; m = m + 1) {
                        Term_ const* c = make_number(m, type);
                        if (!graph->has_node(c) || !unmergeable_terms(c, t)) {
                            v = c;
                        }
                    }
                } else if (QNumber(0) < size) {
                    v = make_number(QNumber(0), type);
                }
            }
            if (v == nullptr) {
                throw Exception("Impossible to assign a concrete model value to " + t->to_shallow_str());
            }
        } else {
            v = make_number(QNumber(counter), type);
            while (fresh && graph->has_node(v)) {
                ++counter;
                v = make_number(QNumber(counter), type);
            }
        }
        add_model_constraint(interface_eq(t, v), true);
        return counter;
    }
    if (tm->is_array_type(type, &index, &element)) {
        // An array a theory gave a value to keeps it: its indices and
        // elements merely had no values yet. One whose value is being built
        // gets it from the caller building it.
        counter = set_theory_array_value(t, counter, fresh);
        if (is_good_model_value(get_normalized(t, false)) || in_progress.find(rep(t)) != in_progress.end()) {
            return counter;
        }
        // A class defined as a row of an array whose value is being built
        // gets that row once it is built.
        Term_ const* bottom = theory_array_value(t);
        while (bottom != nullptr && tm->is_array_write(bottom->get_symbol(), nullptr, nullptr)) {
            bottom = bottom->get_child(0);
        }
        if (bottom != nullptr && tm->is_array_read(bottom->get_symbol(), nullptr, nullptr) &&
            in_progress.find(rep(bottom->get_child(0))) != in_progress.end()) {
            return counter;
        }
        Symbol const* s = fresh_names.declare(tm, "..model-arr-const-elem." + type->to_str(), element);
        Term_ const* e = tm->make_constant(s);
        Term_ const* n = get_normalized(e, false);
        if (!is_good_model_value(n)) {
            counter = set_abstract_model_value(e, counter, false);
            n = get_normalized(e, false);
        }
        add_model_constraint(interface_eq(t, with_known_cells(t, tm->make_array_const(type, n))), true);
        return counter;
    }
    if (type == tm->get_fprounding_type()) {
        // A rounding mode is one of the four constants: an abstract value
        // would fail every equality with them and pick no mode the solvers know.
        Term_ const* const modes[4] = {tm->make_fprounding_even(), tm->make_fprounding_zero(),
                                       tm->make_fprounding_plus_inf(), tm->make_fprounding_minus_inf()};
        for (Term_ const* m : modes) {
            if (!graph->has_node(m) || !unmergeable_terms(m, t)) {
                add_model_constraint(interface_eq(t, m), true);
                return counter;
            }
        }
        throw Exception("Impossible to assign a concrete model value to " + t->to_shallow_str());
    }
    auto take = [&]() {
        for (;;) {
            if (Term_ const* v = abstract_constant("@" + std::to_string(counter), type)) {
                return v;
            }
            ++counter;
        }
    };
    Term_ const* v = take();
    while (fresh && graph->has_node(v)) {
        ++counter;
        v = take();
    }
    add_model_constraint(interface_eq(t, v), true);
    return counter;
}

Term_ const* ModelStore::with_known_cells(Term_ const* t, Term_ const* base)
{
    // A class that holds a write over itself, or whose reads took values
    // while it was being built (a read of a write over the class), already
    // has those cells: a constant array alone would contradict them.
    Term_ const* r = rep(t);
    std::vector<std::pair<Term_ const*, Term_ const*>> cells;
    hsh::HashSet<Term_ const*> indices;
    hsh::HashSet<Term_ const*> seen;
    std::vector<Term_ const*> todo(formulas.begin(), formulas.end());
    for (ModelData const& d : rewrites) {
        todo.push_back(d.first);
        todo.push_back(d.second);
    }
    todo.insert(todo.end(), theory_terminals.begin(), theory_terminals.end());
    while (!todo.empty()) {
        Term_ const* x = todo.back();
        todo.pop_back();
        if (x == nullptr || !seen.insert(x).second) {
            continue;
        }
        for (std::uint64_t i = 0; i < x->get_arity(); ++i) {
            todo.push_back(x->get_child(i));
        }
        Symbol const* s = x->get_symbol();
        bool read = tm->is_array_read(s, nullptr, nullptr);
        bool write = tm->is_array_write(s, nullptr, nullptr);
        if ((!read && !write) || !graph->has_node(x) || !graph->has_node(x->get_child(0)) ||
            rep(x->get_child(0)) != r || (write && rep(x) != r)) {
            continue;
        }
        Term_ const* i = get_normalized(x->get_child(1), false);
        Term_ const* v = get_normalized(read ? x : x->get_child(2), false);
        if (is_good_model_value(i) && is_good_model_value(v) && indices.insert(i).second) {
            cells.emplace_back(i, v);
        }
    }
    Term_ const* value = base;
    for (auto const& c : cells) {
        value = tm->make_array_write(value, c.first, c.second);
    }
    return value;
}

Term_ const* ModelStore::get_abstract_model_value(Term_ const* t)
{
    DataType const* type = t->get_symbol()->get_output_type();
    if (type == tm->get_bool_type()) {
        return tm->make_true();
    }
    return default_value(type);
}

void ModelStore::init_iter_terminals()
{
    if (!iter_terminals.empty()) {
        return;
    }
    // An application is listed over its arguments' values, but valued as the
    // formula's own term: an argument's value (an array written out as
    // stores) need not share a class with the argument, and the listed term
    // alone could take a free value.
    std::vector<std::pair<Term_ const*, Term_ const*>> entries;
    for (Term_ const* t : formula_terminals) {
        std::vector<Term_ const*> vals;
        for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
            vals.push_back(get_value(t->get_child(i)));
        }
        entries.push_back({t->get_arity() == 0 ? t : tm->make_term(t->get_symbol(), vals), t});
    }
    ModelIter_lt lt;
    sortimpl::sort(entries.begin(), entries.size(), [&lt](auto const& a, auto const& b) { return lt(a.first, b.first); });
    for (auto const& e : entries) {
        if (iter_terminals.empty() || iter_terminals.back() != e.first) {
            iter_terminals.push_back(e.first);
            iter_sources.push_back(e.second);
        }
    }
}

ModelStore::ModelIterator ModelStore::begin()
{
    check_usable();
    init_iter_terminals();
    return ModelIterator(this, 0);
}

ModelStore::ModelIterator ModelStore::end()
{
    check_usable();
    init_iter_terminals();
    return ModelIterator(this, iter_terminals.size());
}

std::pair<Term_ const*, Term_ const*> const& ModelStore::ModelIterator::operator*()
{
    cur = std::make_pair(store->iter_terminals[pos], store->get_value(store->iter_sources[pos]));
    return cur;
}

bool ModelStore::debug_check()
{
    check_usable();
    if (state == 0) {
        compute();
    }
    if (state == 1) {
        compute_full();
    }
    if (graph == nullptr) {
        return true;
    }
    SimplifierGuard guard(tm, &own_simplifier);
    for (Term_ const* f : formulas) {
        Term_ const* g = normalizer != nullptr ? (*normalizer)(f) : f;
        std::vector<Term_ const*> stack{g};
        while (!stack.empty()) {
            Term_ const* c = stack.back();
            stack.pop_back();
            if (c->get_symbol() == tm->get_and_symbol()) {
                for (std::uint64_t i = 0, n = c->get_arity(); i < n; ++i) {
                    stack.push_back(c->get_child(i));
                }
                continue;
            }
            Term_ const* v = get_normalized(c, false);
            if (v->get_symbol() != tm->get_true_symbol()) {
                if (log_on(2)) {
                    log(2) << flushlog;
                }
                if (log_on(2)) {
                    log(2) << "Not satsfied: " << v->to_shallow_str() << endlog;
                }
                return false;
            }
        }
    }
    return true;
}

} // namespace bron
