// The bridge against a real JVM: the host class and the entry points' Java declarations
// are compiled at build time, the JVM is started here, and every call crosses JNI.

#include <gtest/gtest.h>

#if ORCHARD_TEST_JVM

#include <jni.h>

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/BridgeSettings.h"
#include "platform/GlobalPlatform.h"
#include "platform/HostEntryPoints.h"
#include "platform/jni/JniHostCalls.h"
#include "platform/jni/Utf16.h"
#include "tests/support/FakeHost.h"

// Marks the native half as a library linked into this executable, so that the host's
// System.loadLibrary("orchardtiles") finds the entry points among its exported symbols.
extern "C" JNIEXPORT jint JNI_OnLoad_orchardtiles(JavaVM*, void*) {
    // A library linked into the executable has to answer 1.8 or later here, because that is the
    // JNI version that introduced statically linked libraries; a lower number makes loadLibrary
    // fail.
    return JNI_VERSION_1_8;
}

// The JVM is never torn down (it cannot be restarted in a process) and keeps its own
// allocations to the end; only what the JVM's own libraries allocated is excused.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libjvm.so\nleak:libjava.so\nleak:libjimage.so\nleak:libzip.so\n"
           "leak:libnio.so\nleak:libnet.so\n";
}

namespace {

using testing_support::CapturedLog;

// Everything the JVM prints (checked JNI's warnings among it) passes through here, so
// that a test can fail on it; it is still shown on standard error.
class JvmOutput {
public:
    static jint JNICALL print(FILE* stream, const char* format, va_list arguments) {
        va_list copy;
        // A va_list may be walked once, and the arguments are needed twice: the copy feeds the
        // record, the original feeds the visible output below.
        va_copy(copy, arguments);
        char line[2048];
        // The result is the length the whole message would have, while the buffer takes at most
        // 2047 characters and a terminator. A message of 3000 characters is therefore recorded cut
        // off and still printed in full.
        const int length = std::vsnprintf(line, sizeof line, format, copy);
        va_end(copy);
        if (length > 0) {
            const std::lock_guard<std::mutex> lock(mutex());
            text() += line;
        }
        return std::vfprintf(stream == stdout ? stderr : stream, format, arguments);
    }

    // What was printed since the last time.
    static std::string take() {
        const std::lock_guard<std::mutex> lock(mutex());
        return std::exchange(text(), std::string());
    }

private:
    // Function-local statics are built on first use, under the compiler's own guard, so recording
    // works even for what the JVM prints while it is still being created.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::string& text() {
        static std::string t;
        return t;
    }
};

// One JVM per process: a JVM cannot be created twice.
JavaVM* testVm() {
    // The initialiser runs once and its result is kept even when it is null, so after a failed
    // start later callers get null again instead of a second attempt. The thread that gets here
    // first becomes the JVM's main thread and stays attached, which SetUp's GetEnv counts on.
    static JavaVM* vm = [] {
        std::string classPath = std::string("-Djava.class.path=") + ORCHARD_TEST_HOST_JAR;
        JavaVMOption options[] = {
            {classPath.data(), nullptr},
            // Misuse of JNI is fatal or, for what it only warns about, printed and then
            // failed by the fixture.
            {const_cast<char*>("-Xcheck:jni"), nullptr},
            {const_cast<char*>("-Xrs"), nullptr},
            {const_cast<char*>("-Xmx64m"), nullptr},
            {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&JvmOutput::print)},
        };
        JavaVMInitArgs arguments{JNI_VERSION_1_8, static_cast<jint>(std::size(options)), options,
                                 JNI_FALSE};
        JavaVM* created = nullptr;
        void* env = nullptr;
        return JNI_CreateJavaVM(&created, &env, &arguments) == JNI_OK ? created : nullptr;
    }();
    return vm;
}

