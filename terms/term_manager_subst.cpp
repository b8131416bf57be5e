/*
 * Rebuilds term graphs bottom-up, either inside one manager with some terms replaced, or from a
 * source manager into this one. Both jobs drive a TermVisitor with a callback that stops at
 * replaced terms and calls make_term for a parent once its children have results, which are kept
 * in a map from old term to new. Copying also translates symbols and types through maps of their
 * own, with symbols pulling in types on demand.
 */
#include "terms/term_manager.h"
#include "terms/term_visitor.h"

#include <algorithm>

namespace bron {

namespace {

// The cache is both input and result: it arrives with the replacement pairs and leaves with the
// rebuilt terms added. Reusing it later is right only for the same set of replacements.
struct SubstCallback {
    TermManager* tm;
    hsh::HashMap<const Term_*, const Term_*>& cache;
    std::vector<const Term_*> args;

    // Returning 2 before the children asks for them to be visited, 1 skips them. Replacing a by c
    // in f(a, b): a is found in the cache and skipped, the constant b is remade from its symbol,
    // then f is made with (c, b).
    int visit(const Term_* t, bool preorder)
    {
        if (preorder) {
            // A replacement is not searched for further replacements.
            return cache.find(t) != cache.end() ? 1 : 2;
        }
        if (cache.find(t) == cache.end()) {
            args.clear();
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                args.push_back(cache.find(t->get_child(i))->second);
            }
            const Term_* r = tm->make_term(t->get_symbol(), args);
            cache[t] = r;
        }
        return 1;
    }
};

// Restores the flag in the destructor, so the old setting also comes back when make_term throws in
// the middle of a walk.
struct TypecheckSwitch {
    bool& flag;
    bool saved;
    TypecheckSwitch(bool& f, bool value) : flag(f), saved(f) { flag = value; }
    ~TypecheckSwitch() { flag = saved; }
};

const DataType* type_of(const Term_* t)
{
    return t->get_symbol()->get_output_type();
}

} // namespace

// Marks that a walk of this manager uses until it ends. A walk started while
// another one runs on the same marks (a substitution inside a simplifier that
// a substitution called) would take the outer walk's marks for its own and
// skip terms it never rebuilt, so it gets fresh marks instead.
class TermManager::MarksLease {
public:
    MarksLease(TermManager* tm, std::vector<bool>* wanted) : tm(tm)
    {
        auto& busy = tm->marks_in_use;
        // The fallback marks are registered too, so that the list has one entry per active lease
        // and the destructor can drop its own with pop_back. That needs leases to end in reverse
        // order of their start, which local variables do.
        marks = std::find(busy.begin(), busy.end(), wanted) == busy.end() ? wanted : &own;
        busy.push_back(marks);
    }
    ~MarksLease() { tm->marks_in_use.pop_back(); }
    MarksLease(const MarksLease&) = delete;
    MarksLease& operator=(const MarksLease&) = delete;
    std::vector<bool>* get() { return marks; }

private:
    TermManager* tm;
    std::vector<bool> own;
    std::vector<bool>* marks;
};

// The cache must hold the replacement pairs on entry. With check set, each pair is tested before
// anything is rebuilt, so a mismatch leaves the cache as it was.
const Term_* TermManager::substitute(const Term_* t, hsh::HashMap<const Term_*, const Term_*>& cache,
                                     std::vector<bool>& marks, bool check)
{
    if (check) {
        for (const auto& entry : cache) {
            if (!is_subtype(type_of(entry.second), type_of(entry.first))) {
                throw error("substitution between terms of incompatible types");
            }
        }
    }
    // This works in both directions: with check false the rebuild runs without type checks even if
    // the manager had them on, and with check true it runs with them even if they were off.
    TypecheckSwitch guard(typecheck_enabled, check);
    MarksLease lease(this, &marks);
    SubstCallback cb{this, cache, {}};
    TermVisitor<SubstCallback> walk(&cb, true);
    walk.set_marks(lease.get());
    walk.visit(t, true);
    return cache.find(t)->second;
}

