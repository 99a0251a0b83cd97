/*
 * Keeps one factory per image kind in a process-wide map, built on first use and guarded by a
 * mutex; registering a kind again replaces its factory. makeBehaviour copies the factory under the
 * lock and calls it after releasing it, returning nullptr for an unknown kind.
 */
#include "podsim/behaviour.h"

#include <map>
#include <mutex>

namespace podsim {
namespace {

struct Registry {
    std::mutex mutex;
    std::map<quelb::firmware::ImageKind, BehaviourFactory> factories;
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void registerBehaviour(quelb::firmware::ImageKind kind, BehaviourFactory factory)
{
    Registry &r = registry();
    std::lock_guard lock(r.mutex);
    r.factories[kind] = std::move(factory);
}

std::unique_ptr<ImageBehaviour> makeBehaviour(Pod &pod, const quelb::firmware::ImageId &id)
{
    BehaviourFactory factory;
    {
        Registry &r = registry();
        std::lock_guard lock(r.mutex);
        auto found = r.factories.find(id.kind);
        if (found == r.factories.end())
            return nullptr;
        factory = found->second;
    }
    return factory(pod, id);
}

} // namespace podsim