// Puts a JniHostCalls on the real JVM behind GlobalPlatform for each test. Outgoing calls run at
// once and are recorded by the Java class, to be read with takeCalls(). Incoming events and the
// exit request wait in a queue until deliverHostCallbacks() passes them to the handlers, which
// fill events, threads and quits.
class JniBridge : public ::testing::Test {
protected:
    void SetUp() override {
        vm = testVm();
        ASSERT_NE(vm, nullptr) << "the JVM did not start";
        // Drops what the JVM printed during start-up or between tests, since TearDown fails the
        // test on any text still recorded.
        JvmOutput::take();
        void* raw = nullptr;
        // GetEnv attaches nothing; it succeeds only on a thread the JVM already knows, here the
        // one that created it.
        ASSERT_EQ(vm->GetEnv(&raw, JNI_VERSION_1_6), JNI_OK);
        env = static_cast<JNIEnv*>(raw);
        utils = env->FindClass("com/Tarnwick/tools/utils");
        ASSERT_NE(utils, nullptr);
        callJava("reset", "()V");
        host = std::make_unique<platform::jni::JniHostCalls>(vm);
        previous = platform::installHostCalls(host.get());
        // Callbacks left queued by an earlier test go out before the handlers below are set, so
        // they cannot be counted in this test's events or quits.
        platform::deliverHostCallbacks();
        platform::setVideoEventHandler([this](std::int32_t code) {
            events.push_back(code);
            threads.push_back(std::this_thread::get_id());
        });
        platform::setQuitHandler([this] { ++quits; });
    }

    // GoogleTest runs this even when a fatal assertion stopped SetUp halfway, hence the null
    // tests. The handlers hold a pointer to the fixture and go first, so callbacks delivered here
    // no longer reach it; the previous host returns before the member that owns this one is
    // destroyed.
    void TearDown() override {
        platform::setVideoEventHandler({});
        platform::setQuitHandler({});
        platform::deliverHostCallbacks();
        if (host) {
            platform::installHostCalls(previous);
        }
        if (env != nullptr) {
            EXPECT_FALSE(env->ExceptionCheck()) << "a Java exception was left pending";
            if (utils != nullptr) {
                // With no Java method returning to free it, a local reference on this thread lasts
                // until it is deleted.
                env->DeleteLocalRef(utils);
            }
        }
        // Read after the last JNI calls, so a warning caused by the cleanup itself fails the test
        // as well.
        const std::string printed = JvmOutput::take();
        EXPECT_EQ(printed, "") << "the JVM warned (checked JNI)";
    }

    // Runs a static method without arguments on the host class. The exception check also satisfies
    // checked JNI, which warns when another JNI call follows a Java call without one;
    // takeException is reached only when the check fails.
    void callJava(const char* name, const char* signature) {
        jmethodID method = env->GetStaticMethodID(utils, name, signature);
        ASSERT_NE(method, nullptr) << name;
        env->CallStaticVoidMethod(utils, method);
        ASSERT_FALSE(env->ExceptionCheck()) << platform::jni::takeException(env);
    }
    // The argument goes through C varargs, which the compiler cannot match against the signature,
    // so the signature has to take exactly one int, as in (I)V.
    void callJava(const char* name, const char* signature, jint argument) {
        jmethodID method = env->GetStaticMethodID(utils, name, signature);
        ASSERT_NE(method, nullptr) << name;
        env->CallStaticVoidMethod(utils, method, argument);
        ASSERT_FALSE(env->ExceptionCheck()) << platform::jni::takeException(env);
    }
    // ASSERT macros return without a value and do not compile in a function with a result, so
    // failures are added by hand and -1 is returned.
    jint callJavaInt(const char* name) {
        jmethodID method = env->GetStaticMethodID(utils, name, "()I");
        if (method == nullptr) {
            ADD_FAILURE() << name << ": " << platform::jni::takeException(env);
            return -1;
        }
        const jint answer = env->CallStaticIntMethod(utils, method);
        if (env->ExceptionCheck()) {
            ADD_FAILURE() << name << ": " << platform::jni::takeException(env);
            return -1;
        }
        return answer;
    }
    void setJavaInt(const char* field, jint value) {
        env->SetStaticIntField(utils, env->GetStaticFieldID(utils, field, "I"), value);
    }
    void setJavaFlag(const char* field, bool value) {
        env->SetStaticBooleanField(utils, env->GetStaticFieldID(utils, field, "Z"),
                                   value ? JNI_TRUE : JNI_FALSE);
    }
    // The calls the Java host recorded since the last time, one per line.
    std::string takeCalls() {
        jmethodID method = env->GetStaticMethodID(utils, "takeCalls", "()Ljava/lang/String;");
        auto text = static_cast<jstring>(env->CallStaticObjectMethod(utils, method));
        if (env->ExceptionCheck() || text == nullptr) {
            ADD_FAILURE() << "takeCalls failed: " << platform::jni::takeException(env);
            return {};
        }
        // Not GetStringUTFChars: its modified UTF-8 splits characters outside the BMP.
        std::u16string wide(static_cast<std::size_t>(env->GetStringLength(text)), u'\0');
        // GetStringRegion copies UTF-16 units into our own buffer, leaving nothing to release. The
        // buffer is sized by GetStringLength, which counts units: the apple used below, U+1F34E,
        // takes two.
        env->GetStringRegion(text, 0, static_cast<jsize>(wide.size()),
                             reinterpret_cast<jchar*>(wide.data()));
        env->DeleteLocalRef(text);
        return platform::jni::utf16ToUtf8(wide);
    }

