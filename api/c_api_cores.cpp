// The C interface's unsat cores computed by the caller's own Boolean core
// extractor: an adapter that flattens the clauses for a C callback and
// holds it to the capacity of the buffer it is given.
#include "api/c_api_frame.h"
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

} // extern "C"
