// The non-linear arithmetic solver ("na"): the linear solver sees every
// product of two non-numerals as an unknown of its own; on a full assignment
// this solver evaluates the products from their factors in the linear model,
// confirms a model in a nested environment where it can, and otherwise
// refines the abstraction with lemmas. It never reports a conflict.
#ifndef BRON_THEORIES_NA_NA_SOLVER_INTERFACE_H
#define BRON_THEORIES_NA_NA_SOLVER_INTERFACE_H

#if BRON_LINUX_BUILD

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "terms/fresh_symbols.h"
#include "simplify/term_normalizer.h"
#include "theories/na/lemma_builder.h"
#include "theories/na/model_value_cache.h"
#include "theories/na/na_interpolator.h"
#include "theories/na/rational_approximation.h"
#include "theory/theory_solver.h"

namespace bron {

class LaSolverInterface;
class NestedSolver;

class NaSolverInterface : public TheorySolver {
public:
    // A recorded product: whether it occurs under a non-product term, and
    // how often each atom holding it was told.
    struct ProductInfo {
        bool top_level = false;
        hsh::HashMap<Term_ const*, std::uint64_t> atoms;
    };
    // The trail sizes when a decision level opened.
    struct LevelMark {
        std::uint64_t trail_size;
        std::uint64_t eq_trail_size;
    };
    // One bound m*x KIND rhs on a factor x, from the literal lit.
    struct BoundInfo {
        Term_ const* m;
        int kind;
        Term_ const* rhs;
        TheoryLit lit;
    };
    // Orders bounds by multiplier, kind and right-hand side.
    struct BoundLess {
        bool operator()(BoundInfo const& a, BoundInfo const& b) const;
    };
    // The box spanned by a product's frontier points.
    struct FrontierBox {
        QNumber x_lo, x_hi, y_lo, y_hi;
    };
    typedef std::set<QNumber> PointSet;
    typedef std::vector<std::pair<QNumber, QNumber>> Points;

    // A solver over the NA section, reading the model of the linear solver.
    NaSolverInterface(Configuration::Theory::Na const* config, TermManager* tm, LaSolverInterface* la);
    // Releases the nested environment, the proofs and the equality copies.
    ~NaSolverInterface() override;

    // "na".
    const char* get_name() const override;
    // Records the atom's products; asks for the assignments of every atom.
    std::pair<bool, bool> tell_atom(Term_ const* atom) override;
    // Forgets the atom's products.
    void retract_atom(Term_ const* atom) override;
    // Disarms and marks the trails.
    void new_decision_level() override;
    // Drops the literals and equalities above the level.
    void cancel_until(int level) override;
    // Drops the lemmas not yet handed out.
    void pop_backtrack_point() override;
    // Records the literal.
    bool assume(TheoryLit lit) override;
    // Records a copy of an arithmetic equality.
    bool assume(TheoryEq* eq) override;
    // The final check: evaluates products, nested check, lemmas. Always true.
    bool check(bool approx) override;
    // Whether armed with lemmas pending.
    bool has_lemmas() override;
    // The last pending lemma (flags 3, or 19 for removable lemmas).
    TheoryLemmaInfo get_lemma(std::vector<TheoryLit>& out) override;
    // The proof of the lemma handed out last.
    proof::Proof* get_lemma_proof(void* handle) override;
    // Nothing: lemmas are valid forever.
    void retract_lemma(void* handle) override;
    // Nothing: the model comes from the nested check.
    void build_model() override;
    // An arithmetic term's value in the nested model, while it is valid.
    Term_ const* get_model_value(Term_ const* t) override;
    // Arms the final check.
    void build_abstract_model() override;
    // No opinion (2).
    int equal_in_model(Term_ const* a, Term_ const* b) override;
    // The linear solver's answer.
    bool is_alien(Term_ const* t) override;
    // The lemma counters, the solver's own, then the square lemmas'.
    Stats get_stats() const override;
    // Interpolant of one of its lemmas.
    Term_ const* get_theory_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* p) override;
    // The lemma's rule over its literals.
    ExternalProof* get_external_proof(ProofManager* manager, proof::Proof* p) override;

    // Whether the last working check left a violated product without a
    // nested model or a lemma (its answer would not be sound).
    bool is_incomplete() const override { return incomplete; }
    // After a failed product model check: the values of the literals above
    // level 0 at a rational point that the level-0 literals allow.
    void take_phase_hints(std::vector<TheoryLit>& out) override;