const Term_* TermManager::substitute(const Term_* t, const std::vector<const Term_*>& from,
                                     const std::vector<const Term_*>& to,
                                     hsh::HashMap<const Term_*, const Term_*>& cache, std::vector<bool>& marks)
{
    if (from.size() != to.size()) {
        throw error("Incompatible arguments to substitute");
    }
    for (std::size_t i = 0; i < from.size(); ++i) {
        if (typecheck_enabled && !is_subtype(type_of(to[i]), type_of(from[i]))) {
            throw error("substitution between terms of incompatible types");
        }
        // A term listed twice in from gets its last partner. The pairs go in one at a time, so if
        // the second of two fails its check, the first is already in the caller's cache.
        cache[from[i]] = to[i];
    }
    return substitute(t, cache, marks, false);
}

const Term_* TermManager::substitute(const Term_* t, const std::vector<const Term_*>& from,
                                     const std::vector<const Term_*>& to)
{
    hsh::HashMap<const Term_*, const Term_*> cache;
    return substitute(t, from, to, cache, scratch_marks);
}

// Rebuilds source terms, symbols and types in the destination manager.
class TermManager::TermCopyCallback {
public:
    TermCopyCallback(TermManager* dst, TypeUniverse* dst_types, const TermManager* src,
                     const TypeUniverse* src_types, const hsh::HashMap<const Term_*, const Term_*>& subst)
        : dst(dst), dst_types(dst_types), src(src), src_types(src_types), subst(subst)
    {
        // Built-in types are mapped up front, so copy_type finds the destination's counterparts at
        // once and does not try to rebuild them.
        type_map[src->bool_type] = dst->bool_type;
        type_map[src->rat_type] = dst->rat_type;
        type_map[src->int_type] = dst->int_type;
        type_map[src->fprounding_type] = dst->fprounding_type;
        type_map[src_types->get_application_type()] = dst_types->get_application_type();
    }

    // subst maps source terms to terms of the destination: a hit is stored as it is, without being
    // copied, and its children are not visited.
    int visit(const Term_* t, bool preorder)
    {
        auto s = subst.find(t);
        if (preorder) {
            if (s != subst.end()) {
                term_map[t] = s->second;
                return 1;
            }
            return 2;
        }
        if (s == subst.end()) {
            args.clear();
            for (std::uint64_t i = 0, n = t->get_arity(); i < n; ++i) {
                args.push_back(term_map.find(t->get_child(i))->second);
            }
            const Symbol* sym = copy_symbol(t->get_symbol());
            const Term_* r = dst->make_term(sym, args);
            term_map[t] = r;
        }
        return 1;
    }

    const Term_* get_copy(const Term_* t) const { return term_map.find(t)->second; }

    // Three steps: reuse an earlier answer, else adopt the destination's symbol of the same name,
    // else build one. The result is stored at the end, so a copy that throws leaves no entry.
    const Symbol* copy_symbol(const Symbol* sym)
    {
        auto it = symbol_map.find(sym);
        if (it != symbol_map.end()) {
            return it->second;
        }
        const Symbol* r = dst->signature->get_symbol(sym->get_name());
        // A caller's symbol and one the system made for itself are never
        // the same, whatever their names.
        if (r != nullptr && dst->is_system_symbol(r) != src->is_system_symbol(sym)) {
            r = nullptr;
        }
        if (r != nullptr) {
            // Taking a same-named symbol of another type would mix types.
            const DataType* want = copy_type(sym->get_type());
            // Both pointers are destination types here; sym's own type belongs to the source and
            // could not be compared this way.
            if (r->get_type() != want) {
                throw error(std::string("can't copy symbol ") + sym->get_name() + " of type " +
                            want->to_str() + ": the destination has it with type " +
                            r->get_type()->to_str());
            }
        } else {
            r = rebuild_symbol(sym);
        }
        symbol_map[sym] = r;
        return r;
    }

    const DataType* copy_type(const DataType* root)
    {
        // An explicit stack: types can nest far deeper than the call stack.
        // A type is copied once the copies of the parts it is built from exist.
        std::vector<const DataType*> todo{root};
        std::vector<const DataType*> parts;
        while (!todo.empty()) {
            const DataType* t = todo.back();
            // The same part can be pushed more than once, by one type that has it twice or by two
            // types that share it; the later ones are dropped here.
            if (type_map.find(t) != type_map.end()) {
                todo.pop_back();
                continue;
            }
            // A composite type can be seen twice: first to push its missing parts above itself,
            // then to be built. For an array from int to an 8-bit vector, int is already mapped,
            // so one part is missing; the vector is built next, then the array.
            std::size_t missing = 0;
            copied_parts(t, parts);
            for (const DataType* c : parts) {
                if (type_map.find(c) == type_map.end()) {
                    todo.push_back(c);
                    ++missing;
                }
            }
            if (missing == 0) {
                todo.pop_back();
                type_map[t] = copy_built(t);
            }
        }
        return type_map.find(root)->second;
    }

private:
    bool is_src_array(const DataType* t) const
    {
        return !t->is_simple() && t->get_num_components() == 3 && t->get_component(0) == src->array_type;
    }

