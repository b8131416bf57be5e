// What both API tracers share: the date of the header and the way option
// values are turned into text.

#include "smtlib/api_tracer.h"

#include <cstdio>
#include <ctime>

#include "foundation/system_utils.h"

namespace bron {

ApiTracer::ApiTracer(Configuration* c, TermManager* m, std::ostream& o) : config(c), manager(m), out(o) {}

ApiTracer::~ApiTracer() = default;

std::string ApiTracer::date_text()
{
    time_t now = time(nullptr);
    struct tm local = get_local_time(&now);
    char buf[255];
    std::size_t n = strftime(buf, sizeof(buf), "%c", &local);
    return std::string(buf, n);
}

void ApiTracer::OptionTextPrinter::line(std::ostream& out, const std::string& name, const std::string& value) const
{
    // The tracing options themselves are never written into a trace.
    if (name.compare(0, 20, "debug.api_call_trace") != 0) {
        write(out, name, value);
    }
}

void ApiTracer::OptionTextPrinter::operator()(std::ostream& out, const std::string& name, bool v) const
{
    line(out, name, v ? "true" : "false");
}

void ApiTracer::OptionTextPrinter::operator()(std::ostream& out, const std::string& name, int v) const
{
    line(out, name, std::to_string(v));
}

void ApiTracer::OptionTextPrinter::operator()(std::ostream& out, const std::string& name, unsigned v) const
{
    line(out, name, std::to_string(v));
}

void ApiTracer::OptionTextPrinter::operator()(std::ostream& out, const std::string& name, double v) const
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", v);
    line(out, name, buf);
}

void ApiTracer::OptionTextPrinter::operator()(std::ostream& out, const std::string& name,
                                              const std::string& v) const
{
    line(out, name, v);
}

} // namespace bron
