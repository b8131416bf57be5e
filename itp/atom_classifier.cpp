// Interpolation groups: atoms, clauses and symbols filed per group, undone
// per backtrack point through one encoded trail, and the A/B answers of a
// query read from per-group symbol counts and one colour byte per atom.
#include "itp/atom_classifier.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include "dpll/dpll_solver.h"
#include "terms/term_manager.h"

namespace bron {
namespace itp {

namespace {

// Trail codes: both top bits mark a marker (value all ones) or a backtrack
// point's atom; bit 31 alone a new group (value all ones) or a filed atom;
// bit 31 clear a filed clause. Group indices stay below 2^30.
const std::uint32_t ATOM_BIT = 1u << 31;
// An atom filed in group 3 has code 0x80000003, a clause filed there has code 3. Markers contain
// bit 31 too, so decoding must test for both bits before testing ATOM_BIT alone.
const std::uint32_t MARK_BITS = 3u << 30;
const std::uint64_t NO_VALUE = 0xffffffffu;

// Going through 32 bits avoids sign extension. Variable -1 would encode as NO_VALUE, so it must
// not be filed.
std::uint64_t var_value(int var) { return static_cast<std::uint32_t>(var); }
int value_var(std::uint64_t v) { return static_cast<int>(static_cast<std::uint32_t>(v)); }

} // namespace

// Each clause entry in a group's table owns one reference, taken by add_clause, and gives it back
// here.
AtomClassifier::~AtomClassifier()
{
    for (Group& g : groups) {
        for (dpll::Clause const* c : g.clauses) {
            dpll::release(const_cast<dpll::Clause*>(c));
        }
    }
}

// A non-empty trail means that a backtrack point is open, because its bottom cell is always a
// marker. Groups made outside any scope are therefore permanent and leave no cell.
int AtomClassifier::new_group_index()
{
    groups.emplace_back();
    int g = num_groups() - 1;
    if (!trail.empty()) {
        trail.push_back(UndoCell{NO_VALUE, static_cast<std::uint32_t>(g) | ATOM_BIT});
    }
    return g;
}

// Releases the clause references before the table that lists them is replaced. The slot stays, so
// group indices remain valid and the number of groups does not shrink.
void AtomClassifier::reset_group(int g)
{
    for (dpll::Clause const* c : groups[g].clauses) {
        dpll::release(const_cast<dpll::Clause*>(c));
    }
    groups[g] = Group();
    sets_built = false;
}

// Groups that appear by growing get no trail cell: a pop undoes what was filed in them but does
// not reset them.
void AtomClassifier::grow_to(int g)
{
    if (g >= num_groups()) {
        groups.resize(static_cast<std::size_t>(g) + 1);
    }
}

// A negative group stands for the current group; if that is negative too, the filing fails with an
// exception.
int AtomClassifier::group_of_filing(int g, char const* what, std::string const& item) const
{
    if (g < 0) {
        g = current_group;
    }
    if (g < 0) {
        throw error(std::string("No interpolation group for ") + what + ": " + item);
    }
    return g;
}

// The count per atom is its number of filings. A placeholder has count 0 and no trail cell, so the
// first real filing takes it to 1 and the pop of that filing removes the entry.
void AtomClassifier::do_add_atom(int var, int g, bool pre)
{
    g = group_of_filing(g, "atom", std::to_string(var));
    grow_to(g);
    auto found = groups[g].atoms.find(var);
    if (pre) {
        // A placeholder until the engine has made the variable; the filing
        // that follows counts it.
        if (found == groups[g].atoms.end()) {
            groups[g].atoms.insert(std::make_pair(var, 0u));
        }
        sets_built = false;
        return;
    }
    if (found == groups[g].atoms.end()) {
        groups[g].atoms.insert(std::make_pair(var, 1u));
    } else {
        ++found->second;
    }
    // Runs on every filing, not just the first, because unfile_atom takes the symbols out once per
    // trail cell. An atom filed twice adds 2 to the count of each of its symbols.
    update_symbols(static_cast<std::size_t>(g), var, true);
    sets_built = false;
    if (!trail.empty()) {
        trail.push_back(UndoCell{var_value(var), static_cast<std::uint32_t>(g) | ATOM_BIT});
    }
}

void AtomClassifier::add_atom_to_same_groups(int var, int known)
{
    for (int g = 0; g < num_groups(); ++g) {
        if (groups[g].atoms.find(known) != groups[g].atoms.end()) {
            do_add_atom(var, g, false);
        }
    }
    sets_built = false;
}

void AtomClassifier::add_clause(dpll::Clause const* c, int g)
{
    // The clause is printed only when group_of_filing is certain to throw, so ordinary filings
    // don't pay for the text.
    if (g < 0 && current_group < 0) {
        std::ostringstream text;
        text << *c;
        group_of_filing(g, "clause", text.str());
    }
    g = g < 0 ? current_group : g;
    grow_to(g);
    sets_built = false;
    // One reference per table entry: filing a clause again changes nothing,
    // and the pop of a scope undoes only what that scope filed.
    if (!groups[g].clauses.insert(c).second) {
        return;
    }
    const_cast<dpll::Clause*>(c)->retain();
    if (!trail.empty()) {
        trail.push_back(UndoCell{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(c)),
                                 static_cast<std::uint32_t>(g)});
    }
}

void AtomClassifier::add_btpoint_atom(int var)
{
    btpoint_atoms.insert(var);
    if (!trail.empty()) {
        trail.push_back(UndoCell{var_value(var), MARK_BITS});
    }
}

void AtomClassifier::clear_temporary_atoms()
{
    temporary_A.clear();
    temporary_B.clear();
}

// Gives null for a variable outside the solver's table; update_symbols then counts nothing.
Term_ const* AtomClassifier::term_of(int var) const
{
    std::vector<Term_ const*> const& terms = solver->var_to_term();
    return var >= 0 && static_cast<std::size_t>(var) < terms.size() ? terms[var] : nullptr;
}

// Adds the symbols of one atom to the group's counts, or takes them out. Terms whose top symbol is
// not Boolean, or is a truth constant or a connective, are passed over. Both directions apply the
// same test, so an add and its later removal cancel out.
void AtomClassifier::update_symbols(std::size_t g, int var, bool add)
{
    Term_ const* t = term_of(var);
    if (t == nullptr) {
        return;
    }
    TermManager* m = solver->term_manager();
    Symbol const* s = t->get_symbol();
    if (s->get_output_type() != m->get_bool_type() || s == m->get_true_symbol() || s == m->get_false_symbol() ||
        s == m->get_and_symbol() || s == m->get_or_symbol() || s == m->get_not_symbol() ||
        s == m->get_iff_symbol()) {
        return;
    }
    hsh::HashMap<Symbol const*, unsigned>& counts = groups[g].symbols;
    for (Symbol const* sym : get_term_symbols(t)) {
        auto found = counts.find(sym);
        if (add) {
            if (found == counts.end()) {
                counts.insert(std::make_pair(sym, 1u));
            } else {
                ++found->second;
            }
        } else if (found != counts.end() && --found->second == 0) {
            // Purity tests look only at whether a symbol is present, so one whose count falls from
            // 1 to 0 has to leave the table.
            counts.erase(sym);
        }
    }
}

// Collects the distinct symbols of a term with an explicit stack, so deep terms need no recursion;
// f(a, a) gives f and a. The result is a member that the next call overwrites, and the stack is
// shared with term_is_pure, so callers must finish with the result first.
hsh::HashSet<Symbol const*> const& AtomClassifier::get_term_symbols(Term_ const* t)
{
    term_symbols.clear();
    visited.clear();
    purity_stack.clear();
    purity_stack.push_back(t);
    while (!purity_stack.empty()) {
        Term_ const* u = purity_stack.back();
        purity_stack.pop_back();
        // A subterm reached by several paths is expanded once; otherwise heavily shared terms
        // could take exponential time.
        if (!visited.insert(u).second) {
            continue;
        }
        term_symbols.insert(u->get_symbol());
        for (std::size_t i = 0; i < u->get_arity(); ++i) {
            purity_stack.push_back(u->get_child(i));
        }
    }
    visited.clear();
    return term_symbols;
}

// Puts groups 0 to n on side A and the others on side B: with four groups and n = 1, groups 0 and
// 1 are A, 2 and 3 are B. A negative n leaves A empty.
void AtomClassifier::set_frontier(int n)
{
    A_groups.clear();
    for (int g = 0; g <= n; ++g) {
        A_groups.insert(g);
    }
    if (n >= 0) {
        grow_to(n);
    }
    build_symbols_sets();
}

// Rebuilds the symbol sets and colours for the present A_groups. In a colour byte, 1 means A, 2
// means B and 3 both. Temporary atoms are dropped, so they have to be added after this call. Later
// filings clear sets_built, which sends atom queries back to the groups.
void AtomClassifier::build_symbols_sets()
{
    A_symbols.clear();
    B_symbols.clear();
    atom_colors.assign(static_cast<std::size_t>(solver != nullptr ? solver->next_var() : 0), 0);
    for (int g = 0; g < num_groups(); ++g) {
        bool a = A_groups.find(g) != A_groups.end();
        hsh::HashSet<Symbol const*>& side = a ? A_symbols : B_symbols;
        for (auto const& entry : groups[g].symbols) {
            side.insert(entry.first);
        }
        for (auto const& entry : groups[g].atoms) {
            if (entry.first >= 0 && static_cast<std::size_t>(entry.first) < atom_colors.size()) {
                atom_colors[entry.first] |= a ? 1 : 2;
            }
        }
    }
    clear_temporary_atoms();
    sets_built = true;
}

// A clause filed on both sides is of A and of B at once.
bool AtomClassifier::is_of_A(dpll::Clause const* c) const
{
    for (int g : A_groups) {
        if (g < num_groups() && groups[g].clauses.find(c) != groups[g].clauses.end()) {
            return true;
        }
    }
    return false;
}

bool AtomClassifier::is_of_B(dpll::Clause const* c) const
{
    for (int g = 0; g < num_groups(); ++g) {
        if (A_groups.find(g) == A_groups.end() && groups[g].clauses.find(c) != groups[g].clauses.end()) {
            return true;
        }
    }
    return false;
}

// Uses the colour byte while the sets are current and otherwise searches the groups of the wanted
// side. Temporary atoms count in both cases.
bool AtomClassifier::atom_on_side(int var, bool A) const
{
    hsh::HashSet<int> const& temporary = A ? temporary_A : temporary_B;
    if (sets_built) {
        if (var >= 0 && static_cast<std::size_t>(var) < atom_colors.size() && (atom_colors[var] & (A ? 1 : 2)) != 0) {
            return true;
        }
        return temporary.find(var) != temporary.end();
    }
    if (temporary.find(var) != temporary.end()) {
        return true;
    }
    for (int g = 0; g < num_groups(); ++g) {
        if ((A_groups.find(g) != A_groups.end()) == A && groups[g].atoms.find(var) != groups[g].atoms.end()) {
            return true;
        }
    }
    return false;
}

bool AtomClassifier::has_atom(int var) const
{
    if (var == -1) {
        return false;
    }
    for (Group const& g : groups) {
        if (g.atoms.find(var) != g.atoms.end()) {
            return true;
        }
    }
    return false;
}

// A term without a variable is looked up as -1, which has_atom answers with false.
bool AtomClassifier::has_atom(Term_ const* t) const
{
    auto const& table = solver->term_to_var();
    auto found = table.find(t);
    return has_atom(found == table.end() ? -1 : found->second);
}

bool AtomClassifier::has_atom(int var, int g) const
{
    return var != -1 && g >= 0 && g < num_groups() && groups[g].atoms.find(var) != groups[g].atoms.end();
}

// A term is pure when the table holds all its symbols; unless interpreted is set, interpreted
// symbols are exempt. With f and a in the table, f(a) is pure while f(b) fails at b.
template <typename Set>
bool AtomClassifier::term_is_pure(Term_ const* t, Set const& symbols, bool interpreted)
{
    TermManager* m = solver->term_manager();
    purity_stack.clear();
    purity_stack.push_back(t);
    while (!purity_stack.empty()) {
        Term_ const* u = purity_stack.back();
        purity_stack.pop_back();
        Symbol const* s = u->get_symbol();
        if ((interpreted || !m->is_interpreted(s)) && symbols.find(s) == symbols.end()) {
            purity_stack.clear();
            return false;
        }
        for (std::size_t i = 0; i < u->get_arity(); ++i) {
            purity_stack.push_back(u->get_child(i));
        }
    }
    return true;
}

// The body is defined in this source only, so callers elsewhere link against these two: the set
// form fits the A and B symbols, the map form a group's counts.
template bool AtomClassifier::term_is_pure(Term_ const*, hsh::HashSet<Symbol const*> const&, bool);
template bool AtomClassifier::term_is_pure(Term_ const*, hsh::HashMap<Symbol const*, unsigned> const&, bool);

// Reads the sets made by build_symbols_sets, so the frontier has to be set first.
bool AtomClassifier::symbol_is_common(Symbol const* s, bool interpreted) const
{
    if (!interpreted && solver->term_manager()->is_interpreted(s)) {
        return true;
    }
    return A_symbols.find(s) != A_symbols.end() && B_symbols.find(s) != B_symbols.end();
}

// 1 is B, 0 is A, 2 is neither. B is tested first, so a term pure on both sides gives 1.
int AtomClassifier::get_term_status(Term_ const* t)
{
    if (term_is_B_pure(t)) {
        return 1;
    }
    return term_is_A_pure(t) ? 0 : 2;
}

bool AtomClassifier::term_is_mixed(Term_ const* t)
{
    if (has_atom(t)) {
        return false;
    }
    int impure = 0;
    for (Group const& g : groups) {
        if (!term_is_pure(t, g.symbols, false) && ++impure == 2) {
            return true;
        }
    }
    return false;
}

// The indices come out in ascending order. When interpreted is false, a term made of interpreted
// symbols alone fits every group.
std::vector<int> AtomClassifier::get_compatible_groups(Term_ const* t, bool interpreted)
{
    std::vector<int> out;
    for (int g = 0; g < num_groups(); ++g) {
        if (term_is_pure(t, groups[g].symbols, interpreted)) {
            out.push_back(g);
        }
    }
    return out;
}

// One single group must cover both terms; if t1 fits only group 0 and t2 only group 1, the answer
// is false.
bool AtomClassifier::are_compatible(Term_ const* t1, Term_ const* t2, bool interpreted)
{
    for (Group const& g : groups) {
        if (term_is_pure(t1, g.symbols, interpreted) && term_is_pure(t2, g.symbols, interpreted)) {
            return true;
        }
    }
    return false;
}

// From this marker on the trail is non-empty, which is what makes the filing methods record their
// cells.
void AtomClassifier::push_backtrack_point() { trail.push_back(UndoCell{NO_VALUE, MARK_BITS}); }

void AtomClassifier::unfile_atom(int var, int g)
{
    auto found = groups[g].atoms.find(var);
    if (found == groups[g].atoms.end()) {
        return;
    }
    update_symbols(static_cast<std::size_t>(g), var, false);
    if (found->second <= 1) {
        groups[g].atoms.erase(var);
    } else {
        --found->second;
    }
}

// Undoes everything recorded since the last marker, in two passes. The first only reads the trail,
// to find groups made in the scope, which are then emptied whole. The second removes the cells and
// undoes those of older groups; skipping the emptied ones keeps their clauses from being released
// twice.
void AtomClassifier::pop_backtrack_point()
{
    // Groups made inside the scope are emptied whole; their cells are skipped.
    hsh::HashSet<int> made;
    for (std::size_t i = trail.size(); i > 0; --i) {
        UndoCell const& cell = trail[i - 1];
        if ((cell.code & MARK_BITS) == MARK_BITS) {
            if (cell.value == NO_VALUE) {
                break;
            }
        } else if ((cell.code & ATOM_BIT) != 0 && cell.value == NO_VALUE) {
            made.insert(static_cast<int>(cell.code & ~ATOM_BIT));
        }
    }
    for (int g : made) {
        reset_group(g);
    }
    while (!trail.empty()) {
        UndoCell cell = trail.back();
        trail.pop_back();
        if ((cell.code & MARK_BITS) == MARK_BITS) {
            if (cell.value == NO_VALUE) {
                break;
            }
            btpoint_atoms.erase(value_var(cell.value));
        } else if ((cell.code & ATOM_BIT) != 0) {
            int g = static_cast<int>(cell.code & ~ATOM_BIT);
            if (cell.value != NO_VALUE && made.find(g) == made.end()) {
                unfile_atom(value_var(cell.value), g);
            }
        } else {
            int g = static_cast<int>(cell.code);
            if (made.find(g) == made.end()) {
                auto* c = reinterpret_cast<dpll::Clause*>(static_cast<std::uintptr_t>(cell.value));
                // gc may already have dropped this entry together with its reference, so release
                // only when the erase really removed one.
                if (groups[g].clauses.erase(c)) {
                    dpll::release(c);
                }
            }
        }
    }
    sets_built = false;
}

// Discards the derived sets and, on request, the clauses that nothing but a table still holds. A
// clause filed in two groups has at least two references and therefore stays. A_groups is kept, so
// build_symbols_sets can restore the sets.
void AtomClassifier::gc(bool drop_clauses)
{
    sets_built = false;
    A_symbols.clear();
    B_symbols.clear();
    atom_colors.clear();
    if (!drop_clauses) {
        return;
    }
    for (Group& g : groups) {
        // Gathered first, because erasing while iterating would disturb the loop. Release follows
        // the erase since it may free the clause.
        std::vector<dpll::Clause const*> dead;
        for (dpll::Clause const* c : g.clauses) {
            if (c->refcount() == 1) {
                dead.push_back(c);
            }
        }
        for (dpll::Clause const* c : dead) {
            g.clauses.erase(c);
            dpll::release(const_cast<dpll::Clause*>(c));
        }
    }
}

void AtomClassifier::debug_dump() const
{
    std::cout << "BEGIN CLASSIFIER DUMP\n" << "A INDICES: ";
    for (int g : A_groups) {
        std::cout << g << " ";
    }
    std::cout << "\n" << "GROUPS:\n";
    for (int k = 0; k < num_groups(); ++k) {
        // Sorted so that the listing does not depend on hash table order.
        std::vector<int> atoms;
        for (auto const& entry : groups[k].atoms) {
            atoms.push_back(entry.first);
        }
        std::sort(atoms.begin(), atoms.end());
        std::cout << "#" << k << ": ";
        for (int v : atoms) {
            std::cout << v << " ";
        }
        std::cout << "\n";
    }
    std::cout << "END CLASSIFIER DUMP" << std::endl;
}

} // namespace itp
} // namespace bron
