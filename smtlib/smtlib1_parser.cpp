// The SMT-LIB v1 benchmark reader: the sort table, declarations, the
// formula and assumptions, and the line suffix on every error it reports.
#include "smtlib/smtlib1_parser.h"

#include "terms/term_manager.h"

namespace bron {

SmtLib1Parser::SmtLib1Parser(TermManager* m)
    : ParserInterface(m), builder(new SmtLibTermParser(m, true)), formula(nullptr), status(0), scanner(nullptr)
{
    // The destructor does not run for an object whose constructor throws, so builder must be
    // deleted here when filling the sort table fails.
    try {
        reset();
    } catch (...) {
        delete builder;
        throw;
    }
}

SmtLib1Parser::~SmtLib1Parser()
{
    delete builder;
}

// Runs at construction and again at the start of each parse, so sorts, assumptions and status of
// one benchmark do not leak into the next. Array starts out as Int to Int; handle_logic may
// replace it.
void SmtLib1Parser::reset()
{
    assumptions.clear();
    formula = nullptr;
    logic.clear();
    status = 0;
    sorts.clear();
    sorts["Int"] = manager->get_integer_type();
    sorts["Real"] = manager->get_rational_type();
    sorts["Array"] = manager->get_array_type(manager->get_integer_type(), manager->get_integer_type());
    sorts["U"] = manager->get_simple_type("U", false);
}

void SmtLib1Parser::raise_error(const std::string& message)
{
    // The scanner is set only while parse runs; outside it there is no line to report, so the
    // message goes out unchanged.
    if (scanner == nullptr) {
        throw ParserInterface::error(message);
    }
    throw ParserInterface::error(message + " (line: " + std::to_string(bron_smtlib1_parser_get_lineno(scanner)) +
                                 ")");
}

// Runs a builder call and turns an Exception from it into the reader's error with the line number.
// No return follows the catch because raise_error never returns.
template <typename F>
const Term_* SmtLib1Parser::build(F f)
{
    try {
        return f();
    } catch (const Exception& e) {
        raise_error(e.what());
    }
}

const DataType* SmtLib1Parser::make_bool_sort()
{
    return manager->get_bool_type();
}

const DataType* SmtLib1Parser::make_sort(const std::string& name)
{
    auto it = sorts.find(name);
    if (it == sorts.end()) {
        raise_error("unknown sort: " + name);
    }
    return it->second;
}

std::size_t SmtLib1Parser::width_of(const std::string& text)
{
    unsigned long w = 0;
    // Accepts 1 up to max_bv_width. Zero is tested apart because parse_count accepts it, and it
    // also yields 0 for an empty text.
    if (!parse_count(text.c_str(), SmtLibTermParser::max_bv_width, &w) || w == 0) {
        raise_error("bit-vector width out of range: " + text + " (at most " +
                    std::to_string(SmtLibTermParser::max_bv_width) + ")");
    }
    return w;
}

const DataType* SmtLib1Parser::make_sort(const std::string& name, const std::string& width)
{
    if (name != "BitVec") {
        raise_error("only BitVec sort can have a width");
    }
    return manager->get_bv_type(width_of(width));
}

const DataType* SmtLib1Parser::make_sort(const std::string& name, const std::string& index_width,
                                         const std::string& element_width)
{
    if (name != "Array") {
        raise_error("only Array sort can have [w1:w2] widths");
    }
    // The first width is the index's, the second the element's: widths 32 and 8 give an array from
    // 32-bit indices to 8-bit elements.
    const DataType* index = manager->get_bv_type(width_of(index_width));
    return manager->get_array_type(index, manager->get_bv_type(width_of(element_width)));
}

const DataType* SmtLib1Parser::make_sort(const std::vector<const DataType*>& list)
{
    if (list.empty()) {
        raise_error("parse error");
    }
    // The last sort is the result and those before it are the arguments: Int, Int, Real becomes a
    // function of two Ints returning Real. A single sort has no arguments and is returned as it
    // is, not as a function type.
    if (list.size() == 1) {
        return list[0];
    }
    std::vector<const DataType*> args(list.begin(), list.end() - 1);
    return manager->get_function_type(args, list.back());
}

void SmtLib1Parser::handle_extrasort(const std::string& name)
{
    // The table already holds Int, Real, Array and U, so redeclaring one of these is refused too,
    // as are Index and Element once the logic is QF_AX.
    if (sorts.find(name) != sorts.end()) {
        raise_error("a sort with name `" + name + "' is already present");
    }
    sorts[name] = manager->get_simple_type(name, false);
}

void SmtLib1Parser::handle_declaration(const std::string& name, const DataType* sort)
{
    manager->make_symbol(name, sort);
}

void SmtLib1Parser::handle_assumption(const Term_* t)
{
    // Types are compared by pointer, against the manager's own Boolean type. The term is only
    // collected here; parse conjoins it at the end, so assumptions may come before or after the
    // formula.
    if (t->get_symbol()->get_output_type() != manager->get_bool_type()) {
        raise_error("assumptions must be predicates (term: " + t->to_shallow_str() + ")");
    }
    assumptions.push_back(t);
}

void SmtLib1Parser::handle_formula(const Term_* t)
{
    // A null formula means none was seen yet, which is why reset must clear it before each
    // benchmark.
    if (formula != nullptr) {
        raise_error("only one :formula section can be present");
    }
    if (t->get_symbol()->get_output_type() != manager->get_bool_type()) {
        raise_error("formula must be a predicate (term: " + t->to_shallow_str() + ")");
    }
    formula = t;
}

void SmtLib1Parser::handle_logic(const std::string& name)
{
    logic = name;
    // This logic replaces the Int to Int array with one from Index to Element. It affects only
    // later lookups by name, so it has to be handled before the declarations that use these sorts.
    if (name == "QF_AX") {
        const DataType* index = manager->get_simple_type("Index", false);
        const DataType* element = manager->get_simple_type("Element", false);
        sorts["Index"] = index;
        sorts["Element"] = element;
        sorts["Array"] = manager->get_array_type(index, element);
    }
}

void SmtLib1Parser::handle_status(const std::string& text)
{
    // The numbers are those get_status documents. An explicit unknown gives the same 0 as no
    // status at all, while any other word is an error.
    if (text == "unsat") {
        status = 1;
    } else if (text == "sat") {
        status = 2;
    } else if (text == "unknown") {
        status = 0;
    } else {
        raise_error("unrecognized status: " + text);
    }
}

void SmtLib1Parser::push_define_namespace()
{
    builder->push_let_namespace(false);
}

// Closes the scope opened by push_define_namespace; a failure in the builder is reported with the
// current line.
void SmtLib1Parser::pop_define_namespace()
{
    try {
        builder->pop_let_namespace(false);
    } catch (const Exception& e) {
        raise_error(e.what());
    }
}

void SmtLib1Parser::define_symbol(const std::string& name, const Term_* t)
{
    try {
        builder->define_let_binding(name, t, false);
    } catch (const Exception& e) {
        raise_error(e.what());
    }
}

const Term_* SmtLib1Parser::make_term(const std::string& name)
{
    // Both vectors are members, so their storage is reused from term to term; they must be emptied
    // first, or indices of an earlier indexed term would be passed along.
    indices.clear();
    no_args.clear();
    return build([&] { return builder->make_term(name, nullptr, indices, no_args); });
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const std::vector<const Term_*>& args)
{
    indices.clear();
    return build([&] { return builder->make_term(name, nullptr, indices, args); });
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const std::string& index,
                                      const std::vector<const Term_*>& args)
{
    // The index is converted inside build, so an Exception from the conversion also gets the line
    // number.
    return build([&] {
        indices.clear();
        indices.push_back(QNumber::from_str(index));
        return builder->make_term(name, nullptr, indices, args);
    });
}

const Term_* SmtLib1Parser::make_term(const std::string& name, const std::string& index1,
                                      const std::string& index2, const std::vector<const Term_*>& args)
{
    return build([&] {
        indices.clear();
        // The order of the text is kept: indices 7 and 0 reach the builder as 7, then 0.
        indices.push_back(QNumber::from_str(index1));
        indices.push_back(QNumber::from_str(index2));
        return builder->make_term(name, nullptr, indices, args);
    });
}

const Term_* SmtLib1Parser::make_number_term(const std::string& text)
{
    return build([&] { return builder->make_number_term(text, 10); });
}

const Term_* SmtLib1Parser::make_number_term(const std::string& digits, const std::string& width, unsigned int base)
{
    // The width is checked before build, since width_of already reports its errors with the line.
    std::size_t w = width_of(width);
    return build([&] { return builder->make_number_term(digits, w, base); });
}

const Term_* SmtLib1Parser::parse(std::istream& in)
{
    reset();
    Smtlib1ScanContext context{&in, &texts};
    void* s = nullptr;
    if (bron_smtlib1_parser_lex_init(&s) != 0) {
        throw std::bad_alloc();
    }
    bron_smtlib1_parser_set_extra(&context, s);
    // Destroys the scanner on every way out, exceptions included, and nulls the member so that
    // later errors do not ask a dead scanner for its line. Being declared after context, it runs
    // while context still exists.
    struct Destroy {
        void*& s;
        ~Destroy()
        {
            bron_smtlib1_parser_lex_destroy(s);
            s = nullptr;
        }
    } destroy{scanner};
    scanner = s;
    bron_smtlib1_parser_parse(s, this);
    // Without a formula the result starts from true, so the assumptions alone remain. With formula
    // f and assumptions a and b, the loop builds and(and(f, a), b).
    const Term_* result = formula != nullptr ? formula : manager->make_true();
    for (const Term_* a : assumptions) {
        result = manager->make_and(result, a);
    }
    return result;
}

} // namespace bron
