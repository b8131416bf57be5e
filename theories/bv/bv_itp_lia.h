// Interpolation of a lazy bit-vector conflict in linear integer arithmetic:
// both sides are encoded into integers in a private manager, refuted and
// interpolated there, and the integer interpolant is translated back and
// kept only when a bit-vector check proves it an interpolant. Conflicts
// whose interpolant shows from the literals alone are answered at once.
#ifndef BRON_THEORIES_BV_BV_ITP_LIA_H
#define BRON_THEORIES_BV_BV_ITP_LIA_H

#include <cstddef>
#include <memory>

#include "theories/bv/bv_itp_conflict.h"

namespace bron {

class Logger;
class StdTermSimplifier;
class TerminationTest;
class Term_;
class TermManager;

namespace bv {
namespace lazy {

class BvLiaEncoder;

class LiaInterpolator {
public:
    // Over the lazy solver's manager (not owned).
    explicit LiaInterpolator(TermManager* tm);
    ~LiaInterpolator();
    LiaInterpolator(LiaInterpolator const&) = delete;
    LiaInterpolator& operator=(LiaInterpolator const&) = delete;

    // Stores the logger (not owned).
    void set_logger(Logger* l) { logger = l; }
    // The caller's termination test, polled by the nested checks (not owned; null: none).
    void set_termination_test(TerminationTest const* t) { termination_test = t; }
    // Prepares one conflict: sides, the evident interpolant, the encoding.
    void init(itp::TheoryAtomClassifier* k, BvConflict const& conflict);
    // The bit-vector interpolant of the prepared conflict, or null.
    Term_ const* get_interpolant(bool with_definitions);
    // Encodes A and B; a term common to both is tied by one ".shared" integer.
    void encode_into_lia(Term_ const* A, Term_ const* B);
    // Whether I is proved an interpolant of the stored A and B formulas.
    bool check_bv_interpolant(Term_ const* I);
    // The bit-vector formula of an integer one (unsigned reading); null when it has none.
    Term_ const* make_bv_interpolant(Term_ const* t);
    // The width of t's bit-vector sort, 0 for another sort.
    std::size_t get_width(Term_ const* t) const;

    // The prepared conflict, for inspection.
    Term_ const* get_A_encoding() const { return A_encoding; }
    Term_ const* get_B_encoding() const { return B_encoding; }
    Term_ const* get_A_definitions() const { return A_definitions; }
    Term_ const* get_B_definitions() const { return B_definitions; }
    Term_ const* get_trivial_interpolant() const { return trivial; }
    TermManager* get_private_manager() const { return private_manager.get(); }
    BvLiaEncoder* get_encoder() const { return encoder.get(); }

private:
    TermManager* manager; // not owned
    Logger* logger = nullptr;
    TerminationTest const* termination_test = nullptr;
    itp::TheoryAtomClassifier* classifier = nullptr;
    std::unique_ptr<TermManager> private_manager;
    std::unique_ptr<StdTermSimplifier> simplifier;
    std::unique_ptr<BvLiaEncoder> encoder;
    Term_ const* A_encoding = nullptr;
    Term_ const* B_encoding = nullptr;
    Term_ const* A_definitions = nullptr;
    Term_ const* B_definitions = nullptr;
    Term_ const* trivial = nullptr;
    Term_ const* A_formula = nullptr;
    Term_ const* B_formula = nullptr;
};

} // namespace lazy
} // namespace bv
} // namespace bron

#endif
