#ifndef BRON_API_MANAGER_SHARE_H
#define BRON_API_MANAGER_SHARE_H

#include <vector>

#include "api/environment.h"
#include "simplify/std_term_simplifier.h"
#include "terms/term_manager.h"

namespace bron {

// The term manager of an environment and of the environments sharing it,
// with its simplifier; the last of them to go deletes both. Collections
// find every environment whose terms must survive here.
struct Environment::ManagerShare {
    ManagerShare() : manager(new TermManager()), simplifier(nullptr) {}
    ~ManagerShare()
    {
        delete manager;
        delete simplifier;
    }
    ManagerShare(ManagerShare const&) = delete;
    ManagerShare& operator=(ManagerShare const&) = delete;

    TermManager* manager;
    StdTermSimplifier* simplifier;
    std::vector<Environment*> members;
};

} // namespace bron

#endif
