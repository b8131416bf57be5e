/*
 * Mark and sweep for a TermManager. gc starts from the built-in types, symbols and terms plus
 * whatever the caller passes in, and records what they reach as live term ids, kept symbols and
 * kept types. It then drops cache entries for unkept objects, and only after that lets the term
 * bank, the signature and the type universe clean up, in that order. The destructor deletes the
 * three in the same order. Single symbols and types can also be removed outside a collection.
 */
#include "terms/term_manager.h"
#include "terms/term_visitor.h"

namespace bron {

namespace {

// Adds t and the types nested in it to keep. The set doubles as the visited marks, so a type
// already present is not expanded again; a composite type put there by other means would hide its
// components.
void gc_insert_tps(const DataType* t, hsh::HashSet<const DataType*>& keep)
{
    // Iterative: nested types can be deep.
    std::vector<const DataType*> todo{t};
    while (!todo.empty()) {
        const DataType* u = todo.back();
        todo.pop_back();
        if (!keep.insert(u).second || u->is_simple()) {
            continue;
        }
        const auto& c = u->get_components();
        // Pushing in reverse makes the stack yield components left to right: for (a, b, c) it
        // pushes c, b, a and pops a first.
        for (auto it = c.rbegin(); it != c.rend(); ++it) {
            todo.push_back(*it);
        }
    }
}

template <typename A, typename B>
const A& key_of(const std::pair<A, B>& entry)
{
    return entry.first;
}

// With the pair overload above, this lets one sweep by key serve both maps and plain sets of
// pointers, where the entry is its own key.
template <typename T>
T* key_of(T* entry)
{
    return entry;
}

// Removes every entry whose key is not kept.
template <typename Map, typename K>
void gc_clear_tbl_key(Map& cache, const hsh::HashSet<K>& keep)
{
    // Erasing inside the loop could invalidate its iterator, so the keys are copied out first.
    std::vector<typename Map::key_type> dead;
    for (const auto& entry : cache) {
        if (keep.find(key_of(entry)) == keep.end()) {
            dead.push_back(key_of(entry));
        }
    }
    for (const auto& k : dead) {
        cache.erase(k);
    }
}

// Removes every entry whose mapped symbol or type is not kept.
template <typename Map, typename K>
void gc_clear_tbl_value(Map& cache, const hsh::HashSet<K>& keep)
{
    std::vector<typename Map::key_type> dead;
    for (const auto& entry : cache) {
        if (keep.find(entry.second) == keep.end()) {
            dead.push_back(entry.first);
        }
    }
    for (const auto& k : dead) {
        cache.erase(k);
    }
}

void set_live(std::vector<bool>& live, std::uint64_t id)
{
    if (id >= live.size()) {
        // Doubling keeps repeated growth cheap, and the id decides when doubling is not enough:
        // size 4 with id 4 grows to 8, with id 20 to 21, and an empty vector with id 0 to 1.
        std::size_t n = 2 * live.size();
        live.resize(n > id + 1 ? n : id + 1, false);
    }
    live[id] = true;
}

struct GcMarker {
    std::vector<bool>& live;
    hsh::HashSet<const Symbol*>& symbols;
    hsh::HashSet<const DataType*>& types;