    // The components of t that copy_built reads from the type map.
    void copied_parts(const DataType* t, std::vector<const DataType*>& parts) const
    {
        parts.clear();
        IEEEFloat::format f;
        // These need nothing from the map: a simple type is rebuilt from its name, a bit-vector
        // type from its width.
        if (t->is_simple() || src->is_bv_type(t, nullptr)) {
            return;
        }
        if (is_src_array(t)) {
            parts.push_back(t->get_component(1));
            parts.push_back(t->get_component(2));
        } else if (!src->is_fp_type(t, &f)) {
            // A floating-point type reaches neither branch and leaves parts empty, as its two
            // widths are enough.
            parts = t->get_components();
        }
    }

    const DataType* copied(const DataType* t) const { return type_map.find(t)->second; }

    // Tests the kinds of type in step with copied_parts. A branch that reads a component not
    // listed there would look up a missing entry, so change the two together.
    const DataType* copy_built(const DataType* t)
    {
        std::size_t w;
        IEEEFloat::format f;
        if (src->is_bv_type(t, &w)) {
            return dst->get_bv_type(w);
        }
        if (is_src_array(t)) {
            return dst->get_array_type(copied(t->get_component(1)), copied(t->get_component(2)));
        }
        if (src->is_fp_type(t, &f)) {
            return dst->get_fp_type(f.exp_width, f.mant_width);
        }
        if (!t->is_simple()) {
            std::vector<const DataType*> components;
            for (const DataType* c : t->get_components()) {
                components.push_back(copied(c));
            }
            return dst_types->make_type(components);
        }
        return dst->get_simple_type(t->get_name(), false);
    }

    // Parametrised symbols are made by the destination's own make functions, from parameters read
    // out of the source. Creation by plain name comes last, for symbols that no earlier query
    // recognised.
    const Symbol* rebuild_symbol(const Symbol* sym)
    {
        switch (src->get_tag(sym)) {
        case SymbolTag::EQ:
            return dst->make_equality_symbol(copy_type(sym->get_type()->get_component(1)));
        case SymbolTag::ITE: {
            const DataType* t = nullptr;
            src->is_term_ite(sym, &t);
            return dst->make_term_ite_symbol(copy_type(t));
        }
        case SymbolTag::INT_MOD_CONGR: {
            QNumber m;
            src->is_int_modular_congruence(sym, &m);
            return dst->make_int_modular_congruence_symbol(m);
        }
        default:
            break;
        }
        if (const Symbol* r = rebuild_bv_symbol(sym)) {
            return r;
        }
        if (const Symbol* r = rebuild_fp_symbol(sym)) {
            return r;
        }
        const DataType *index, *element;
        if (src->is_array_read(sym, &index, &element)) {
            return dst->make_array_read_symbol(copy_type(index), copy_type(element));
        }
        if (src->is_array_write(sym, &index, &element)) {
            return dst->make_array_write_symbol(copy_type(index), copy_type(element));
        }
        if (src->is_array_const(sym, &index, &element)) {
            return dst->make_array_const_symbol(copy_type(index), copy_type(element));
        }
        QNumber v;
        // One test covers several sorts of numeral, and the symbol's type picks the maker: the
        // value 5 with an 8-bit vector type becomes make_bv_number(5, 8). These functions return
        // terms, so the symbol is taken from the result.
        if (src->is_number(sym, &v)) {
            std::size_t w;
            IEEEFloat::format f;
            if (src->is_bv_type(sym->get_type(), &w)) {
                return dst->make_bv_number(v, w)->get_symbol();
            }
            if (src->is_fp_type(sym->get_type(), &f)) {
                return dst->make_fp_bits_number(v, f.exp_width, f.mant_width)->get_symbol();
            }
            return dst->make_number(v)->get_symbol();
        }
        // The system's own symbols stay the system's in the copy: a caller's
        // symbol copied later under the same name must not meet them.
        if (src->is_system_symbol(sym)) {
            return dst->make_system_symbol(sym->get_name(), copy_type(sym->get_type()));
        }
        return dst->make_symbol(sym->get_name(), copy_type(sym->get_type()));
    }

