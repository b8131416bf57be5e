// The theory manager's answer to the array solvers' model questions.
#ifndef BRON_THEORY_TMANAGER_MODEL_COMPUTER_H
#define BRON_THEORY_TMANAGER_MODEL_COMPUTER_H

#include <cstddef>

#include "foundation/hashtable.h"
#include "theory/array_model_computer.h"

namespace bron {

class TheoryManager;
class TheorySolver;

// Serves the array solver from the other solvers' models.
class TManagerModelComputer : public arr::ModelComputer {
public:
    // A computer for the manager (not owned) whose array solver has the index.
    TManagerModelComputer(TheoryManager* manager, std::size_t array_index);

    // Builds the models once per full model that passed theory combination,
    // in the first round after it that leaves no solver a lemma pending.
    bool compute() override;
    // A Boolean term's truth value in the search; an array read's value from
    // its owner; other terms from the manager; null for a term no model holds.
    Term_ const* operator()(Term_ const* t) override;
    // Tells every non-EUF solver that handles t's type about t.
    void notify(Term_ const* t) override;
    // The owner's hint for an array read, else -1.
    int get_hint(Term_ const* t) override;
    // The constant array of the element type's zero (a named constant for
    // types without numerals).
    Term_ const* get_base_array_value(DataType const* array_type) override;

    // Whether the solver cannot handle terms of t's type.
    bool is_alien_type(TheorySolver* solver, Term_ const* t);
    // Asks for a rebuild at the next compute (a full model passed combination).
    void set_rebuild() { rebuild = true; }

private:
    // Switches the array solver off for one scope.
    class ArraysOff;

    // The truth value the search gives t's variable, or null without one.
    Term_ const* truth_value(Term_ const* t) const;
    // The solver whose value an array read takes, or null.
    TheorySolver* owner_of(Term_ const* t);

    TheoryManager* manager;
    bool rebuild;
    std::size_t array_index;
    hsh::HashMap<DataType const*, Term_ const*> type_constants;
};

} // namespace bron

#endif
