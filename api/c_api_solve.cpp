// The C interface's solving family (assertions, backtrack points, checks,
// all-SAT, interpolation, statistics), models and cores: forwarders to the environment, run in the handler.
#include <sstream>

#include "api/c_api_frame.h"

using namespace bron;
using namespace bron::capi;

namespace {

// Hands each model to the caller as atoms and negated atoms.
class CAllSatModelFoundHook : public AllSatModelFoundHook {
public:
    // The hook owns neither the term manager nor what the callback and user pointer refer to;
    // bron_all_sat keeps it as a local for the length of one allsat call.
    CAllSatModelFoundHook(TermManager& tm, bron_all_sat_model_callback func, void* user_data)
        : tm(tm), func(func), user_data(user_data)
    {
    }

    // The callback receives a pointer into the hook's own buffer, which the next model overwrites,
    // so a caller that wants to keep a model must copy the handles before returning.
    bool operator()(std::vector<TheoryLit> const& model) const override
    {
        array.clear();
        array.reserve(model.size());
        for (TheoryLit const& lit : model) {
            // The sign of a literal has no place in a term handle, so it is folded back into the
            // term: the model {a, not b} arrives as the two handles a and (not b).
            array.push_back(term_handle(lit.is_negated() ? tm.make_not(lit.atom()) : lit.atom()));
        }
        // Any nonzero answer becomes true and 0 becomes false. For an empty model the count is 0
        // and the pointer may be null.
        return func(array.data(), static_cast<int>(array.size()), user_data) != 0;
    }

private:
    TermManager& tm;
    bron_all_sat_model_callback func;
    void* user_data;
    // Mutable because the const call operator refills it; clearing keeps the capacity, so later
    // models of similar size need no new allocation.
    mutable std::vector<bron_term> array;
};

// A check's answer as the C interface's result.
bron_result result_of(int answer)
{
    // Every answer other than 1 and 0, such as -1, is reported as unknown.
    return answer == 1 ? BRON_SAT : answer == 0 ? BRON_UNSAT : BRON_UNKNOWN;
}

// An assumption as a literal: an atom or the negation of one.
TheoryLit literal_of(TermManager& tm, Term_ const* t)
{
    // One outer negation is peeled off: (not p) becomes atom p with the negated flag set, while p
    // itself keeps the flag clear. What lies below that negation is taken as the atom without a
    // further look.
    if (t->get_symbol() == tm.get_not_symbol()) {
        return TheoryLit(t->get_child(0), true);
    }
    return TheoryLit(t, false);
}

} // namespace

extern "C" {

// The -1 given to with_env is the result on failure and the lambda's 0 is the result on success;
// the other int functions of this family follow the same pattern.
int bron_push_backtrack_point(bron_env e)
{
    return with_env(e, -1, [](Environment& env, TermManager&) {
        env.push_backtrack_point();
        return 0;
    });
}

int bron_pop_backtrack_point(bron_env e)
{
    return with_env(e, -1, [](Environment& env, TermManager&) {
        env.pop_backtrack_point();
        return 0;
    });
}

// Reads the record directly instead of going through with_env. A null environment gives 0, the
// same answer as an environment without backtrack points.
size_t bron_num_backtrack_points(bron_env e)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    return rec ? static_cast<size_t>(rec->env->num_backtrack_points()) : 0;
}

int bron_reset_env(bron_env e)
{
    return with_env(e, -1, [](Environment& env, TermManager&) {
        env.reset_assertions();
        return 0;
    });
}

int bron_assert_formula(bron_env e, bron_term formula)
{
    // The handle is resolved inside the lambda, so an exception from term_of is turned into -1
    // just like one from the assertion itself.
    return with_env(e, -1, [&](Environment& env, TermManager& tm) {
        env.assert_formula(term_of(tm, formula));
        return 0;
    });
}

int bron_add_preferred_for_branching(bron_env e, bron_term v, bron_lbool val)
{
    return with_env(e, -1, [&](Environment& env, TermManager& tm) {
        // Values other than 0 and 1 are not refused but mean that no phase is given: 2 and -1 both
        // become l_Undef.
        lbool phase = val == 0 ? l_False : val == 1 ? l_True : l_Undef;
        env.add_preferred_for_branching(term_of(tm, v), phase);
        return 0;
    });
}

int bron_clear_preferred_for_branching(bron_env e)
{
    return with_env(e, -1, [](Environment& env, TermManager&) {
        env.clear_preferred_for_branching();
        return 0;
    });
}

