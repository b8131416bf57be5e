#ifndef BRON_PREPROCESS_TOPLEVEL_PROPAGATOR_H
#define BRON_PREPROCESS_TOPLEVEL_PROPAGATOR_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/hashtable.h"
#include "preprocess/rewrite_stack.h"
#include "terms/symbol_tag.h"
#include "terms/term_visitor.h"

namespace bron {

class Logger;
class TermManager;
class TerminationTest;
class Term_;

// The pass that uses the top-level facts of an asserted formula (its
// conjuncts) to eliminate the terms they define, substituting them away to
// a fixpoint. Substitutions outlive the call, so later formulas are
// rewritten with them too, and each one is recorded on the rewrite stack
// for model reconstruction and backtracking.
class ToplevelPropagator {
public:
    typedef hsh::HashMap<const Term_*, const Term_*> TermMap;
    typedef hsh::HashSet<const Term_*> TermSet;

    // One candidate substitution: the term to eliminate, its value, and
    // whether the defining equation must stay in the formula.
    struct TermPair {
        const Term_* var;
        const Term_* value;
        bool keep;
    };

    // Decides whether a fact defines a term, and by which value.
    class subst_check_fun {
    public:
        virtual ~subst_check_fun() = default;
        // True when `fact` defines *var by *value.
        virtual bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                const Term_** value);
        // The same, also telling whether the equation must be kept; the
        // propagator always calls this form.
        virtual bool operator()(ToplevelPropagator* p, TermManager* m, const Term_* fact, const Term_** var,
                                const Term_** value, bool* keep);
        // Expensive checkers run in the first iteration of a call only.
        virtual bool is_expensive() const { return false; }
        // The checker's name, for diagnostics.
        virtual std::string get_signature() = 0;
    };

    // Walk callback of `occurs`: finds the variable, pruning by id ranges.
    struct OccursCallback {
        ToplevelPropagator* prop;
        const Term_* var;
        bool prune;
        bool found;
        // Walk callback: 0 stops (found), 1 skips the children, 2 enters them.
        int visit(const Term_* s, bool before);
    };

    // Walk callback that collects the terms of a filter set, or without a
    // filter every uninterpreted constant.
    struct SeenVarsCallback {
        ToplevelPropagator* prop;
        TermSet* out;
        const TermSet* filter;
        // Walk callback: always descends.
        int visit(const Term_* s, bool before);
    };

    // Orders candidates by the preparation's finishing numbers.
    struct TopoSort_lt {
        const hsh::HashMap<const Term_*, int>* order;
        bool operator()(const TermPair& a, const TermPair& b) const;
    };

    // `model_generation` is stored only; `standard_checkers` registers the
    // standard substitution checkers.
    ToplevelPropagator(TermManager* m, RewriteStack* stack, bool model_generation, bool standard_checkers);
    virtual ~ToplevelPropagator();
    ToplevelPropagator(const ToplevelPropagator&) = delete;
    ToplevelPropagator& operator=(const ToplevelPropagator&) = delete;

    // Appends a checker for facts of that tag and takes ownership of it.
    void register_substitution(SymbolTag::tag tag, subst_check_fun* checker);
    // Logs to the given logger (not owned) from now on.
    void set_logger(Logger* l);
    // The test polled while substitutions are applied; null disables polling.
    void set_termination_test(const TerminationTest* t) { termination_test = t; }

    // Propagates the formula's top-level facts; at most `limit` iterations
    // when limit > 0. Returns the rewritten formula.
    const Term_* operator()(const Term_* formula, int limit);

    // Whether v occurs in t (always false during a candidate search).
    bool occurs(const Term_* v, const Term_* t, bool deep);
    // t with every key of the map replaced by its value, in one pass.
    const Term_* perform_substitutions(const Term_* t, const TermMap& map);
    // perform_substitutions until nothing changes.
    const Term_* perform_substitutions_fixpoint(const Term_* t, const TermMap& map);
    // Adds the uninterpreted constants of t to out.
    void find_consts(const Term_* t, TermSet& out);
    // Starts a "TOPLEVELPROP" message at that level; end it with endlog.
    Logger& log(int level);

