/*
 * Implements the host calls over JNI. lookUp turns names into a class reference and method ID,
 * stored in the method's handle, and invoke later uses that handle to convert arguments, make the
 * call and convert the answer. Both first get an environment for the current thread, attaching it
 * if needed. A Java exception is cleared and turned into log text before control returns to the
 * game, because most JNI functions must not be called while one is pending.
 */
#include "platform/jni/JniHostCalls.h"

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "engine/core/Log.h"
#include "platform/HostEntryPoints.h"
#include "platform/jni/Utf16.h"

static_assert(std::is_same_v<jint, std::int32_t>,
              "the entry points declare the video event code as a 32-bit int");

namespace platform::jni {
namespace {

constexpr jint kVersion = JNI_VERSION_1_6;

JNIEnv* envOf(JavaVM* vm);

struct JniMethod {
    JniMethod(JavaVM* vmIn, jclass clsIn, jmethodID idIn) : vm(vmIn), cls(clsIn), id(idIn) {}
    // Runs when the last HostMethod copy sharing the handle goes, on whatever thread that happens.
    // It never attaches: on a thread the JVM does not know, the reference is left as it is.
    ~JniMethod() {
        if (JNIEnv* env = envOf(vm)) {
            env->DeleteGlobalRef(cls);
        }
    }
    JniMethod(const JniMethod&) = delete;
    JniMethod& operator=(const JniMethod&) = delete;

    JavaVM* vm;
    // Keeps the class loaded, which in turn keeps `id` valid.
    jclass cls;  // global reference
    jmethodID id;
};

// Detaches, at thread exit, a thread that this layer attached.
struct Attachment {
    // Set only by environment() after it attached the thread. It stays null on threads the JVM
    // already knew, which must not be detached from here.
    JavaVM* vm = nullptr;
    ~Attachment() {
        if (vm != nullptr) {
            vm->DetachCurrentThread();
        }
    }
};
thread_local Attachment attachment;

JNIEnv* envOf(JavaVM* vm) {
    void* env = nullptr;
    if (vm->GetEnv(&env, kVersion) == JNI_OK) {
        return static_cast<JNIEnv*>(env);
    }
    return nullptr;
}

void logFailure(const HostMethod& method, const std::string& what) {
    engine::log(engine::LogLevel::Warning, "host",
                describeMethod(method.className, method.name, method.signature) + ": " + what +
                    "; the default is used");
}

// Goes through UTF-16 with an explicit length because JNI's own UTF-8 functions expect a modified
// encoding that differs for characters beyond 16 bits and for embedded zeros. Returns a local
// reference the caller must delete, or null when the JVM could not create the string.
jstring newHostString(JNIEnv* env, const std::string& text) {
    const std::u16string wide = utf8ToUtf16(text);
    return env->NewString(reinterpret_cast<const jchar*>(wide.data()),
                          static_cast<jsize>(wide.size()));
}

std::string fromHostString(JNIEnv* env, jstring text) {
    // Counts UTF-16 units, not characters: one emoji outside the basic plane gives 2. The copy
    // into `wide` leaves nothing to release in the JVM.
    const jsize length = env->GetStringLength(text);
    std::u16string wide(static_cast<std::size_t>(length), u'\0');
    env->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(wide.data()));
    return utf16ToUtf8(wide);
}

}  // namespace

