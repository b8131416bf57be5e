#ifndef BRON_PREPROCESS_FREE_CODER_H
#define BRON_PREPROCESS_FREE_CODER_H

#include <cstdint>
#include <deque>
#include <vector>

#include "foundation/hashtable.h"
#include "terms/fresh_symbols.h"
#include "preprocess/rewrite_stack.h"
#include "terms/term.h"

namespace bron {

class Logger;
class TermManager;

// Free-input propagation: a term that its unconstrained inputs let take any
// value is replaced by a fresh constant, its proxy, so the solver no longer
// reasons about it. An input is free while it occurs under one parent of one
// assertion and in no earlier one; when a later assertion mentions it again,
// the proxy's defining constraint is conjoined to that assertion.
class FreeCoder {
public:
    // A freeness test of one theory's operators.
    class test_fun {
    public:
        virtual ~test_fun();
        // Whether `term` is unconstrained through its free operands: with
        // `declare_mode`, operands free in this session count; otherwise
        // operands that still free the term (a proxy's definition).
        virtual bool operator()(Term_ const* term, bool declare_mode) = 0;
    };

    // One change of a session, undone when its backtrack point is popped.
    struct UndoStep {
        std::int32_t kind;
        Term_ const* term;
    };
    // The kinds of UndoStep.
    enum : std::int32_t { PROXY_DECLARED = 0, CONSTRAINT_RESTORED = 1, TERM_APPEARED = 2, BACKTRACK_POINT = 3 };

    // The record of one proxy for model reconstruction: the model value of the
    // proxy is turned back into values of its definition's free operands.
    class FreeCodeRewriteStep : public RewriteStep {
    public:
        // A step of `owner` for `proxy`.
        FreeCodeRewriteStep(FreeCoder* owner, Term_ const* proxy) : owner(owner), proxy(proxy) {}
        ~FreeCodeRewriteStep() override;
        // Nothing to revert: the coder undoes its own tables.
        void undo() override;
        // The proxy.
        Term_ const* src() const override;
        // The proxy's definition, null when it has none.
        Term_ const* dst() const override;
        // A heap copy with the same owner and proxy.
        RewriteStep* new_copy() const override;
        // Deletes this copy.
        void destroy() override;
        // Always true: ad-hoc calculators compute the operands.
        bool is_adhoc() const override;
        // False once the proxy's constraint is restored: then it is constrained
        // by its definition.
        bool is_active() const override;

    private:
        FreeCoder* owner; // not owned
        Term_ const* proxy;
    };

    // Callback of the parent walk: links every child to its parents.
    class ParentFinder {
    public:
        // A finder that fills the coder's parent tables.
        explicit ParentFinder(FreeCoder* coder) : coder(coder), visits(0) {}
        // Links each child of `t` to `t`; counts the call. Always descends.
        int visit(Term_ const* t, bool preorder);
        // The number of visit calls.
        std::uint64_t get_visits() const { return visits; }

    private:
        FreeCoder* coder; // not owned
        std::uint64_t visits;
    };

    // A coder over `manager` that records its proxies on `stack`.
    FreeCoder(TermManager* manager, RewriteStack* stack);
    virtual ~FreeCoder();
    FreeCoder(FreeCoder const&) = delete;
    FreeCoder& operator=(FreeCoder const&) = delete;

    // Logs to `l` from now on (not owned); deletes the coder's own logger.
    void set_logger(Logger* l);

    // Starts the session of one asserted formula.
    void open_session();
    // Counts `t` as mentioned by the session's formula though the formula no
    // longer holds it (an earlier pass substituted it away).
    void note_mentioned(Term_ const* t);
    // The formula with its unconstrained terms replaced by proxies.
    Term_ const* operator()(Term_ const* f);
    // Ends the session; `out` receives the conjunction of the constraints
    // restored in it (true when none).
    void close_session(Term_ const*& out);
    // Opens a backtrack point.
    void push_backtrack_point();
    // Undoes what the sessions changed since the last backtrack point.
    void pop_backtrack_point();

    // Whether `t` is a live proxy or a free input recorded as its own definition.
    virtual bool is_proxy_for_unconstrained_term(Term_ const* t) const;
    // Whether `t` is replaceable and under exactly one active parent; records a
    // free input found so as its own definition.
    bool is_free_in_this_session(Term_ const* t);
    // Whether `child` still frees the term `parent` is the definition of: it
    // is a free child of that proxy and its constraint is not restored.
    virtual bool child_still_frees_parent_in_current_session(Term_ const* child, Term_ const* parent) const;

