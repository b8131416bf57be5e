#ifndef BRON_ITP_ATOM_CLASSIFIER_H
#define BRON_ITP_ATOM_CLASSIFIER_H

#include "foundation/exception.h"

namespace bron {
namespace itp {

// The interpolation groups of one solver instance. So far it holds only the
// current group, which the preprocessing passes read when they name fresh
// constants; the filing and classification of atoms come with interpolation.
class AtomClassifier {
public:
    BRON_NESTED_ERROR(error);

    // The group of the formula being asserted; -1 when none is set.
    int get_current_group() const { return current_group; }
    // Sets the group of the formulas asserted from now on.
    void set_current_group(int g) { current_group = g; }

private:
    int current_group = -1;
};

} // namespace itp
} // namespace bron

#endif
