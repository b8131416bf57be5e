#ifndef BRON_SMTLIB_API_TRACER_H
#define BRON_SMTLIB_API_TRACER_H

// The interface through which an environment reports each traced API call,
// so that a run can be replayed without the program that made it.

#include <ostream>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/configuration_setter.h"
#include "terms/term_manager.h"
#include "theory/theory_lit.h"

namespace bron {

class ApiTracer {
public:
    ApiTracer(Configuration* config, TermManager* manager, std::ostream& out);
    virtual ~ApiTracer();
    ApiTracer(const ApiTracer&) = delete;
    ApiTracer& operator=(const ApiTracer&) = delete;

    // After a sort was declared by name.
    virtual void trace_type_declaration(const DataType* t) = 0;
    // After a function symbol or constant was declared.
    virtual void trace_symbol_declaration(const Symbol* s) = 0;
    virtual void trace_push_backtrack_point() = 0;
    virtual void trace_pop_backtrack_point() = 0;
    // After the environment recorded the formula.
    virtual void trace_assert_formula(const Term_* t) = 0;
    virtual void trace_check() = 0;
    virtual void trace_check_allsat(const std::vector<const Term_*>& important) = 0;
    virtual void trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions) = 0;
    virtual void trace_reset_assertions() = 0;
    virtual void trace_new_interpolation_group() = 0;
    virtual void trace_set_interpolation_group(int group) = 0;
    virtual void trace_get_interpolant(const std::vector<int>& groups_of_a) = 0;
    virtual void trace_get_unsat_core() = 0;
    virtual void trace_get_unsat_assumptions() = 0;
    virtual void trace_get_model() = 0;
    virtual void trace_get_model_value(const Term_* t) = 0;
    // The last operation failed and nothing more will be traced: the trace
    // must say so rather than pass for the whole run.
    virtual void trace_stopped(const std::string& why) = 0;

protected:
    // Hands each option but the tracing ones to write() as text: Booleans
    // as true/false, numbers in decimal, doubles as printf's "%g".
    class OptionTextPrinter : public ConfigurationSetter::ConfigEntryPrinter {
    public:
        void operator()(std::ostream& out, const std::string& name, bool v) const override;
        void operator()(std::ostream& out, const std::string& name, int v) const override;
        void operator()(std::ostream& out, const std::string& name, unsigned v) const override;
        void operator()(std::ostream& out, const std::string& name, double v) const override;
        void operator()(std::ostream& out, const std::string& name, const std::string& v) const override;

    protected:
        virtual void write(std::ostream& out, const std::string& name, const std::string& value) const = 0;

    private:
        void line(std::ostream& out, const std::string& name, const std::string& value) const;
    };

    // Hands every subterm of t for which done() is false to emit(), each
    // after its arguments; emit() must make done() true for it.
    template <typename Done, typename Emit>
    static void for_each_new_subterm(std::vector<const Term_*>& stack, const Term_* t, Done done, Emit emit)
    {
        stack.assign(1, t);
        while (!stack.empty()) {
            const Term_* u = stack.back();
            if (done(u)) {
                stack.pop_back();
                continue;
            }
            bool pushed = false;
            for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
                if (!done(u->get_child(i))) {
                    stack.push_back(u->get_child(i));
                    pushed = true;
                }
            }
            if (!pushed) {
                stack.pop_back();
                emit(u);
            }
        }
    }

    // The current local time as the C library's "%c" writes it; may be empty.
    static std::string date_text();
    Configuration* config;
    TermManager* manager;
    std::ostream& out;
};

} // namespace bron

#endif
