// Search statistics as name/value pairs, and garbage collection of terms
// that keeps the recorded assertion stack alive across the solver rebuild.
#include <cctype>

#include "api/environment.h"
#include "api/manager_share.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

Environment::stats Environment::get_raw_stats() const
{
    stats s;
    s.sat = dpll->get_stats();
    s.theories = theory_manager->get_stats();
    return s;
}

std::vector<std::pair<std::string, std::string>> Environment::get_stats(stats const& raw)
{
    std::vector<std::pair<std::string, std::string>> out;
    std::pair<char const*, std::uint64_t> const sat[] = {
        {"checks", raw.sat.checks},
        {"restarts", raw.sat.restarts},
        {"decisions", raw.sat.decisions},
        {"random-decisions", raw.sat.random_decisions},
        {"propagations", raw.sat.propagations},
        {"theory-propagations", raw.sat.theory_propagations},
        {"watched-clauses-visited", raw.sat.watched_clauses_visited},
        {"binary-watched-clauses-visited", raw.sat.binary_watched_clauses_visited},
        {"conflicts", raw.sat.conflicts},
        {"theory-conflicts", raw.sat.theory_conflicts},
    };
    for (auto const& entry : sat) {
        out.emplace_back(std::string(":sat-") + entry.first, std::to_string(entry.second));
    }
    for (auto const& group : raw.theories) {
        std::string prefix = ":" + (group.first.empty() ? std::string("theory") : group.first) + "-";
        for (auto const& stat : group.second) {
            std::string name = prefix;
            for (char c : stat.first) {
                name += c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
            out.emplace_back(name, stat.second);
        }
    }
    return out;
}

void Environment::print_stats(std::vector<std::pair<std::string, std::string>> const& stats, std::ostream& out,
                              char const* prefix)
{
    for (auto const& entry : stats) {
        out << (prefix == nullptr ? "" : prefix) << entry.first << ' ' << entry.second << '\n';
    }
    out.flush();
}

void Environment::print_stats(std::ostream& out, char const* prefix) const { print_stats(get_stats(), out, prefix); }

void Environment::stash_for_gc(std::vector<Term_ const*>& stack, std::vector<std::int32_t>& groups,
                               std::vector<Term_ const*>& labels)
{
    stack.swap(pending_assertions);
    groups.swap(pending_itp_groups);
    labels.swap(shallow_labels);
    gc_itp_groups = itp_groups();
    do_reset();
}

void Environment::restore_after_gc(std::vector<Term_ const*>& stack, std::vector<std::int32_t>& groups)
{
    init();
    restore_itp_groups(gc_itp_groups);
    // The replay applies every backtrack point again and makes its label
    // anew (init set num_processed to 0), so the old labels stay out.
    stack.swap(pending_assertions);
    groups.swap(pending_itp_groups);
}

void Environment::gc(hsh::HashSet<Term_ const*> const& keep, gc_hook& hook)
{
    logger("") << loglevel(2) << "gc" << endlog;
    bool collect = owns_manager && tracer == nullptr;
    // A tracer keeps every term it wrote for its whole life, also the
    // tracer of an environment sharing the manager.
    for (Environment* e : share != nullptr ? share->members : std::vector<Environment*>()) {
        collect = collect && e->tracer == nullptr;
    }
    // Environments sharing the manager hold terms in their stacks and their
    // solvers: they are rebuilt around the collection as this one is.
    std::vector<Environment*> envs{this};
    if (collect && share != nullptr) {
        for (Environment* e : share->members) {
            if (e != this) {
                envs.push_back(e);
            }
        }
    }
    std::vector<std::vector<Term_ const*>> stacks(envs.size());
    std::vector<std::vector<std::int32_t>> groups(envs.size());
    std::vector<std::vector<Term_ const*>> labels(envs.size());
    for (std::size_t i = 0; i < envs.size(); ++i) {
        envs[i]->stash_for_gc(stacks[i], groups[i], labels[i]);
    }
    if (collect) {
        std::vector<Term_ const*> roots(keep.begin(), keep.end());
        for (std::size_t i = 0; i < envs.size(); ++i) {
            for (Term_ const* t : stacks[i]) {
                if (t != nullptr) {
                    roots.push_back(t);
                }
            }
            roots.insert(roots.end(), labels[i].begin(), labels[i].end());
        }
        std::vector<Symbol const*> symbols;
        std::vector<DataType const*> types;
        hook(roots, symbols, types);
        manager->gc(roots, symbols, types);
        StdTermSimplifier* fresh = new StdTermSimplifier(manager);
        manager->simplifier = fresh;
        fresh->set_logger(&logger);
        delete simplifier;
        simplifier = share->simplifier = fresh;
        for (Environment* e : envs) {
            e->forget_freed_labels();
        }
    }
    for (std::size_t i = 0; i < envs.size(); ++i) {
        envs[i]->restore_after_gc(stacks[i], groups[i]);
    }
}

void Environment::forget_freed_labels()
{
    // A freed label's name may be declared by the caller from now on.
    std::vector<std::string> freed;
    for (std::string const& name : label_names) {
        if (manager->get_symbol(name) == nullptr) {
            freed.push_back(name);
        }
    }
    for (std::string const& name : freed) {
        label_names.erase(name);
    }
}

void Environment::gc(hsh::HashSet<Term_ const*> const& keep)
{
    gc_hook none;
    gc(keep, none);
}

} // namespace bron