    // Protects a term from ever being eliminated.
    void set_protected(const Term_* t) { protected_set.insert(t); }
    // A term converted outside this pass (an assumption's definition): the
    // permanent substitutions applied, and its constants noted as seen at the
    // current point, so that a later fact eliminating one restores it.
    const Term_* rewrite_converted(const Term_* t);
    // Whether the term is protected.
    bool is_protected(const Term_* t) const { return protected_set.count(t) != 0; }
    // Whether the checkers must leave the term alone in the current search.
    bool is_protected_now(const Term_* t) const { return protected_snapshot.count(t) != 0; }
    // Whether the term has a permanent substitution.
    bool is_substituted(const Term_* t) const { return permanent.find(t) != permanent.end(); }
    // The term's value with every permanent substitution applied, or null.
    const Term_* get_substitution(const Term_* t);
    // The stored value of a substituted term, not rewritten.
    const Term_* get_subst_value(const Term_* t) const;
    // Forgets the term's permanent substitution, if any.
    void undo_subst(const Term_* t) { permanent.erase(t); }
    // Asks the checkers of the fact's tag whether it defines a term.
    bool is_substitution(const Term_* fact, const Term_** var, const Term_** value, bool* keep);
    // Tells the pass about a fresh constant a checker made.
    void notify_introduced_var(const Term_* t) { current_consts.insert(t); }
    // The constants the last call's formula mentioned, eliminated ones and
    // those of their values included.
    const TermSet& last_call_constants() const { return current_consts; }
    // The substitutions of the current iteration, which the checkers apply to values.
    const TermMap& iteration_map() const { return iter_map; }

    // Opens a backtrack point of the seen constants.
    void push_backtrack_point() { seen_trail.push_back(nullptr); }
    // Forgets the constants seen since the newest point (all without one).
    void pop_backtrack_point();

    // Whether the term is an uninterpreted constant.
    bool as_constant(const Term_* t) const;

private:
    void find_candidate_substitutions(const Term_* formula, std::vector<TermPair>& candidates,
                                      hsh::HashMap<const Term_*, TermSet>& deps);
    void prepare_substitution_map(std::vector<TermPair>& candidates, hsh::HashMap<const Term_*, TermSet>& deps,
                                  TermMap& map);
    void compute_subst_dependencies(const Term_* var, const Term_* value, const TermSet& vars,
                                    hsh::HashMap<const Term_*, TermSet>& deps);
    // Logs what, a and, unless null, " --> " and b, at level 2.
    void log_terms(const char* what, const Term_* a, const Term_* b);
    // Logs the permanent map, for a variable that was substituted twice.
    void dump_permanent_map();

    TermManager* manager;
    RewriteStack* rewrite_stack;
    bool model_generation;
    Logger* logger;
    bool owns_logger;
    const TerminationTest* termination_test = nullptr;
    TermMap iter_map;
    TermMap permanent;
    TermMap cache;
    TermSet protected_snapshot;
    std::vector<std::pair<const Term_*, const Term_*>> keep_list;
    TermSet protected_set;
    TermSet seen;
    std::vector<const Term_*> seen_trail;
    TermSet current_consts;
    hsh::HashMap<SymbolTag::tag, std::vector<subst_check_fun*>> checkers;
    bool allow_expensive = true;
    OccursCallback occurs_cb;
    TermVisitor<OccursCallback> occurs_walker;
    SeenVarsCallback seen_cb;
    TermVisitor<SeenVarsCallback> seen_walker;
    hsh::HashMap<const Term_*, std::pair<std::uint64_t, std::uint64_t>> id_ranges;
    bool searching = false;
    TermSet scratch;
    TermSet candidate_vars;
    std::vector<const Term_*> work;
    hsh::HashMap<const Term_*, int> order;
};

// The record of one eliminated term; undoing it forgets the substitution.
class ToplevelpropRewriteStep : public RewriteStep {
public:
    ToplevelpropRewriteStep(ToplevelPropagator* p, const Term_* t) : prop(p), term(t) {}
    void undo() override { prop->undo_subst(term); }
    const Term_* src() const override { return term; }
    const Term_* dst() const override { return prop->get_subst_value(term); }
    RewriteStep* new_copy() const override { return new ToplevelpropRewriteStep(prop, term); }
    void destroy() override { delete this; }
    bool is_adhoc() const override { return false; }

private:
    ToplevelPropagator* prop;
    const Term_* term;
};

} // namespace bron

#endif
