#ifndef BRON_TESTS_CAPI_CAPI_CHECKERS_H
#define BRON_TESTS_CAPI_CAPI_CHECKERS_H

// Checkers of what an unsatisfiable answer leaves behind, written against
// the C interface alone: a Boolean core extractor that solves the clause
// groups with the library itself, and a replay of exported proofs.

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "api/brontal.h"

namespace capitest {

// An environment with the options set; the error env when one is refused.
inline bron_env env_with(std::vector<std::pair<char const*, char const*>> const& options)
{
    bron_config cfg = bron_create_config();
    bool ok = true;
    for (auto const& o : options) {
        ok = ok && bron_set_option(cfg, o.first, o.second) == 0;
    }
    bron_env e = ok ? bron_create_env(cfg) : bron_env{nullptr};
    bron_destroy_config(cfg);
    return e;
}

inline std::string repr(bron_term t)
{
    if (BRON_ERROR_TERM(t)) {
        return "<null>";
    }
    char* s = bron_term_repr(t);
    std::string out = s != nullptr ? s : "<?>";
    bron_free(s);
    return out;
}

// The answer of a fresh environment with default options over copies of the
// formulas (-2 when one cannot be copied or asserted).
inline int fresh_answer(bron_env src, std::vector<bron_term> const& formulas)
{
    bron_config cfg = bron_create_config();
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    for (bron_term f : formulas) {
        bron_term c = bron_make_copy_from(e, f, src);
        if (BRON_ERROR_TERM(c) || bron_assert_formula(e, c) != 0) {
            bron_destroy_env(e);
            return -2;
        }
    }
    int r = bron_solve(e);
    bron_destroy_env(e);
    return r;
}

// The lemma-lifting core extractor the scripts hand the library: the clause
// groups solved by the library itself, each group under a selector.
struct ExtractorRecord {
    bool satisfiable = false;
    std::size_t clauses = 0;
};

inline int library_extractor(int* clauses, int* core, size_t* size, void* data)
{
    ExtractorRecord& rec = *static_cast<ExtractorRecord*>(data);
    std::size_t n = *size;
    rec.clauses = n;
    bron_config cfg = bron_create_config();
    bron_env e = bron_create_env(cfg);
    bron_destroy_config(cfg);
    bron_type b = bron_get_bool_type(e);
    std::map<int, bron_term> vars;
    std::map<int, bron_term> selectors;
    auto constant = [&](std::map<int, bron_term>& m, char const* stem, int i) {
        auto it = m.find(i);
        if (it == m.end()) {
            std::string name = stem + std::to_string(i);
            it = m.emplace(i, bron_make_constant(e, bron_declare_function(e, name.c_str(), b))).first;
        }
        return it->second;
    };
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        bron_term c = bron_make_false(e);
        for (; clauses[k] != 0; ++k) {
            bron_term v = constant(vars, "v", std::abs(clauses[k]));
            c = bron_make_or(e, c, clauses[k] < 0 ? bron_make_not(e, v) : v);
        }
        ++k;
        if (core[i] != 0) {
            c = bron_make_or(e, bron_make_not(e, constant(selectors, "g", core[i])), c);
        }
        bron_assert_formula(e, c);
    }
    std::vector<bron_term> assumed;
    std::vector<int> groups;
    for (auto const& s : selectors) {
        assumed.push_back(s.second);
        groups.push_back(s.first);
    }
    int r = assumed.empty() ? bron_solve(e) : bron_solve_with_assumptions(e, assumed.data(), assumed.size());
    rec.satisfiable = r != BRON_UNSAT;
    std::size_t out = 0;
    if (r == BRON_UNSAT) {
        std::size_t m = 0;
        bron_term* failed = bron_get_unsat_assumptions(e, &m);
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = 0; j < assumed.size(); ++j) {
                if (failed[i].ptr == assumed[j].ptr) {
                    core[out++] = groups[j];
                }
            }
        }
        bron_free(failed);
    }
    *size = out;
    bron_destroy_env(e);
    return r == BRON_UNSAT ? 0 : 1;
}

// Replays an exported proof: every resolution chain's steps resolve on their
// pivots and the root's clause is empty. Collects the theory lemmas and the
// input clauses, each as a list of literal terms.
class ProofChecker {
public:
    explicit ProofChecker(bron_env e) : env(e) {}

    // "" when the proof replays to the empty clause, else what is wrong.
    std::string replay(bron_proof root)
    {
        std::vector<std::string> clause;
        std::string err = clause_of(root, clause);
        if (err.empty() && !clause.empty()) {
            err = "the root derives a non-empty clause of " + std::to_string(clause.size()) + " literals";
        }
        return err;
    }

    std::vector<std::vector<bron_term>> lemmas;
    std::vector<std::vector<bron_term>> hyps;

private:
    typedef std::vector<std::string> Clause; // literal keys, sorted

    std::string literal_key(bron_term t)
    {
        bool neg = bron_term_is_not(env, t) != 0;
        bron_term a = neg ? bron_term_get_arg(t, 0) : t;
        return std::string(neg ? "-" : "+") + std::to_string(bron_term_id(a));
    }

    static std::string show(std::set<std::string> const& c)
    {
        std::string s = "{";
        for (std::string const& l : c) {
            s += " " + l;
        }
        return s + " }";
    }

    std::string clause_of(bron_proof p, Clause& out)
    {
        auto hit = done.find(bron_proof_id(p));
        if (hit != done.end()) {
            out = hit->second;
            return "";
        }
        std::string name = bron_proof_get_name(p) != nullptr ? bron_proof_get_name(p) : "";
        std::set<std::string> lits;
        if (name == "clause-hyp" || name == "theory-lemma") {
            std::vector<bron_term> terms;
            for (std::size_t i = 0; i < bron_proof_get_arity(p); ++i) {
                bron_proof c = bron_proof_get_child(p, i);
                if (bron_proof_is_term(c)) {
                    terms.push_back(bron_proof_get_term(c));
                    lits.insert(literal_key(terms.back()));
                }
            }
            (name == "clause-hyp" ? hyps : lemmas).push_back(terms);
        } else if (name == "res-chain") {
            Clause first;
            std::string err = clause_of(bron_proof_get_child(p, 0), first);
            if (!err.empty()) {
                return err;
            }
            lits.insert(first.begin(), first.end());
            for (std::size_t i = 1; i + 1 < bron_proof_get_arity(p); i += 2) {
                std::string pos = "+" + std::to_string(bron_term_id(bron_proof_get_term(bron_proof_get_child(p, i))));
                std::string neg = "-" + pos.substr(1);
                Clause next;
                err = clause_of(bron_proof_get_child(p, i + 1), next);
                if (!err.empty()) {
                    return err;
                }
                std::set<std::string> other(next.begin(), next.end());
                bool forward = lits.count(pos) != 0 && other.count(neg) != 0;
                bool backward = lits.count(neg) != 0 && other.count(pos) != 0;
                if (!forward && !backward) {
                    return "a resolution step on " + repr(bron_proof_get_term(bron_proof_get_child(p, i))) +
                           " whose clauses do not clash on it (" + show(lits) + " with " + show(other) + ")";
                }
                lits.erase(forward ? pos : neg);
                other.erase(forward ? neg : pos);
                lits.insert(other.begin(), other.end());
            }
        } else {
            return "unknown proof rule '" + name + "'";
        }
        out.assign(lits.begin(), lits.end());
        done[bron_proof_id(p)] = out;
        return "";
    }

    bron_env env;
    std::map<std::size_t, Clause> done;
};

} // namespace capitest

#endif
