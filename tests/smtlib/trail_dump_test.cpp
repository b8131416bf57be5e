/*
 * Checks how a solver's trail is written out as an SMT-LIB script. The fixture puts three proxied
 * terms on the trail, the first one negated, and each test compares the whole dump with text built
 * by line(). The two tests pass opposite flags to dump_trail_smtlib.
 */
#include <sstream>

#include <gtest/gtest.h>

#include "dpll/dpll_solver.h"
#include "printer_test_util.h"

namespace bron {
namespace {

struct TrailDumpTest : test::PrinterFixture {
    DpllSolver s{&config.dpll, &tm};
    int v_atom = 0, v_conj = 0, v_p = 0;

    TrailDumpTest()
    {
        s.make_proxy(atom, &v_atom);
        s.make_proxy(conj, &v_conj);
        s.make_proxy(p, &v_p);
        // The variables must be filled in by make_proxy before mk_lit reads them, and the enqueue
        // order is the order in which the dumps expect the assertions.
        s.new_decision_level();
        s.unchecked_enqueue(dpll::mk_lit(v_atom, true), nullptr);
        s.unchecked_enqueue(dpll::mk_lit(v_conj, false), nullptr);
        s.unchecked_enqueue(dpll::mk_lit(v_p, false), nullptr);
    }
    std::string line(const Term_* t, int v, bool negative)
    {
        return ";;  id: " + id(t) + ", lit: " + (negative ? "~" : "") + std::to_string(v) + "\n";
    }
};

TEST_F(TrailDumpTest, ConnectivesBecomeFreshConstants)
{
    // A user constant already named like the proxy does not clash with it.
    tm.make_symbol("_v_", tm.get_bool_type());
    std::ostringstream o;
    s.dump_trail_smtlib(o, false, true);
    EXPECT_EQ("(declare-fun x () Int)\n(declare-fun p () Bool)\n(declare-fun _v__0 () Bool)\n" +
                  line(atom, v_atom, true) + "(assert (not (<= x 3)))\n" + line(conj, v_conj, false) +
                  "(assert _v__0)\n" + line(p, v_p, false) + "(assert p)\n(check-sat)\n",
              o.str());
}

TEST_F(TrailDumpTest, AtomsOnlySkipsConnectivesAndVariables)
{
    std::ostringstream o;
    s.dump_trail_smtlib(o, true, false);
    // The Boolean p is left out altogether, so its declaration must be missing too.
    EXPECT_EQ("(declare-fun x () Int)\n" + line(atom, v_atom, true) + "(assert (not (<= x 3)))\n(check-sat)\n",
              o.str());
}

} // namespace
} // namespace bron