    // --- products and evaluation ---
    // Records (or forgets) the products of an atom; true when it holds one.
    bool collect_multiplications(Term_ const* atom, bool adding);
    // Records (or forgets) a multiplication's monomial key under its leaves.
    void register_factors(Term_ const* t, bool adding);
    // The product of the non-numeral leaves of a multiplication tree.
    Term_ const* product_key(Term_ const* t);
    // Value of a sum or product in the linear model; products from their
    // factors with from_factors.
    bool evaluate(Term_ const* t, QNumber& out, bool from_factors);
    // Whether an atom holding p is falsified and p's value is wrong.
    bool is_product_violated(Term_ const* p);
    // Whether every product's linear value is the product of its factors'
    // linear values (the linear model then is a model).
    bool linear_model_exact();
    // Whether p's linear value is the product of its factors' linear values.
    bool linear_value_exact(Term_ const* p);
    // The arithmetic normal form of a term.
    Term_ const* normalize(Term_ const* t);
    // The addends (or the factors) of a term, by ascending id.
    std::vector<Term_ const*> flatten(Term_ const* t, bool as_product);
    // The normalised product of the list without the first x.
    Term_ const* product_without(std::vector<Term_ const*> const& list, Term_ const* x);
    // The sum of the list without the element at i.
    Term_ const* sum_without(std::vector<Term_ const*> const& list, std::size_t i);
    // The monomial divided by x.
    Term_ const* cofactor(Term_ const* monomial, Term_ const* x);
    // Whether every multiplication of the term's addends is recorded.
    bool products_known(Term_ const* t);
    // Three-valued s REL t in the model.
    na::Truth compare_in_model(Term_ const* s, Term_ const* t, int rel);

    // --- nested check ---
    // A product with its factors' values in the linear model.
    struct FactorValues {
        Term_ const* p;
        QNumber a, b;
    };
    // Whether the assignment has a model with every product right; when
    // not, its factor values and candidate lists wait for the value search.
    bool check_sat();
    // env's check within nested_conflicts (at least at_least), or the value
    // search's within relaxed_conflicts (below): -1 also when spent, and
    // then *spent is the budget it had.
    int budgeted_check(NestedSolver* env, std::uint64_t at_least = 0, std::uint64_t* spent = nullptr);
    // One nested check in env: every product but free_square (only
    // non-negative) linear through a fixed factor value, extra adding values
    // to a factor's list, and with squares a square factor (x*x in (x*x)*y)
    // taking the squares of x's values too; the nested answer (1 sat).
    // Only the first `bound` literals and `eq_bound` equalities of the
    // trails bind it; with `hints`, the truth of the later literals in the
    // nested model goes there.
    int nested_check(NestedSolver* env, std::vector<FactorValues> const& values, Term_ const* free_square,
                     hsh::HashMap<Term_ const*, std::vector<QNumber>> const& extra, bool squares,
                     std::size_t bound = SIZE_MAX, std::size_t eq_bound = SIZE_MAX,
                     std::vector<TheoryLit>* hints = nullptr);
    // Nested checks in env until one finds a model: the fixed factor values,
    // then each square left free in turn, whose models add values to extra
    // for a last check, with squares. Bound and hints as in nested_check.
    bool find_model(NestedSolver* env, std::vector<FactorValues> const& values,
                    hsh::HashMap<Term_ const*, std::vector<QNumber>>& extra, std::size_t bound = SIZE_MAX,
                    std::size_t eq_bound = SIZE_MAX, std::vector<TheoryLit>* hints = nullptr);
    // Whether the nested check may leave out the literal: an inequality that
    // no input clause names, only lemmas (this solver's or another's, such as
    // the linear solver's split of a disequality), valid clauses whatever its
    // value.
    bool is_lemma_inequality(TheoryLit lit) const;
    // Whether the nested check may leave out the negation of an equality
    // that the input names only positively (such as one that gives an
    // if-then-else its value): no input clause needs it, and the linear
    // solver does not keep it either.
    bool is_unneeded_disequality(TheoryLit lit) const;
    // The value search without the search's choices: a nested model bound
    // only by the literals of level 0; the later literals are asked to take
    // their values in it (the default false-first phase otherwise keeps
    // x = 0 or a bound false, leaving only irrational points, which the
    // lemmas close in on forever). True when it found one.
    bool search_relaxed_point(std::vector<FactorValues> const& values,
                              hsh::HashMap<Term_ const*, std::vector<QNumber>> const& extra);
    // The rationals of small height a factor may take in the value search.
    static std::vector<QNumber> const& simple_rationals();
    // Adds each factor's value in env's model to its list in extra; true
    // when one was new.
    bool add_factor_values(NestedSolver* env, hsh::HashMap<Term_ const*, std::vector<QNumber>>& extra);
    // The fresh constant standing for a product.
    Term_ const* make_product_var(Term_ const* p);
    // The values a factor may be fixed to: its model value first, then zero
    // and the simple rationals near it (integers only for an integer factor).
    std::vector<QNumber> fixed_values(QNumber const& value, bool integer);

