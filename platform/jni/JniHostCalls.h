#pragma once

#include <jni.h>

#include "platform/HostCalls.h"

namespace platform::jni {

// The host half on a phone: static methods of Java classes, reached through the JVM the
// app runs in. Any thread may call; one that the JVM does not know yet is attached on
// first use and detached again when it ends.
class JniHostCalls final : public HostCalls {
public:
    // `classLoader`, when given, finds the host classes (a thread that the native half
    // attached itself sees only the system class loader otherwise). A global reference
    // is kept to it.
    explicit JniHostCalls(JavaVM* vm, jobject classLoader = nullptr);
    ~JniHostCalls() override;
    JniHostCalls(const JniHostCalls&) = delete;
    JniHostCalls& operator=(const JniHostCalls&) = delete;

protected:
    bool lookUp(HostMethod& method) override;
    std::optional<HostResult> invoke(const HostMethod& method,
                                     std::span<const HostValue> arguments) override;

private:
    JNIEnv* environment();
    jclass findClass(JNIEnv* env, const std::string& className);

    JavaVM* vm_;
    jobject classLoader_ = nullptr;
    jmethodID loadClass_ = nullptr;
};

// Installs a JniHostCalls for the JVM that loaded the native half; what the app's
// JNI_OnLoad calls. The host stays installed for the life of the process.
void installJniHost(JavaVM* vm, jobject classLoader = nullptr);

// The text of the pending exception (which is cleared), or "" when there is none.
std::string takeException(JNIEnv* env);

}  // namespace platform::jni