    JavaVM* vm = nullptr;
    // Valid only on the thread that ran SetUp; other threads have to ask the JVM for their own.
    JNIEnv* env = nullptr;
    jclass utils = nullptr;
    std::unique_ptr<platform::jni::JniHostCalls> host;
    platform::HostCalls* previous = nullptr;
    std::vector<std::int32_t> events;
    // Runs parallel to events: threads[i] is the thread on which events[i] was handled.
    std::vector<std::thread::id> threads;
    int quits = 0;
};

// The expected names are those of the Java methods, which differ in places: showVedioAd arrives as
// showRewardAd, isVedioAdReady as isVideoAdLoaded, and both store pages arrive as openURL. Of
// share's arguments the number does not cross, only the text built by shareText.
TEST_F(JniBridge, EveryOperationReachesTheJavaHostClassWithItsArguments) {
    const std::string partner(BridgeSettings::kPartnerGameStorePage);
    const std::string thisGame(BridgeSettings::kThisGameStorePage);
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { GlobalPlatform::playAd(true); }, "playAd(true)"},
        {[] { GlobalPlatform::isZh(); }, "isZh()"},
        {[] { GlobalPlatform::showLeaderboards(); }, "showLeaderboards()"},
        {[] { GlobalPlatform::reportScore("T_MStars", 6); }, "reportScore(T_MStars,6)"},
        {[] { GlobalPlatform::showVedioAd(); }, "showRewardAd()"},
        {[] { GlobalPlatform::isVedioAdReady(); }, "isVideoAdLoaded()"},
        {[] { GlobalPlatform::showFullAd(); }, "showFullAd()"},
        {[] { GlobalPlatform::showExit(); }, "showExit()"},
        {[] { GlobalPlatform::openURL("https://example.org/a"); },
         "openURL(https://example.org/a)"},
        {[] { GlobalPlatform::openAnotherGameInThisApp(); }, "openURL(" + partner + ")"},
        {[] { GlobalPlatform::jumpToCommentArea(); }, "openURL(" + thisGame + ")"},
        {[] { GlobalPlatform::share(-1, "1520"); },
         "share(" + GlobalPlatform::shareText("1520") + ")"},
    };
    CapturedLog log;
    for (const auto& [run, expected] : cases) {
        run();
        EXPECT_EQ(takeCalls(), expected);
    }
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(JniBridge, TextArgumentsAreReleasedAfterTheCall) {
    // This thread runs no Java frame of its own, so a host string the bridge failed to
    // release would stay referenced for as long as the thread lives.
    GlobalPlatform::reportScore("T_MStars", 6);
    GlobalPlatform::openURL("https://example.org/a");
    GlobalPlatform::jumpToCommentArea();
    GlobalPlatform::share(-1, "1520");
    setJavaFlag("shareThrows", true);
    CapturedLog log;
    GlobalPlatform::share(-1, "1520");  // also when the host throws
    setJavaFlag("shareThrows", false);
    takeCalls();

    // One text each from reportScore, openURL and jumpToCommentArea, plus the share that succeeded
    // and the share that threw, makes five.
    EXPECT_EQ(callJavaInt("textsHandedOver"), 5);
    EXPECT_EQ(callJavaInt("textsStillHeld"), 0);
}

TEST_F(JniBridge, IntegerAnswersCrossUnchanged) {
    // Any non-zero answer counts as true. INT_MIN is 0x80000000, whose lower 24 bits are zero, so
    // an answer narrowed to 8 or 16 bits on the way would come out as false.
    for (const jint answer : {0, 1, -7, INT_MIN, INT_MAX}) {
        setJavaInt("zhAnswer", answer);
        setJavaInt("videoAnswer", answer);
        EXPECT_EQ(GlobalPlatform::isZh(), answer != 0) << answer;
        EXPECT_EQ(GlobalPlatform::isVedioAdReady(), answer != 0) << answer;
    }
}