    // --- refinement ---
    // Adds lemmas for the conflicting products of one pass; true when any.
    bool generate_lemmas(bool pass, std::vector<Term_ const*> const& conflicts);
    // Adds the bounds one literal gives.
    void extract_bounds(TheoryLit lit);
    // Tangent lemmas of p at points near the model; the number added.
    unsigned generate_tangent_lemmas(Term_ const* p);
    // Separating-point searches; on success (a, b) becomes the point.
    bool push_frontier(Term_ const* p, QNumber& a, QNumber& b);
    bool push_inner_point(Term_ const* p, QNumber& a, QNumber& b);
    bool push_inner_point_along(Term_ const* p, QNumber& a, QNumber& b, bool move_x);
    // Frontier bookkeeping.
    void update_frontier(Term_ const* p, Points const& points);
    void record_frontier(Term_ const* p, QNumber const& u, QNumber const& v);
    // Removes the clauses from start on that equal a clause queued before them.
    void drop_repeated_lemmas(std::size_t start);

    // Read access for tests and the refinement.
    hsh::HashMap<Term_ const*, ProductInfo> const& get_products() const { return products; }
    hsh::HashMap<Term_ const*, hsh::HashMap<Term_ const*, std::uint64_t>> const& get_factor_products() const
    {
        return factor_products;
    }
    hsh::HashMap<Term_ const*, std::set<BoundInfo, BoundLess>> const& get_bounds() const { return bounds; }
    std::vector<std::vector<TheoryLit>> const& get_pending_lemmas() const { return pending_lemmas; }
    bool is_model_valid() const { return model_valid; }

private:
    // Adds the CPU time of a scope to a total, also when it unwinds.
    struct ScopeTimer {
        explicit ScopeTimer(double& total);
        ~ScopeTimer();
        double& total;
        double start;
    };

    // Empties the lemma queue, releasing the proofs that go with it.
    void drop_pending_lemmas();
    // Opens an "NA" line at level.
    Logger& log(int level);
    // Whether the model point (a, b) with product value pv is cut off by the
    // tangent plane at (u, v).
    static bool separates(QNumber const& a, QNumber const& b, QNumber const& pv, QNumber const& u,
                          QNumber const& v);
    // The coordinate approximated when the option asks for it.
    QNumber approx(QNumber const& v);
    // The height of the longest numeral in the atom (memoised).
    std::size_t numeral_height(Term_ const* atom);
    // Whether the term is a multiplication (either symbol), a sum.
    bool is_times(Term_ const* t) const;
    bool is_plus(Term_ const* t) const;
    bool is_numeral(Term_ const* t) const;
    // Whether an evaluation leaf has a product inside (its value then does
    // not follow from the factors' values); with trust_exact_leaves only a
    // product whose linear value is wrong counts.
    bool hides_product(Term_ const* t);

