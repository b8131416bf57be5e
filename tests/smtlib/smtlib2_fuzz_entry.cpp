// The fuzzing entry point of the v2 reader: any input must end in a term or
// in the library's Exception, never in a crash, a leak or a sanitizer report.
// Built into the libFuzzer target (BRONTAL_FUZZ) and replayed by the tests.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "simplify/std_term_simplifier.h"
#include "smtlib/smtlib2_parser.h"
#include "terms/term_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    bron::TermManager m;
    bron::StdTermSimplifier simplifier(&m);
    m.simplifier = &simplifier;
    m.simplification_enabled = true;
    {
        bron::SmtLib2Parser reader(&m, true);
        std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
        try {
            reader.parse(in);
        } catch (const bron::Exception&) {
        }
    }
    m.simplification_enabled = false;
    m.simplifier = nullptr;
    return 0;
}
