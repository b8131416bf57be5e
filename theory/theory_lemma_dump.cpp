// Theory-lemma dumps: every theory conflict, explanation and lemma written
// as an SMT-LIB script whose formula the theory finds unsatisfiable.
#include <cstdio>
#include <sstream>
#include <string>

#include <unistd.h>

#include "foundation/safe_file.h"
#include "smtlib/smtlib2_term_printer.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "theory/theory_manager.h"

namespace bron {

namespace {

// The formula as a script another solver can read: declarations, then the
// assertion.
void print_formula(std::string& out, TermManager* tm, Term_ const* f)
{
    std::ostringstream text;
    SmtLib2TermPrinter printer(tm, nullptr, "", "", false, nullptr);
    printer.print_formula(text, f);
    out += text.str();
}

bool write_all(int fd, std::string const& text)
{
    std::size_t done = 0;
    // A write may accept fewer bytes than asked, so each round resumes at done; a result of 0 or
    // -1 gives up.
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool TheoryManager::dumping() const
{
    return config_ != nullptr && config_->parent != nullptr && config_->parent->dump_theory_lemmas;
}

void TheoryManager::dump_tlemma(TheoryLit lit, std::vector<TheoryLit> const& lits, bool is_clause)
{
    TermManager* tm = term_manager_;
    Term_ const* f = tm->make_true();
    // The implied literal goes in negated, so an unsatisfiable script shows that lits entail it; a
    // null atom leaves f at true.
    if (lit.atom() != nullptr) {
        f = lit.is_negated() ? lit.atom() : tm->make_not(lit.atom());
    }
    for (TheoryLit t : lits) {
        // A clause is refuted by negating each literal, while a conjunction is asserted as it
        // stands: a negated literal contributes its bare atom when is_clause is true, and the
        // atom's negation otherwise.
        bool positive = t.is_negated() == is_clause;
        f = tm->make_and(f, positive ? t.atom() : tm->make_not(t.atom()));
    }
    char name[32];
    // The longest int takes 11 characters, so the name needs at most 24 bytes with its terminator.
    std::snprintf(name, sizeof name, "tlemma_%d.smt2", dump_counter_);
    // Advancing before the open means a failed open still uses up its number.
    ++dump_counter_;
    int fd = open_private_for_writing(name);
    if (fd < 0) {
        return;
    }
    std::string text;
    print_formula(text, tm, f);
    text += "(check-sat)\n";
    write_all(fd, text);
    ::close(fd);
}

} // namespace bron
