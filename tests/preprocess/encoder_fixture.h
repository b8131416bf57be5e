#ifndef BRON_TESTS_PREPROCESS_ENCODER_FIXTURE_H
#define BRON_TESTS_PREPROCESS_ENCODER_FIXTURE_H

#include "simplify/simpl_fixture.h"
#include "terms/term_manager.h"

namespace bron {
namespace test {

// A simplifying term manager with Boolean constants c, d and integer
// constants x, y, z.
class EncoderFixture : public SimplFixture {
protected:
    EncoderFixture()
    {
        const DataType* i = m.get_integer_type();
        c = var("c", m.get_bool_type());
        d = var("d", m.get_bool_type());
        x = var("x", i);
        y = var("y", i);
        z = var("z", i);
    }
    const Term_* ite(const Term_* cond, const Term_* a, const Term_* b) { return m.make_term_ite(cond, a, b); }
    // Builds the term as written, without the manager's simplification.
    template <typename F>
    const Term_* raw(F build)
    {
        m.simplification_enabled = false;
        const Term_* t = build();
        m.simplification_enabled = true;
        return t;
    }
    // Whether every walk left the manager's shared marks clear.
    bool marks_clear()
    {
        for (bool b : m.get_scratch_marks()) {
            if (b) {
                return false;
            }
        }
        return true;
    }

    const Term_* c;
    const Term_* d;
    const Term_* x;
    const Term_* y;
    const Term_* z;
};

} // namespace test
} // namespace bron

#endif
