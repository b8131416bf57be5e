// The environment's text services: dumps of the recorded assertion stack,
// and SMT-LIB v2 text in and out through the readers and printers.
#include "api/environment.h"

#include <iostream>
#include <iterator>
#include <string>
#include <sstream>

#include "foundation/safe_file.h"
#include "foundation/streams.h"
#include "smtlib/smtlib2_parser.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term_manager.h"

namespace bron {

void Environment::dump_assertion_stack(std::ostream& out)
{
    SmtLib2TermPrinter printer(manager, nullptr, "", "", true, nullptr);
    for (std::size_t i = 0; i < pending_assertions.size(); ++i) {
        Term_ const* f = pending_assertions[i];
        if (f != nullptr) {
            printer.print_atom(out, f, false);
            out << "\n";
        } else {
            out << "----- " << i << " -----\n";
        }
    }
    out << "\n";
    out.flush();
}

void Environment::dump_assertion_stack() { dump_assertion_stack(std::cout); }

void Environment::dump_assertion_stack_smtlib(char const* path)
{
    Term_ const* all = manager->make_true();
    for (Term_ const* f : pending_assertions) {
        if (f != nullptr) {
            all = manager->make_and(all, f);
        }
    }
    SmtLib2TermPrinter printer(manager, nullptr, "", "", true, nullptr);
    if (path == nullptr) {
        printer.print_formula(std::cout, all);
        std::cout.flush();
        return;
    }
    // The caller's name may be a link or another user's file: refused, and
    // said so, rather than written through or silently skipped.
    private_file_ostream file(path);
    if (!file.is_open()) {
        throw error(std::string("can't open file `") + path + "' for writing");
    }
    printer.print_formula(file, all);
    file.flush();
    if (!file) {
        throw error(std::string("write to file `") + path + "' failed");
    }
}

namespace {

// A term list may not close the parenthesis the reader wraps around it: a
// text such as "p)) (assert false" would otherwise end the list early and be
// read as further commands, giving another term and declaring names.
void require_closed_term_list(std::string const& text)
{
    long depth = 0;
    int line = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\n') {
            ++line;
        } else if (c == ';') {
            while (i + 1 < text.size() && text[i + 1] != '\n') {
                ++i;
            }
        } else if (c == '|' || c == '"') {
            // Strings and quoted symbols hold no parentheses; "" in a string
            // and \| in a quoted symbol do not end them.
            for (++i; i < text.size(); ++i) {
                if (text[i] == '\n') {
                    ++line;
                } else if (c == '|' && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '|') {
                    ++i;
                } else if (text[i] == c) {
                    if (c != '"' || i + 1 >= text.size() || text[i + 1] != '"') {
                        break;
                    }
                    ++i;
                }
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')' && --depth < 0) {
            throw Environment::error("unbalanced ')' in SMT-LIB term text (line: " + std::to_string(line) + ")");
        }
    }
}

} // namespace

Term_ const* Environment::from_smt2(std::istream& in)
{
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    require_closed_term_list(text);
    // The caller's text becomes the term list of an internal command, so the
    // reader's term grammar and its conjunction of results apply unchanged.
    std::istringstream head("(.internal-parse-terms (");
    std::istringstream body(text);
    // A comment closing the caller's text ends at this newline, not at ours.
    std::istringstream tail("\n))");
    multi_istream all;
    all.add_stream(head);
    all.add_stream(body);
    all.add_stream(tail);
    SmtLib2Parser parser(manager, false);
    return parser.parse(all);
}

Term_ const* Environment::from_smt2(char const* text)
{
    if (text == nullptr) {
        throw error("no SMT-LIB text given");
    }
    std::istringstream in(text);
    return from_smt2(in);
}

Term_ const* Environment::from_smt2(std::string const& text)
{
    std::istringstream in(text);
    return from_smt2(in);
}

Term_ const* Environment::from_smt2_script(std::istream& in)
{
    SmtLib2Parser parser(manager, false);
    return parser.parse(in);
}

std::string Environment::to_smt2_string(Term_ const* term) const
{
    std::ostringstream out;
    out << outsmt2term{this, term};
    return out.str();
}

namespace {

void require_term(Term_ const* t)
{
    if (t == nullptr) {
        throw Environment::error("no term to print");
    }
}

} // namespace

std::ostream& operator<<(std::ostream& out, Environment::outsmt2term const& w)
{
    require_term(w.term);
    SmtLib2TermPrinter printer(w.env->get_manager(), &w.env->get_config().printer, "", "", true, nullptr);
    printer.print_atom(out, w.term, true);
    return out;
}

std::ostream& operator<<(std::ostream& out, Environment::outsmt2script const& w)
{
    require_term(w.term);
    SmtLib2TermPrinter printer(w.env->get_manager(), &w.env->get_config().printer, w.logic, "", w.flag, nullptr);
    printer.print_formula(out, w.term);
    out.flush();
    return out;
}

} // namespace bron
