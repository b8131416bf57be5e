#ifndef BRON_ITP_ATOM_CLASSIFIER_H
#define BRON_ITP_ATOM_CLASSIFIER_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "dpll/clause.h"
#include "foundation/exception.h"
#include "foundation/hashtable.h"

namespace bron {

class DpllSolver;
class Symbol;
class Term_;

namespace itp {

// The interpolation groups of one solver instance: which SAT variables
// (atoms) and clauses were filed under which group, and which symbols the
// atoms of each group mention. For a query the owner names the A groups;
// every other group is B.
class AtomClassifier {
public:
    BRON_NESTED_ERROR(error);

    // One group. Atoms count their filings, so that a pop takes an atom out
    // only when no filing outside the popped scope is left.
    struct Group {
        hsh::HashMap<int, unsigned> atoms;
        hsh::HashSet<dpll::Clause const*> clauses; // one reference held on each
        hsh::HashMap<Symbol const*, unsigned> symbols;
    };

    AtomClassifier() = default;
    ~AtomClassifier();
    AtomClassifier(AtomClassifier const&) = delete;
    AtomClassifier& operator=(AtomClassifier const&) = delete;

    // The engine whose variables are the atoms (not owned).
    void set_solver(DpllSolver* s) { solver = s; }
    DpllSolver* get_solver() const { return solver; }

    // The group of filings that name none; -1 when none is set.
    int get_current_group() const { return current_group; }
    void set_current_group(int g) { current_group = g; }

    // --- groups and filing (a negative group means the current one) ---------
    // Appends an empty group and returns its index.
    int new_group_index();
    // The number of groups made.
    int num_groups() const { return static_cast<int>(groups.size()); }
    // Empties a group, releasing its clauses.
    void reset_group(int g);
    // Files an atom in a group.
    void add_atom(int var, int group) { do_add_atom(var, group, false); }
    // Files a variable the engine is about to create: no symbols, no undo.
    void pre_add_atom(int var, int group) { do_add_atom(var, group, true); }
    // Files var in every group that holds known.
    void add_atom_to_same_groups(int var, int known);
    // Files a clause in a group.
    void add_clause(dpll::Clause const* clause, int group);
    // Records the variable of a backtrack point.
    void add_btpoint_atom(int var);
    // Whether var stands for a backtrack point.
    bool is_btpoint_atom(int var) const { return btpoint_atoms.find(var) != btpoint_atoms.end(); }
    // Atoms placed on one side for the current query only.
    void add_temporary_A_atom(int var) { temporary_A.insert(var); }
    void add_temporary_B_atom(int var) { temporary_B.insert(var); }
    void clear_temporary_atoms();
    // Counts the symbols of var's term in a group up or down.
    void update_symbols(std::size_t group, int var, bool add);
    // Every symbol of the term, interpreted ones included (a reused set).
    hsh::HashSet<Symbol const*> const& get_term_symbols(Term_ const* t);

    // --- the query's sides -------------------------------------------------------
    // The listed groups form A; indices outside the groups are ignored.
    void set_A_groups(std::vector<int> const& a_groups) { set_A_groups(a_groups.begin(), a_groups.end()); }
    template <typename It>
    void set_A_groups(It first, It last)
    {
        A_groups.clear();
        for (; first != last; ++first) {
            int g = *first;
            if (g >= 0 && g < num_groups()) {
                A_groups.insert(g);
            }
        }
        build_symbols_sets();
    }
    // Groups 0 to n form A.
    void set_frontier(int n);
    // Rebuilds the side symbols and atom colours.
    void build_symbols_sets();

    // --- membership ----------------------------------------------------------------
    bool is_of_A(dpll::Clause const* c) const;
    bool is_of_B(dpll::Clause const* c) const;
    bool atom_is_of_A(int var) const { return atom_on_side(var, true); }
    bool atom_is_of_B(int var) const { return atom_on_side(var, false); }
    // The term of a variable, null when it has none.
    Term_ const* term_of(int var) const;
    // Whether some group holds the atom (of the term).
    bool has_atom(int var) const;
    bool has_atom(Term_ const* t) const;
    // Whether the group holds the atom.
    bool has_atom(int var, int group) const;

    // --- purity of terms ---------------------------------------------------------
    // Every symbol of t is a key of symbols (interpreted ones only with the flag).
    template <typename Set>
    bool term_is_pure(Term_ const* t, Set const& symbols, bool interpreted);
    bool term_is_A_pure(Term_ const* t) { return term_is_pure(t, A_symbols, false); }
    bool term_is_B_pure(Term_ const* t) { return term_is_pure(t, B_symbols, false); }
    bool term_is_AB_mixed(Term_ const* t) { return !term_is_A_pure(t) && !term_is_B_pure(t); }
    // Whether the symbol occurs on both sides (interpreted ones are, without the flag).
    bool symbol_is_common(Symbol const* s, bool interpreted) const;
    // 1 B-pure, 0 only A-pure, 2 neither.
    int get_term_status(Term_ const* t);
    // A term of no group's atom that is impure for at least two groups.
    bool term_is_mixed(Term_ const* t);
    // The groups, ascending, whose symbols make t pure.
    std::vector<int> get_compatible_groups(Term_ const* t, bool interpreted);
    // Whether one group's symbols make both terms pure.
    bool are_compatible(Term_ const* t1, Term_ const* t2, bool interpreted);

    // --- backtracking ----------------------------------------------------------
    void push_backtrack_point();
    void pop_backtrack_point();
    // Forgets the side sets; with the flag drops clauses only the classifier holds.
    void gc(bool drop_clauses);
    // The groups' atoms, to standard output.
    void debug_dump() const;

private:
    // One undo record; the code tells the kind (see the .cpp).
    struct UndoCell {
        std::uint64_t value;
        std::uint32_t code;
    };

    void do_add_atom(int var, int group, bool pre);
    // The group a filing names; fails without one.
    int group_of_filing(int group, char const* what, std::string const& item) const;
    void grow_to(int group);
    bool atom_on_side(int var, bool A) const;
    // Removes one filing of var from the group.
    void unfile_atom(int var, int group);

    std::vector<Group> groups;
    hsh::HashSet<int> btpoint_atoms;
    hsh::HashSet<int> temporary_A;
    hsh::HashSet<int> temporary_B;
    hsh::HashSet<int> A_groups;
    int current_group = -1;
    bool sets_built = false;
    hsh::HashSet<Symbol const*> A_symbols;
    hsh::HashSet<Symbol const*> B_symbols;
    std::vector<unsigned char> atom_colors;
    std::vector<Term_ const*> purity_stack;
    hsh::HashSet<Symbol const*> term_symbols;
    hsh::HashSet<Term_ const*> visited;
    DpllSolver* solver = nullptr;
    std::vector<UndoCell> trail;
};

} // namespace itp
} // namespace bron

#endif
