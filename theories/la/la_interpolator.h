// Craig interpolants of linear-arithmetic lemmas from their Farkas-style
// proofs: every proof node gets the weighted sums of the A-side hypotheses
// below it (B-side ones add nothing), summaries that share a variable B
// cannot see are added up so that it cancels, and the summaries at the root
// become a term. The same object splits proofs of lemmas with AB-mixed
// equalities through a middle term.
#ifndef BRON_THEORIES_LA_LA_INTERPOLATOR_H
#define BRON_THEORIES_LA_LA_INTERPOLATOR_H

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "foundation/exception.h"
#include "foundation/hashtable.h"
#include "foundation/qnumber.h"
#include "itp/theory_atom_classifier.h"
#include "theories/la/la_itp_mapper.h"
#include "theories/la/la_proof.h"

namespace bron {

class ExternalProof;
class ProofManager;
class Term_;
class TermManager;

namespace itp {
class EqItpMap;
}

namespace laz {
class LaZBBLemma;
class LaZEqSubProof;
class LaZInternalBBProof;
class LaZTighteningProof;
}

namespace la {

class Interpolator;
class Solver;

// A summary list: the conjunction of multiplier * equation >= 0; a null
// multiplier means 1. Neither multipliers nor equations are owned.
typedef std::vector<std::pair<QNumber*, Equation*>> SummaryList;

class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    enum Mode { SINGLE_SUMMARY = 0, MULTIPLE_SUMMARIES = 1, NEGATED_B_SUMMARY = 2 };

    // The two parts a node of a split proof became, with the forms they stand for.
    struct SplitData {
        proof::Proof* proof1 = nullptr;
        proof::Proof* proof2 = nullptr;
        Equation* expr1 = nullptr;
        Equation* expr2 = nullptr;
    };

    // What an integral A-side sum leaves B: term (sum of the B-visible
    // monomials) symbol h where h = value * scale + shift must be a multiple of gcd_all.
    struct LaZModEqPattern {
        LaZModEqPattern(Term_ const* term, Symbol const* symbol, QNumber const& gcd_all, QNumber const& shift,
                        QNumber const& scale)
            : term(term), symbol(symbol), gcd_all(gcd_all), shift(shift), scale(scale)
        {
        }
        Term_ const* term;
        Symbol const* symbol;
        QNumber gcd_all;
        QNumber shift;
        QNumber scale;
    };

    // The literal and weighted form of each constraint of a tightening node, the bound first.
    typedef std::vector<std::pair<TheoryLit, Equation*>> TightParts;
    // One tightened variable of the root's sum: (variable, (coefficient, value)).
    typedef std::vector<std::pair<int, std::pair<QNumber, QNumber>>> TightVars;

    // Nothing owned but its tables; the mapper outlives the interpolator.
    Interpolator(TermManager* tm, Solver* solver, ItpLinearTermMapper* mapper, Mode mode, bool use_floor);
    Interpolator(Interpolator const&) = delete;
    Interpolator& operator=(Interpolator const&) = delete;
    // Drops the zero hypothesis and whatever a failed call left.
    ~Interpolator();

    // The interpolant of the lemma whose proof is given.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* classifier, proof::Proof* proof);
    // The walk of one proof; also the entry for sub-proofs of integer proofs.
    Term_ const* do_get_interpolant(proof::Proof* proof);
    // Splits a proof whose root refutes an AB-mixed equality into an A and a
    // B part, or rewrites hypotheses on equalities split before; each result
    // carries a reference for the caller, the second is null unless split.
    std::pair<proof::Proof*, proof::Proof*> split_mixed_proof(itp::TheoryAtomClassifier* classifier, LaProof* proof,
                                                              itp::EqItpMap& map);
    // The exported form of an LA proof; throws when a node or literal cannot be exported.
    ExternalProof* get_external_proof(ProofManager* pm, proof::Proof* root);

