// The v2 script layouts: shared subterms as let bindings or as top-level
// define-fun commands, and annotated terms written with "!".

#include "smtlib/smtlib2_term_printer.h"

#include <map>

#include "smtlib/smtlib_term_parser.h"

namespace bron {

SmtLib2TermPrinter::SmtLib2TermPrinter(TermManager* mgr, const Configuration::Printer* s, const std::string& lg,
                                       const std::string& st, bool df, const Annotations* a)
    : SmtLibTermPrinter(false, mgr, s, lg, st), define_fun(df), trace_mode(false), annotations(a)
{
    for (const auto& entry : annotations != nullptr ? *annotations : Annotations()) {
        for (const auto& kv : entry.second) {
            if (kv.first == "named") {
                taken_labels.insert(kv.second);
            }
        }
    }
}

SmtLib2TermPrinter::~SmtLib2TermPrinter() = default;

void SmtLib2TermPrinter::get_define_label(const Term_* t, std::string& label)
{
    if (t->get_arity() > 0) {
        SmtLibTermPrinter::get_define_label(t, label);
    } else if (annotations != nullptr && annotations->find(t) != annotations->end()) {
        label = to_smtlib(make_label(".", t));
    } else {
        label.clear();
    }
}

// The reader lists a string value by its content: written as a quoted symbol
// it would read back as a symbol, and one ending in a backslash has no quoted
// form. A name stays a symbol.
std::string SmtLib2TermPrinter::annotation_value(const std::string& key, const std::string& value)
{
    bool numeral = !value.empty();
    for (char c : value) {
        numeral = numeral && c >= '0' && c <= '9';
    }
    if (key == "named") {
        return numeral ? value : to_smtlib(value);
    }
    if (numeral || (!value.empty() && value.back() != '\\' && to_smtlib(value) == value)) {
        return value;
    }
    std::string text = "\"";
    for (char c : value) {
        text += c == '"' ? "\"\"" : std::string(1, c);
    }
    return text + "\"";
}

void SmtLib2TermPrinter::print_term_and_children(std::ostream& out, const Term_* t,
                                                const std::vector<std::string>& args)
{
    const std::vector<std::pair<std::string, std::string>>* notes = nullptr;
    if (annotations != nullptr) {
        auto it = annotations->find(t);
        if (it != annotations->end() && !it->second.empty()) {
            notes = &it->second;
        }
    }
    if (notes == nullptr) {
        write_application(out, t, args);
        return;
    }
    // A keyword cannot be quoted: only a plain one can be written.
    for (const auto& kv : *notes) {
        if (kv.first.empty() || to_smtlib(kv.first) != kv.first) {
            throw error("can't print the annotation keyword :" + kv.first + " in SMT-LIB v2 format");
        }
    }
    out << "(! ";
    write_application(out, t, args);
    for (const auto& kv : *notes) {
        out << " :" << kv.first << " " << annotation_value(kv.first, kv.second);
    }
    out << ")";
}

void SmtLib2TermPrinter::print_define_section_start(std::ostream& out)
{
    if (define_fun_layout() || (single_term && !trace_mode)) {
        return;
    }
    out << (trace_annotation.empty() ? "(assert " : "(assert (! ");
}

void SmtLib2TermPrinter::print_define_start(std::ostream& out, const std::string& label, const Term_* t)
{
    if (define_fun_layout()) {
        out << "(define-fun " << label << " () " << to_smtlib(t->get_symbol()->get_output_type()) << " ";
    } else {
        out << "(let ((" << label << " ";
        ++open_bindings;
    }
}

void SmtLib2TermPrinter::print_define_end(std::ostream& out, const Term_*)
{
    if (define_fun_layout()) {
        out << ")\n";
    } else {
        out << "))" << (multi_line ? "\n" : " ");
    }
}

void SmtLib2TermPrinter::print_formula_term(std::ostream& out, const std::string& text, const Term_*)
{
    if (define_fun_layout()) {
        out << (trace_annotation.empty() ? "(assert " : "(assert (! ");
    }
    out << text;
}

void SmtLib2TermPrinter::print_end(std::ostream& out)
{
    for (; open_bindings > 0; --open_bindings) {
        out << ")";
    }
    if (!single_term || trace_mode) {
        if (!trace_annotation.empty()) {
            out << " " << trace_annotation << ")";
        }
        out << ")";
    }
    if (multi_line) {
        out << "\n";
    }
    open_bindings = 0;
}

// The word the reader looks a symbol up by (the operator of an indexed
// one); false for a numeral, which it reads as a number.
bool SmtLib2TermPrinter::read_word(const Symbol* s, std::string& word)
{
    QNumber value;
    if (!is_interpreted(s)) {
        word = s->get_name();
        return true;
    }
    if (manager->is_number(s, &value)) {
        return false;
    }
    word = to_smtlib(s);
    if (word.compare(0, 3, "(_ ") == 0 || word.compare(0, 4, "(as ") == 0) {
        std::size_t from = word.find(' ') + 1;
        word = word.substr(from, word.find_first_of(" ()", from) - from);
    }
    return true;
}

// A :named name defines a symbol for the rest of the script. Given to two
// terms, spelled like a symbol of the manager or of the text, or like a name
// the reader defines itself, the text would not read back, or would read
// back as other terms. A constant named by its own word keeps its meaning.
void SmtLib2TermPrinter::check_names(const SymbolSet& symbols)
{
    if (annotations == nullptr) {
        return;
    }
    std::map<std::string, const Term_*> named;
    for (const auto& entry : *annotations) {
        for (const auto& kv : entry.second) {
            if (kv.first != "named") {
                continue;
            }
            auto in = named.emplace(kv.second, entry.first);
            if (!in.second && in.first->second != entry.first) {
                throw error("the name " + kv.second + " is given to two terms");
            }
        }
    }
    auto own = [this](const std::string& name, const Term_* t) {
        const Symbol* s = t->get_symbol();
        QNumber value;
        return t->get_arity() == 0 &&
               (is_interpreted(s) ? !manager->is_number(s, &value) && to_smtlib(s) == name : s->get_name() == name);
    };
    for (const auto& n : named) {
        if (!own(n.first, n.second) &&
            (manager->get_user_symbol(n.first) != nullptr || SmtLibTermParser::predefined_v2(n.first))) {
            throw error("the name " + n.first + " is a symbol already: the text would not read back");
        }
    }
    std::string word;
    for (const Symbol* s : symbols) {
        auto it = read_word(s, word) ? named.find(word) : named.end();
        if (it != named.end() && !own(word, it->second)) {
            throw error("the name " + word + " is a symbol of the terms: the text would not read back");
        }
    }
}

void SmtLib2TermPrinter::print_terms(std::ostream& out, const std::vector<const Term_*>& terms)
{
    SymbolSet symbols;
    TypeSet types;
    for (const Term_* t : terms) {
        collect_symbols_and_types(manager, t, symbols, types);
    }
    check_names(symbols);
    print_declarations(out, symbols, types);
    TextCache cache;
    std::string label;
    for (const Term_* t : terms) {
        std::string text = do_print_term(out, t, cache);
        get_define_label(t, label);
        if (label.empty() || text == label) {
            continue;
        }
        print_define_start(out, label, t);
        out << text;
        print_define_end(out, t);
        cache[t] = label;
    }
    print_formula_term(out, "true", manager->make_true());
    print_define_section_end(out);
    print_end(out);
}

void SmtLib2TermPrinter::apitracer_print_term(std::ostream& out, const Term_* t, const std::string& annotation)
{
    struct Restore {
        SmtLib2TermPrinter* p;
        std::string annotation;
        ~Restore()
        {
            p->trace_annotation = annotation;
            p->trace_mode = false;
            p->single_term = false;
        }
    } restore{this, trace_annotation};
    single_term = true;
    trace_mode = true;
    trace_annotation = annotation;
    if (!define_fun) {
        trace_cache.clear();
    }
    print_define_section_start(out);
    std::string text = do_print_term(out, t, trace_cache);
    print_formula_term(out, text, t);
    print_end(out);
}

} // namespace bron