    Configuration::Theory::Na const* na_config;
    LaSolverInterface* la_solver;
    bool armed = false;
    // Lemmas of a check over the linear solver's relaxed assignment: offered
    // although the solver is not armed.
    bool relaxed_lemmas = false;
    hsh::HashMap<Term_ const*, ProductInfo> products;
    hsh::HashMap<Term_ const*, hsh::HashMap<Term_ const*, std::uint64_t>> factor_products;
    std::vector<TheoryLit> trail;
    std::vector<TheoryEq*> eq_trail;
    std::vector<LevelMark> level_marks;
    hsh::HashMap<Term_ const*, bool> atom_polarity;
    hsh::HashMap<Term_ const*, FrontierBox> frontiers;
    hsh::HashMap<Term_ const*, PointSet> x_points;
    hsh::HashMap<Term_ const*, PointSet> y_points;
    hsh::HashMap<Term_ const*, std::set<BoundInfo, BoundLess>> bounds;
    // Heights (bits) a tangent point may grow to: a multiple of the longest
    // numeral of the assigned input atoms, and of the product's first point,
    // at least the floor. The heights of the atoms' numerals, and their
    // maximum over the trail in this check.
    hsh::HashMap<Term_ const*, std::size_t> tangent_first_height;
    hsh::HashMap<Term_ const*, std::size_t> atom_heights;
    std::size_t input_height = 0;
    static constexpr std::size_t tangent_height_floor = 256;
    static constexpr std::size_t tangent_height_growth = 4;
    // The product the last tangent phase refined last (only compared, never
    // read: it may be gone).
    Term_ const* tangent_last = nullptr;
    na::ModelValueCache value_cache;
    na::LemmaBuilder lemma_builder;
    na::RationalApproximationCache approx_cache;
    std::vector<std::vector<TheoryLit>> pending_lemmas;
    std::vector<na::NaProof*>* lemma_proofs = nullptr;
    NestedSolver* nested_env = nullptr;
    // The context of search_relaxed_point; owned. The level-0 trail sizes
    // of its last search that found no point, the searches in a row that
    // found none there, and the checks to pass before the next one.
    NestedSolver* relaxed_env = nullptr;
    LevelMark relaxed_failed_at{UINT64_MAX, UINT64_MAX};
    std::uint64_t relaxed_failures = 0;
    std::uint64_t relaxed_wait = 0;
    // Conflicts a nested check may spend. Its integer search may never end
    // (a real constant tied to an integer one, off every integer point, is
    // branched on forever), and the outer search then never refines; so a
    // check that spends it fails and doubles it for the next, and one that
    // ends by itself sets it back.
    std::uint64_t nested_conflicts = nested_conflicts_start;
    static constexpr std::uint64_t nested_conflicts_start = 50;
    // The factors' values at the last point the value search found.
    std::vector<std::pair<Term_ const*, QNumber>> point_values;
    // Product model checks in a row that failed at that point, and the
    // points given up that way: the value search looks away from them.
    std::uint64_t point_misses = 0;
    static constexpr std::uint64_t point_miss_limit = 4;
    std::vector<std::vector<std::pair<Term_ const*, QNumber>>> failed_points;
    static constexpr std::size_t failed_points_kept = 16;
    // Conflicts one check of the value search may spend. Over a problem
    // with no point on its value lists, each check goes through every
    // combination of candidates; a search with a spent check fails and
    // doubles it for the next, one that ends by itself sets it back.
    std::uint64_t relaxed_conflicts = relaxed_conflicts_start;
    static constexpr std::uint64_t relaxed_conflicts_start = 1000;
    // The nested problems met before, by the term ids of their formulas
    // (led by 1 for the value search's context): 0 when found
    // unsatisfiable, else the budget a product model check spent on it.
    // The outer search often comes back to an assignment that the lemmas
    // since have not changed where the nested check reads it.
    std::map<std::vector<std::uint64_t>, std::uint64_t> nested_memo;
    static constexpr std::size_t nested_memo_limit = 4096;
    bool relaxed_spent = false;
    // A failed product model check's factor values and candidate lists,
    // kept for the value search after the lemmas; whether a phase before
    // the tangent planes gave lemmas in this check; and whether the last
    // call of the value search gave no point (failed or waited).
    std::vector<FactorValues> search_values;
    hsh::HashMap<Term_ const*, std::vector<QNumber>> search_extra;
    bool cheap_lemmas = false;
    bool relaxed_none = false;
    FreshSymbols fresh_symbols;
    bool model_valid = false;
    // Every atom told, and the atoms a lemma of this solver brought in.
    hsh::HashSet<Term_ const*> told_atoms;
    hsh::HashSet<Term_ const*> own_atoms;
    bool incomplete = false;
    std::vector<TheoryLit> phase_hints;
    // Values by evaluate: products from factors, and with the linear
    // model's product values; kept apart so neither mode feeds the other.
    hsh::HashMap<Term_ const*, QNumber> eval_memo;
    hsh::HashMap<Term_ const*, QNumber> linear_memo;
    // Whether a leaf (an application) holds a product somewhere inside.
    hsh::HashMap<Term_ const*, bool> leaf_memo;
    bool trust_exact_leaves = false;
    std::vector<Term_ const*> eval_stack;
    TermNormalizer normalizer;
    na::Interpolator* interpolator = nullptr;
    std::uint64_t num_axiom_checks = 0;
    std::uint64_t num_sat_checks = 0;
    double axiom_check_time = 0;
    double sat_check_time = 0;
};

} // namespace bron

#endif

#endif
