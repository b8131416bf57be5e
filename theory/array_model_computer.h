// What the array solvers ask of the rest of the system while they build and
// evaluate array models: values of index and element terms that other
// solvers own, and a default value per array type.
#ifndef BRON_THEORY_ARRAY_MODEL_COMPUTER_H
#define BRON_THEORY_ARRAY_MODEL_COMPUTER_H

namespace bron {

class DataType;
class Term_;

namespace arr {

// The array solvers' source of foreign model values.
class ModelComputer {
public:
    virtual ~ModelComputer() = default;
    // Rebuilds the other solvers' models when a new model is due; whether it did.
    virtual bool compute() = 0;
    // The value of t in the other solvers' model (a Boolean term's truth value), or null.
    virtual Term_ const* operator()(Term_ const* t) = 0;
    // Tells the solvers that own t's type that t is shared with the arrays.
    virtual void notify(Term_ const* t) = 0;
    // The owner's hint for the value of an array read, -1 for none.
    virtual int get_hint(Term_ const* t) = 0;
    // The default value of the array type: a constant array.
    virtual Term_ const* get_base_array_value(DataType const* array_type) = 0;
};

} // namespace arr
} // namespace bron

#endif
