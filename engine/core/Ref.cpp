#include "engine/core/Ref.h"

#include <atomic>
#include <cassert>
#include <vector>

namespace engine {
namespace {

std::atomic<std::int64_t> gLiveObjects{0};

std::vector<Ref*>& pool() {
    // Never destroyed: the director drains it from its own destructor at exit, which can
    // run after a function-local pool (first used after the director was made) is gone.
    static std::vector<Ref*>* const objects = new std::vector<Ref*>();
    return *objects;
}

}  // namespace

Ref::Ref() {
    ++gLiveObjects;
}

Ref::~Ref() {
    --gLiveObjects;
}

void Ref::retain() {
    assert(references_ > 0);
    ++references_;
}

void Ref::release() {
    assert(references_ > 0);
    if (--references_ == 0) {
        delete this;
    }
}

Ref* Ref::autorelease() {
    pool().push_back(this);
    return this;
}

std::int64_t Ref::liveObjects() {
    return gLiveObjects.load();
}

void drainAutoreleasePool() {
    // Releasing may destroy objects whose destructors autorelease others, so drain in rounds.
    while (!pool().empty()) {
        std::vector<Ref*> batch;
        batch.swap(pool());
        for (Ref* object : batch) {
            object->release();
        }
    }
}

}  // namespace engine
