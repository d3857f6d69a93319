/*
 * Checks how host calls are typed: signature text is parsed into parameter and result types, a
 * method is looked up by class, name and signature, and a call goes out only when its arguments
 * and the expected result fit. Methods are registered on a FakeHost, then looked up and called,
 * and the outcome is read from the recorded calls and the captured log. The last two tests work on
 * the process-wide installed host instead and leave that slot empty.
 */
#include "platform/HostCalls.h"

#include <gtest/gtest.h>

#include <array>

#include "tests/support/FakeHost.h"

namespace {

using platform::HostResult;
using platform::HostSignature;
using platform::HostType;
using platform::HostValue;
using testing_support::CapturedLog;
using testing_support::FakeHost;

struct SignatureCase {
    const char* text;
    bool valid;
    // Compared only when valid is true, so the rejected rows can leave the types empty.
    std::vector<HostType> parameters;
    HostType result;
};

class SignatureParsing : public ::testing::TestWithParam<SignatureCase> {};

TEST_P(SignatureParsing, ReadsTheBridgeTypesOnly) {
    const SignatureCase& c = GetParam();
    const auto parsed = HostSignature::parse(c.text);
    ASSERT_EQ(parsed.has_value(), c.valid) << c.text;
    if (c.valid) {
        EXPECT_EQ(parsed->parameters, c.parameters);
        EXPECT_EQ(parsed->result, c.result);
    }
}

// One text becomes a list and a result: (Ljava/lang/String;I)V reads as String, Int, then Void.
// The rejected rows break the rules in different ways, such as void as a parameter, a type the
// bridge lacks (J), text after the result, an unclosed list or a class name without its semicolon.
INSTANTIATE_TEST_SUITE_P(
    Signatures, SignatureParsing,
    ::testing::Values(
        SignatureCase{"()V", true, {}, HostType::Void},
        SignatureCase{"(Z)V", true, {HostType::Bool}, HostType::Void},
        SignatureCase{"()I", true, {}, HostType::Int},
        SignatureCase{
            "(Ljava/lang/String;I)V", true, {HostType::String, HostType::Int}, HostType::Void},
        SignatureCase{
            "(Ljava/lang/String;)Ljava/lang/String;", true, {HostType::String}, HostType::String},
        SignatureCase{"()Z", true, {}, HostType::Bool}, SignatureCase{"", false, {}, {}},
        SignatureCase{"V", false, {}, {}}, SignatureCase{"()", false, {}, {}},
        SignatureCase{"(V)V", false, {}, {}}, SignatureCase{"(J)V", false, {}, {}},
        SignatureCase{"()VV", false, {}, {}}, SignatureCase{"(I", false, {}, {}},
        SignatureCase{"(Ljava/lang/String)V", false, {}, {}},
        SignatureCase{"(Ljava/lang/Object;)V", false, {}, {}}));

TEST(HostSignature, AcceptsOnlyArgumentsOfTheDeclaredKindsAndCount) {
    const auto signature = *HostSignature::parse("(Ljava/lang/String;I)V");
    const std::array<HostValue, 2> fitting{std::string("T_MStars"), std::int32_t{6}};
    const std::array<HostValue, 2> swapped{std::int32_t{6}, std::string("T_MStars")};
    const std::array<HostValue, 1> tooFew{std::string("T_MStars")};
    // A bool is not taken for an int, although C++ would convert it silently.
    const std::array<HostValue, 2> boolForInt{std::string("T_MStars"), true};
    EXPECT_TRUE(signature.accepts(fitting));
    EXPECT_FALSE(signature.accepts(swapped));
    EXPECT_FALSE(signature.accepts(tooFew));
    EXPECT_FALSE(signature.accepts(boolForInt));
}

class HostCallsFixture : public ::testing::Test {
protected:
    FakeHost host;
    CapturedLog log;
};

TEST_F(HostCallsFixture, CallsWhoseTypesDoNotFitAreRefusedAndLoggedOnce) {
    host.addMethod("isZh", "()I", HostResult{std::int32_t{1}});
    host.addMethod("share", "(Ljava/lang/String;)V");
    const auto isZh = host.findStaticMethod(FakeHost::kHostClass, "isZh", "()I");
    const auto share =
        host.findStaticMethod(FakeHost::kHostClass, "share", "(Ljava/lang/String;)V");
    ASSERT_TRUE(isZh && share);

    EXPECT_FALSE(host.callVoid(*isZh));  // an int method called for no result
    EXPECT_FALSE(host.callString(*isZh).has_value());
    const std::array<HostValue, 1> number{std::int32_t{3}};
    EXPECT_FALSE(host.callVoid(*share, number));  // an int where text belongs
    EXPECT_TRUE(host.calls().empty()) << "nothing that does not fit may reach the host";
    EXPECT_EQ(log.lines().size(), 3U);

    EXPECT_EQ(host.callInt(*isZh), 1);
    const std::array<HostValue, 1> text{std::string("hello")};
    EXPECT_TRUE(host.callVoid(*share, text));
    EXPECT_EQ(host.calls().size(), 2U);
}

// The signatures fit here and only the answers do not: text for an int, an int for a bool and
// nothing for a string. The 1 is not turned into true, and each mismatch adds one log line.
TEST_F(HostCallsFixture, AnAnswerOfTheWrongTypeBecomesNoAnswer) {
    host.addMethod("isZh", "()I", HostResult{std::string("yes")});
    host.addMethod("isReady", "()Z", HostResult{std::int32_t{1}});
    host.addMethod("name", "()Ljava/lang/String;", HostResult{});
    EXPECT_FALSE(host.callInt(*host.findStaticMethod(FakeHost::kHostClass, "isZh", "()I")));
    EXPECT_FALSE(host.callBool(*host.findStaticMethod(FakeHost::kHostClass, "isReady", "()Z")));
    EXPECT_FALSE(host.callString(
        *host.findStaticMethod(FakeHost::kHostClass, "name", "()Ljava/lang/String;")));
    EXPECT_EQ(log.lines().size(), 3U);
}

// The method is registered under this very signature, so only parsing can turn it down. The empty
// lookup list shows that this happens before the host is consulted.
TEST_F(HostCallsFixture, AnUnreadableSignatureIsAMissingMethodWithoutAsking) {
    host.addMethod("weird", "(J)V");
    EXPECT_FALSE(host.findStaticMethod(FakeHost::kHostClass, "weird", "(J)V"));
    EXPECT_TRUE(host.lookups().empty());
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("weird(J)V"), std::string::npos);
}

TEST_F(HostCallsFixture, WithoutAnInstalledHostEveryMethodIsMissingAndLogged) {
    // Installing returns the host that was there before, so this line both empties the slot and
    // proves it was empty.
    ASSERT_EQ(platform::installHostCalls(nullptr), nullptr) << "a test leaked its host";
    EXPECT_FALSE(platform::hostCalls().findStaticMethod("com/Tarnwick/tools/utils", "isZh", "()I"));
    ASSERT_EQ(log.lines().size(), 1U);
    EXPECT_NE(log.lines()[0].find("isZh()I"), std::string::npos);
}

TEST_F(HostCallsFixture, AScopedHostPutsThePreviousOneBack) {
    FakeHost inner;
    {
        platform::ScopedHostCalls outerScope(host);
        {
            platform::ScopedHostCalls innerScope(inner);
            EXPECT_EQ(&platform::hostCalls(), &inner);
        }
        EXPECT_EQ(&platform::hostCalls(), &host);
    }
    // Null here means the outer scope put back the empty slot it had found, not just that the
    // inner one restored its predecessor.
    EXPECT_EQ(platform::installHostCalls(nullptr), nullptr);
}

}  // namespace
