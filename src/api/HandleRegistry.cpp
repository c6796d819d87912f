#include "api/HandleRegistry.h"

#include <mutex>
#include <unordered_set>

namespace {

struct Registry {
    std::mutex lock;
    std::unordered_set<const void*> live;
};

Registry& Instance()
{
    static Registry registry;
    return registry;
}

}  // namespace

namespace HandleRegistry {

void Add(CBrisol* brisol)
{
    Registry& r = Instance();
    std::lock_guard guard(r.lock);
    r.live.insert(brisol);
}

void Remove(CBrisol* brisol)
{
    Registry& r = Instance();
    std::lock_guard guard(r.lock);
    r.live.erase(brisol);
}

bool Contains(const void* pointer)
{
    Registry& r = Instance();
    std::lock_guard guard(r.lock);
    return r.live.count(pointer) != 0;
}

}  // namespace HandleRegistry