TEST_F(JniBridge, MissingClassesAndMethodsAreLoggedOnceAndLeaveNoException) {
    struct Missing {
        const char* className;
        const char* name;
        const char* signature;
    };
    const Missing cases[] = {
        {"com/Tarnwick/tools/utils", "noSuchMethod", "()V"},
        {"com/Tarnwick/tools/utils", "isZh", "()Z"},  // right name, wrong signature
        {"com/Tarnwick/tools/utils", "isZh", "(I)I"},
        {"com/Tarnwick/tools/absent", "isZh", "()I"},
    };
    for (const Missing& c : cases) {
        CapturedLog log;
        // A failed JNI lookup leaves a Java exception pending, and few JNI functions may be called
        // until it is cleared. findStaticMethod has to clear it, log one line and return an empty
        // result.
        EXPECT_FALSE(host->findStaticMethod(c.className, c.name, c.signature));
        EXPECT_EQ(log.lines().size(), 1U) << c.className << "." << c.name << c.signature;
        ASSERT_FALSE(env->ExceptionCheck());
    }
    setJavaInt("zhAnswer", 1);
    EXPECT_TRUE(GlobalPlatform::isZh()) << "the JVM is still usable";
    EXPECT_EQ(takeCalls(), "isZh()");
}

TEST_F(JniBridge, AHostThatThrowsIsLoggedAndDoesNotFailTheCaller) {
    setJavaFlag("shareThrows", true);
    CapturedLog log;
    GlobalPlatform::share(0, "10");
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("IllegalStateException"), std::string::npos) << log.lines()[0];
    ASSERT_FALSE(env->ExceptionCheck());
    setJavaFlag("shareThrows", false);
    // The same call works once the flag is off. The record then holds one line, so the call that
    // threw was not recorded.
    GlobalPlatform::share(0, "10");
    EXPECT_EQ(takeCalls(), "share(" + GlobalPlatform::shareText("10") + ")");
}

TEST_F(JniBridge, VideoEventsSentByTheHostArriveInTheGame) {
    jintArray codes = env->NewIntArray(3);
    const jint values[] = {4, 5, 1};
    env->SetIntArrayRegion(codes, 0, 3, values);
    env->SetStaticObjectField(utils, env->GetStaticFieldID(utils, "eventsOnRewardAd", "[I"), codes);
    env->DeleteLocalRef(codes);

    GlobalPlatform::showVedioAd();  // the Java host calls callFunctionVideoEvent three times
    EXPECT_EQ(takeCalls(), "showRewardAd()");
    EXPECT_TRUE(events.empty()) << "they wait for the engine's thread";
    // The return value counts the callbacks delivered; they come out in the order in which the
    // host sent them.
    EXPECT_EQ(platform::deliverHostCallbacks(), 3U);
    EXPECT_EQ(events, (std::vector<std::int32_t>{4, 5, 1}));
}

TEST_F(JniBridge, AVideoEventFromAJavaThreadIsHandledOnTheEngineThread) {
    // The Java method has to return only after its thread has sent the event, because the queue is
    // emptied right afterwards and an event arriving later would be missed.
    callJava("sendVideoEventFromThread", "(I)V", 3);
    platform::deliverHostCallbacks();
    ASSERT_EQ(events, std::vector<std::int32_t>{3});
    EXPECT_EQ(threads[0], std::this_thread::get_id());
}

TEST_F(JniBridge, TheHostsExitDialogEndsTheGame) {
    callJava("confirmExit", "()V");
    EXPECT_EQ(quits, 0);
    platform::deliverHostCallbacks();
    EXPECT_EQ(quits, 1);
}

TEST_F(JniBridge, TextCrossesAsUnicodeBothWays) {
    GlobalPlatform::reportScore("\xE6\x98\x9F\xE6\x98\x9F \xF0\x9F\x8D\x8E", 3);  // 星星 🍎
    EXPECT_EQ(takeCalls(), "reportScore(\xE6\x98\x9F\xE6\x98\x9F \xF0\x9F\x8D\x8E,3)");

    const auto echo = host->findStaticMethod("com/Tarnwick/tools/utils", "echo",
                                             "(Ljava/lang/String;)Ljava/lang/String;");
    ASSERT_TRUE(echo);
    // The text with a zero byte is built with its length of 10, as a plain literal would end at
    // the zero. The lone FF byte and the two bytes of an unfinished three-byte character each come
    // back as one U+FFFD, encoded EF BF BD.
    const std::vector<std::pair<std::string, std::string>> texts = {
        {"", ""},
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x8E", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8D\x8E"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"bad\xFF", "bad\xEF\xBF\xBD"},  // malformed input becomes U+FFFD
        {"cut\xE6\x98", "cut\xEF\xBF\xBD"},
    };
    for (const auto& [sent, expected] : texts) {
        const std::array<platform::HostValue, 1> argument{sent};
        EXPECT_EQ(host->callString(*echo, argument), expected);
    }
}

