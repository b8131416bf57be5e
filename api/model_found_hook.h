// The caller's side of diversification: told of each model found.
#ifndef BRON_API_MODEL_FOUND_HOOK_H
#define BRON_API_MODEL_FOUND_HOOK_H

#include "preprocess/model_store.h"

namespace bron {

// Called once per diversified model with its (terminal, value) pairs.
class ModelFoundHook {
public:
    virtual ~ModelFoundHook() = default;
    // True asks for another model.
    virtual bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const = 0;
};

} // namespace bron

#endif
