// Diagnostics of the LA interpolator: a printout of an LA proof and SMT-LIB
// files with which an outside solver can confirm an interpolant. The
// printout walks with an explicit stack, so a long chain prints too; the
// files go only where the caller says, through the library's private-file
// opener.
#include <cstdio>
#include <iostream>
#include <sstream>

#include "foundation/safe_file.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/la/la_interpolator.h"
#include "theories/laz/laz_proof.h"

namespace bron {
namespace la {

// Walks the tree depth first with a stack of items instead of recursion. Each popped item is
// either a text to emit or a node, whose opening is printed at once and whose premises and closing
// texts are pushed in reverse, so that they pop in reading order. Output goes into one string, so
// debug_dump prints nothing until the whole tree has been rendered.
std::string Interpolator::proof_to_str(proof::Proof* root)
{
    // An entry is a node to print at a depth, or (node null) a text to emit.
    struct Item {
        proof::Proof* node;
        // Number of leading spaces; a premise gets one more than its node, and text items ignore
        // it.
        int depth;
        std::string text;
    };
    std::ostringstream out;
    std::vector<Item> stack{{root, 0, ""}};
    // Renders the form of a constraint. The equation is removed again only when owned_equations
    // grew, and only its last entry goes, so this relies on get_as_rhs adding at most one equation
    // per call.
    auto rhs = [&](int c, int side) {
        const std::size_t before = owned_equations.size();
        Equation* e = get_as_rhs(c, side);
        std::string s = e->to_str(true);
        // Leave the interpolator's equations as they were.
        if (owned_equations.size() > before) {
            delete owned_equations.back();
            owned_equations.pop_back();
        }
        return s;
    };
    while (!stack.empty()) {
        // Copied before the pop, because the pushes below may reallocate the stack while sub still
        // reads the depth of this item.
        Item it = stack.back();
        stack.pop_back();
        // A null node without text is a null premise, not a text item. It falls through the casts,
        // which all yield null, and prints as UNKNOWN.
        if (it.node == nullptr && !it.text.empty()) {
            out << it.text;
            continue;
        }
        proof::Proof* n = it.node;
        out << std::string(static_cast<std::size_t>(it.depth), ' ');
        // Children are pushed last first, with the texts between them.
        auto sub = [&](proof::Proof* p) { return Item{p, it.depth + 1, ""}; };
        auto text = [&](std::string const& s) { return Item{nullptr, 0, s}; };
        if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
            out << "(LAHYP: " << h->constraint << " " << h->side << " -> " << rhs(h->constraint, h->side) << ")";
        } else if (LaComb* m = dynamic_cast<LaComb*>(n)) {
            // A null coefficient means 1 and is printed that way, so a plain sum shows "1 1".
            out << "(LACOMB: " << (m->coeff1 != nullptr ? *m->coeff1 : LaComb::one) << " "
                << (m->coeff2 != nullptr ? *m->coeff2 : LaComb::one) << "\n";
            // Popping yields premise1, a newline, premise2 and then the closing bracket.
            stack.push_back(text(")"));
            stack.push_back(sub(m->premise2));
            stack.push_back(text("\n"));
            stack.push_back(sub(m->premise1));
        } else if (LaCombImp* i = dynamic_cast<LaCombImp*>(n)) {
            out << "(LACOMBIMP: " << i->constraint << " " << i->side << " -> " << rhs(i->constraint, i->side) << "\n";
            stack.push_back(text(")"));
            stack.push_back(sub(i->premise));
        } else if (LaNeq* q = dynamic_cast<LaNeq*>(n)) {
            out << "(LANEQ: " << q->constraint << "\n";
            stack.push_back(text(")"));
            stack.push_back(sub(q->gt_proof));
            stack.push_back(text("\n"));
            stack.push_back(sub(q->lt_proof));
        } else if (LaFakeHyp* f = dynamic_cast<LaFakeHyp*>(n)) {
            out << "(LAFAKEHYP: " << f->constraint << " " << f->side << " " << f->expr->to_str(true) << ")";
        } else if (laz::LaZTighteningProof* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
            // The last constraint id stands in front, or 0 when the list is empty; the loop stops
            // at the shorter of the two lists.
            out << "(LATIGHTHYP: " << (t->constraints.empty() ? 0 : t->constraints.back()) << " ";
            for (std::size_t i = 0; i < t->coeffs.size() && i < t->constraints.size(); ++i) {
                out << t->coeffs[i] << "*" << t->constraints[i] << " ";
            }
            out << ")";
        } else {
            // A kind without a branch above shows only its address, and nothing below it is
            // visited.
            out << "(UNKNOWN: " << static_cast<void*>(n) << ")";
        }
    }
    return out.str();
}

void Interpolator::debug_dump(LaProof* proof)
{
    std::cout << proof_to_str(proof) << "\n";
    std::cout.flush();
}

// Rebuilds the A and B parts of the lemma from the proof's leaves and conclusions, then writes the
// two interpolation conditions, both parts and the interpolant. The walk reuses to_process, so
// whatever that stack held is lost; do not call this in the middle of another walk.
bool Interpolator::debug_dump_interpolation_check(proof::Proof* proof, Term_ const* interpolant,
                                                  std::string const& dir)
{
    Term_ const* a = tm->make_true();
    Term_ const* b = tm->make_true();
    // Conjoins a literal, flipped when negate is set, to the side that may see its atom: a negated
    // literal with negate set enters as the plain atom. Empty literals and atoms of neither side
    // are dropped. B is asked first, so an atom both sides accept goes to b alone.
    auto add = [&](TheoryLit l, bool negate) {
        if (l == TheoryLit()) {
            return;
        }
        Term_ const* t = l.is_negated() != negate ? tm->make_not(l.atom()) : l.atom();
        itp::TheoryAtomClassifier::status s = classify(l.atom());
        if (classifier->is_B_colorable(s)) {
            b = tm->make_and(b, t);
        } else if (classifier->is_A_colorable(s)) {
            a = tm->make_and(a, t);
        }
    };
    hsh::HashSet<proof::Proof*> seen;
    to_process.clear();
    to_process.push_back(proof);
    while (!to_process.empty()) {
        proof::Proof* n = to_process.back();
        to_process.pop_back();
        // Subproofs can be shared, so each node counts once; null premises end here too.
        if (n == nullptr || !seen.insert(n).second) {
            continue;
        }
        if (LaHyp* h = dynamic_cast<LaHyp*>(n)) {
            add(lit_of(h->constraint), false);
        } else if (LaComb* m = dynamic_cast<LaComb*>(n)) {
            to_process.push_back(m->premise1);
            to_process.push_back(m->premise2);
        } else if (LaCombImp* i = dynamic_cast<LaCombImp*>(n)) {
            to_process.push_back(i->premise);
            // The constraint is what the premise implies, so the refuted conjunction holds its
            // negation.
            add(lit_of(i->constraint), true);
        } else if (laz::LaZTighteningProof* t = dynamic_cast<laz::LaZTighteningProof*>(n)) {
            for (int c : t->constraints) {
                add(lit_of(c), false);
            }
        } else if (LaNeq* q = dynamic_cast<LaNeq*>(n)) {
            to_process.push_back(q->lt_proof);
            to_process.push_back(q->gt_proof);
            TheoryLit l = lit_of(q->constraint);
            // The literal is rebuilt as positive and then negated, so the atom enters negated
            // whatever polarity lit_of reports.
            add(TheoryLit(l.atom(), false), true);
        } else if (LaEqSplitLemma* s = dynamic_cast<LaEqSplitLemma*>(n)) {
            // The split clause is valid, so its negation is plain false, given to the side that
            // sees the equality. Later conjunctions keep that side false.
            itp::TheoryAtomClassifier::status st = classify(s->eq);
            if (classifier->is_B_colorable(st)) {
                b = tm->make_false();
            } else if (classifier->is_A_colorable(st)) {
                a = tm->make_false();
            }
        }
    }
    // One number is shared by the five files of a call, so the first call writes la_a.001.smt2,
    // la_b.001.smt2 and so on.
    const unsigned n = dump_counter++;
    struct File {
        char const* format;
        Term_ const* formula;
    };
    // The first two formulas must be unsatisfiable for a correct interpolant: A implies it, and B
    // contradicts it. The rest are there for inspection.
    const File files[] = {{"la_a_imp_itp.%03u.smt2", tm->make_and(a, tm->make_not(interpolant))},
                          {"la_b_and_itp.%03u.smt2", tm->make_and(b, interpolant)},
                          {"la_a.%03u.smt2", a},
                          {"la_b.%03u.smt2", b},
                          {"la_itp.%03u.smt2", interpolant}};
    bool ok = true;
    for (File const& f : files) {
        char name[64];
        std::snprintf(name, sizeof name, f.format, n);
        std::string path = dir.empty() ? std::string(name) : dir + "/" + name;
        private_file_ostream out(path.c_str());
        // A file that cannot be opened does not stop the others; it only turns the result false.
        if (!out.is_open()) {
            ok = false;
            continue;
        }
        SmtLib2TermPrinter printer(tm, nullptr, "QF_LRA", "", true, nullptr);
        printer.print_formula(out, f.formula);
        // Flushed before the test, so that a write failing late still shows in good().
        out.flush();
        ok = ok && out.good();
    }
    return ok;
}

} // namespace la
} // namespace bron
