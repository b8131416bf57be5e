#ifndef BRON_TESTS_SMTLIB_PRINTER_TEST_UTIL_H
#define BRON_TESTS_SMTLIB_PRINTER_TEST_UTIL_H

#include <string>

#include <gtest/gtest.h>

#include "foundation/configuration.h"
#include <sstream>
#include <vector>

#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"
#include "terms/terms_test_util.h"

namespace bron {
namespace test {

// A manager with an integer constant x (declared first) and a Boolean
// constant p, and the formula (and p (<= x 3)).
struct PrinterFixture : ::testing::Test {
    TermManager tm;
    Configuration config;
    const Term_* x = tm.make_constant(tm.make_symbol("x", tm.get_integer_type()));
    const Term_* p = tm.make_constant(tm.make_symbol("p", tm.get_bool_type()));
    const Term_* atom = tm.make_leq(x, tm.make_number(QNumber(3)));
    const Term_* conj = tm.make_and(p, atom);

    // The formula as a script in both layouts and in the bit-vector formats
    // bv_from..bv_to and floating-point formats fp_from..fp_to.
    std::vector<std::string> scripts(const Term_* f, int bv_from, int bv_to, int fp_from, int fp_to)
    {
        std::vector<std::string> r;
        for (int bv = bv_from; bv <= bv_to; ++bv) {
            for (int fp = fp_from; fp <= fp_to; ++fp) {
                for (bool define_fun : {false, true}) {
                    config.printer.bv_number_format = bv;
                    config.printer.fp_number_format = fp;
                    SmtLib2TermPrinter pr(&tm, &config.printer, "", "", define_fun, nullptr);
                    std::ostringstream o;
                    pr.print_formula(o, f);
                    r.push_back(o.str());
                }
            }
        }
        return r;
    }
    std::string id(const Term_* t) const { return std::to_string(t->get_id()); }
    const Term_* constant(const std::string& name, const DataType* type)
    {
        return tm.make_constant(tm.make_symbol(name, type));
    }
};

} // namespace test
} // namespace bron

#endif
