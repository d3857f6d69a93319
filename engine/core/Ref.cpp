#include "engine/core/Ref.h"

#include <atomic>
#include <cassert>
#include <vector>

namespace engine {
namespace {

std::atomic<std::int64_t> gLiveObjects{0};

std::vector<Ref*>& pool() {
    static std::vector<Ref*> objects;
    return objects;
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
