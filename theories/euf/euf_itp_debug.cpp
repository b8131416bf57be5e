// Diagnostics of the interpolator for a developer at a debugger: text forms
// of its graphs and proofs, and a pair of SMT-LIB files with which an
// outside solver can check an interpolant. Nothing in the library calls them.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>

#include "smtlib/smtlib_term_printer.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theories/euf/euf_interpolator.h"

namespace bron {
namespace euf {

namespace {

// Writes the text to a new or emptied regular file of the current directory,
// never through a symbolic link; a file that cannot be opened is skipped.
void write_check_file(char const* name, std::string const& text)
{
    int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return;
    }
    std::size_t done = 0;
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped. If
    // 4096 of 10000 bytes are taken, the next call offers the remaining 5904.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

} // namespace

void Interpolator::dump_edge(EufItpEdge const& e, std::ostream& os)
{
    os << "(" << manager_->to_shallow_str_literal(e.left) << " -- " << manager_->to_shallow_str_literal(e.right)
       << ")";
}

std::ostream& Interpolator::dump_path(Path const* p, std::ostream& os)
{
    os << "[ ";
    // A null path, which stands for a pair of identical arguments, prints as "[ ]", just like an
    // empty one.
    if (p != nullptr) {
        for (EufItpEdge const& e : *p) {
            dump_edge(e, os);
            os << " ";
        }
    }
    return os << "]";
}

std::ostream& Interpolator::dump_graph(EufItpGraph const& g, std::ostream& os)
{
    os << "BEGIN GRAPH\n";
    dump_path(g.path, os);
    os << "\nPARENTS\n";
    // Entries come in the order of the hash table, so two dumps of equal graphs may list them
    // differently.
    for (auto const& kv : g.parents) {
        dump_edge(kv.first, os);
        os << " := {\n";
        for (Path const* p : kv.second) {
            os << "    ";
            dump_path(p, os);
            os << "\n";
        }
        os << "  }\n";
    }
    os << "EDGE COLORS\n";
    for (auto const& kv : g.colors) {
        dump_edge(kv.first, os);
        os << " " << (kv.second ? "B" : "A") << "\n";
    }
    return os << "END GRAPH" << std::endl;
}

std::string Interpolator::edge_to_str(EufItpEdge const& e)
{
    std::ostringstream os;
    dump_edge(e, os);
    return os.str();
}

std::string Interpolator::path_to_str(Path const* p)
{
    std::ostringstream os;
    dump_path(p, os);
    return os.str();
}

std::string Interpolator::graph_to_str(EufItpGraph const& g)
{
    std::ostringstream os;
    dump_graph(g, os);
    return os.str();
}

std::ostream& Interpolator::dump_proof(EqProof* proof) { return do_dump_proof(proof, 0) << std::endl; }

// Prints by recursion, one line per step and one more space of indentation per level. A step
// shared by several parents is printed in full under each of them.
std::ostream& Interpolator::do_dump_proof(EqProof* proof, int depth)
{
    std::ostream& os = std::cout;
    os << std::string(static_cast<std::size_t>(depth < 0 ? 0 : depth), ' ');
    // Null is a legal child: a congruence has it where both arguments are the same term.
    if (proof == nullptr) {
        return os << "(REFL)";
    }
    auto lr = [&](EqProof* p) {
        return "<" + manager_->to_shallow_str_literal(p->get_left()) + " : " +
               manager_->to_shallow_str_literal(p->get_right()) + ">";
    };
    if (dynamic_cast<EqHyp*>(proof) != nullptr) {
        os << "(EQHYP: (= " << manager_->to_shallow_str_literal(proof->get_left()) << " "
           << manager_->to_shallow_str_literal(proof->get_right()) << "))";
    } else if (auto* t = dynamic_cast<EqTrans*>(proof)) {
        os << "(EQTRANS: " << lr(proof);
        for (EqProof* s : t->steps) {
            os << "\n";
            do_dump_proof(s, depth + 1);
        }
        os << ")";
    } else if (auto* c = dynamic_cast<EqCongr*>(proof)) {
        os << "(EQCONGR: " << lr(proof);
        for (EqProof* a : c->args) {
            os << "\n";
            do_dump_proof(a, depth + 1);
        }
        os << ")";
    } else if (auto* n = dynamic_cast<EqNeq*>(proof)) {
        os << "(EQNEQ: " << lr(proof) << "\n";
        do_dump_proof(n->proof, depth + 1);
        os << ")";
    } else if (auto* m = dynamic_cast<EqNumericNeq*>(proof)) {
        os << "(EQNUMNEQ: " << lr(proof) << "\n";
        do_dump_proof(m->proof, depth + 1);
        os << ")";
    } else {
        // A step of another kind is shown by its address instead of raising an error, so the rest
        // of the proof is still printed.
        os << "(UNKNOWN: " << static_cast<void const*>(proof) << ")";
    }
    return os << std::flush;
}

void Interpolator::debug_dump_interpolation_check(EqProof* proof, Term_ const* interpolant)
{
    // Shared by all interpolators of the process and starting at 0 in each run, so a later run in
    // the same directory overwrites the earlier files.
    static int counter = 0;
    hsh::HashSet<Term_ const*> hyps;
    if (auto* neq = dynamic_cast<EqNeq*>(proof)) {
        extract_constraints(neq->proof, hyps);
        // The walk over neq->proof collects only what proves the equality; the disequality that
        // clashes with it has to be added by hand.
        hyps.insert(manager_->make_not(neq->atom));
    } else if (auto* num = dynamic_cast<EqNumericNeq*>(proof)) {
        // Here the equality clashes with the two numerals themselves, so there is no disequality
        // atom to add.
        extract_constraints(num->proof, hyps);
    }
    if (classifier_ == nullptr) {
        throw error("no classifier for the interpolation check");
    }
    Term_ const* a = manager_->make_true();
    Term_ const* b = manager_->make_true();
    for (Term_ const* c : hyps) {
        Term_ const* atom = c;
        // The classifier is asked about the bare atom, while the hypothesis c goes into the
        // conjunction with its sign. For "not (x = y)" the atom x = y is classified.
        while (manager_->get_tag(atom->get_symbol()) == SymbolTag::NOT) {
            atom = atom->get_child(0);
        }
        AbClassifier::status st = classifier_->classify_atom(atom);
        // B is tested first, so an atom that may take either colour goes into B only.
        if (AbClassifier::is_B_colorable(st)) {
            b = manager_->make_and(b, c);
        } else if (AbClassifier::is_A_colorable(st)) {
            a = manager_->make_and(a, c);
        }
    }
    // Taken once, so both files of a check carry the same number: the first call writes 000 in
    // both names, the second 001.
    int n = counter++;
    char name[64];
    std::snprintf(name, sizeof name, "euf_a_imp_itp.%03d.smt", n);
    {
        std::ostringstream text;
        SmtLib1TermPrinter printer(manager_, nullptr, "QF_UF", "");
        // A must imply the interpolant, so this formula has to be unsatisfiable.
        printer.print_formula(text, manager_->make_and(a, manager_->make_not(interpolant)));
        write_check_file(name, text.str());
    }
    std::snprintf(name, sizeof name, "euf_b_and_itp.%03d.smt", n);
    {
        std::ostringstream text;
        SmtLib1TermPrinter printer(manager_, nullptr, "QF_UF", "");
        // The interpolant must contradict B, so this one has to be unsatisfiable too.
        printer.print_formula(text, manager_->make_and(b, interpolant));
        write_check_file(name, text.str());
    }
}

} // namespace euf
} // namespace bron
