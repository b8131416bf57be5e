// The SMT-LIB v2 form of the API trace. Every name, sort and option value
// that reaches the script is quoted, so the script reads back as it was
// meant whatever the caller named things.

#include "smtlib/smtlib2_api_tracer.h"

#include "foundation/sort.h"
#include "terms/term_visitor.h"

namespace bron {

// One (set-option :config "name=value") line per option; a double quote in a
// string value is doubled, the one escape of SMT-LIB string literals.
class SmtLib2ApiTracer::TraceConfigPrinter : public ApiTracer::OptionTextPrinter {
protected:
    void write(std::ostream& out, const std::string& name, const std::string& value) const override
    {
        out << "(set-option :config \"";
        // The loop runs over the whole name=value text, so a double quote in the name is doubled
        // as well. For example, msg with the value say "hi" is written as msg=say ""hi"".
        for (char c : name + "=" + value) {
            out << c;
            if (c == '"') {
                out << '"';
            }
        }
        out << "\")\n";
    }
};

// Walks the distinct subterms of a term once with the tracer's marks.
class SmtLib2ApiTracer::Collector {
public:
    explicit Collector(SmtLib2ApiTracer* t) : tracer(t) {}
    int visit(const Term_* t, bool before_children)
    {
        // The work is done on the way down; the second call, after the children, has nothing left
        // to do.
        if (!before_children) {
            return 2;
        }
        const Symbol* s = t->get_symbol();
        // This is raised while symbols are still being collected, so no declaration for the term
        // has been written yet.
        if (tracer->manager->get_tag(s) == SymbolTag::FP_AS_IEEEBV) {
            // SMT-LIB has no operator for the bit pattern of a float; a
            // made-up one would make the script unreadable.
            throw TermPrinter::error(std::string("can't trace interpreted symbol ") + s->get_name() +
                                     " in SMT-LIB v2 format");
        }
        // An undeclared user symbol needs its full type, since its declaration spells out argument
        // and result sorts. For other symbols the output sort is enough: the sorts of the
        // arguments come in when the walk reaches the children.
        if (!tracer->manager->is_interpreted(s) &&
            tracer->declared_symbols.find(s) == tracer->declared_symbols.end()) {
            tracer->new_symbols.insert(s);
            tracer->find_sorts(s->get_type());
        } else {
            tracer->find_sorts(s->get_output_type());
        }
        return 2;
    }

private:
    SmtLib2ApiTracer* tracer;
};

SmtLib2ApiTracer::SmtLib2ApiTracer(Configuration* c, TermManager* m, std::ostream& o, bool global, bool dump_config)
    : ApiTracer(c, m, o), printer(m, &c->printer, "", "", global, nullptr), itp_group(-1), global_decls(global)
{
    out << ";; Brontal API call trace\n";
    std::string date = date_text();
    if (!date.empty()) {
        out << ";; generated on " << date << "\n";
    }
    // The option has to stand before the first declaration. It matches how the rest of the class
    // behaves: with global_decls set, declarations outlive a pop and the two scope stacks stay
    // empty.
    if (global_decls) {
        out << "(set-option :global-decls true)\n";
    }
    if (dump_config) {
        do_print_config();
    }
    out.flush();
}

SmtLib2ApiTracer::~SmtLib2ApiTracer() = default;

void SmtLib2ApiTracer::do_print_config()
{
    ConfigurationSetter setter;
    setter.dump(config, out, TraceConfigPrinter());
    out << "\n";
    out.flush();
}

// Works through the type with an explicit stack instead of recursion. For an array from U to (Pair
// V Int), with nothing declared yet, it collects U, the application (Pair V Int) and V.
void SmtLib2ApiTracer::find_sorts(const DataType* type)
{
    // The components are followed too: a declaration over an array or a
    // function of a named sort needs that sort declared.
    sort_work.assign(1, type);
    while (!sort_work.empty()) {
        const DataType* d = sort_work.back();
        sort_work.pop_back();
        // Component 0 is the sort constructor and the rest are its arguments, so only the
        // arguments are followed. The set receives the whole application, because
        // trace_type_declaration reads the arity from it, while the check for an earlier
        // declaration uses the constructor alone.
        if (TermPrinter::is_sort_application(manager, d)) {
            // The sort is declared with the arity of its application.
            sort_work.insert(sort_work.end(), d->get_components().begin() + 1, d->get_components().end());
            if (declared_types.find(d->get_component(0)) == declared_types.end()) {
                new_types.insert(d);
            }
        } else if (!d->is_simple()) {
            // A simple sort is collected only if the manager finds that same sort under its name;
            // one it does not find that way is passed over.
            sort_work.insert(sort_work.end(), d->get_components().begin(), d->get_components().end());
        } else if (manager->get_simple_type(d->get_name(), true) == d &&
                   declared_types.find(d) == declared_types.end()) {
            new_types.insert(d);
        }
    }
}

void SmtLib2ApiTracer::find_symbols_and_types_to_declare(const Term_* t)
{
    new_symbols.clear();
    new_types.clear();
    Collector cb(this);
    TermVisitor<Collector> walk(&cb, true);
    walk.set_marks(&marks);
    walk.visit(t, true);
}

void SmtLib2ApiTracer::do_print_new_declarations(const Term_* t)
{
    find_symbols_and_types_to_declare(t);
    // The sets are refilled by the declarations below; iterate over copies.
    std::vector<const DataType*> types(new_types.begin(), new_types.end());
    std::vector<const Symbol*> symbols(new_symbols.begin(), new_symbols.end());
    for (const DataType* d : types) {
        trace_type_declaration(d);
    }
    // Symbols come after the sorts, because a declaration can only mention sorts the script has
    // already introduced.
    for (const Symbol* s : symbols) {
        trace_symbol_declaration(s);
    }
}

void SmtLib2ApiTracer::trace_type_declaration(const DataType* t)
{
    // An application (Pair Int Bool) has three components, which gives arity 2. The constructor
    // Pair then takes the place of t and the line reads (declare-sort Pair 2).
    std::size_t const arity = TermPrinter::is_sort_application(manager, t) ? t->get_num_components() - 1 : 0;
    if (arity > 0) {
        t = t->get_component(0);
    }
    // Tested again here because two applications of one constructor, such as (Pair Int Bool) and
    // (Pair Int Int), can both be collected while the constructor may be declared once only.
    if (declared_types.find(t) == declared_types.end()) {
        std::ostringstream text;
        if (arity > 0) {
            text << "(declare-sort " << printer.to_smtlib(t) << " " << arity << ")\n";
        } else {
            printer.print_type_declaration(text, t);
        }
        declared_types.insert(t);
        out << text.str();
        if (!global_decls) {
            type_stack.push_back(t);
        }
    }
    out.flush();
}

void SmtLib2ApiTracer::trace_symbol_declaration(const Symbol* s)
{
    if (declared_symbols.find(s) == declared_symbols.end()) {
        // This method is also a public entry point, so it finds the sorts of s itself and does not
        // rely on do_print_new_declarations having run. It overwrites new_types in doing so.
        new_types.clear();
        find_sorts(s->get_type());
        std::vector<const DataType*> types(new_types.begin(), new_types.end());
        for (const DataType* d : types) {
            trace_type_declaration(d);
        }
        // Composed first, so that a name that cannot be written leaves the
        // symbol undeclared.
        std::ostringstream text;
        printer.print_symbol_declaration(text, s);
        declared_symbols.insert(s);
        out << text.str();
        if (!global_decls) {
            symbol_stack.push_back(s);
        }
    }
    out.flush();
}

// Expects that do_print_formula has already defined t. The lookup inserts an empty label for an
// unknown term, and that entry would afterwards count as a definition.
const std::string& SmtLib2ApiTracer::label(const Term_* t)
{
    return defined_terms[t];
}

// Gives each subterm without a label its own define-fun whose body refers to the children by
// label, so shared subterms are written once. The lines are held in pending_defs and reach the
// stream only after the whole walk has succeeded.
void SmtLib2ApiTracer::do_print_formula(const Term_* t)
{
    pending_defs.clear();
    std::vector<const Term_*> added;
    auto done = [this](const Term_* u) { return defined_terms.find(u) != defined_terms.end(); };
    try {
        for_each_new_subterm(def_stack, t, done, [&](const Term_* u) {
            // A label never takes the name of a declared symbol.
            const std::string& prefix = config->printer.defines_prefix;
            // With an empty prefix the term with id 7 is called .7, or .7_ if the manager already
            // has a symbol .7.
            std::string name = (prefix.empty() ? std::string(".") : prefix) + std::to_string(u->get_id());
            while (manager->get_symbol(name) != nullptr) {
                name += '_';
            }
            const Symbol* s = u->get_symbol();
            def_buf.str("");
            def_buf << "(define-fun " << printer.to_smtlib(name) << " () " << printer.to_smtlib(s->get_output_type())
                    << " ";
            if (u->get_arity() == 0) {
                def_buf << printer.to_smtlib(s);
            } else {
                // The congruence symbol is applied to the difference of its arguments: children
                // labelled .3 and .5 give (symbol (- .3 .5)), hence the second closing parenthesis
                // below.
                bool congr = manager->get_tag(s) == SymbolTag::INT_MOD_CONGR;
                def_buf << "(" << printer.to_smtlib(s) << (congr ? " (-" : "");
                for (std::uint64_t i = 0, n = u->get_arity(); i < n; ++i) {
                    def_buf << " " << label(u->get_child(i));
                }
                def_buf << (congr ? "))" : ")");
            }
            def_buf << ")\n";
            // The label is stored in its quoted form, so later uses write it out unchanged.
            defined_terms[u] = printer.to_smtlib(name);
            added.push_back(u);
            pending_defs.emplace_back(u, def_buf.str());
        });
    } catch (...) {
        // Nothing was written: the terms stay undefined.
        for (const Term_* u : added) {
            defined_terms.erase(u);
        }
        throw;
    }
    // Definitions are written in order of term id. This relies on children having smaller ids than
    // their parents, since a label must be defined before another definition uses it.
    sortimpl::sort(pending_defs.begin(), pending_defs.size(),
                   [](const std::pair<const Term_*, std::string>& a, const std::pair<const Term_*, std::string>& b) {
                       return a.first->get_id() < b.first->get_id();
                   });
    for (const auto& d : pending_defs) {
        out << d.second;
    }
}

// With global declarations the caller must have passed t through do_print_formula first, because
// only the label is written.
void SmtLib2ApiTracer::write_term(const Term_* t)
{
    if (global_decls) {
        out << label(t);
    } else {
        printer.print_term(out, t, false);
    }
}

void SmtLib2ApiTracer::trace_assert_formula(const Term_* t)
{
    do_print_new_declarations(t);
    // A negative itp_group means that no group is set. Group 3 yields the attribute
    // :interpolation-group .g3, which needs the (! ...) form around the asserted term.
    std::string group = itp_group < 0 ? std::string() : ":interpolation-group .g" + std::to_string(itp_group);
    if (global_decls) {
        do_print_formula(t);
        if (group.empty()) {
            out << "(assert " << label(t) << ")\n";
        } else {
            out << "(assert (! " << label(t) << " " << group << "))\n";
        }
    } else {
        printer.apitracer_print_term(out, t, group);
    }
    // Flushing after the command keeps the script current even if the process ends abruptly later.
    out.flush();
}

void SmtLib2ApiTracer::trace_check()
{
    out << "(check-sat)\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_check_allsat(const std::vector<const Term_*>& important)
{
    // Declarations and definitions are commands of their own, so those for every atom must be out
    // before the parenthesis of check-allsat is opened.
    for (const Term_* t : important) {
        do_print_new_declarations(t);
    }
    if (global_decls) {
        for (const Term_* t : important) {
            do_print_formula(t);
        }
    }
    out << "(check-allsat (";
    for (const Term_* t : important) {
        write_term(t);
        out << " ";
    }
    out << "))\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_check_with_assumptions(const std::vector<TheoryLit>& assumptions)
{
    // Declarations and definitions are made for the bare atom. The sign is added only in the list
    // below, where a negated literal labelled .7 becomes (not .7).
    for (const TheoryLit& l : assumptions) {
        do_print_new_declarations(l.atom());
    }
    if (global_decls) {
        for (const TheoryLit& l : assumptions) {
            do_print_formula(l.atom());
        }
    }
    out << "(check-sat-assuming (";
    for (const TheoryLit& l : assumptions) {
        out << (l.is_negated() ? "(not " : "");
        write_term(l.atom());
        out << (l.is_negated() ? ") " : " ");
    }
    out << "))\n";
    out.flush();
}

// For the stack a, null, b, null, c the last mark is used by default: c is forgotten and a, null,
// b remain. With from_first, both b and c are forgotten and only a remains.
template <typename T, typename Set>
void SmtLib2ApiTracer::unwind(std::vector<const T*>& stack, Set& set, bool from_first)
{
    std::size_t cut = stack.size();
    for (std::size_t i = 0; i < stack.size(); ++i) {
        std::size_t k = from_first ? i : stack.size() - 1 - i;
        if (stack[k] == nullptr) {
            cut = k;
            break;
        }
    }
    // Without a mark nothing is removed, so declarations made outside every push stay known.
    if (cut == stack.size()) {
        return;
    }
    // Inner push marks past the cut are null and name nothing to forget.
    for (std::size_t i = cut + 1; i < stack.size(); ++i) {
        if (stack[i] != nullptr) {
            set.erase(stack[i]);
        }
    }
    stack.resize(cut);
}

void SmtLib2ApiTracer::trace_reset_assertions()
{
    // Cuts back to the outermost push in one step. With global declarations both stacks are empty
    // and the declared sets keep their contents.
    unwind(symbol_stack, declared_symbols, true);
    unwind(type_stack, declared_types, true);
    itp_group = -1;
    out << "(reset-assertions)\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_push_backtrack_point()
{
    out << "(push 1)\n";
    out.flush();
    if (!global_decls) {
        // The null marks go on both stacks even if the new scope declares nothing, so that each
        // pop finds its own mark.
        symbol_stack.push_back(nullptr);
        type_stack.push_back(nullptr);
    }
}

void SmtLib2ApiTracer::trace_pop_backtrack_point()
{
    out << "(pop 1)\n";
    out.flush();
    if (!global_decls) {
        unwind(symbol_stack, declared_symbols, false);
        unwind(type_stack, declared_types, false);
    }
}

// Nothing is written here; a group appears in the script once an assertion carries its name.
void SmtLib2ApiTracer::trace_new_interpolation_group() {}

void SmtLib2ApiTracer::trace_set_interpolation_group(int group)
{
    // On leaving a group, a trivial assertion is written under its name, so that a later
    // get-interpolant can refer to it even if no formula was asserted in it. Switching from group
    // 1 to group 2 writes the line for .g1.
    if (itp_group >= 0 && itp_group != group) {
        out << "(assert (! true :interpolation-group .g" << itp_group << "))\n";
    }
    itp_group = group;
}

void SmtLib2ApiTracer::trace_get_interpolant(const std::vector<int>& groups_of_a)
{
    out << "(get-interpolant (";
    for (std::size_t i = 0; i < groups_of_a.size(); ++i) {
        out << (i > 0 ? " " : "") << ".g" << groups_of_a[i];
    }
    out << "))\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_get_unsat_core()
{
    out << "(get-unsat-core)\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_get_unsat_assumptions()
{
    out << "(get-unsat-assumptions)\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_get_model()
{
    out << "(get-model)\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_get_model_value(const Term_* t)
{
    // Declarations and definitions have to precede the command, since nothing can be declared
    // inside its term list.
    do_print_new_declarations(t);
    if (global_decls) {
        do_print_formula(t);
    }
    out << "(get-value (";
    write_term(t);
    out << "))\n";
    out.flush();
}

void SmtLib2ApiTracer::trace_stopped(const std::string& why)
{
    std::string line = why;
    // A script comment ends at the line break, so any further lines of the message would be read
    // as commands.
    for (char& c : line) {
        if (c == '\n' || c == '\r') {
            c = ' ';
        }
    }
    out << ";; API call tracing stopped: " << line << "\n";
    out.flush();
}

} // namespace bron
