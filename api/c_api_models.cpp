// The C interface's model family: iterators over a model, snapshots that
// outlive later checks, and diversification. Iterators and snapshots hold a
// reference to their model store, so a store never goes while a handle can
// still read it; a store whose environment was reset or destroyed answers
// every read with the error value.
#include "api/c_api_frame.h"
#include "api/model_found_hook.h"

using namespace bron;
using namespace bron::capi;

namespace {

// The record behind an iterator handle: the current and the end position,
// and the store it keeps alive (null for the one handed to a
// diversification callback, which lives on the stack).
struct CModelIterator {
    ModelStore::ModelIterator begin;
    ModelStore::ModelIterator end;
    ModelStore* held;
};

// Hands each diversified model to the caller as an iterator.
class CModelFoundHook : public ModelFoundHook {
public:
    CModelFoundHook(bron_solve_diversify_model_callback func, void* user_data) : func(func), user_data(user_data) {}

    bool operator()(ModelStore::ModelIterator begin, ModelStore::ModelIterator end) const override
    {
        CModelIterator it{begin, end, nullptr};
        return func(bron_model_iterator{&it}, user_data) != 0;
    }

private:
    bron_solve_diversify_model_callback func;
    void* user_data;
};

// A new iterator record over the store, holding a reference to it.
bron_model_iterator new_iterator(ModelStore* store, ModelStore::ModelIterator begin, ModelStore::ModelIterator end)
{
    CModelIterator* it = new CModelIterator{begin, end, store};
    store->add_ref();
    return bron_model_iterator{it};
}

// Runs body; any failure gives err, without a message.
template <typename R, typename F>
R quiet(R err, F&& body)
{
    try {
        return body();
    } catch (...) {
        return err;
    }
}

} // namespace

extern "C" {

int bron_solve_diversify(bron_env e, const bron_term* diversifiers, size_t n, bron_solve_diversify_model_callback func,
                         void* user_data)
{
    return with_env(e, -1, [&](Environment& env, TermManager& tm) {
        if (!func) {
            throw Exception("null diversification callback");
        }
        CModelFoundHook hook(func, user_data);
        return env.diversify(hook, terms_of(tm, diversifiers, n));
    });
}

bron_model_iterator bron_create_model_iterator(bron_env e)
{
    return with_env(e, bron_model_iterator{nullptr}, [&](Environment& env, TermManager&) {
        ModelStore::ModelIterator begin = env.model_begin();
        ModelStore::ModelIterator end = env.model_end();
        return new_iterator(env.get_model_store(), begin, end);
    });
}

int bron_model_iterator_has_next(bron_model_iterator it)
{
    CModelIterator* rec = static_cast<CModelIterator*>(it.ptr);
    return rec != nullptr && rec->begin != rec->end ? 1 : 0;
}

int bron_model_iterator_next(bron_model_iterator it, bron_term* t, bron_term* v)
{
    CModelIterator* rec = static_cast<CModelIterator*>(it.ptr);
    if (rec == nullptr || t == nullptr || v == nullptr || rec->begin == rec->end) {
        return -1;
    }
    return quiet(-1, [&]() {
        std::pair<Term_ const*, Term_ const*> const& entry = *rec->begin;
        *t = term_handle(entry.first);
        *v = term_handle(entry.second);
        ++rec->begin;
        return 0;
    });
}

void bron_destroy_model_iterator(bron_model_iterator it)
{
    CModelIterator* rec = static_cast<CModelIterator*>(it.ptr);
    if (rec == nullptr) {
        return;
    }
    if (rec->held != nullptr) {
        rec->held->release();
    }
    delete rec;
}

bron_model bron_get_model(bron_env e)
{
    return with_env(e, bron_model{nullptr}, [&](Environment& env, TermManager&) {
        if (env.get_model_store() == nullptr) {
            throw Exception("no model available");
        }
        if (env.get_model_store()->get_state() == 0) {
            env.compute_model();
        }
        ModelStore* store = env.get_model_store();
        store->add_ref();
        return bron_model{store};
    });
}

void bron_destroy_model(bron_model m)
{
    if (m.ptr != nullptr) {
        static_cast<ModelStore*>(m.ptr)->release();
    }
}

bron_term bron_model_eval(bron_model m, bron_term t)
{
    ModelStore* store = static_cast<ModelStore*>(m.ptr);
    if (store == nullptr) {
        return bron_term{nullptr};
    }
    // A store whose environment went has no manager left to ask.
    if (store->is_detached()) {
        return bron_term{nullptr};
    }
    return quiet(bron_term{nullptr},
                 [&]() { return term_handle(store->get_value(term_of(*store->term_manager(), t))); });
}

bron_model_iterator bron_model_create_iterator(bron_model m)
{
    ModelStore* store = static_cast<ModelStore*>(m.ptr);
    if (store == nullptr) {
        return bron_model_iterator{nullptr};
    }
    return quiet(bron_model_iterator{nullptr}, [&]() {
        ModelStore::ModelIterator begin = store->begin();
        ModelStore::ModelIterator end = store->end();
        return new_iterator(store, begin, end);
    });
}

} // extern "C"
