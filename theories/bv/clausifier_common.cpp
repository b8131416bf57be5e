// The parts of the clausifier drivers that do not depend on the bit type.

#include "theories/bv/clausifier_common.h"

#include "foundation/termination_test.h"
#include "terms/data_type.h"
#include "theories/bv/word_walk.h"

namespace bron {
namespace bv {

// Gives both clausifiers their non-template base: log lines behind a common prefix, the poll made
// before a hook, and the hand-over of collected floating-point terms. A logger exists from
// construction on, so the helpers dereference it without a null test. Tracing and the
// unsupported-term report test the verbosity first, which keeps terms from being turned into text
// for lines that would not appear.
std::ostream& operator<<(std::ostream& out, outshallow t) { return out << t.term->to_shallow_str(); }

ClausifierCommon::ClausifierCommon(TermManager* tm, Configuration::Theory::Bv* cfg, char const* p)
    : manager(tm), config(cfg), logger(new Logger()), prefix(p)
{
}

ClausifierCommon::~ClausifierCommon()
{
    if (owns_logger) {
        delete logger;
    }
}

void ClausifierCommon::set_logger(Logger* l)
{
    // Only the default logger is deleted here; a logger set by a caller stays the caller's, also
    // when a later call replaces it.
    if (owns_logger) {
        delete logger;
        owns_logger = false;
    }
    logger = l;
}

Logger& ClausifierCommon::log(int level) { return (*logger)("BV") << loglevel(level) << prefix; }

void ClausifierCommon::trace(char const* label, Term_ const* t)
{
    if (logs(3)) {
        log(3) << label << outshallow{t} << endlog;
    }
}

void ClausifierCommon::before_hook(Term_ const* u)
{
    if (termination_test != nullptr) {
        (*termination_test)();
    }
    trace("calling a hook for ", u);
}

void ClausifierCommon::log_unsupported(Term_ const* u)
{
    if (!logs(1)) {
        return;
    }
    Symbol const* s = u->get_symbol();
    DataType const* type = s->get_output_type();
    std::size_t w;
    log(1) << "Trying to bitblast the unsuported term " << outshallow{u} << " type:" << type
           << " symbol:" << s->get_name() << " number:" << (manager->is_number(s, nullptr) ? 1 : 0)
           << " function:" << (manager->is_function_type(type, nullptr, nullptr) ? 1 : 0)
           << " bv:" << (manager->is_bv_type(type, &w) ? 1 : 0)
           << " bool:" << (type == manager->get_bool_type() ? 1 : 0) << endlog;
}

bool ClausifierCommon::is_terminal(Term_ const* t) { return is_bit_blast_leaf(manager, t); }

bool ClausifierCommon::get_new_fp_terms(std::vector<Term_ const*>& out)
{
    if (new_fp_terms.empty()) {
        return false;
    }
    // The swap leaves the caller's old contents in new_fp_terms, and without the clear the next
    // call would report them as new. When there is nothing to report, out is left untouched.
    out.swap(new_fp_terms);
    new_fp_terms.clear();
    return true;
}

} // namespace bv
} // namespace bron
