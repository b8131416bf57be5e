// The C interface's unsat cores computed by the caller's own Boolean core
// extractor (an adapter that flattens the clauses for a C callback and
// holds it to the capacity of the buffer it is given), and the walk over an
// exported proof.
#include "api/c_api_frame.h"
#include "proof/proof_manager.h"
#include "proof/unsat_core_store.h"

using namespace bron;
using namespace bron::capi;

namespace {

// Hands the clauses to the C callback and reads its answer back.
class CBooleanUnsatCoreExtractor : public BooleanUnsatCoreExtractor {
public:
    CBooleanUnsatCoreExtractor(bron_unsat_core_extractor func, void* user_data) : func(func), user_data(user_data) {}

    bool operator()(std::vector<std::vector<int>> const& clauses, std::vector<int> const& groups,
                    std::vector<int>& core) override
    {
        std::vector<int> flat;
        for (std::vector<int> const& c : clauses) {
            flat.insert(flat.end(), c.begin(), c.end());
            flat.push_back(0);
        }
        // The callback's buffer is the group list; its length is the
        // capacity it is told. A buffer is there even for no clauses.
        std::size_t capacity = groups.size();
        core.assign(groups.begin(), groups.end());
        if (core.empty()) {
            core.push_back(0);
            flat.push_back(0);
        }
        std::size_t size = capacity;
        if (func(flat.data(), core.data(), &size, user_data) != 0 || size > capacity) {
            return false;
        }
        core.resize(size);
        return true;
    }

private:
    bron_unsat_core_extractor func;
    void* user_data;
};

// Removes the adapter from the environment on every way out.
class InstalledExtractor {
public:
    InstalledExtractor(Environment& env, BooleanUnsatCoreExtractor* e) : env(env)
    {
        env.set_external_core_extractor(e);
    }
    ~InstalledExtractor() { env.set_external_core_extractor(nullptr); }
    InstalledExtractor(InstalledExtractor const&) = delete;
    InstalledExtractor& operator=(InstalledExtractor const&) = delete;

private:
    Environment& env;
};

} // namespace

extern "C" {

bron_term* bron_get_unsat_core_ext(bron_env e, size_t* core_size, bron_unsat_core_extractor ext, void* user_data)
{
    return with_env(e, static_cast<bron_term*>(nullptr), [&](Environment& env, TermManager&) {
        if (ext == nullptr) {
            throw Exception("null unsat core extractor");
        }
        CBooleanUnsatCoreExtractor adapter(ext, user_data);
        InstalledExtractor installed(env, &adapter);
        std::vector<Term_ const*> out(env.unsat_core_begin(), env.unsat_core_end());
        return copy_terms(out, core_size);
    });
}

bron_proof_manager bron_get_proof_manager(bron_env e)
{
    CEnv* rec = static_cast<CEnv*>(e.ptr);
    if (!rec) {
        loose_message() = "null environment handle";
        return bron_proof_manager{nullptr};
    }
    // No proof is no failure: the error handle, the message left as it was.
    try {
        return bron_proof_manager{rec->env->new_proof_manager()};
    } catch (...) {
        store_failure(rec->message);
        return bron_proof_manager{nullptr};
    }
}

void bron_destroy_proof_manager(bron_proof_manager pm) { delete static_cast<ProofManager*>(pm.ptr); }

bron_proof bron_get_proof(bron_proof_manager pm)
{
    ProofManager* m = static_cast<ProofManager*>(pm.ptr);
    if (!m) {
        return bron_proof{nullptr};
    }
    try {
        return bron_proof{m->get()};
    } catch (...) {
        store_failure(loose_message());
        return bron_proof{nullptr};
    }
}

size_t bron_proof_id(bron_proof p) { return p.ptr ? static_cast<ExternalProof*>(p.ptr)->get_id() : 0; }

int bron_proof_is_term(bron_proof p) { return p.ptr && static_cast<ExternalProof*>(p.ptr)->is_term() ? 1 : 0; }

bron_term bron_proof_get_term(bron_proof p)
{
    return term_handle(p.ptr ? static_cast<ExternalProof*>(p.ptr)->get_term() : nullptr);
}

const char* bron_proof_get_name(bron_proof p) { return p.ptr ? static_cast<ExternalProof*>(p.ptr)->get_name() : nullptr; }

size_t bron_proof_get_arity(bron_proof p) { return p.ptr ? static_cast<ExternalProof*>(p.ptr)->get_arity() : 0; }

bron_proof bron_proof_get_child(bron_proof p, size_t i)
{
    return bron_proof{p.ptr ? static_cast<ExternalProof*>(p.ptr)->get_child(i) : nullptr};
}

} // extern "C"
