// The SMT-LIB v2 command reader: sorts, declarations, definitions and
// annotations of a script, its asserted formulas as terms.
#include "smtlib/smtlib2_parser.h"

#include <algorithm>

#include "terms/term_manager.h"

namespace bron {

namespace {

// For an application this is the sort of its value, not the function type of its symbol.
const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

} // namespace

// Rebuilds the stored type with the placeholders replaced. A sort stays on the stack until all its
// parts have images and is then assembled from them. With placeholder 1 mapped to Int and
// placeholder 2 to Bool, a stored (Pair 1 2) becomes (Pair Int Bool).
const DataType* SmtLib2AbstractParser::ParametricDataType::instantiate(
    const hsh::HashMap<const DataType*, const DataType*>& map) const
{
    // Bottom-up with an explicit stack: sort terms from a text may nest deeply.
    hsh::HashMap<const DataType*, const DataType*> cache = map;
    std::vector<const DataType*> stack{type};
    std::vector<const DataType*> images;
    while (!stack.empty()) {
        const DataType* s = stack.back();
        // The cache starts out as the map, so this test must come before the one for simple sorts;
        // otherwise a placeholder could be kept as itself. It also covers a definition whose body
        // is just a parameter, and a part that was pushed twice.
        if (cache.find(s) != cache.end()) {
            stack.pop_back();
            continue;
        }
        if (s->is_simple() || s->get_num_components() == 0) {
            cache[s] = s;
            stack.pop_back();
            continue;
        }
        bool function = manager->is_function_type(s, nullptr, nullptr);
        const std::vector<const DataType*>& parts = s->get_components();
        images.clear();
        bool complete = true;
        // The function type is rebuilt from its argument and result sorts, so its component 0 is
        // skipped. A compound sort keeps component 0, its constructor, as the first image.
        for (std::size_t i = function ? 1 : 0; i < parts.size(); ++i) {
            auto it = cache.find(parts[i]);
            if (it == cache.end()) {
                stack.push_back(parts[i]);
                complete = false;
            } else if (complete) {
                images.push_back(it->second);
            }
        }
        // Missing parts are now on top of the stack. The sort is visited again once they are done,
        // and its images are then collected afresh.
        if (!complete) {
            continue;
        }
        stack.pop_back();
        if (function) {
            // The last image is the result sort and the ones before it are the arguments.
            const DataType* result = images.back();
            images.pop_back();
            cache[s] = manager->get_function_type(images, result);
        } else {
            cache[s] = manager->get_compound_type(images);
        }
    }
    return cache.find(type)->second;
}

SmtLib2Parser::SmtLib2Parser(TermManager* m, bool collect)
    : ParserInterface(m),
      builder(new SmtLibTermParser(m, false)),
      collect_named(collect),
      exit_requested(false),
      logic_settable(true),
      scanner(nullptr)
{
    builtin_sorts["Bool"] = m->get_bool_type();
    builtin_sorts["Int"] = m->get_integer_type();
    builtin_sorts["Real"] = m->get_rational_type();
    builtin_sorts["RoundingMode"] = m->get_fprounding_type();
    // The second argument is one less than the significand width in the SMT-LIB name: Float16 is
    // (_ FloatingPoint 5 11) and is requested as 5 and 10. The indexed make_sort subtracts the
    // same one, so both spellings request the same format.
    builtin_sorts["Float16"] = m->get_fp_type(5, 10);
    builtin_sorts["Float32"] = m->get_fp_type(8, 23);
    builtin_sorts["Float64"] = m->get_fp_type(11, 52);
    builtin_sorts["Float128"] = m->get_fp_type(15, 112);
}

SmtLib2Parser::~SmtLib2Parser()
{
    delete builder;
}

// Adds the scanner's current line to the message and always throws, which is why several callers
// have no return after it. Outside a parse there is no scanner and the line is given as 0.
void SmtLib2Parser::raise(const Exception& e)
{
    int line = scanner != nullptr ? bron_smtlib2_parser_get_lineno(scanner) : 0;
    throw Exception(std::string(e.what()) + " (line: " + std::to_string(line) + ")");
}

void SmtLib2Parser::unsupported(const std::string& name)
{
    raise(Exception("unsupported command: " + name));
}

void SmtLib2Parser::handle_error(const char* message)
{
    raise(Exception(message));
}

void SmtLib2Parser::set_logic(const std::string& name)
{
    if (!logic_settable) {
        raise(Exception("set-logic is invalid at this point"));
    }
    // Cleared on success, so that a repeated set-logic is refused.
    logic_settable = false;
    logic = name;
}

const DataType* SmtLib2Parser::placeholder(unsigned long i)
{
    // Kept apart from every sort a text or a caller can name.
    return manager->get_parameter_type(i);
}

void SmtLib2Parser::declare_sort(const std::string& name, unsigned long arity)
{
    // The built-in sorts and the definitions are looked up first: the new
    // sort would never be read.
    if (builtin_sorts.find(name) != builtin_sorts.end() ||
        (arity == 0 && sort_definitions.find(name) != sort_definitions.end())) {
        raise(Exception("sort " + name + " already defined"));
    }
    if (arity == 0) {
        manager->get_simple_type(name, false);
        return;
    }
    // A sort with parameters is stored as its own application to placeholders: Pair with arity 2
    // becomes (Pair 1 2), with the numbers standing for placeholders. Uses of it then go through
    // the same instantiation as a define-sort.
    std::vector<const DataType*> parts{manager->get_simple_type(name, false)};
    for (unsigned long i = 1; i <= arity; ++i) {
        parts.push_back(placeholder(i));
    }
    sort_definitions[name] = ParametricDataType(manager, manager->get_compound_type(parts), arity);
}

const DataType* SmtLib2Parser::declare_sort_param(const std::string& name)
{
    if (sort_params.find(name) != sort_params.end()) {
        raise(Exception("sort parameter " + name + " given twice"));
    }
    // Positions count from 1, in the order of declaration. make_parametric_sort numbers its
    // arguments the same way, and the two must agree.
    const DataType* p = placeholder(sort_params.size() + 1);
    sort_params[name] = p;
    return p;
}

void SmtLib2Parser::define_sort(const std::string& name, const std::vector<const DataType*>& params,
                                const DataType* body)
{
    if (builtin_sorts.find(name) != builtin_sorts.end()) {
        // The parameters are dropped before raising too, so that their names do not stay visible
        // to later sorts.
        sort_params.clear();
        raise(Exception("sort " + name + " already defined"));
    }
    // The parameters already are the placeholders of their positions, so the
    // body needs no rewriting and no sort of the manager is touched.
    manager->get_simple_type(name, false);
    sort_definitions[name] = ParametricDataType(manager, body, params.size());
    sort_params.clear();
}

void SmtLib2Parser::declare_function(const std::string& name, const DataType* sort)
{
    // A definition of the name (a define-fun, a :named term, a rounding
    // mode) would be read in every later use instead of the new symbol.
    if (builder->get_binding(name) != nullptr) {
        raise(Exception("symbol `" + name + "' already defined"));
    }
    manager->make_symbol(name, sort);
}

void SmtLib2Parser::define_function(const std::string& name, const DataType* sort, const Term_* t)
{
    // The body may have a subtype of the declared sort. The binding holds the term itself, so a
    // use of the name has the sort of the body and not the declared one.
    if (!manager->is_subtype(type_of(t), sort)) {
        raise(Exception("the body of " + name + " does not have the declared sort " + sort->to_str()));
    }
    builder->define_binding(name, t);
}

void SmtLib2Parser::define_function(const std::string& name, const std::vector<const Term_*>& params,
                                    const DataType* sort, const Term_* body)
{
    // An empty parameter list defines a constant, which is bound directly to its term.
    if (params.empty()) {
        define_function(name, sort, body);
        return;
    }
    if (!manager->is_subtype(type_of(body), sort)) {
        raise(Exception("the body of " + name + " does not have the declared sort " + sort->to_str()));
    }
    builder->define_binding(name, params, body);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const DataType* sort)
{
    // The two members serve as empty lists for the shorter overloads and are cleared before each
    // use. All overloads end in the last one, which hands over to the builder.
    no_indices.clear();
    no_args.clear();
    return make_term(name, sort, no_indices, no_args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const DataType* sort,
                                      const std::vector<QNumber>& indices)
{
    no_args.clear();
    return make_term(name, sort, indices, no_args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const DataType* sort,
                                      const std::vector<const Term_*>& args)
{
    no_indices.clear();
    return make_term(name, sort, no_indices, args);
}

const Term_* SmtLib2Parser::make_term(const std::string& name, const DataType* sort,
                                      const std::vector<QNumber>& indices, const std::vector<const Term_*>& args)
{
    return builder->make_term(name, sort, indices, args);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& text)
{
    return builder->make_number_term(text, 10);
}

const Term_* SmtLib2Parser::make_number_term(const std::string& digits, unsigned long width, unsigned int base)
{
    return builder->make_number_term(digits, width, base);
}

// Only :named has an effect on what names mean; the other attributes are just recorded. A name
// already bound to this same term is accepted again without a second entry in named_terms.
void SmtLib2Parser::annotate_term(const Term_* t, const std::vector<Attribute>& attributes)
{
    for (const Attribute& a : attributes) {
        if (a.first != ":named") {
            continue;
        }
        const std::string& name = a.second;
        const Term_* bound = builder->get_binding(name);
        const Symbol* own = manager->get_user_symbol(name);
        if (bound == nullptr && own != nullptr && t->get_arity() == 0 && t->get_symbol() == own) {
            // A constant named by its own symbol: the name means it already.
            if (collect_named && self_named.insert(name).second) {
                named_terms.push_back(NamedTerm{name, t});
            }
        } else if (bound == nullptr) {
            // Inside a definition a parameter stands for whatever argument the
            // definition is applied to; a name cannot stand for that.
            if (builder->mentions_fresh_variable(t)) {
                raise(Exception("name `" + name + "' is given to a term over the parameters of a definition"));
            }
            // The sort passed is the term's own, so the name simply becomes a definition without
            // parameters.
            define_function(name, type_of(t), t);
            if (collect_named) {
                named_terms.push_back(NamedTerm{name, t});
            }
        } else if (bound != t) {
            raise(Exception("name `" + name + "' already used"));
        }
    }
    // Reached only if no name was refused. Lists from several annotations of one term are joined
    // in the order they were read.
    std::vector<Attribute>& list = annotations[t];
    list.insert(list.end(), attributes.begin(), attributes.end());
}

const DataType* SmtLib2Parser::make_sort(const std::string& name)
{
    // Parameters of the define-sort being read come first, so within its body they hide a built-in
    // or defined sort of the same name.
    auto p = sort_params.find(name);
    if (p != sort_params.end()) {
        return p->second;
    }
    auto b = builtin_sorts.find(name);
    if (b != builtin_sorts.end()) {
        return b->second;
    }
    auto d = sort_definitions.find(name);
    if (d != sort_definitions.end()) {
        if (d->second.arity != 0) {
            raise(Exception("wrong number of parameters for sort " + name));
        }
        // With arity 0 there are no placeholders to replace, so the stored sort is returned as it
        // is.
        return d->second.type;
    }
    if (const DataType* s = manager->get_simple_type(name, true)) {
        return s;
    }
    raise(Exception("undeclared sort " + name));
}

const DataType* SmtLib2Parser::make_sort(const std::string& name, const std::vector<unsigned int>& indices)
{
    // The checks throw an error without a position; it is caught here and raised again with the
    // line number.
    try {
        if (name == "BitVec" && indices.size() == 1) {
            SmtLibTermParser::check_bv_width(indices[0]);
            return manager->get_bv_type(indices[0]);
        }
        if (name == "FloatingPoint" && indices.size() == 2) {
            SmtLibTermParser::check_fp_format(indices[0], indices[1]);
            // The second index counts the full significand, while the manager takes one less:
            // indices 8 and 24 ask for the format 8, 23, the one registered as Float32.
            return manager->get_fp_type(indices[0], indices[1] - 1);
        }
    } catch (const ParserInterface::error& e) {
        raise(e);
    }
    // A known name with the wrong number of indices ends up here as well, for example BitVec with
    // two of them.
    std::string msg = "Unknown indexed sort " + name;
    for (unsigned int i : indices) {
        msg += " " + std::to_string(i);
    }
    raise(Exception(msg));
}

const DataType* SmtLib2Parser::make_parametric_sort(const std::string& name,
                                                    const std::vector<const DataType*>& args)
{
    if (args.empty()) {
        raise(Exception("parse error"));
    }
    if (name == "Array") {
        if (args.size() != 2) {
            raise(Exception("wrong number of parameters for sort Array"));
        }
        return manager->get_array_type(args[0], args[1]);
    }
    auto d = sort_definitions.find(name);
    if (d == sort_definitions.end()) {
        raise(Exception("sort " + name + " is not parametric"));
    }
    // Checked before the map is built, so that each placeholder of the definition gets exactly one
    // argument.
    if (d->second.arity != args.size()) {
        raise(Exception("wrong number of parameters for sort " + name));
    }
    hsh::HashMap<const DataType*, const DataType*> map;
    for (std::size_t i = 1; i <= args.size(); ++i) {
        map[placeholder(i)] = args[i - 1];
    }
    return d->second.instantiate(map);
}

const DataType* SmtLib2Parser::make_function_sort(const std::vector<const DataType*>& sorts)
{
    if (sorts.empty()) {
        raise(Exception("parse error"));
    }
    // A single sort is the sort of a constant and is not wrapped in a function type. For Int, Int,
    // Bool the arguments are Int, Int and the result is Bool.
    if (sorts.size() == 1) {
        return sorts[0];
    }
    std::vector<const DataType*> args(sorts.begin(), sorts.end() - 1);
    return manager->get_function_type(args, sorts.back());
}

// Runs the grammar one command at a time until the input ends or an exit is requested. Assertions
// start afresh with each call, while definitions and annotations from earlier calls remain
// available.
std::vector<const Term_*> SmtLib2Parser::parse_list(std::istream& in)
{
    assertions.clear();
    Smtlib2ScanContext context{&in, &alloc, false, &arena};
    void* s = nullptr;
    if (bron_smtlib2_parser_lex_init(&s) != 0) {
        throw std::bad_alloc();
    }
    bron_smtlib2_parser_set_extra(&context, s);
    scanner = s;
    exit_requested = false;
    // Releases the scanner on every way out, including an error thrown in the middle of a command.
    // It holds a reference to the member, so the member is null again afterwards and raise no
    // longer asks a destroyed scanner for its line.
    struct Destroy {
        void*& s;
        ~Destroy()
        {
            bron_smtlib2_parser_lex_destroy(s);
            s = nullptr;
        }
    } destroy{scanner};
    while (!context.at_eof && !exit_requested) {
        // A define-sort or let cut short by an error leaves nothing behind.
        sort_params.clear();
        let_pending.clear();
        let_marks.clear();
        // The result is not needed: the end of input is read from the context, and after a dropped
        // stray token the loop simply goes on.
        bron_smtlib2_parser_parse(s, this);
    }
    return assertions;
}

std::vector<SmtLib2Parser::NamedTerm> SmtLib2Parser::parse_named(std::istream& in)
{
    // The assertions are left aside here. annotate_term fills the returned list only if collecting
    // was requested at construction.
    parse_list(in);
    return named_terms;
}

const Term_* SmtLib2Parser::parse(std::istream& in)
{
    parse_list(in);
    // A lone assertion is returned as it is. Several are joined from left to right, starting from
    // true, which is also the result for a script without assertions.
    if (assertions.size() == 1) {
        return assertions[0];
    }
    const Term_* result = manager->make_true();
    for (const Term_* a : assertions) {
        result = manager->make_and(result, a);
    }
    return result;
}

// Returns null for a term that was never annotated. Otherwise the pointer leads into the reader's
// own table, so the caller must not delete it.
const std::vector<SmtLib2AbstractParser::Attribute>* SmtLib2Parser::get_annotations(const Term_* t) const
{
    auto it = annotations.find(t);
    return it == annotations.end() ? nullptr : &it->second;
}

void SmtLib2Parser::get_annotated_terms(std::vector<const Term_*>& out) const
{
    out.clear();
    for (const auto& a : annotations) {
        out.push_back(a.first);
    }
    // The table has no useful order of its own, so sorting by term id makes the result independent
    // of hashing.
    std::sort(out.begin(), out.end(),
              [](const Term_* a, const Term_* b) { return a->get_id() < b->get_id(); });
}

} // namespace bron
