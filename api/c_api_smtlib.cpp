// The C interface's SMT-LIB text: v2 scripts and terms, v1 benchmarks and
// named or annotated term lists read into the environment's term manager,
// and written into memory or a C stream. A file writer reports a failed
// write as a failure; a failed list reader hands out nothing.
#include <sstream>

#include "api/c_api_frame.h"
#include "foundation/streams.h"
#include "smtlib/smtlib1_parser.h"
#include "smtlib/smtlib2_parser.h"
#include "smtlib/smtlib2_term_printer.h"
#include "smtlib/smtlib_term_printer.h"

using namespace bron;
using namespace bron::capi;

namespace {

// Runs print on a stream over f, flushed whether or not it succeeds; a
// stream or file error is a failure.
template <typename Print>
void write_file(FILE* f, Print&& print)
{
    // Checked first, because the stream below is built directly on f.
    if (!f) {
        throw Exception("null file");
    }
    // The inner block ends the stream's life before the C-level checks run, so ok has to be
    // declared outside to carry its state out.
    bool ok = true;
    {
        file_ostream out(f);
        try {
            print(static_cast<std::ostream&>(out));
        } catch (...) {
            // Pushes out what was printed before the failure, then passes the original exception
            // on, so its text is the one stored. The file can thus end with partial output.
            out.flush();
            throw;
        }
        out.flush();
        ok = static_cast<bool>(out);
    }
    // Three places can hold an error: the C++ stream, the C buffer that fflush empties, and the
    // error flag of f. That flag is sticky, so an error left by an earlier use of f also fails the
    // call.
    if (!ok || std::fflush(f) != 0 || std::ferror(f)) {
        throw Exception("write to file failed");
    }
}

// Runs print on an in-memory stream and hands its text out as a malloc block.
template <typename Print>
char* write_string(Print&& print)
{
    // The malloc block is made only after print has finished, so an exception from print leaves
    // nothing to free.
    std::ostringstream out;
    print(static_cast<std::ostream&>(out));
    return copy_string(out.str());
}

// Lets the readers reject a null file before they build a stream on it.
FILE* file_of(FILE* f)
{
    if (!f) {
        throw Exception("null file");
    }
    return f;
}

// Writes the formula as a script; a null logic reads as none.
void write_script(Environment& env, std::ostream& out, bron_term formula, char const* logic, int use_defs)
{
    // The formula is checked while the right-hand side is built, so a null or foreign term fails
    // before any text reaches out.
    out << Environment::outsmt2script{&env, term_of(*env.get_manager(), formula), logic ? logic : "", use_defs != 0};
    out.flush();
}

// Resolves the term before the printer is set up, for the same reason, and prints with the
// environment's own printer settings.
void write_benchmark(Environment& env, std::ostream& out, bron_term formula)
{
    Term_ const* t = term_of(*env.get_manager(), formula);
    SmtLib1TermPrinter printer(env.get_manager(), &env.get_config().printer, "", "");
    printer.print_formula(out, t);
    out.flush();
}

// The parser lives only for this call, but it builds in the environment's manager, which is where
// the returned term belongs.
Term_ const* read_benchmark(Environment& env, std::istream& in)
{
    SmtLib1Parser parser(env.get_manager());
    return parser.parse(in);
}

// Gives p back, or throws if it is null; the list readers below call it purely for the check.
template <typename T>
T* out_param(T* p)
{
    if (!p) {
        throw Exception("null output pointer");
    }
    return p;
}

// Malloc'd arrays of strings and terms handed out together: released again
// unless handed over, so a failure leaves nothing behind.
class ListBlocks {
public:
    // Allocates both arrays before looking at either. A destructor does not run for an object
    // whose constructor throws, so release() is called by hand to free the array that did succeed.
    // It reads filled, which is already 0 by then.
    ListBlocks(std::size_t strings, std::size_t terms)
        : texts(alloc<char*>(strings)), handles(alloc<bron_term>(terms)), filled(0)
    {
        if (!texts || !handles) {
            release();
            throw Exception("malloc() failed");
        }
    }
    // After hand_over both pointers are null, and this does nothing.
    ~ListBlocks() { release(); }
    ListBlocks(ListBlocks const&) = delete;
    ListBlocks& operator=(ListBlocks const&) = delete;

    // The count goes up only after the copy is stored. If the third copy throws, filled is 2 and
    // release() frees exactly those two strings. There is no bounds check: callers must not add
    // more than they asked for.
    void add_text(std::string const& s) { texts[filled] = copy_string(s), ++filled; }
    void set_term(std::size_t i, Term_ const* t) { handles[i] = term_handle(t); }
    // Gives both arrays to the caller.
    void hand_over(char*** strings_out, bron_term** terms_out)
    {
        *strings_out = texts;
        *terms_out = handles;
        // Clearing the pointers is what transfers ownership; without it the destructor would free
        // arrays the caller now holds.
        texts = nullptr;
        handles = nullptr;
    }

private:
    template <typename T>
    static T* alloc(std::size_t n)
    {
        // Asks for one byte when n is 0, since malloc(0) may return null and would then look like
        // a failure.
        return static_cast<T*>(std::malloc(n == 0 ? 1 : n * sizeof(T)));
    }
    void release()
    {
        // Only the first filled slots hold strings; the rest of the malloc block is uninitialised
        // and must not be freed.
        for (std::size_t i = 0; texts && i < filled; ++i) {
            std::free(texts[i]);
        }
        std::free(texts);
        std::free(handles);
        texts = nullptr;
        handles = nullptr;
    }