    int visit(const Term_* t, bool preorder)
    {
        if (preorder) {
            set_live(live, t->get_id());
            // A symbol's type is walked on first insertion only. This works because each place
            // that adds to the kept symbols adds the symbol's type as well.
            if (symbols.insert(t->get_symbol()).second) {
                gc_insert_tps(t->get_symbol()->get_type(), types);
            }
            return 2;
        }
        return 1;
    }
};

} // namespace

// Whatever the arguments and the built-in roots don't reach may be freed, so a caller must cover
// each term, symbol or type it still holds a pointer to.
void TermManager::gc(const std::vector<const Term_*>& terms, const std::vector<const Symbol*>& symbols,
                     const std::vector<const DataType*>& types)
{
    std::vector<bool> live;
    hsh::HashSet<const Symbol*> keep_symbols;
    hsh::HashSet<const DataType*> keep_types;
    {
        GcMarker marker{live, keep_symbols, keep_types};
        TermVisitor<GcMarker> walk(&marker, true);

        for (const DataType* t : {bool_type, rat_type, int_type, array_type, bv_type, fprounding_type,
                                  fp_type, type_universe->get_application_type()}) {
            keep_types.insert(t);
        }
        const Symbol* roots[] = {
            true_symbol,     false_symbol,     and_symbol,       or_symbol,
            not_symbol,      iff_symbol,       rat_eq_symbol,    rat_leq_symbol,
            rat_plus_symbol, rat_times_symbol, int_eq_symbol,    int_leq_symbol,
            int_plus_symbol, int_times_symbol, floor_symbol,     fprounding_even_symbol,
            fprounding_zero_symbol, fprounding_plus_inf_symbol, fprounding_minus_inf_symbol,
#if BRON_LINUX_BUILD
            rat_divide_symbol,
#endif
        };
        for (const Symbol* s : roots) {
            keep_symbols.insert(s);
            gc_insert_tps(s->get_type(), keep_types);
        }
        for (const Term_* t : {true_term, false_term}) {
            set_live(live, t->get_id());
            keep_symbols.insert(t->get_symbol());
            gc_insert_tps(t->get_symbol()->get_type(), keep_types);
        }
        for (const Term_* t : terms) {
            walk.visit(t, false);
        }
        for (const Symbol* s : symbols) {
            keep_symbols.insert(s);
            gc_insert_tps(s->get_type(), keep_types);
        }
        for (const DataType* t : types) {
            gc_insert_tps(t, keep_types);
        }
    }

    // Sweep every cache while all objects still exist.
    gc_clear_tbl_value(width_types, keep_types);
    // Two-way tables are swept on whichever side holds the pointer: width_types by its value,
    // type_widths by its key. Missing one side would leave a pointer to a freed type.
    gc_clear_tbl_key(type_widths, keep_types);
    gc_clear_tbl_value(format_types, keep_types);
    gc_clear_tbl_key(type_formats, keep_types);
    gc_clear_tbl_value(simple_types, keep_types);
    gc_clear_tbl_value(parameter_types, keep_types);
    gc_clear_tbl_key(symbol_tags, keep_symbols);
    gc_clear_tbl_key(equality_symbols, keep_symbols);
    gc_clear_tbl_value(equality_symbol_cache, keep_symbols);
    gc_clear_tbl_key(ite_symbols, keep_symbols);
    gc_clear_tbl_key(system_symbols, keep_symbols);
    gc_clear_tbl_value(system_function_cache, keep_symbols);
    gc_clear_tbl_value(ite_symbol_cache, keep_symbols);
    number_cache.clear(false);
    gc_clear_tbl_key(numeral_values, keep_symbols);
    gc_clear_tbl_value(congruence_symbol_cache, keep_symbols);
    gc_clear_tbl_key(congruence_moduli, keep_symbols);
// For a family x with reverse table r this sweeps x_r by key and x_symbol_cache by value.
#define BRON_TM_SWEEP_FAMILY(name, rev)              \
    gc_clear_tbl_key(name##_##rev, keep_symbols);    \
    gc_clear_tbl_value(name##_symbol_cache, keep_symbols);
#define BRON_TM_SWEEP_ARRAY(name) gc_clear_tbl_value(name##_symbol_cache, keep_symbols);
    BRON_TM_BV_INDEX2_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_BV_WIDTH_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_BV_INDEX1_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_ARRAY_FAMILIES(BRON_TM_SWEEP_ARRAY)
    BRON_TM_FP_FORMAT_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_FP_CAST_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_FP_ROUND_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_FP_CONV_FAMILIES(BRON_TM_SWEEP_FAMILY)
    BRON_TM_INT_BV_FAMILIES(BRON_TM_SWEEP_FAMILY)
#undef BRON_TM_SWEEP_FAMILY
#undef BRON_TM_SWEEP_ARRAY

    term_bank->remove_unseen(live);
    // Symbols go after the terms that point to them and before the types they point to.
    signature->gc(keep_symbols);
    type_universe->gc(keep_types);
    // Ids of dead terms are handed out again: stale marks must not carry over.
    scratch_marks.clear();
    // A failed check of a direct make_term leaves the symbol's name here,
    // and that symbol may just have been freed.
    op_name = "";
}

void TermManager::free_symbol(const Symbol* s)
{
    signature->remove_symbol(s->get_name());
}

void TermManager::free_type(const DataType* t)
{
    if (t->is_simple()) {
        auto it = simple_types.find(t->get_name());
        // Only the entry that names this very type goes.
        if (it != simple_types.end() && it->second == t) {
            simple_types.erase(t->get_name());
        }
        // Here 0 means no entry was found. The erase waits until the loop over the same map has
        // ended.
        std::size_t position = 0;
        for (const auto& entry : parameter_types) {
            if (entry.second == t) {
                position = entry.first;
            }
        }
        if (position != 0) {
            parameter_types.erase(position);
        }
    }
    type_universe->remove_type(t);
}

TermManager::~TermManager()
{
    delete term_bank;
    delete signature;
    delete type_universe;
}

} // namespace bron
