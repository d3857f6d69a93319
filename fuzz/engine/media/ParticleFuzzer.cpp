// Any text as a particle file: the reader either gives a config or one error line, never
// both; a config read must run as an emitter for a few seconds of frames without ever
// holding more particles than it allows.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/Ref.h"
#include "engine/media/EffectsRandom.h"
#include "engine/media/ParticleConfig.h"
#include "engine/media/ParticleSystem.h"
#include "fuzz/engine/FuzzSupport.h"

using fuzzsupport::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzsupport::quietLog();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto config = engine::parseParticleFile(text, "fuzz.plist", error);
    require(config.has_value() == error.empty());
    if (config) {
        engine::seedEffectsRandom(size);
        engine::RefPtr<engine::ParticleSystem> system(
            engine::ParticleSystem::createWithConfig(*config));
        require(system != nullptr);
        for (float dt : {0.0f, 1.0f / 60.0f, 0.5f, 1.0f / 60.0f, 3.0f, 1.0f / 30.0f}) {
            system->update(dt);
            require(system->getParticleCount() <=
                    static_cast<std::size_t>(std::max(0, config->totalParticles)));
        }
        system->stopSystem();
        system->update(1.0f / 60.0f);
        require(!system->isActive());
    }
    engine::drainAutoreleasePool();
    return 0;
}