    char** texts;
    bron_term* handles;
    // Strings stored so far, not the capacity of texts.
    std::size_t filled;
};

int named_list_from_stream(Environment& env, std::istream& in, std::size_t* n, char*** names, bron_term** terms)
{
    // Done before parsing, so a null output pointer fails without reading any input.
    out_param(n), out_param(names), out_param(terms);
    SmtLib2Parser parser(env.get_manager(), true);
    std::vector<SmtLib2Parser::NamedTerm> named = parser.parse_named(in);
    // One name for each term, at the same index. The outputs are written after the loop, so an
    // exception on the way leaves the caller's variables untouched.
    ListBlocks blocks(named.size(), named.size());
    for (std::size_t i = 0; i < named.size(); ++i) {
        blocks.add_text(named[i].name);
        blocks.set_term(i, named[i].term);
    }
    *n = named.size();
    blocks.hand_over(names, terms);
    return 0;
}

// Flattens annotations into one entry for each (term, keyword, value). If t1 has two annotations
// and t2 one, n is 3, the terms are t1, t1, t2, and the string array holds six texts, keyword and
// value alternating.
int annotated_list_from_stream(Environment& env, std::istream& in, std::size_t* n, char*** annotations,
                               bron_term** terms)
{
    out_param(n), out_param(annotations), out_param(terms);
    SmtLib2Parser parser(env.get_manager(), true);
    parser.parse(in);
    std::vector<Term_ const*> annotated;
    parser.get_annotated_terms(annotated);
    // The arrays have a fixed size, so the entries are counted first. The filling loops below must
    // walk the same terms and annotations, or they would run past the blocks.
    std::size_t count = 0;
    for (Term_ const* t : annotated) {
        count += parser.get_annotations(t)->size();
    }
    ListBlocks blocks(2 * count, count);
    std::size_t k = 0;
    for (Term_ const* t : annotated) {
        // An empty keyword is passed through as it is, because substr(1) on an empty string
        // throws.
        for (auto const& kv : *parser.get_annotations(t)) {
            // The reader keeps the keyword's colon; the list holds it without.
            blocks.add_text(kv.first.empty() ? kv.first : kv.first.substr(1));
            blocks.add_text(kv.second);
            blocks.set_term(k++, t);
        }
    }
    *n = count;
    blocks.hand_over(annotations, terms);
    return 0;
}

// Entry i of a list: its term and its (keyword, value) pair.
template <typename Entry>
void write_list(Environment& env, std::ostream& out, std::size_t n, Entry&& entry)
{
    // Collects the pairs by term, so a term listed twice gets both annotations under one key,
    // while terms keeps the list's order and repeats it. The printer is given the map's address,
    // so the map must outlive it.
    SmtLib2TermPrinter::Annotations map;
    std::vector<Term_ const*> terms;
    for (std::size_t i = 0; i < n; ++i) {
        Term_ const* t = nullptr;
        std::pair<std::string, std::string> kv;
        // Fills t and kv by reference, and throws on a bad entry before anything has been printed.
        entry(i, t, kv);
        map[t].push_back(kv);
        terms.push_back(t);
    }
    SmtLib2TermPrinter printer(env.get_manager(), &env.get_config().printer, "", "", true, &map);
    printer.print_terms(out, terms);
    out.flush();
}

// Null arrays are fine for an empty list. Only the arrays are checked here; a null entry fails
// later in term_of or text_of.
void check_list(std::size_t n, void const* a, void const* b)
{
    if (n > 0 && (!a || !b)) {
        throw Exception("null array for a list of ") << n << " entries";
    }
}

// Treats each name as an annotation with the keyword "named", so names and free annotations share
// one printing path.
void write_named_list(Environment& env, std::ostream& out, std::size_t n, char const** names,
                      bron_term const* terms)
{
    check_list(n, names, terms);
    write_list(env, out, n, [&](std::size_t i, Term_ const*& t, std::pair<std::string, std::string>& kv) {
        t = term_of(*env.get_manager(), terms[i]);
        kv = std::make_pair(std::string("named"), text_of(names[i]));
    });
}

// Takes the layout the annotated reader hands out: entry i has its keyword at 2 * i and its value
// at 2 * i + 1, so n = 3 needs six strings and three terms.
void write_annotated_list(Environment& env, std::ostream& out, std::size_t n, char const** annotations,
                          bron_term const* terms)
{
    check_list(n, annotations, terms);
    write_list(env, out, n, [&](std::size_t i, Term_ const*& t, std::pair<std::string, std::string>& kv) {
        t = term_of(*env.get_manager(), terms[i]);
        kv = std::make_pair(text_of(annotations[2 * i]), text_of(annotations[2 * i + 1]));
    });
}

} // namespace

