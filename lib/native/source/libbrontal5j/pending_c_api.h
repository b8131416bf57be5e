// The C API functions the JNI binding calls that the C interface does not
// have yet (model snapshots and iterators, SMT-LIB v1 text, named term
// lists). Each keeps the C API's name, arguments and error values, and fails
// with its error value (and, where it takes an environment, a message) until
// the C interface provides it; then the binding calls the real one instead.
#ifndef BRON_JNI_PENDING_C_API_H
#define BRON_JNI_PENDING_C_API_H

#include <cstddef>

#include "api/brontal.h"

namespace bron {
namespace pending {

// A model snapshot and an iterator over a model: one pointer, null on error.
typedef struct {
    void* ptr;
} bron_model;
typedef struct {
    void* ptr;
} bron_model_iterator;

// A snapshot of the current model.
bron_model bron_get_model(bron_env e);
// Releases a snapshot.
void bron_destroy_model(bron_model m);
// The value of t in the snapshot.
bron_term bron_model_eval(bron_model m, bron_term t);
// An iterator over the snapshot.
bron_model_iterator bron_model_create_iterator(bron_model m);
// An iterator over the environment's current model.
bron_model_iterator bron_create_model_iterator(bron_env e);
// 1 while an entry is left, else 0.
int bron_model_iterator_has_next(bron_model_iterator it);
// 0 with the next entry in t and v, -1 at the end or on failure.
int bron_model_iterator_next(bron_model_iterator it, bron_term* t, bron_term* v);
// Releases an iterator.
void bron_destroy_model_iterator(bron_model_iterator it);
// The formula of an SMT-LIB v1 benchmark.
bron_term bron_from_smtlib1(bron_env e, const char* text);
// The formula as an SMT-LIB v1 benchmark.
char* bron_to_smtlib1(bron_env e, bron_term formula);
// The :named terms of a script: 0 with n names and n terms handed out, or -1.
int bron_named_list_from_smtlib2(bron_env e, const char* text, std::size_t* n, char*** names, bron_term** terms);
// The named terms as an SMT-LIB v2 script, null on failure.
char* bron_named_list_to_smtlib2(bron_env e, std::size_t n, const char** names, bron_term* terms);

} // namespace pending
} // namespace bron

#endif