TEST_F(JniBridge, BoolAndMissingStringAnswers) {
    const auto ready = host->findStaticMethod("com/Tarnwick/tools/utils", "isReady", "()Z");
    ASSERT_TRUE(ready);
    EXPECT_EQ(host->callBool(*ready), true);
    const auto nothing =
        host->findStaticMethod("com/Tarnwick/tools/utils", "nothing", "()Ljava/lang/String;");
    ASSERT_TRUE(nothing);
    CapturedLog log;
    // No string from the host is told apart from an empty one: here the result is empty and
    // logged, while the echo of "" above is a result holding empty text.
    EXPECT_FALSE(host->callString(*nothing));
    EXPECT_EQ(log.lines().size(), 1U);
}

TEST_F(JniBridge, AThreadTheJvmDoesNotKnowIsAttachedForItsCalls) {
    setJavaInt("zhAnswer", 1);
    bool zh = false;
    std::thread other([&] {
        zh = GlobalPlatform::isZh();
        GlobalPlatform::reportScore("T_MStars", 12);
    });
    other.join();
    EXPECT_TRUE(zh);
    EXPECT_EQ(takeCalls(), "isZh()\nreportScore(T_MStars,12)");
}

TEST_F(JniBridge, HostClassesCanBeFoundThroughAGivenClassLoader) {
    jclass loaderClass = env->FindClass("java/lang/ClassLoader");
    jobject loader = env->CallStaticObjectMethod(
        loaderClass,
        env->GetStaticMethodID(loaderClass, "getSystemClassLoader", "()Ljava/lang/ClassLoader;"));
    ASSERT_FALSE(env->ExceptionCheck());
    ASSERT_NE(loader, nullptr);
    platform::jni::JniHostCalls throughLoader(vm, loader);
    // Declared after throughLoader, so it is destroyed first and the host calls it refers to still
    // exist at that moment.
    platform::ScopedHostCalls install(throughLoader);
    GlobalPlatform::reportScore("T_MStars", 7);
    EXPECT_EQ(takeCalls(), "reportScore(T_MStars,7)");
    CapturedLog log;
    EXPECT_FALSE(throughLoader.findStaticMethod("com/Tarnwick/tools/absent", "isZh", "()I"));
    EXPECT_EQ(log.lines().size(), 1U);
    env->DeleteLocalRef(loader);
    env->DeleteLocalRef(loaderClass);
}

TEST_F(JniBridge, SomethingThatIsNoClassLoaderFallsBackToTheDefaultLookup) {
    jstring notALoader = env->NewStringUTF("not a loader");
    CapturedLog log;
    platform::jni::JniHostCalls fallback(vm, notALoader);
    EXPECT_EQ(log.lines().size(), 1U);
    platform::ScopedHostCalls install(fallback);
    GlobalPlatform::showExit();
    EXPECT_EQ(takeCalls(), "showExit()");
    env->DeleteLocalRef(notALoader);
}

// --- What checked JNI only warns about ---

TEST_F(JniBridge, TheFixtureHearsCheckedJniWarnings) {
    // Two faults made on purpose, each of a kind the JVM only prints a line about.
    jmethodID isZh = env->GetStaticMethodID(utils, "isZh", "()I");
    ASSERT_NE(isZh, nullptr);
    // Leaves the exception check out, so that the FindClass after it draws the warning.
    env->CallStaticIntMethod(utils, isZh);
    jclass unchecked = env->FindClass("java/lang/String");  // no exception check before it
    env->ExceptionCheck();
    env->DeleteLocalRef(unchecked);
    // take() also removes the expected warning, which would otherwise fail the test in TearDown.
    EXPECT_NE(JvmOutput::take().find("without checking exceptions"), std::string::npos);

    ASSERT_EQ(env->PushLocalFrame(4), 0);
    // Sixty-four live references far exceed the four the frame was opened for; PopLocalFrame then
    // frees them together.
    for (int i = 0; i < 64; ++i) {
        env->NewStringUTF("kept");
    }
    env->PopLocalFrame(nullptr);
    EXPECT_NE(JvmOutput::take().find("exceeds capacity"), std::string::npos);
    takeCalls();
}

