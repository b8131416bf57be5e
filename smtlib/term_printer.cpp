// The printers' shared walk: a memoised post-order over the term graph that
// renders each distinct subterm once, so output grows with the graph and not
// with its tree expansion.

#include "smtlib/term_printer.h"

#include "terms/term_visitor.h"

namespace bron {

// Writes a term as text in stages: collect its symbols and types, declare them, print the
// definitions, then print the formula itself. print_formula drives this and leaves the syntax to
// the printer's hooks. The term is walked through VisitorCallback, which keeps the text of
// finished subterms in a cache and builds each parent from its children's texts. A subterm that is
// given a label is written to the stream as a definition, and its parents then mention only the
// label. The comparison below orders types by structure: simple ones first, then by number of
// components, then component by component.
bool TermPrinter::sym_ty_lt::operator()(const DataType* a, const DataType* b) const
{
    if (a->is_simple() != b->is_simple()) {
        return a->is_simple();
    }
    if (a->is_simple()) {
        return a->hash() < b->hash();
    }
    std::size_t na = a->get_num_components(), nb = b->get_num_components();
    if (na != nb) {
        return na < nb;
    }
    for (std::size_t i = 0; i < na; ++i) {
        const DataType* x = a->get_component(i);
        const DataType* y = b->get_component(i);
        if ((*this)(x, y)) {
            return true;
        }
        if ((*this)(y, x)) {
            return false;
        }
    }
    return false;
}

class TermPrinter::VisitorCallback {
public:
    VisitorCallback(TermPrinter* p, std::ostream& o, TextCache& t) : printer(p), out(o), texts(t) {}

    // Called before and after the children of a term; text is made only on the second call, when
    // the children's texts are in the cache. A term already in the cache is answered at once, so
    // shared subterms are not rendered or defined twice.
    int visit(const Term_* t, bool before_children)
    {
        if (texts.find(t) != texts.end()) {
            return 1;
        }
        if (before_children) {
            return 2;
        }
        args.clear();
        for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
            // Relies on the children having been visited: for a missing one, operator[] would
            // quietly insert an empty text. The member args can be reused because it is filled and
            // consumed within this one call, with no nested visit in between.
            args.push_back(texts[t->get_child(i)]);
        }
        std::string label;
        printer->get_define_label(t, label);
        // With a label, the full text goes to the stream at once and the cache keeps the label.
        // Children finish first, so their definitions come out before those that refer to them.
        // Without a label, the full text is kept and copied into each parent.
        if (!label.empty()) {
            texts[t] = label;
            printer->print_define_start(out, label, t);
            printer->print_term_and_children(out, t, args);
            printer->print_define_end(out, t);
        } else {
            inline_text.str("");
            printer->print_term_and_children(inline_text, t, args);
            texts[t] = inline_text.str();
        }
        return 2;
    }

private:
    TermPrinter* printer;
    std::ostream& out;
    TextCache& texts;
    std::vector<std::string> args;
    std::ostringstream inline_text;
};

TermPrinter::TermPrinter(TermManager* mgr, const Configuration::Printer* s) : manager(mgr), settings(s) {}

TermPrinter::~TermPrinter() = default;

void TermPrinter::print_term(std::ostream& out, const Term_* t, bool flag)
{
    print_single_term(out, t, flag);
}

void TermPrinter::print_formula(std::ostream& out, const Term_* t)
{
    SymbolSet symbols;
    TypeSet types;
    collect_symbols_and_types(manager, t, symbols, types);
    print_declarations(out, symbols, types);
    TextCache cache;
    // Must run before print_formula_term, because it writes the definitions to the stream and
    // returns the text of the root, which may be just a label.
    std::string text = do_print_term(out, t, cache);
    print_define_section_end(out);
    print_formula_term(out, text, t);
    print_end(out);
}

void TermPrinter::print_declarations(std::ostream& out, const SymbolSet& symbols, const TypeSet& types)
{
    print_start(out);
    // Types go first because the symbol declarations after them may mention them. The define
    // section opened at the end is closed by print_formula once the definitions are written.
    for (const DataType* ty : types) {
        print_type_declaration(out, ty);
    }
    for (const Symbol* s : symbols) {
        print_symbol_declaration(out, s);
    }
    print_define_section_start(out);
}

// The caller owns the cache, so passing the same one again reuses earlier texts and does not
// repeat definitions already written.
std::string TermPrinter::do_print_term(std::ostream& out, const Term_* t, TextCache& texts)
{
    VisitorCallback cb(this, out, texts);
    TermVisitor<VisitorCallback> walk(&cb, true);
    walk.visit(t, true);
    return texts[t];
}

namespace {

struct SymbolCollector {
    const TermManager* mgr;
    TermPrinter::SymbolSet* symbols;
    TermPrinter::TypeSet* types;
    std::vector<const DataType*> work;
    std::vector<const DataType*> fargs;

    int visit(const Term_* t, bool before_children)
    {
        if (!before_children) {
            return 2;
        }
        const Symbol* s = t->get_symbol();
        symbols->insert(s);
        work.clear();
        work.push_back(s->get_output_type());
        // A work list takes the place of recursion into nested types. Only a type that is new to
        // the set is expanded: a function from Int and Int to Bool adds itself, Int once and Bool.
        while (!work.empty()) {
            const DataType* ty = work.back();
            work.pop_back();
            if (!types->insert(ty).second) {
                continue;
            }
            const DataType* result = nullptr;
            const DataType* index = nullptr;
            const DataType* element = nullptr;
            fargs.clear();
            if (mgr->is_function_type(ty, &fargs, &result)) {
                work.insert(work.end(), fargs.begin(), fargs.end());
                work.push_back(result);
            } else if (mgr->is_array_type(ty, &index, &element)) {
                work.push_back(index);
                work.push_back(element);
            } else if (TermPrinter::is_sort_application(mgr, ty)) {
                // Component 0 is the head of the application, not an argument, so it is skipped:
                // for (List Int) only Int is queued.
                work.insert(work.end(), ty->get_components().begin() + 1, ty->get_components().end());
            }
        }
        return 2;
    }
};

} // namespace

bool TermPrinter::is_sort_application(const TermManager* mgr, const DataType* t)
{
    // Functions, arrays, bit-vectors and floats are excluded by name because they may also be
    // compound types with a simple head. The component count is tested before component 0 is read.
    return !t->is_simple() && t->get_num_components() > 1 && t->get_component(0)->is_simple() &&
           !mgr->is_function_type(t, nullptr, nullptr) && !mgr->is_array_type(t, nullptr, nullptr) &&
           !mgr->is_bv_type(t, nullptr) && !mgr->is_fp_type(t, nullptr);
}

void TermPrinter::collect_symbols_and_types(const TermManager* mgr, const Term_* t, SymbolSet& symbols,
                                            TypeSet& types)
{
    SymbolCollector cb{mgr, &symbols, &types, {}, {}};
    TermVisitor<SymbolCollector> walk(&cb, true);
    walk.visit(t, true);
}

// These hooks are called for every formula, so by default they write nothing, which suits a syntax
// without text at those points.
void TermPrinter::print_define_section_start(std::ostream&) {}
void TermPrinter::print_define_section_end(std::ostream&) {}
void TermPrinter::print_start(std::ostream&) {}
void TermPrinter::print_end(std::ostream&) {}

} // namespace bron