    // Summaries and terms.
    // The A-side form of a constraint (or one half of it).
    Equation* get_as_rhs(int c, int side);
    // The A-side form of a linear term.
    Equation* get_as_rhs(LinearTerm const& t, int side);
    // A new equation k1 * e1 + k2 * e2 (null multipliers mean 1).
    Equation* get_comb(QNumber const* k1, Equation const* e1, QNumber const* k2, Equation const* e2);
    // The list of a node from its premises' lists, adding up summaries over variables B cannot see.
    void combine_eq_coeff_lists(SummaryList const& list1, SummaryList const& list2, SummaryList* out,
                                hsh::HashSet<Term_ const*> const& bvars);
    // The term of a summary list, by mode.
    Term_ const* build_term_from_eq_list(SummaryList const& list);
    // The term of one form: the sum itself, or with as_formula 0 <= sum (strict: not (sum <= 0)).
    Term_ const* build_leq_term(Equation const* e, bool as_formula);

    // Integer proofs.
    // The remainder's sum made integral (in place) and its scale.
    std::pair<Term_ const*, QNumber> build_laz_leq_pattern(Equation* e);
    // The congruence pattern of a stored A-side sum (scaled in place).
    LaZModEqPattern build_laz_mod_eq_pattern(Equation* e);
    // The disjunct for the current values, null when the values are impossible.
    Term_ const* build_laz_tight_subterm(std::pair<Term_ const*, QNumber> const& leq,
                                         std::vector<LaZModEqPattern> const& patterns, TightVars const& vars);
    // Advances the values (last fastest); false after the last tuple.
    bool get_laz_next_tvar_values(TightVars& vars);
    // The disjunction over all values of the tightened variables of the root's sum.
    Term_ const* expand_tight_vars(Equation* remainder, TightVars& vars);
    // Folds a summary list into one equation (owned by the call).
    Equation* build_equation(SummaryList& list);
    // The interpolant of an internal branch-and-bound tree, leaves walked one by one.
    Term_ const* do_get_laz_bb_interpolant(laz::LaZInternalBBProof* root);
    // Makes and records the literal of a branch constraint.
    Term_ const*& map_laz_bb_tlit(int id, LinearTerm const& t);
    // The interpolant of an equality combination without integer solution.
    Term_ const* get_interpolant_from_laz_eqproof(laz::LaZEqSubProof* p);
    // The congruence, equality or constant that an integral A-side sum allows B.
    Term_ const* build_laz_mod_eq_term(Equation* e);
    // The interpolant of a branch-and-bound or cut lemma.
    Term_ const* get_interpolant_from_laz_bb_lemma(laz::LaZBBLemma* p);

    // Walk state.
    // The node's list, null when it has none yet.
    SummaryList* find_in_cache(proof::Proof* p);
    // A new empty list for the node.
    SummaryList* store_in_cache(proof::Proof* p);
    // Forgets the lists and the equations of the call.
    void clear_cache();
    // Takes over an equation until the end of the call.
    Equation* own(Equation* e);
    // The colour of an atom as the lemma's classifier sees it.
    itp::TheoryAtomClassifier::status classify(Term_ const* atom) const;
    // Adds the uninterpreted subterms of a term to bvars.
    void collect_vars(Term_ const* t, hsh::HashSet<Term_ const*>* bvars);
    // The literal of a constraint id in the current call, empty when none.
    TheoryLit lit_of(int c);
    bool is_zero_constr(int c) const { return c == zero_constraint; }
    Equation* get_zero() { return &zero; }
    std::vector<proof::Proof*>& work_stack() { return to_process; }
    ItpLinearTermMapper* get_mapper() { return mapper; }
    TermManager* get_term_manager() { return tm; }
    Mode get_mode() const { return mode; }
    bool get_use_floor() const { return use_floor; }

