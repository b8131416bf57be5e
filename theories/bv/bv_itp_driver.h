// The interpolant of one lazy bit-vector conflict: equality substitution,
// the LA(Z) encoding and the bit level, tried in the order of the mode until
// one answers (the bit level always does); and the rewriting of a conflict
// whose AB-mixed equalities the framework has split.
#ifndef BRON_THEORIES_BV_BV_ITP_DRIVER_H
#define BRON_THEORIES_BV_BV_ITP_DRIVER_H

#include <memory>

#include "foundation/exception.h"
#include "foundation/logger.h"
#include "theories/bv/bv_itp_conflict.h"

namespace bron {

class Term_;
class TermManager;
class TerminationTest;

namespace itp {
class EqItpMap;
}

namespace bv {
namespace lazy {

class BitInterpolator;
class EqSubstInterpolator;
class LiaInterpolator;

class Interpolator {
public:
    BRON_NESTED_ERROR(error);

    // 0 substitution, LA(Z), bits; 1 LA(Z), substitution, bits; 2 substitution,
    // bits; 3 LA(Z), bits; 4 bits only.
    typedef int Mode;
    // The mode of a theory.bv.interpolation_mode value; 0 outside 0 to 4.
    static Mode mode_of_option(int value);

    // Over the lazy solver's manager (not owned), with the methods the mode needs.
    Interpolator(TermManager* tm, Mode mode, bool proof_simplification);
    ~Interpolator();
    Interpolator(Interpolator const&) = delete;
    Interpolator& operator=(Interpolator const&) = delete;

    // The logger of every method (not owned).
    void set_logger(Logger* l);
    // The caller's termination test, polled by the nested checks of the LA(Z) method.
    void set_termination_test(TerminationTest const* t);
    // The interpolant of the conflict over the symbols A and B share.
    Term_ const* get_interpolant(itp::TheoryAtomClassifier* k, BvConflict const& conflict);
    // The conflict with every split AB-mixed equality replaced by its two halves.
    BvConflict split_mixed_proof(itp::TheoryAtomClassifier* k, BvConflict const& conflict, itp::EqItpMap& map);
    // Debugging: the query as an SMT-LIB script "itp_query.N.smt" in the working directory.
    void dump_interpolation_problem(itp::TheoryAtomClassifier* k, BvConflict const& conflict);
    // Debugging: "a_implies_itp.N.smt" and "b_and_itp.N.smt", both unsatisfiable for a right interpolant.
    void dump_interpolation_check(itp::TheoryAtomClassifier* k, BvConflict const& conflict, Term_ const* interpolant);

    Mode get_mode() const { return mode; }
    bool has_lia() const { return lia != nullptr; }
    bool has_eq_subst() const { return eq_subst != nullptr; }

private:
    // The literals as formulas, A's and B's.
    void sides(itp::TheoryAtomClassifier* k, BvConflict const& conflict, std::vector<Term_ const*>& A,
               std::vector<Term_ const*>& B);

    TermManager* manager;
    std::unique_ptr<BitInterpolator> bits;
    std::unique_ptr<LiaInterpolator> lia;
    std::unique_ptr<EqSubstInterpolator> eq_subst;
    Logger own_logger;
    Logger* logger;
    Mode mode;
    int problem_dumps = 0;
    int check_dumps = 0;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