extern "C" {

bron_term bron_from_string(bron_env e, const char* text)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        return term_handle(env.from_smt2(text_of(text)));
    });
}

// Reads a whole script, where bron_from_string reads its text through from_smt2.
bron_term bron_from_smtlib2(bron_env e, const char* text)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        std::istringstream in{text_of(text)};
        return term_handle(env.from_smt2_script(in));
    });
}

bron_term bron_from_smtlib2_file(bron_env e, FILE* f)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        file_istream in(file_of(f));
        return term_handle(env.from_smt2_script(in));
    });
}

char* bron_to_smtlib2_term(bron_env e, bron_term t)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager& tm) {
        return copy_string(env.to_smt2_string(term_of(tm, t)));
    });
}

char* bron_to_smtlib2_ext(bron_env e, bron_term formula, const char* logic, int use_defs)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        return write_string([&](std::ostream& out) { write_script(env, out, formula, logic, use_defs); });
    });
}

char* bron_to_smtlib2(bron_env e, bron_term formula) { return bron_to_smtlib2_ext(e, formula, nullptr, 0); }

// Gives 0 on success and -1 on failure, after which the file may hold part of the script.
int bron_to_smtlib2_ext_file(bron_env e, bron_term formula, const char* logic, int use_defs, FILE* f)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        write_file(f, [&](std::ostream& out) { write_script(env, out, formula, logic, use_defs); });
        return 0;
    });
}

int bron_to_smtlib2_file(bron_env e, bron_term formula, FILE* f)
{
    return bron_to_smtlib2_ext_file(e, formula, nullptr, 0, f);
}

bron_term bron_from_smtlib1(bron_env e, const char* text)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        std::istringstream in{text_of(text)};
        return term_handle(read_benchmark(env, in));
    });
}

bron_term bron_from_smtlib1_file(bron_env e, FILE* f)
{
    return with_env(e, bron_term{nullptr}, [&](Environment& env, TermManager&) {
        file_istream in(file_of(f));
        return term_handle(read_benchmark(env, in));
    });
}

char* bron_to_smtlib1(bron_env e, bron_term formula)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        return write_string([&](std::ostream& out) { write_benchmark(env, out, formula); });
    });
}

// Failure is 1 here, while the other file writers in this family give -1; 0 means success in all
// of them.
int bron_to_smtlib1_file(bron_env e, bron_term formula, FILE* f)
{
    return with_env(e, 1, [&](Environment& env, TermManager&) {
        write_file(f, [&](std::ostream& out) { write_benchmark(env, out, formula); });
        return 0;
    });
}

// On success the caller owns each name and both arrays, all malloc blocks. On failure n, names and
// terms are not written.
int bron_named_list_from_smtlib2(bron_env e, const char* text, size_t* n, char*** names, bron_term** terms)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        std::istringstream in{text_of(text)};
        return named_list_from_stream(env, in, n, names, terms);
    });
}

int bron_named_list_from_smtlib2_file(bron_env e, FILE* f, size_t* n, char*** names, bron_term** terms)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        file_istream in(file_of(f));
        return named_list_from_stream(env, in, n, names, terms);
    });
}

// The C signature has terms before annotations and the helper has them the other way round, so the
// two are swapped in the call.
int bron_annotated_list_from_smtlib2(bron_env e, const char* text, size_t* n, bron_term** terms,
                                     char*** annotations)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        std::istringstream in{text_of(text)};
        return annotated_list_from_stream(env, in, n, annotations, terms);
    });
}

int bron_annotated_list_from_smtlib2_file(bron_env e, FILE* f, size_t* n, bron_term** terms, char*** annotations)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        file_istream in(file_of(f));
        return annotated_list_from_stream(env, in, n, annotations, terms);
    });
}

char* bron_named_list_to_smtlib2(bron_env e, size_t n, const char** names, bron_term* terms)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        return write_string([&](std::ostream& out) { write_named_list(env, out, n, names, terms); });
    });
}

// The arrays are checked inside the print step, so a null file is reported ahead of a null array.
int bron_named_list_to_smtlib2_file(bron_env e, size_t n, const char** names, bron_term* terms, FILE* f)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        write_file(f, [&](std::ostream& out) { write_named_list(env, out, n, names, terms); });
        return 0;
    });
}

char* bron_annotated_list_to_smtlib2(bron_env e, size_t n, bron_term* terms, const char** annotations)
{
    return with_env(e, static_cast<char*>(nullptr), [&](Environment& env, TermManager&) {
        return write_string([&](std::ostream& out) { write_annotated_list(env, out, n, annotations, terms); });
    });
}

int bron_annotated_list_to_smtlib2_file(bron_env e, size_t n, bron_term* terms, const char** annotations, FILE* f)
{
    return with_env(e, -1, [&](Environment& env, TermManager&) {
        write_file(f, [&](std::ostream& out) { write_annotated_list(env, out, n, annotations, terms); });
        return 0;
    });
}

} // extern "C"