    // Diagnostics, for a developer at a debugger; nothing in the library calls them.
    // The text of a summary list.
    std::string coefflist_to_str(SummaryList const& list);
    // The proof tree on standard output, one node a line, indented by depth.
    void debug_dump(LaProof* proof);
    // The text of one proof tree (the same as debug_dump prints, without the final newline).
    std::string proof_to_str(proof::Proof* proof);
    // Writes la_a_imp_itp, la_b_and_itp, la_a, la_b and la_itp.NNN.smt2 into dir
    // (never through a link, never over a file of someone else); false when a file failed.
    bool debug_dump_interpolation_check(proof::Proof* proof, Term_ const* interpolant, std::string const& dir);

private:
    // One walk step per node kind; each pops its node once the node's list is stored.
    void handle_comb(LaComb* p, hsh::HashSet<Term_ const*>& bvars);
    void handle_hyp(LaHyp* p, hsh::HashSet<Term_ const*>& bvars);
    void handle_comb_imp(LaCombImp* p, hsh::HashSet<Term_ const*>& bvars);
    void handle_neq(LaNeq* p, hsh::HashSet<Term_ const*>& bvars);
    void handle_fakehyp(LaFakeHyp* p, hsh::HashSet<Term_ const*>& bvars);
    // A tightening node by a fresh rounding variable expanded at the root.
    void handle_tightproof(laz::LaZTighteningProof* p, hsh::HashSet<Term_ const*>& bvars);
    // A tightening node by a floor over the B-visible fractional part.
    void handle_tightproof_floor(laz::LaZTighteningProof* p, hsh::HashSet<Term_ const*>& bvars);
    // The sum of e's monomials B may see (null when none); the gcd of the others' coefficients and of all.
    Term_ const* b_visible_sum(Equation const* e, QNumber* g_others, QNumber* g_all);
    // Adds up a list's pairs from the end until one is left.
    void fold_list(SummaryList& list);
    // The full sum of a tightening node and its parts; unknown is the error of a constraint without literal.
    Equation* tight_parts(laz::LaZTighteningProof* p, char const* unknown, TightParts& parts);
    void strict_to_unit(Equation* e) const;
    // Whether B may see a term (its symbols, not its atom entry).
    bool is_b_term(Term_ const* t) const;
    // The literal of a constraint of an integer node; msg when it has none.
    TheoryLit known_lit(int c, char const* msg);
    // The interpolant of t1 = t2 or not(t1 <= t2) or not(t2 <= t1).
    Term_ const* get_interpolant_from_split_lemma(LaEqSplitLemma* p);
    // The list scaled by k: each multiplier m becomes k * m (k when m is null or 1).
    void scale_list(QNumber const* k, SummaryList const& in, SummaryList& out);

    // Switches the manager's simplification off for a scope.
    struct NoSimplification {
        explicit NoSimplification(TermManager* tm);
        ~NoSimplification();
        TermManager* tm;
        bool was;
    };

    // Splitting.
    void split_mixed_handle_comb(LaComb* p, bool two_sided);
    void split_mixed_handle_hyp(LaHyp* p, TheoryLit root, bool two_sided, itp::EqItpMap& map);
    void split_mixed_handle_fakehyp(LaFakeHyp* p, bool two_sided);
    void split_mixed_handle_comb_imp(LaCombImp* p, bool two_sided, itp::EqItpMap& map);
    std::pair<LaFakeHyp*, LaFakeHyp*> make_fake_hyp(Term_ const* a, Term_ const* b, Term_ const* c, LaHyp* h,
                                                    Equation* e1, Equation* e2);
    bool make_linear_exprs(Term_ const* a, Term_ const* b, LinearTerm const& t, Equation& ea, Equation& eb);
    void do_make_linear_expr(Term_ const* t, Equation& e);
    bool linear_equal(LinearTerm const& u, LinearTerm const& v) const;
    void add_to_linear(LinearTerm& t, Equation const& e, bool negate);
    void sub_equation(Equation* e, Equation const& f);
    void add_equation(Equation* e, QNumber const& q, Equation const& f);
    LaHyp* get_zero_proof();
    void clear_split_cache();
    // The linear term of a constraint in the current call.
    LinearTerm linear_term_of(int c);

    TermManager* tm;
    Solver* solver;
    ItpLinearTermMapper* mapper;
    itp::TheoryAtomClassifier* classifier = nullptr;
    Mode mode;
    bool use_floor;
    hsh::HashMap<proof::Proof*, SummaryList*> cache;
    int epsilon_var;
    int zero_constraint;
    Equation zero;
    std::vector<proof::Proof*> to_process;
    std::vector<Term_ const*> term_stack;
    hsh::HashMap<proof::Proof*, SplitData> split_cache;
    std::vector<Equation*> owned_equations;
    // Products of multipliers made when a scaled list meets another multiplier.
    std::deque<QNumber> owned_numbers;
    LaHyp* zero_proof = nullptr;
    unsigned dump_counter = 1;
    // Rounding variable -> (its largest value, the A-side sum it rounds).
    hsh::HashMap<int, std::pair<QNumber, Equation*>> tight_map;
    // B-side sums whose negation guards the result.
    std::vector<Equation*> tight_guards;
    hsh::HashMap<int, Term_ const*> bb_lits;
    bool in_laz_bb = false;
};

} // namespace la
} // namespace bron

#endif