    // For a constant: not appeared in a closed session; otherwise: declared replaceable.
    bool is_replaceable(Term_ const* t) const;
    // Whether `t` is free (a constant) or some test accepts it.
    bool can_be_declared_replaceable(Term_ const* t);
    // Whether `t` waits in the queue.
    bool is_in_queue(Term_ const* t) const;
    // Appends `t` to the queue.
    void enqueue(Term_ const* t);
    // Removes and returns the front of the queue.
    Term_ const* dequeue();
    // Whether the link from `c` to `p` is active.
    bool is_still_a_child_of_term_in_this_session(Term_ const* c, Term_ const* p) const;
    // Makes the link from `c` to `p` inactive.
    void remove_from_parent_list_for_this_session(Term_ const* c, Term_ const* p);
    // Whether `t` has at most one active parent; `out` receives it when there
    // is exactly one, else null.
    bool has_lt_two_parents_in_this_session(Term_ const* t, Term_ const*& out) const;
    // Whether `t`'s constraint has been restored.
    bool has_its_unconstraint_part_restored(Term_ const* t) const;
    // Whether `t` did not appear in a closed session.
    bool has_not_previously_appeared(Term_ const* t) const;
    // The proxy of `t`: a constant of t's type named from t's id.
    Term_ const* return_proxy_for_unconstrained_term(Term_ const* t);
    // Declares `t` replaceable and records its proxy.
    void declare_replaceable(Term_ const* t);
    // `t` with every replaceable sub-term replaced by its proxy; records the
    // proxies' definitions.
    Term_ const* evaluate_according_to_replacabe_terms(Term_ const* t);
    // The fixpoint that grows the replaced regions from the queued terms.
    Term_ const* replace_replaceable_terms(Term_ const* root);
    // Restores the constraints of the queued reused inputs and of the proxies
    // they no longer keep free; returns their conjunction.
    Term_ const* calculate_constraints_that_must_be_restored();
    // Marks `p` restored and conjoins its defining constraint to `conj`.
    void restore_unconstraint_formula_for_proxy(Term_ const* p, Term_ const*& conj);
    // Starts a log line of the coder at `level`.
    Logger& log(int level);

private:
    // The activity of a child's links: the number of active parents and the
    // xor of their addresses, which is the parent itself when there is one.
    struct ParentCount {
        std::size_t active;
        std::uintptr_t active_xor;
    };
    // A (child, parent) link.
    struct Link {
        Term_ const* child;
        Term_ const* parent;
        bool operator==(Link const& o) const { return child == o.child && parent == o.parent; }
    };
    struct Link_hash {
        std::uint64_t operator()(Link const& l) const
        {
            return l.child->get_id() * 0x9E3779B97F4A7C15ull ^ l.parent->get_id();
        }
    };

    // Whether `t` is an uninterpreted constant.
    bool is_constant(Term_ const* t) const;
    // Whether the log lines are written.
    bool log_on() const;
    // Records an undo step while a backtrack point is open.
    void record(std::int32_t kind, Term_ const* t);
    // Undoes one trail entry.
    void undo(UndoStep const& step);
    // Marks `c` as linked to `p` (an active link).
    void link(Term_ const* c, Term_ const* p);

    TermManager* term_manager; // not owned
    bool owns_logger;
    Logger* logger;
    RewriteStack* rewrite_stack; // not owned
    std::vector<test_fun*> tests;
    std::deque<UndoStep> undo_trail;
    hsh::HashSet<Term_ const*> previously_appeared;
    hsh::HashSet<Term_ const*> restored;
    hsh::HashSet<Term_ const*> replaceable;
    hsh::HashMap<Term_ const*, Term_ const*> free_child_proxy;
    hsh::HashMap<Term_ const*, Term_ const*> definitions;
    hsh::HashSet<Term_ const*> session_terms;
    std::vector<Term_ const*> mentioned;
    Term_ const* restored_constraints;
    std::deque<Term_ const*> queue;
    hsh::HashSet<Term_ const*> queued;
    // The parent table of the formula under work, as per-child counts and the
    // links themselves, so that a term with many parents costs no scan.
    hsh::HashMap<Term_ const*, ParentCount> parents;
    hsh::HashMap<Link, bool, Link_hash> parent_links;
    std::vector<Term_ const*> arg_buffer;
    hsh::HashMap<Term_ const*, Term_ const*> call_proxies;
    hsh::HashMap<Term_ const*, std::vector<Term_ const*>> free_children;
    std::vector<Term_ const*> new_proxies;
    std::uint64_t session_calls;

    hsh::HashMap<Term_ const*, Term_ const*> proxied_terms; // proxy to the term it replaces, for undo
    FreshSymbols proxy_symbols;
    std::size_t open_points; // backtrack points open; nothing is recorded without one
    std::vector<bool> marks; // of the parent walk
    std::vector<Term_ const*> walk_stack;
    hsh::HashMap<Term_ const*, Term_ const*> rewrite_cache;
};

} // namespace bron

#endif
