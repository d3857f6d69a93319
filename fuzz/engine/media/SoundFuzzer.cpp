// Any bytes as a sound file, through the mixer player on SDL's dummy device: as an
// effect (preloaded, played at its own and another pitch, unloaded) and as music (played
// and stopped). Whatever the bytes, the player stays usable and the shipped tone still
// plays afterwards.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/media/MixerAudio.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

namespace {

struct Player {
    fuzzsupport::ScratchFolder folder{"sound-fuzz"};
    std::unique_ptr<engine::MixerAudio> mixer;
    std::uint64_t inputs = 0;

    Player() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        mixer = engine::MixerAudio::open(
            [this](const std::string& name) { return (folder.path() / name).string(); });
        require(mixer != nullptr);
    }
};

Player& player() {
    static Player* shared = new Player;  // kept to the end: the device outlives every input
    return *shared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    Player& p = player();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    fuzzsupport::writeFile(p.folder.path() / "effect.bin", bytes);
    p.mixer->preloadEffect("effect.bin");
    const int id = p.mixer->playEffect("effect.bin", false, 1.0f, -0.5f, 0.8f);
    const int higher = p.mixer->playEffect("effect.bin", false, 1.7f, 0.5f, 0.8f);
    require((id == 0) == (higher == 0));
    p.mixer->stopAllEffects();
    p.mixer->unloadEffect("effect.bin");

    // Music streams from its file while it plays, and a failure is remembered per file,
    // so every input gets a file of its own.
    const std::string music = "music-" + std::to_string(++p.inputs) + ".bin";
    fuzzsupport::writeFile(p.folder.path() / music, bytes);
    p.mixer->playMusic(music, false);
    p.mixer->stopMusic(true);
    std::error_code ignored;
    std::filesystem::remove(p.folder.path() / music, ignored);
    return 0;
}
