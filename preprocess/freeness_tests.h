#ifndef BRON_PREPROCESS_FREENESS_TESTS_H
#define BRON_PREPROCESS_FREENESS_TESTS_H

#include <vector>

#include "preprocess/free_coder.h"

namespace bron {

class TermManager;
class Term_;

// Whether some test of `tests`, asked in order, accepts `term` in the mode.
bool apply_freerulers(std::vector<FreeCoder::test_fun*> const& tests, Term_ const* term, bool declare_mode);

// What the tests share: the coder that decides which operands are free.
class OperandFreenessTest : public FreeCoder::test_fun {
public:
    // A test over `manager` asking `coder` which operands are free.
    OperandFreenessTest(TermManager* manager, FreeCoder* coder) : term_manager(manager), coder(coder) {}

    // Whether `operand` of `term` counts as free in the mode.
    bool is_operand_free(Term_ const* operand, Term_ const* term, bool declare_mode);
    // The first operand is free.
    bool check_operand_free(Term_ const* term, bool declare_mode);
    // Both operands are free.
    bool check_both_operands_free(Term_ const* term, bool declare_mode);

protected:
    TermManager* term_manager; // not owned
    FreeCoder* coder;          // not owned
};

// Bit-vector operators.
class BVFreeCoderTest : public OperandFreenessTest {
public:
    using OperandFreenessTest::OperandFreenessTest;
    bool operator()(Term_ const* term, bool declare_mode) override;

    // Both operands are free and different terms.
    bool check_both_operands_free_and_not_equal(Term_ const* term, bool declare_mode);
    // The first or the second operand is free.
    bool check_one_operand_free(Term_ const* term, bool declare_mode);
    // One operand is free and the operands are different terms.
    bool check_one_operand_free_and_not_equal(Term_ const* term, bool declare_mode);
    // A comparison that its free operands can make true and false.
    bool check_bv_lt_operands(Term_ const* term, bool declare_mode);
    // A product by an odd numeral, or of two different free terms.
    bool check_multiplication(Term_ const* term, bool declare_mode);
};

// Boolean connectives, bit-vector equality and if-then-else.
class BoolFreeCoderTest : public OperandFreenessTest {
public:
    using OperandFreenessTest::OperandFreenessTest;
    bool operator()(Term_ const* term, bool declare_mode) override;

    // One operand is free and the operands are different terms.
    bool check_one_operand_free(Term_ const* term, bool declare_mode);
    // At least two of condition, then- and else-branch are free.
    bool check_term_ite(Term_ const* term, bool declare_mode);
};

// Array reads and writes.
class ArrayFreeCoderTest : public OperandFreenessTest {
public:
    using OperandFreenessTest::OperandFreenessTest;
    bool operator()(Term_ const* term, bool declare_mode) override;

    // The array read from is free.
    bool is_read_free(Term_ const* term, bool declare_mode);
    // The array, the index and the value written are free, index and value
    // different terms.
    bool is_write_free(Term_ const* term, bool declare_mode);
};

} // namespace bron

#endif