std::string takeException(JNIEnv* env) {
    jthrowable thrown = env->ExceptionOccurred();
    if (thrown == nullptr) {
        return {};
    }
    // Must come before the lookups below, which are not allowed with an exception pending.
    // `thrown` still holds the object, so its toString can be called afterwards.
    env->ExceptionClear();
    std::string text = "an exception";
    jclass throwableClass = env->FindClass("java/lang/Throwable");
    if (throwableClass != nullptr) {
        jmethodID toString = env->GetMethodID(throwableClass, "toString", "()Ljava/lang/String;");
        if (toString != nullptr) {
            auto described = static_cast<jstring>(env->CallObjectMethod(thrown, toString));
            if (described != nullptr && !env->ExceptionCheck()) {
                text = fromHostString(env, described);
            }
            if (described != nullptr) {
                env->DeleteLocalRef(described);
            }
        }
        env->DeleteLocalRef(throwableClass);
    }
    // Drops whatever the description itself raised, for example a toString that throws; the text
    // then stays "an exception".
    env->ExceptionClear();
    env->DeleteLocalRef(thrown);
    return text;
}

// Without an environment or a loader, `classLoader_` stays null, and findClass takes that as the
// sign to use the JVM's own FindClass.
JniHostCalls::JniHostCalls(JavaVM* vm, jobject classLoader) : vm_(vm) {
    JNIEnv* env = environment();
    if (env == nullptr || classLoader == nullptr) {
        return;
    }
    jclass loaderClass = env->GetObjectClass(classLoader);
    loadClass_ =
        env->GetMethodID(loaderClass, "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
    env->DeleteLocalRef(loaderClass);
    if (loadClass_ == nullptr) {
        engine::log(engine::LogLevel::Error, "host",
                    "the class loader handed to the JNI host has no loadClass (" +
                        takeException(env) + "); the system class loader is used");
        return;
    }
    classLoader_ = env->NewGlobalRef(classLoader);
}

JniHostCalls::~JniHostCalls() {
    // No attaching here: at process exit the JVM may already be gone.
    if (classLoader_ != nullptr && vm_ != nullptr) {
        if (JNIEnv* env = envOf(vm_)) {
            env->DeleteGlobalRef(classLoader_);
        }
    }
}

JNIEnv* JniHostCalls::environment() {
    if (vm_ == nullptr) {
        return nullptr;
    }
    // Asking first keeps threads that are already attached out of `attachment`, so their end is
    // not tied to a detach here.
    if (JNIEnv* env = envOf(vm_)) {
        return env;
    }
    void* env = nullptr;
    if (vm_->AttachCurrentThread(&env, nullptr) != JNI_OK) {
        engine::log(engine::LogLevel::Error, "host", "could not attach this thread to the JVM");
        return nullptr;
    }
    attachment.vm = vm_;
    return static_cast<JNIEnv*>(env);
}

jclass JniHostCalls::findClass(JNIEnv* env, const std::string& className) {
    if (classLoader_ == nullptr) {
        return env->FindClass(className.c_str());
    }
    // loadClass wants dots where FindClass wants slashes: "com/example/Tools" becomes
    // "com.example.Tools".
    std::string dotted = className;
    for (char& c : dotted) {
        if (c == '/') {
            c = '.';
        }
    }
    jstring name = newHostString(env, dotted);
    if (name == nullptr) {
        return nullptr;
    }
    auto found = static_cast<jclass>(env->CallObjectMethod(classLoader_, loadClass_, name));
    env->DeleteLocalRef(name);
    return found;
}

bool JniHostCalls::lookUp(HostMethod& method) {
    JNIEnv* env = environment();
    if (env == nullptr) {
        logFailure(method, "no JVM to look it up in");
        return false;
    }
    jclass cls = findClass(env, method.className);
    // A failed search normally leaves both a null class and an exception; either one alone also
    // counts as not found.
    if (cls == nullptr || env->ExceptionCheck()) {
        const std::string why = takeException(env);
        logFailure(method, "host class not found (" + why + ")");
        if (cls != nullptr) {
            env->DeleteLocalRef(cls);
        }
        return false;
    }
    jmethodID id = env->GetStaticMethodID(cls, method.name.c_str(), method.signature.c_str());
    if (id == nullptr) {
        const std::string why = takeException(env);
        env->DeleteLocalRef(cls);
        logFailure(method, "no such static method (" + why + ")");
        return false;
    }
    // A local reference is good only on this thread and until the native call returns. The global
    // one lets the method be kept and called later from another thread.
    auto global = static_cast<jclass>(env->NewGlobalRef(cls));
    env->DeleteLocalRef(cls);
    if (global == nullptr) {
        logFailure(method, "out of JVM references");
        return false;
    }
    method.handle = std::make_shared<const JniMethod>(vm_, global, id);
    return true;
}

std::optional<HostResult> JniHostCalls::invoke(const HostMethod& method,
                                               std::span<const HostValue> arguments) {
    // The cast is valid only for handles made by lookUp above, so a method found through another
    // HostCalls implementation must not be passed in.
    const auto* target = static_cast<const JniMethod*>(method.handle.get());
    JNIEnv* env = environment();
    if (target == nullptr || env == nullptr) {
        logFailure(method, "no JVM to call it in");
        return std::nullopt;
    }

    // Text arguments become host strings for this call only.
    std::vector<jvalue> values(arguments.size());
    std::vector<jstring> created;
    bool ready = true;
    // Stops at the first string that cannot be created; those made before it are in `created` and
    // are still released below.
    for (std::size_t i = 0; i < arguments.size() && ready; ++i) {
        if (const auto* flag = std::get_if<bool>(&arguments[i])) {
            values[i].z = *flag ? JNI_TRUE : JNI_FALSE;
        } else if (const auto* number = std::get_if<std::int32_t>(&arguments[i])) {
            values[i].i = *number;
        } else {
            jstring text = newHostString(env, std::get<std::string>(arguments[i]));
            ready = text != nullptr;
            if (ready) {
                created.push_back(text);
                values[i].l = text;
            }
        }
    }

    std::optional<HostResult> result;
    if (ready) {
        switch (method.parsed.result) {
            case HostType::Void:
                env->CallStaticVoidMethodA(target->cls, target->id, values.data());
                // An empty HostResult means the call succeeded without a value, while nullopt
                // means it failed.
                result = HostResult{};
                break;
            case HostType::Bool:
                // Filled in even if the method threw; the exception check after the switch
                // discards it.
                result = HostResult{env->CallStaticBooleanMethodA(target->cls, target->id,
                                                                  values.data()) != JNI_FALSE};
                break;
            case HostType::Int:
                result = HostResult{static_cast<std::int32_t>(
                    env->CallStaticIntMethodA(target->cls, target->id, values.data()))};
                break;
            case HostType::String: {
                auto text = static_cast<jstring>(
                    env->CallStaticObjectMethodA(target->cls, target->id, values.data()));
                if (text != nullptr && !env->ExceptionCheck()) {
                    result = HostResult{fromHostString(env, text)};
                } else if (text == nullptr && !env->ExceptionCheck()) {
                    logFailure(method, "answered no string");
                }
                if (text != nullptr) {
                    env->DeleteLocalRef(text);
                }
                break;
            }
        }
    }
    // Deleting local references is among the few JNI calls permitted while an exception is
    // pending, so this can precede the check. Without it, a long-running native thread would pile
    // up references.
    for (jstring text : created) {
        env->DeleteLocalRef(text);
    }
    // Also catches an exception raised by a failed string creation. Returning here keeps that case
    // to one log line, and the message below covers a failure that left no exception.
    if (env->ExceptionCheck()) {
        logFailure(method, "the host threw " + takeException(env));
        return std::nullopt;
    }
    if (!ready) {
        logFailure(method, "could not create a host string");
    }
    return result;
}

// Only the first call creates the host; later calls ignore their arguments and put that same host
// back in place if another was installed meanwhile.
void installJniHost(JavaVM* vm, jobject classLoader) {
    static std::unique_ptr<JniHostCalls> host;
    if (host == nullptr) {
        host = std::make_unique<JniHostCalls>(vm, classLoader);
    }
    installHostCalls(host.get());
}

}  // namespace platform::jni
