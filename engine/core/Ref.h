#pragma once

#include <cstdint>
#include <new>
#include <utility>

namespace engine {

// Intrusive reference counting. A new object starts with one reference that belongs to
// the autorelease pool, which gives it up at the end of the frame; whoever keeps the
// object (a parent node, a running action, a scheduled task, a RefPtr) retains it.
class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain();
    void release();
    // Hands the creation reference to the autorelease pool.
    Ref* autorelease();
    std::uint32_t referenceCount() const { return references_; }

    // Objects alive right now; tests use it to prove nothing leaked or was freed twice.
    static std::int64_t liveObjects();

protected:
    Ref();
    virtual ~Ref();

private:
    std::uint32_t references_ = 1;
};

// Gives up, once, every reference handed to the pool since the last drain. The frame
// loop drains at the end of each frame; tests drain by hand.
void drainAutoreleasePool();

// Builds an autoreleased object: constructs it, runs init (a callable taking T& and
// returning bool) and returns nullptr when init fails.
template <class T, class Init>
T* createInitialised(Init&& init) {
    T* object = new (std::nothrow) T();
    if (object == nullptr) {
        return nullptr;
    }
    if (!std::forward<Init>(init)(*object)) {
        object->release();
        return nullptr;
    }
    object->autorelease();
    return object;
}

// The usual creation step: T() then T::init().
template <class T>
T* createDefault() {
    return createInitialised<T>([](T& object) { return object.init(); });
}

// A strong reference.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* object) : object_(object) {  // NOLINT: implicit by design, like a raw pointer
        if (object_ != nullptr) {
            object_->retain();
        }
    }
    RefPtr(const RefPtr& other) : RefPtr(other.object_) {}
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() {
        if (object_ != nullptr) {
            object_->release();
        }
    }

    T* get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    void reset() { RefPtr().swapWith(*this); }
    bool operator==(const RefPtr& other) const = default;

private:
    void swapWith(RefPtr& other) noexcept { std::swap(object_, other.object_); }
    T* object_ = nullptr;
};

}  // namespace engine