bron_result bron_solve(bron_env e)
{
    // BRON_UNKNOWN is also the failure value, so the result alone does not tell an undecided check
    // from one that threw.
    return with_env(e, BRON_UNKNOWN, [](Environment& env, TermManager&) { return result_of(env.check()); });
}

bron_result bron_solve_with_assumptions(bron_env e, const bron_term* assumptions, size_t n)
{
    return with_env(e, BRON_UNKNOWN, [&](Environment& env, TermManager& tm) {
        std::vector<TheoryLit> lits;
        for (Term_ const* t : terms_of(tm, assumptions, n)) {
            // The check takes atom and sign separately, so each assumption term is split first.
            lits.push_back(literal_of(tm, t));
        }
        return result_of(env.check_with_assumptions(lits));
    });
}

int bron_all_sat(bron_env e, const bron_term* important, size_t n, bron_all_sat_model_callback func,
                 void* user_data)
{
    return with_env(e, -1, [&](Environment& env, TermManager& tm) {
        // Tested before the search starts, since the hook calls the pointer without looking at it.
        if (!func) {
            throw Exception("null all-SAT callback");
        }
        CAllSatModelFoundHook hook(tm, func, user_data);
        return env.allsat(hook, terms_of(tm, important, n));
    });
}

bron_term* bron_get_asserted_formulas(bron_env e, size_t* num)
{
    return with_env(e, static_cast<bron_term*>(nullptr), [&](Environment& env, TermManager&) {
        std::vector<Term_ const*> out;
        env.get_asserted_formulas(out);
        // The vector dies when the lambda returns, so the caller must be given a copy of the list
        // rather than its data.
        return copy_terms(out, num);
    });
}

bron_term* bron_get_theory_lemmas(bron_env e, size_t* num)
{
    return with_env(e, static_cast<bron_term*>(nullptr), [&](Environment& env, TermManager&) {
        std::vector<Term_ const*> out;
        for (auto it = env.theory_lemmas_begin(); it != env.theory_lemmas_end(); ++it) {
            out.push_back(*it);
        }
        return copy_terms(out, num);
    });
}

char* bron_get_search_stats(bron_env e)
{
    return with_env(e, static_cast<char*>(nullptr), [](Environment& env, TermManager&) {
        std::ostringstream out;
        env.print_stats(out, "");
        // The text is copied out because the stream's string is a temporary that the C caller
        // could not hold on to.
        return copy_string(out.str());
    });
}

int bron_create_itp_group(bron_env e)
{
    // The new group's number is itself the result, so here -1 marks failure and there is no
    // separate 0 for success.
    return with_env(e, -1, [](Environment& env, TermManager&) { return env.new_interpolation_group(); });
}

int bron_set_itp_group(bron_env e, int group)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        env.set_interpolation_group(group);
        return 0;
    });
}

bron_term bron_get_interpolant(bron_env e, int* groups_of_a, size_t n)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        // A null array is accepted when n is 0, where the range below is empty and nothing is
        // read.
        if (n > 0 && !groups_of_a) {
            throw Exception("null group array");
        }
        std::vector<int> groups(groups_of_a, groups_of_a + n);
        return term_handle(env.get_interpolant(groups));
    });
}

bron_term bron_get_model_value(bron_env e, bron_term t)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager& tm) {
        return term_handle(env.get_model_value(term_of(tm, t)));
    });
}

bron_term* bron_get_unsat_core(bron_env e, size_t* core_size)
{
    return with_env(e, static_cast<bron_term*>(nullptr), [&](Environment& env, TermManager&) {
        std::vector<Term_ const*> out(env.unsat_core_begin(), env.unsat_core_end());
        return copy_terms(out, core_size);
    });
}

bron_term* bron_get_unsat_assumptions(bron_env e, size_t* num)
{
    return with_env(e, static_cast<bron_term*>(nullptr), [&](Environment& env, TermManager& tm) {
        // An empty list would say the assertions alone are unsatisfiable;
        // after a pop the list may hold assumptions the remaining
        // assertions admit.
        if (!env.unsat_answer_stands()) {
            throw Exception("the environment status is not UNSAT");
        }
        std::vector<Term_ const*> out;
        for (auto it = env.unsat_assumptions_begin(); it != env.unsat_assumptions_end(); ++it) {
            // The reverse of literal_of: the negated literal q goes back as the term (not q), so
            // the list can be handed to bron_solve_with_assumptions again.
            out.push_back(it->is_negated() ? tm.make_not(it->atom()) : it->atom());
        }
        return copy_terms(out, num);
    });
}

} // extern "C"
