// The engine's registries follow the atoms the search tells and retracts:
// every array term is counted per instance, so retracting costs what telling
// did and the registries always hold exactly the live atoms' terms.
#include "theories/arr/macos/lazy_array_engine.h"

#if BRON_MACOS_BUILD

#include <fstream>

#include "terms/data_type.h"
#include "terms/term.h"
#include "terms/term_manager.h"
#include "terms/term_output.h"
#include "terms/term_visitor.h"
#include "theories/arr/array_model_builder.h"
#include "theories/arr/unsimplified_read.h"
#include "theories/euf/egraph.h"
#include "theory/array_model_computer.h"

namespace bron {
namespace arr {

// Puts the first id in the upper half: ids 3 and 7 give 3 * 2^32 + 7. Swapping the arguments
// changes the hash, so symmetric pairs must be ordered before they are looked up.
std::uint64_t Solver::ArrLemma_hasher::pair(Term_ const* a, Term_ const* b)
{
    return (a->get_id() << 32) + b->get_id();
}

// Registration waits for the second visit, when a term's visited arguments have been handled.
// Telling a write depends on this, because it looks up the const_base entry of the array beneath
// it.
int Solver::ArrTermVisitor::visit(Term_ const* t, bool preorder)
{
    if (preorder) {
        // The walk visits a skipped term after its (unvisited) arguments too.
        return solver->manager->is_term_ite(t->get_symbol(), nullptr) ? 1 : 2;
    }
    bool r = mode == VISIT_TELL ? solver->do_tell_atom(t) : solver->do_remove_atom(t);
    taken = r || taken;
    return 2;
}

Solver::Solver(Configuration::Theory::Arr* config, TermManager* manager, euf::Solver* euf)
    : ArrSolverBase(config, 3, 4, 6, 9, 10), manager(manager), euf(euf), logger(new Logger())
{
}

// The engine owns its model builder, and the logger only until set_logger replaces it. The manager
// and the E-graph are borrowed and must be released elsewhere.
Solver::~Solver()
{
    delete model_builder;
    if (owns_logger) {
        delete logger;
    }
}

// The new logger stays the caller's property and must remain alive while the engine can still log.
// The engine's own logger is deleted here, and clearing the flag keeps the destructor away from
// the replacement.
void Solver::set_logger(Logger* l)
{
    if (owns_logger) {
        delete logger;
    }
    owns_logger = false;
    logger = l;
}

Logger& Solver::log(int level, char const* section)
{
    Logger& l = (*logger)(section) << loglevel(level);
    l << section << " - ";
    return l;
}

// Decides by the term's sort and not by its form, so a variable, an if-then-else or a read that
// yields an array qualifies as well as a write.
bool Solver::is_array_term(Term_ const* t, DataType const** index, DataType const** element) const
{
    return manager->is_array_type(t->get_symbol()->get_output_type(), index, element);
}

void Solver::poll() const
{
    if (termination_test != nullptr) {
        (*termination_test)();
    }
}

// The result is null for a term the E-graph has no node for, so code that dereferences it has to
// test it first.
Term_ const* Solver::rep(Term_ const* t) const { return euf->get_representative(t); }

// Telling and retracting share this walk, so both reach the same subterms and the instance counts
// balance. A change to the traversal must hold for both modes.
bool Solver::walk_atom(Term_ const* t, ArrVisitMode mode)
{
    ArrTermVisitor cb{this, mode, false};
    {
        // The walk borrows the manager's scratch marks. The inner scope ends it before the logging
        // below begins.
        TermVisitor<ArrTermVisitor> walk(&cb, true);
        walk.set_marks(&manager->get_scratch_marks());
        walk.visit(t, true);
    }
    char const* done = mode == VISIT_TELL ? "taken" : "removed";
    log(log_level_2, "ARRs") << (mode == VISIT_TELL ? "tell_atom: " : "remove_atom: ") << outshallowterm{manager, t}
                             << ": " << (cb.taken ? done : "passed") << endlog;
    if (cb.taken) {
        log_data_structures();
    }
    return cb.taken;
}

bool Solver::tell_atom(Term_ const* t) { return walk_atom(t, VISIT_TELL); }

bool Solver::remove_atom(Term_ const* t) { return walk_atom(t, VISIT_REMOVE); }

// Counts the term under its sort first and then under its head symbol, so a write ends up in both
// arrays and writes, and a read that yields an array in both arrays and reads_map_. The answer
// tells whether some registry took it.
bool Solver::do_tell_atom(Term_ const* t)
{
    bool answer = false;
    if (is_array_term(t)) {
        add_inst(arrays, t, true);
        if (config->enable_nonlinear_strat) {
            add_sort(t);
        }
        answer = true;
    }
    Symbol const* s = t->get_symbol();
    if (manager->is_array_write(s, nullptr, nullptr)) {
        add_inst(writes, t, true);
        // Counts a read of the write at its own index, which makes that index visible to the
        // generators through reads_map_. Retraction rebuilds the term and looks it up by pointer,
        // so both calls must yield the same term and the setting must not change in between.
        if (config->auto_wr_lemma) {
            add_read(t, make_unsimplified_read(manager, t, t->get_child(1)), true);
        }
        // A write inherits the constant at the bottom of its chain: for write(write(K, i, a), j,
        // b), both writes map to K. Without the entry, generate_const_lemmas would not compare
        // such chains.
        auto base = const_base.find(t->get_child(0));
        if (base != const_base.end()) {
            const_base[t] = base->second;
        }
        return true;
    }
    if (manager->is_array_read(s, nullptr, nullptr)) {
        add_read(t->get_child(0), t, true);
        return true;
    }
    if (manager->is_array_const(s, nullptr, nullptr)) {
        add_inst(consts, t, true);
        const_base[t] = t;
        return true;
    }
    if (manager->is_uninterpreted_function(s) && t->get_arity() > 0) {
        bool any = false;
        for (std::uint64_t p = 0; p < t->get_arity(); ++p) {
            Term_ const* x = t->get_child(p);
            if (is_array_term(x)) {
                // One position is kept per array and application, the last one found: for f(a, b,
                // a), the entry for a holds 2.
                foreign[x][t] = p;
                any = true;
            }
        }
        if (any) {
            // Counted so that another atom's retraction keeps the entries this one needs.
            add_inst(foreign_uses, t, true);
        }
        answer = answer || any;
    }
    return answer;
}

// Reverses do_tell_atom by taking one instance off the same registries. Derived entries go only
// when the count they depend on reaches zero.
bool Solver::do_remove_atom(Term_ const* t)
{
    bool answer = false;
    Symbol const* s = t->get_symbol();
    if (manager->is_array_write(s, nullptr, nullptr)) {
        remove_inst(writes, t);
        if (config->auto_wr_lemma) {
            remove_read(t, make_unsimplified_read(manager, t, t->get_child(1)));
        }
        answer = true;
    } else if (manager->is_array_read(s, nullptr, nullptr)) {
        remove_read(t->get_child(0), t);
        answer = true;
    } else if (manager->is_array_const(s, nullptr, nullptr)) {
        if (remove_inst(consts, t)) {
            const_base.erase(t);
        }
        answer = true;
    } else if (manager->is_uninterpreted_function(s) && t->get_arity() > 0) {
        bool any = false;
        for (std::uint64_t p = 0; p < t->get_arity() && !any; ++p) {
            any = is_array_term(t->get_child(p));
        }
        // The per-argument entries are shared by the told instances of this application, so they
        // stay until its last use is retracted. For f(a, a), the first round removes the entry and
        // the second finds nothing to do.
        if (any && remove_inst(foreign_uses, t)) {
            for (std::uint64_t p = 0; p < t->get_arity(); ++p) {
                Term_ const* x = t->get_child(p);
                auto it = foreign.find(x);
                if (it != foreign.end()) {
                    it->second.erase(t);
                    if (it->second.empty()) {
                        foreign.erase(x);
                    }
                }
            }
        }
        answer = any;
    }
    // Applies on top of the branches above, since writes, constant arrays and array-valued reads
    // or applications were also counted in arrays. A write's const_base entry is dropped here,
    // with its last instance.
    if (is_array_term(t)) {
        if (remove_inst(arrays, t)) {
            const_base.erase(t);
        }
        if (config->enable_nonlinear_strat) {
            remove_sort(t);
        }
        answer = true;
    }
    return answer;
}

// With create false, only a term already present is counted. The answer says whether an instance
// was counted, not whether the term is new.
bool Solver::add_inst(CountMap& map, Term_ const* t, bool create)
{
    auto it = map.find(t);
    if (it != map.end()) {
        ++it->second;
        return true;
    }
    if (!create) {
        return false;
    }
    map.insert({t, 1});
    return true;
}

bool Solver::add_inst(CountMap& map, Term_ const* t) { return map[t]++ == 0; }

// True means the last instance has just gone, the caller's cue to drop what depended on it. False
// covers both an unknown term and one still in use: a count of 2 answers false, then true.
bool Solver::remove_inst(CountMap& map, Term_ const* t)
{
    auto it = map.find(t);
    if (it == map.end()) {
        return false;
    }
    if (it->second == 1) {
        map.erase(t);
        return true;
    }
    --it->second;
    return false;
}

// Reads are grouped under the array they read, which lets the generators go from a class member
// straight to its reads. The model computer is told of the index for repeated instances too, not
// only the first.
bool Solver::add_read(Term_ const* a, Term_ const* r, bool create)
{
    bool counted;
    auto it = reads_map_.find(a);
    if (it != reads_map_.end()) {
        counted = add_inst(it->second, r, create);
    } else if (!create) {
        return false;
    } else {
        reads_map_[a].insert({r, 1});
        counted = true;
    }
    if (counted && model_computer != nullptr) {
        model_computer->notify(r->get_child(1));
    }
    return counted;
}

bool Solver::remove_read(Term_ const* a, Term_ const* r)
{
    auto it = reads_map_.find(a);
    if (it == reads_map_.end() || !remove_inst(it->second, r)) {
        return false;
    }
    // An empty group is erased, so that an array found in reads_map_ has at least one read.
    if (it->second.empty()) {
        reads_map_.erase(a);
    }
    return true;
}

// The first term of an array sort opens a new id and takes one use of the index sort and one of
// the element sort. Later terms of that sort only raise its own count.
bool Solver::add_sort(Term_ const* t)
{
    DataType const* index = nullptr;
    DataType const* element = nullptr;
    if (!is_array_term(t, &index, &element)) {
        return false;
    }
    ArrSort& s = sorts[t->get_symbol()->get_output_type()];
    if (s.uses == 0) {
        s.id = ++sort_counter;
        for (DataType const* c : {index, element}) {
            ArrSort& cs = sorts[c];
            // A component not yet in use takes the array sort's id; one in use keeps its own. For
            // a first array from Int to Int with id 1, Int gets id 1 and a use count of 2.
            if (cs.uses == 0) {
                cs.id = s.id;
            }
            ++cs.uses;
        }
    }
    return s.uses++ == 0;
}

bool Solver::remove_sort(Term_ const* t)
{
    DataType const* index = nullptr;
    DataType const* element = nullptr;
    if (!is_array_term(t, &index, &element)) {
        return false;
    }
    DataType const* type = t->get_symbol()->get_output_type();
    auto it = sorts.find(type);
    if (it == sorts.end()) {
        return false;
    }
    // The last use of the array sort gives back one use of the index and one of the element. If
    // both are the same sort, the loop lowers its count twice, so the entry is looked up afresh
    // and may already be gone the second time.
    if (--it->second.uses == 0) {
        sorts.erase(type);
        for (DataType const* c : {index, element}) {
            auto ci = sorts.find(c);
            if (ci != sorts.end() && --ci->second.uses == 0) {
                sorts.erase(c);
            }
        }
    }
    return true;
}

void Solver::remove_atoms()
{
    log(log_level_1, "ARRs") << "Removing all atoms." << endlog;
    log_data_structures();
    std::uint64_t removed = 0;
    // Retracting changes writes while the loop runs, so it iterates over a copy.
    CountMap copy = writes;
    std::uint64_t n = 0;
    for (auto const& w : copy) {
        log(log_level_1, "ARRs") << "remove_write[" << n++ << "]: " << outshallowterm{manager, w.first} << endlog;
        remove_atom(w.first);
        ++removed;
    }
    log_data_structures();
    // Collected after the writes are gone, and into a vector because retraction edits the nested
    // maps. Retracting one read can also take out another nested inside it; the later call then
    // finds nothing, which the removal methods tolerate.
    std::vector<Term_ const*> reads;
    for (auto const& entry : reads_map_) {
        for (auto const& r : entry.second) {
            reads.push_back(r.first);
        }
    }
    std::uint64_t m = 0;
    for (Term_ const* r : reads) {
        log(log_level_1, "ARRs") << "remove_write[" << m++ << "]: " << outshallowterm{manager, r} << endlog;
        remove_atom(r);
        ++removed;
    }
    log_data_structures();
    log(log_level_1, "ARRs") << "remove_array: total arrays removed = " << removed << endlog;
}

bool Solver::equal_in_model(Term_ const* a, Term_ const* b) const
{
    Term_ const* ra = rep(a);
    // Terms the E-graph does not know are not known to be equal.
    return ra != nullptr && ra == rep(b);
}

// Starts from a fresh builder each time, since the live reads may have changed. They are handed
// over before the build itself is started. Without a model computer nothing happens, and an
// earlier builder stays in place.
void Solver::build_model()
{
    if (model_computer == nullptr) {
        return;
    }
    delete model_builder;
    // If constructing the new builder throws, the null pointer keeps the destructor from deleting
    // the old one a second time.
    model_builder = nullptr;
    model_builder = new ModelBuilder(manager, model_computer, euf);
    for (auto const& entry : reads_map_) {
        for (auto const& r : entry.second) {
            model_builder->add_read(r.first, r.first->get_child(0));
        }
    }
    model_builder->build_model();
}

// Null until build_model has run with a model computer. After that, the answer comes from the last
// builder, which later tells and retractions do not refresh.
Term_ const* Solver::get_model_value(Term_ const* t)
{
    return model_builder != nullptr ? model_builder->get_value(t) : nullptr;
}

// The callable supplies the stream anew for each piece of output. This lets one routine serve the
// logger, which starts every piece with its section prefix, and a plain file, which adds nothing.
template <typename Open>
void Solver::write_structures(Open open)
{
    open() << "arrays.size = " << arrays.size() << "\n";
    std::uint64_t k = 0;
    for (auto const& a : arrays) {
        open() << "   arrays[" << k++ << "] = " << outshallowterm{manager, a.first} << " (" << a.second << ")"
               << "\n";
    }
    open() << "bowtie.size = " << bowtie.size() << "\n";
    k = 0;
    for (auto const& b : bowtie) {
        // An array whose component is null is printed with id 0.
        std::uint64_t id = b.second != nullptr ? b.second->get_id() : 0;
        open() << "   bowtie[" << k++ << "] = " << outshallowterm{manager, b.first} << " (" << id << ")"
               << "\n";
    }
    open() << "reads_map_.size = " << reads_map_.size() << "\n";
    k = 0;
    for (auto const& entry : reads_map_) {
        open() << "    reads_map_[" << k++ << "] = " << outshallowterm{manager, entry.first} << " {";
        std::uint64_t n = 0;
        for (auto const& r : entry.second) {
            open() << "\n                  : " << outshallowterm{manager, r.first} << " (" << r.second << ")";
            ++n;
        }
        open() << "}.size = " << n << "\n";
    }
}

// Prints only under debug_data, yet returns the logger in both cases so that callers can go on
// writing. walk_atom calls it after each atom that was taken, so the setting makes large problems
// slow and verbose.
Logger& Solver::log_data_structures()
{
    if (!config->debug_data) {
        return *logger;
    }
    log(log_level_1, "ARRs") << "-------[ Data Structures ]------" << endlog;
    write_structures([this]() -> Logger& { return log(log_level_1, "ARRs"); });
    log(log_level_1, "ARRs") << "--------------------------------" << endlog;
    return *logger;
}

Logger& Solver::log_lemma_structures()
{
    if (!config->debug_lemmas) {
        return *logger;
    }
    log(log_level_1, "ARRs") << "------[ Lemma Structures ]------" << endlog;
    log(log_level_1, "ARRs") << "  DISABLED " << endlog;
    log(log_level_1, "ARRs") << "--------------------------------" << endlog;
    return *logger;
}

// Writes the dump whatever debug_data says and replaces an existing file of that name. If the file
// cannot be opened, the error goes to the log and the caller gets no signal.
void Solver::show_structures(std::string filename)
{
    std::ofstream file(filename, std::ios::out | std::ios::trunc);
    if (!file) {
        log(0, "ARRs") << "ERROR, Unable to write to filename:" << filename << endlog;
        return;
    }
    file << "-------[ Data Structures ]------\n";
    write_structures([&file]() -> std::ostream& { return file; });
    file << "--------------------------------\n";
}

} // namespace arr
} // namespace bron

#endif
