// Feeds any text to the UI layout loader. A text the checker accepts must build a tree;
// the tree is then cloned (every node kind a layout makes can be copied) and looked up by
// name, and everything is released again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/core/Ref.h"
#include "engine/ui/LayoutReader.h"

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::size_t countNodes(const engine::Node* node) {
    std::size_t count = 1;
    for (const engine::Node* child : node->getChildren()) {
        count += countNodes(child);
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::setLogSink([](engine::LogLevel, std::string_view, std::string_view) {});
        return true;
    }();
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string error = engine::ui::findLayoutError(text);
    engine::ui::Widget* root = engine::ui::loadLayoutFromText(text, "fuzz.csb");
    check((root != nullptr) == error.empty());
    if (root != nullptr) {
        engine::ui::Widget* copy = root->clone();
        check(copy != nullptr);
        check(countNodes(copy) == countNodes(root));
        check(engine::ui::findChildByName(copy, copy->getName()) == copy);
    }
    engine::drainAutoreleasePool();
    return 0;
}
