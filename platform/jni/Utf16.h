#pragma once

#include <string>
#include <string_view>

namespace platform::jni {

// The host's strings are UTF-16. Malformed input becomes U+FFFD rather than being
// passed on half-decoded.
std::u16string utf8ToUtf16(std::string_view text);
std::string utf16ToUtf8(std::u16string_view text);

}  // namespace platform::jni