TEST_F(JniBridge, ManyHostCallsLeaveNoLocalReferencesBehind) {
    const std::vector<std::function<void()>> operations = {
        [] { GlobalPlatform::playAd(true); },
        [] { GlobalPlatform::isZh(); },
        [] { GlobalPlatform::reportScore("T_MStars", 6); },
        [] { GlobalPlatform::isVedioAdReady(); },
        [] { GlobalPlatform::openURL("https://example.org/a"); },
        [] { GlobalPlatform::share(-1, "1520"); },
        [] { GlobalPlatform::showExit(); },
    };
    constexpr int kCalls = 100000;
    constexpr jint kFrame = 16;  // far fewer than one reference per call
    // Checked JNI warns as soon as a frame holds more references than it was given.
    ASSERT_EQ(env->PushLocalFrame(kFrame), 0);
    for (int i = 0; i < kCalls; ++i) {
        operations[static_cast<std::size_t>(i) % operations.size()]();
        if (i % 10000 == 9999) {
            callJava("reset", "()V");  // the Java host's record stays small
        }
    }
    env->PopLocalFrame(nullptr);
    EXPECT_EQ(JvmOutput::take(), "") << "references piled up in the caller's frame";

    // A host that throws on every call takes the error path each time.
    setJavaFlag("shareThrows", true);
    CapturedLog log;
    ASSERT_EQ(env->PushLocalFrame(kFrame), 0);
    for (int i = 0; i < kCalls / 10; ++i) {
        GlobalPlatform::share(-1, "1520");
    }
    env->PopLocalFrame(nullptr);
    setJavaFlag("shareThrows", false);
    EXPECT_EQ(log.lines().size(), static_cast<std::size_t>(kCalls / 10));
    EXPECT_EQ(JvmOutput::take(), "") << "references piled up on the error path";
    callJava("reset", "()V");
}

// --- Threads the bridge attached ---

TEST_F(JniBridge, ANativeThreadThatCallsTheHostEndsDetached) {
    jclass localClass = env->FindClass("java/lang/Thread");
    ASSERT_NE(localClass, nullptr);
    // Global: the other threads use it too.
    auto threadClass = static_cast<jclass>(env->NewGlobalRef(localClass));
    env->DeleteLocalRef(localClass);
    jmethodID activeCount = env->GetStaticMethodID(threadClass, "activeCount", "()I");
    ASSERT_NE(activeCount, nullptr);
    // Java threads of this thread's group: a native thread attached without a group joins it.
    const auto javaThreads = [&](JNIEnv* on) {
        const jint count = on->CallStaticIntMethod(threadClass, activeCount);
        return on->ExceptionCheck() ? -1 : count;
    };
    const jint before = javaThreads(env);

    constexpr int kThreads = 20;
    for (int t = 0; t < kThreads; ++t) {
        // JNI_OK is 0 and JNI_EDETACHED is -2, so -1 cannot pass for either expected answer if the
        // worker did not get that far.
        jint beforeCall = -1;
        jint afterCall = -1;
        jint whileAttached = -1;
        std::thread worker([&] {
            void* raw = nullptr;
            beforeCall = vm->GetEnv(&raw, JNI_VERSION_1_6);
            GlobalPlatform::isZh();
            GlobalPlatform::reportScore("T_MStars", t);
            // The attachment made for isZh outlives both calls, so GetEnv now succeeds without
            // attaching anything itself.
            afterCall = vm->GetEnv(&raw, JNI_VERSION_1_6);
            if (afterCall == JNI_OK) {
                whileAttached = javaThreads(static_cast<JNIEnv*>(raw));
            }
        });
        worker.join();
        ASSERT_EQ(beforeCall, JNI_EDETACHED) << "thread " << t;
        ASSERT_EQ(afterCall, JNI_OK) << "the bridge did not attach thread " << t;
        EXPECT_EQ(whileAttached, before + 1) << "thread " << t;
        // join returns after the worker has fully ended, thread-local destructors included, so the
        // detaching has to be complete by then and the count back at its start value.
        ASSERT_EQ(javaThreads(env), before) << "thread " << t << " ended still attached";
    }
    takeCalls();
    env->DeleteGlobalRef(threadClass);
}

}  // namespace

#else

// Without a JDK the suite still shows up in the results, as skipped, instead of vanishing from
// them.
TEST(JniBridge, NeedsAJdk) {
    GTEST_SKIP() << "no JDK was found when this was built";
}

#endif
