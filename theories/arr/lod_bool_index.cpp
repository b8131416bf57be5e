// Arrays with Boolean indices in the lemmas-on-demand engine. An index's
// value is its truth value in the search; an index that has none yet gets
// it through a lemma over its atoms. A conflict's lemma cannot name the
// equality of two Boolean indices (a connective would be a variable the
// search knows nothing about), so it names the atoms that gave every index
// on the path its value: with those values the path is the conflict.
// Extensionality needs no witness: the two cells are compared.
#include <algorithm>

#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/arr/bool_index_values.h"
#include "theories/arr/lod_engine.h"
#include "theories/arr/unsimplified_read.h"

namespace bron {
namespace arr {

Term_ const* ArraySolverLOD::index_value(Term_ const* t)
{
    if (t->get_symbol()->get_output_type() != mgr->get_bool_type()) {
        return value(t);
    }
    Term_ const*& v = bool_index_cache[t];
    if (v == nullptr) {
        v = BoolIndexValues(mgr, model_computer).value(t);
        if (v == nullptr) {
            // Not reached after bool_indices_decided; t stands for itself.
            v = t;
        }
    }
    return v;
}

bool ArraySolverLOD::bool_indices_decided()
{
    bool_index_cache.clear();
    std::vector<Term_ const*> atoms;
    BoolIndexValues values(mgr, model_computer);
    auto visit = [&](Term_ const* t) {
        Term_ const* k = t->get_child(1);
        if (has_bool_index(t->get_child(0)) && index_value(k) == k && k != mgr->make_true() && k != mgr->make_false()) {
            values.undecided_atoms(k, atoms);
        }
    };
    for (auto const& entry : read_atoms) {
        visit(entry.first);
    }
    for (auto const& entry : write_atoms) {
        visit(entry.first);
    }
    if (atoms.empty()) {
        return true;
    }
    for (Term_ const* a : atoms) {
        if (std::find(pending_bool_atoms.begin(), pending_bool_atoms.end(), a) == pending_bool_atoms.end()) {
            pending_bool_atoms.push_back(a);
        }
    }
    return false;
}

void ArraySolverLOD::bool_ext_cells(Term_ const* eq, std::vector<TheoryLit>& out)
{
    SimplificationOff off(mgr);
    for (Term_ const* cell : {mgr->make_true(), mgr->make_false()}) {
        Term_ const* r1 = make_unsimplified_read(mgr, eq->get_child(0), cell);
        Term_ const* r2 = make_unsimplified_read(mgr, eq->get_child(1), cell);
        if (r1 != r2) {
            out.push_back(TheoryLit(mgr->make_equal(r2, r1), true));
        }
    }
}

void ArraySolverLOD::bool_index_conflict(ToCheck const& x, ToCheck const* y, Term_ const* other)
{
    Term_ const* r = x.read;
    std::vector<Term_ const*> reasons;
    std::vector<Term_ const*> indices;
    if (y != nullptr) {
        calculate_reason(*y, reasons, indices);
    }
    calculate_reason(x, reasons, indices);
    lemma_lits.clear();
    lemma_seen.clear();
#if BRON_LINUX_BUILD
    lemma_colour = 0;
    lemma_groups.clear();
#endif
    for (Term_ const* t : reasons) {
        add_lemma_lit(t, true);
    }
    indices.push_back(r->get_child(1));
    if (y != nullptr) {
        indices.push_back(y->read->get_child(1));
    }
    BoolIndexValues values(mgr, model_computer);
    std::vector<TheoryLit> fixed;
    for (Term_ const* k : indices) {
        values.explain(k, fixed);
    }
    for (TheoryLit l : fixed) {
        add_lemma_lit(l.atom(), !l.is_negated());
    }
    Term_ const* last = equality(other, r);
    if (last != mgr->make_true()) {
        add_lemma_lit(last, false);
    }
}

} // namespace arr
} // namespace bron