    // The bit-vector and integer conversion families, by their parameters.
    const Symbol* rebuild_bv_symbol(const Symbol* sym)
    {
        std::size_t a, b, c;
// For bv_add of width 32 this asks is_bv_add, which sets a to 32, and returns
// make_bv_add_symbol(32). A family added to the list needs both functions under these names.
#define BRON_TM_COPY_WIDTH(fam)                       \
    if (src->is_##fam(sym, &a)) {                     \
        return dst->make_##fam##_symbol(a);           \
    }
#define BRON_TM_COPY_AMOUNT(fam)                      \
    if (src->is_##fam(sym, &a, &b)) {                 \
        return dst->make_##fam##_symbol(a, b);        \
    }
        BRON_TM_COPY_WIDTH(bv_not) BRON_TM_COPY_WIDTH(bv_and) BRON_TM_COPY_WIDTH(bv_or) BRON_TM_COPY_WIDTH(bv_xor)
        BRON_TM_COPY_WIDTH(bv_ult) BRON_TM_COPY_WIDTH(bv_slt) BRON_TM_COPY_WIDTH(bv_ule) BRON_TM_COPY_WIDTH(bv_sle)
        BRON_TM_COPY_WIDTH(bv_comp) BRON_TM_COPY_WIDTH(bv_neg) BRON_TM_COPY_WIDTH(bv_add) BRON_TM_COPY_WIDTH(bv_sub)
        BRON_TM_COPY_WIDTH(bv_mul) BRON_TM_COPY_WIDTH(bv_udiv) BRON_TM_COPY_WIDTH(bv_sdiv)
        BRON_TM_COPY_WIDTH(bv_urem) BRON_TM_COPY_WIDTH(bv_srem) BRON_TM_COPY_WIDTH(bv_lshl)
        BRON_TM_COPY_WIDTH(bv_lshr) BRON_TM_COPY_WIDTH(bv_ashr)
        BRON_TM_COPY_WIDTH(int_to_bv) BRON_TM_COPY_WIDTH(int_from_sbv) BRON_TM_COPY_WIDTH(int_from_ubv)
        BRON_TM_COPY_AMOUNT(bv_rotate_left) BRON_TM_COPY_AMOUNT(bv_rotate_right)
        BRON_TM_COPY_AMOUNT(bv_zero_extend) BRON_TM_COPY_AMOUNT(bv_sign_extend)
        BRON_TM_COPY_AMOUNT(bv_concat)
#undef BRON_TM_COPY_WIDTH
#undef BRON_TM_COPY_AMOUNT
        if (src->is_bv_extract(sym, &a, &b, &c)) {
            return dst->make_bv_extract_symbol(a, b, c);
        }
        return nullptr;
    }

    // The floating-point families, by their formats and widths.
    const Symbol* rebuild_fp_symbol(const Symbol* sym)
    {
        std::size_t e, s, e2, s2, w;
// The same scheme with two numbers: fp_add with e = 8 and s = 24 gives make_fp_add_symbol(8, 24).
#define BRON_TM_COPY_FORMAT(fam)                      \
    if (src->is_##fam(sym, &e, &s)) {                 \
        return dst->make_##fam##_symbol(e, s);        \
    }
        BRON_TM_COPY_FORMAT(fp_equal) BRON_TM_COPY_FORMAT(fp_lt) BRON_TM_COPY_FORMAT(fp_le)
        BRON_TM_COPY_FORMAT(fp_neg) BRON_TM_COPY_FORMAT(fp_add) BRON_TM_COPY_FORMAT(fp_sub)
        BRON_TM_COPY_FORMAT(fp_mul) BRON_TM_COPY_FORMAT(fp_div) BRON_TM_COPY_FORMAT(fp_sqrt)
        BRON_TM_COPY_FORMAT(fp_abs) BRON_TM_COPY_FORMAT(fp_min) BRON_TM_COPY_FORMAT(fp_max)
        BRON_TM_COPY_FORMAT(fp_round_to_int) BRON_TM_COPY_FORMAT(fp_as_ieeebv)
        BRON_TM_COPY_FORMAT(fp_isnan) BRON_TM_COPY_FORMAT(fp_isinf) BRON_TM_COPY_FORMAT(fp_iszero)
        BRON_TM_COPY_FORMAT(fp_issubnormal) BRON_TM_COPY_FORMAT(fp_isnormal) BRON_TM_COPY_FORMAT(fp_isneg)
        BRON_TM_COPY_FORMAT(fp_ispos) BRON_TM_COPY_FORMAT(fp_from_ieeebv)
#undef BRON_TM_COPY_FORMAT
        if (src->is_fp_cast(sym, &e, &s, &e2, &s2)) {
            return dst->make_fp_cast_symbol(e, s, e2, s2);
        }
        // Argument order depends on direction: the vector width comes first when converting from a
        // bit-vector and last in fp_to_bv, in both the query and the maker.
        if (src->is_fp_from_sbv(sym, &w, &e, &s)) {
            return dst->make_fp_from_sbv_symbol(w, e, s);
        }
        if (src->is_fp_from_ubv(sym, &w, &e, &s)) {
            return dst->make_fp_from_ubv_symbol(w, e, s);
        }
        if (src->is_fp_to_bv(sym, &e, &s, &w)) {
            return dst->make_fp_to_bv_symbol(e, s, w);
        }
        return nullptr;
    }

