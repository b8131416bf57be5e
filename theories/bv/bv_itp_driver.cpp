// The bit-vector interpolation driver: the choice of methods by mode, the
// splitting of AB-mixed equalities, and the debugging dumps (written only to
// plain files of ours, never through a link).
#include "theories/bv/bv_itp_driver.h"

#include <sstream>
#include <string>

#include "foundation/configuration.h"
#include "foundation/safe_file.h"
#include "itp/eq_itp_map.h"
#include "itp/theory_atom_classifier.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "theories/bv/bv_itp_bit.h"
#include "theories/bv/bv_itp_eq_subst.h"
#include "theories/bv/bv_itp_lia.h"
#include "theories/euf/interface_equality.h"

namespace bron {
namespace bv {
namespace lazy {

// Option values and modes are numbered differently: 1 selects mode 3 (LA(Z), bits), 2 selects mode
// 4 (bits only), 3 selects mode 1 and 4 selects mode 2. Values such as -1 or 7 give mode 0.
Interpolator::Mode Interpolator::mode_of_option(int value)
{
    static const Mode table[5] = {0, 3, 4, 1, 2};
    return value >= 0 && value < 5 ? table[value] : 0;
}

// The bit level is built in each mode since it is the fallback. The mode tests for the other two
// must cover those in get_interpolant, which uses lia and eq_subst without a null check.
Interpolator::Interpolator(TermManager* tm, Mode m, bool proof_simplification)
    : manager(tm), logger(&own_logger), mode(m)
{
    bits.reset(new BitInterpolator(tm, proof_simplification));
    bits->set_logger(logger);
    if (mode == 0 || mode == 1 || mode == 3) {
        lia.reset(new LiaInterpolator(tm));
        lia->set_logger(logger);
    }
    if (mode == 0 || mode == 1 || mode == 2) {
        eq_subst.reset(new EqSubstInterpolator(tm));
        eq_subst->set_logger(logger);
    }
}

// Defined here because the header only declares the method classes, and unique_ptr needs their
// full types to delete them.
Interpolator::~Interpolator()
{
    eq_subst.reset();
    lia.reset();
    bits.reset();
}

void Interpolator::set_logger(Logger* l)
{
    logger = l;
    bits->set_logger(l);
    if (lia != nullptr) {
        lia->set_logger(l);
    }
    if (eq_subst != nullptr) {
        eq_subst->set_logger(l);
    }
}

// Without the LA(Z) method, in modes 2 and 4, the test is not stored anywhere.
void Interpolator::set_termination_test(TerminationTest const* t)
{
    if (lia != nullptr) {
        lia->set_termination_test(t);
    }
}

// A null result from substitution or LA(Z) means no answer and moves on to the next method; the
// bit level comes last and its result is returned as it is.
Term_ const* Interpolator::get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    Term_ const* res = nullptr;
    if (mode == 0 || mode == 2) {
        res = eq_subst->get_interpolant(k, conflict);
        if (res != nullptr) {
            return res;
        }
    }
    if (mode == 0 || mode == 1 || mode == 3) {
        // Loads this conflict into the method, so it has to be repeated before each query.
        lia->init(k, conflict);
        res = lia->get_interpolant(false);
        if (res != nullptr) {
            return res;
        }
        // Mode 0 has already tried substitution above; mode 1 turns to it only now.
        if (mode == 1) {
            res = eq_subst->get_interpolant(k, conflict);
            if (res != nullptr) {
                return res;
            }
        }
    }
    return bits->get_interpolant(k, conflict);
}

// An equality between a and b that was split with the shared term c becomes the two literals a = c
// and b = c, so a conflict of three literals with one split comes out with four. The other
// literals keep their order.
BvConflict Interpolator::split_mixed_proof(itp::TheoryAtomClassifier* k, BvConflict const& conflict,
                                           itp::EqItpMap& map)
{
    BvConflict out;
    for (TheoryLit l : conflict) {
        auto found = map.splits.find(l.atom());
        if (found != map.splits.end()) {
            // The negation of the two halves is a disjunction, which a list of conjoined literals
            // cannot express.
            if (l.is_negated()) {
                throw error("can't handle negated AB-mixed equality");
            }
            itp::EqItpInfo const& info = found->second;
            out.push_back(TheoryLit(make_interface_equality(manager, info.a, info.c), false));
            out.push_back(TheoryLit(make_interface_equality(manager, info.b, info.c), false));
            continue;
        }
        const itp::TheoryAtomClassifier::status s = k->classify(l.atom(), false);
        // A literal that fits neither side is stopped here; literal_on_B would reject it later
        // anyway.
        if (!k->is_A_colorable(s) && !k->is_B_colorable(s)) {
            throw error("splitting of AB-mixed terms not supported");
        }
        out.push_back(l);
    }
    return out;
}

void Interpolator::sides(itp::TheoryAtomClassifier* k, BvConflict const& conflict, std::vector<Term_ const*>& A,
                         std::vector<Term_ const*>& B)
{
    for (TheoryLit l : conflict) {
        (literal_on_B(manager, k, l) ? B : A).push_back(literal_formula(manager, l));
    }
}

namespace {

// An empty list gives true, so a side without literals still prints as a formula.
Term_ const* conjunction(TermManager* tm, std::vector<Term_ const*> const& fs)
{
    Term_ const* res = tm->make_true();
    for (Term_ const* f : fs) {
        res = tm->make_and(res, f);
    }
    return res;
}

// The file, opened without following a link; an error when that fails.
void open_dump(private_file_ostream& out, std::string const& name)
{
    if (!out.is_open()) {
        throw Interpolator::error("can't open " + name + " for writing");
    }
}

} // namespace

// Prints the conjunction of both sides into a string just to obtain the script's opening lines,
// with the symbols of A and B together, then writes its own assertions, one per literal and tagged
// with its group.
void Interpolator::dump_interpolation_problem(itp::TheoryAtomClassifier* k, BvConflict const& conflict)
{
    std::vector<Term_ const*> A;
    std::vector<Term_ const*> B;
    sides(k, conflict, A, B);
    std::vector<Term_ const*> all(A);
    all.insert(all.end(), B.begin(), B.end());
    Configuration::Printer settings;
    std::ostringstream script;
    SmtLib2TermPrinter printer(manager, &settings, "", "", false, nullptr);
    printer.print_formula(script, conjunction(manager, all));
    const std::string name = "itp_query." + std::to_string(++problem_dumps) + ".smt";
    private_file_ostream out(name.c_str());
    open_dump(out, name);
    std::istringstream lines(script.str());
    for (std::string line; std::getline(lines, line);) {
        // The copy ends at the first assertion, since the printed formula is replaced by the
        // grouped ones below.
        if (line.compare(0, 7, "(assert") == 0) {
            break;
        }
        out << line << "\n";
    }
    out << "; A\n";
    for (Term_ const* f : A) {
        out << "(assert (! " << outterm{manager, f} << " :interpolation-group .gA))\n";
    }
    out << "; B\n";
    for (Term_ const* f : B) {
        out << "(assert (! " << outterm{manager, f} << " :interpolation-group .gB))\n";
    }
    out << "\n(check-sat)\n(get-interpolant (.gA))\n";
}

// An interpolant must follow from A and contradict B, hence the two scripts: A with the negated
// interpolant, and B with the interpolant. Both carry the same number, counted apart from the
// itp_query files.
void Interpolator::dump_interpolation_check(itp::TheoryAtomClassifier* k, BvConflict const& conflict,
                                            Term_ const* interpolant)
{
    std::vector<Term_ const*> A;
    std::vector<Term_ const*> B;
    sides(k, conflict, A, B);
    const std::string n = std::to_string(++check_dumps);
    Configuration::Printer settings;
    // The last term is appended without declarations of its own, so its symbols have to occur in
    // the side printed before it.
    auto write = [&](std::string const& name, Term_ const* side, char const* comment, Term_ const* last) {
        private_file_ostream out(name.c_str());
        open_dump(out, name);
        SmtLib2TermPrinter printer(manager, &settings, "", "", false, nullptr);
        printer.print_formula(out, side);
        out << comment << "(assert\n" << outterm{manager, last} << ")\n(check-sat)\n";
    };
    write("a_implies_itp." + n + ".smt", conjunction(manager, A), "; negated interpolant\n",
          manager->make_not(interpolant));
    write("b_and_itp." + n + ".smt", conjunction(manager, B), "; interpolant\n", interpolant);
}

} // namespace lazy
} // namespace bv
} // namespace bron
