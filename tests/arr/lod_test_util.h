/*
 * Builds an ArraySolverLOD over a real EUF solver, with the model it consults scripted by the
 * test. A test fills `values`, `hints` and `due`, drives the engine, then reads `computes` and
 * `notified` to see what was asked of the model. To try another setting it edits `conf` and calls
 * make() again; the term manager and the scripted model outlive that call, so terms built earlier
 * stay usable.
 */
#ifndef BRON_TESTS_ARR_LOD_TEST_UTIL_H
#define BRON_TESTS_ARR_LOD_TEST_UTIL_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "theories/arr/lod_engine.h"
#include "theories/euf/euf_solver_interface.h"

#include "foundation/qnumber.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace testutil {

// The other theories' model as a test sets it: values by term, hints by read.
struct FakeModelComputer : arr::ModelComputer {
    explicit FakeModelComputer(TermManager& tm) : tm(tm) {}

    bool compute() override
    {
        ++computes;
        return due;
    }
    Term_ const* operator()(Term_ const* t) override
    {
        auto it = values.find(t);
        return it == values.end() ? nullptr : it->second;
    }
    void notify(Term_ const* t) override { notified.push_back(t); }
    int get_hint(Term_ const* t) override
    {
        // -1 stands for a read without a hint, so a test must not use it as a real one.
        auto it = hints.find(t);
        return it == hints.end() ? -1 : it->second;
    }
    Term_ const* get_base_array_value(DataType const* type) override
    {
        DataType const* element = nullptr;
        tm.is_array_type(type, nullptr, &element);
        if (element == tm.get_integer_type()) {
            return tm.make_array_const(type, tm.make_number(QNumber(0)));
        }
        // Nested arrays recurse on the element sort: Int to (Int to Int) gives a constant array of
        // constant arrays of 0.
        if (tm.is_array_type(element, nullptr, nullptr)) {
            return tm.make_array_const(type, get_base_array_value(element));
        }
        return nullptr;
    }

    TermManager& tm;
    bool due = true;
    int computes = 0;
    std::map<Term_ const*, Term_ const*> values;
    std::map<Term_ const*, int> hints;
    std::vector<Term_ const*> notified;
};

// An engine over a shared EUF solver and a scripted model, Int arrays at hand.
struct LodEngineBase {
    LodEngineBase() { make(); }
    ~LodEngineBase()
    {
        lod.reset();
        euf.reset();
    }
    // A new engine and EUF solver under the current configuration.
    void make()
    {
        // The engine holds a raw pointer to the EUF solver, so it must go before that solver is
        // replaced.
        lod.reset();
        euf.reset(new EufSolverInterface(&conf.theory.euf, &tm));
        lod.reset(new arr::ArraySolverLOD(&conf.theory.arr, &tm, euf.get()));
        lod->set_model_computer(&mc);
    }

    Configuration conf;
    TermManager tm;
    FakeModelComputer mc{tm};
    std::unique_ptr<EufSolverInterface> euf;
    std::unique_ptr<arr::ArraySolverLOD> lod;
    DataType const* I = tm.get_integer_type();
    DataType const* AI = tm.get_array_type(I, I);
};

} // namespace testutil
} // namespace bron

#endif