    TermManager* dst;
    TypeUniverse* dst_types;
    const TermManager* src;
    const TypeUniverse* src_types;
    // Held by reference, so the caller's map must outlive this object; callers without
    // replacements still need an empty one.
    const hsh::HashMap<const Term_*, const Term_*>& subst;
    // The three maps go from source to destination objects and last as long as the callback, so
    // several roots copied with one callback share their common parts.
    hsh::HashMap<const Term_*, const Term_*> term_map;
    hsh::HashMap<const DataType*, const DataType*> type_map;
    hsh::HashMap<const Symbol*, const Symbol*> symbol_map;
    std::vector<const Term_*> args;
};

const Term_* TermManager::copy_term_with_subst(const TermManager* src, const Term_* t,
                                               const hsh::HashMap<const Term_*, const Term_*>& subst)
{
    TermCopyCallback cb(this, type_universe, src, src->type_universe, subst);
    TermVisitor<TermCopyCallback> walk(&cb, true);
    walk.visit(t, false);
    return cb.get_copy(t);
}

const Term_* TermManager::copy_term(const TermManager* src, const Term_* t)
{
    hsh::HashMap<const Term_*, const Term_*> subst;
    return copy_term_with_subst(src, t, subst);
}

// Appends one copy per input, in order, after what out already holds.
void TermManager::copy_terms(const TermManager* src, const std::vector<const Term_*>& terms,
                             std::vector<const Term_*>& out, bool use_manager_marks)
{
    if (terms.empty()) {
        return;
    }
    hsh::HashMap<const Term_*, const Term_*> subst;
    TermCopyCallback cb(this, type_universe, src, src->type_universe, subst);
    std::vector<bool> own_marks;
    // The choice passes through the lease, so scratch_marks held by an outer walk are swapped for
    // fresh ones.
    MarksLease lease(this, use_manager_marks ? &scratch_marks : &own_marks);
    TermVisitor<TermCopyCallback> walk(&cb, true);
    walk.set_marks(lease.get());
    for (const Term_* t : terms) {
        walk.visit(t, true);
        out.push_back(cb.get_copy(t));
    }
}

// Symbols need no term walk, so copy_symbol is called directly. If one throws, out keeps the
// copies appended before it.
void TermManager::copy_symbols(const TermManager* src, const std::vector<const Symbol*>& symbols,
                               std::vector<const Symbol*>& out)
{
    if (symbols.empty()) {
        return;
    }
    hsh::HashMap<const Term_*, const Term_*> subst;
    TermCopyCallback cb(this, type_universe, src, src->type_universe, subst);
    for (const Symbol* s : symbols) {
        out.push_back(cb.copy_symbol(s));
    }
}

// The callback is shared by the loop, so a component type found in several inputs is built once.
void TermManager::copy_types(const TermManager* src, const std::vector<const DataType*>& types,
                             std::vector<const DataType*>& out)
{
    if (types.empty()) {
        return;
    }
    hsh::HashMap<const Term_*, const Term_*> subst;
    TermCopyCallback cb(this, type_universe, src, src->type_universe, subst);
    for (const DataType* t : types) {
        out.push_back(cb.copy_type(t));
    }
}

} // namespace bron
