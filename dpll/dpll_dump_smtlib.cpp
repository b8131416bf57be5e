// The trail written as an SMT-LIB v2 script, so that a search state can be
// replayed by another solver. Connectives on the trail become fresh Boolean
// constants, so that each assertion stays one literal.
#include <iostream>
#include <sstream>

#include "dpll/dpll_solver.h"
#include "dpll/ghost_filter.h"
#include "smtlib/smtlib2_term_printer.h"

namespace bron {

// Walks the trail twice. The first pass joins the literals into one formula, printed only to
// collect the declarations; the second writes one assertion per literal. Both passes go through
// literal_term and share proxies, so an asserted constant is the one that was declared.
void DpllSolver::dump_trail_smtlib(std::ostream& os, bool atoms_only, bool mark_ghosts)
{
    TermManager* tm = term_manager_;
    SmtLib2TermPrinter printer(tm, nullptr, "", "", true, nullptr);
    hsh::HashMap<const Term_*, const Term_*> proxies;
    // The term asserted for a trail literal, or null when the literal is skipped.
    auto literal_term = [&](dpll::Lit l) -> const Term_* {
        int v = dpll::var(l);
        // A variable may lie past the end of var_to_term_ or have no term; both count as null, and
        // the literal is skipped.
        const Term_* t = static_cast<std::size_t>(v) < var_to_term_.size() ? var_to_term_[v] : nullptr;
        if (t == nullptr) {
            return nullptr;
        }
        const Symbol* s = t->get_symbol();
        bool connective = s->get_output_type() != tm->get_bool_type() || s == tm->get_true_symbol() ||
                          s == tm->get_false_symbol() || s == tm->get_and_symbol() || s == tm->get_or_symbol() ||
                          s == tm->get_not_symbol() || s == tm->get_iff_symbol();
        if (connective) {
            if (atoms_only) {
                return nullptr;
            }
            // Reusing the constant matters: a second unique symbol for the same term would appear
            // in an assertion without a declaration.
            auto it = proxies.find(t);
            if (it == proxies.end()) {
                const Symbol* c = tm->make_unique_symbol("_v_", tm->get_bool_type());
                it = proxies.insert(std::make_pair(t, tm->make_constant(c))).first;
            }
            t = it->second;
        }
        if (atoms_only && t->get_arity() == 0) {
            return nullptr;
        }
        return dpll::sign(l) ? tm->make_not(t) : t;
    };

    // Starting from true gives the printer a formula even when no literal is kept.
    const Term_* all = tm->make_true();
    for (dpll::Lit l : trail_) {
        const Term_* t = literal_term(l);
        if (t != nullptr) {
            all = tm->make_and(all, t);
        }
    }
    std::ostringstream script;
    printer.print_formula(script, all);
    std::istringstream lines(script.str());
    std::string line;
    while (std::getline(lines, line)) {
        // Only declarations pass and the joined formula is dropped. 13 and 14 are the prefix
        // lengths, trailing space included.
        if (line.compare(0, 13, "(declare-fun ") == 0 || line.compare(0, 14, "(declare-sort ") == 0) {
            os << line << "\n";
        }
    }
    for (dpll::Lit l : trail_) {
        const Term_* t = literal_term(l);
        if (t == nullptr) {
            continue;
        }
        int v = dpll::var(l);
        Clause* r = reasons_[v];
        // A decision has no reason and is never marked. The theory marker is ruled out before
        // learnt() is asked of the reason.
        bool ghost = mark_ghosts && config_->ghost_filtering && ghost_filter_ != nullptr && r != nullptr &&
                     r != theory_reason_marker() && r->learnt() && ghost_filter_->is_ghost(l, true);
        // The id is that of the variable's own term, even when a proxy is asserted.
        os << ";; " << (ghost ? "GHOST" : "") << " id: " << var_to_term_[v]->get_id() << ", lit: "
           << (dpll::sign(l) ? "~" : "") << v << "\n";
        // A ghost's assertion stays readable but is commented out, so a solver reading the script
        // ignores it.
        os << (ghost ? ";; " : "") << "(assert ";
        printer.print_atom(os, t, true);
        os << ")\n";
    }
    os << "(check-sat)\n";
}

void DpllSolver::dump_trail_smtlib(bool atoms_only, bool mark_ghosts)
{
    dump_trail_smtlib(std::cout, atoms_only, mark_ghosts);
}

} // namespace bron
