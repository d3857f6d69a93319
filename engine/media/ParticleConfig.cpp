/*
 * Turns the JSON text of a particle file into a ParticleConfig, or into one error message. The
 * text is parsed first; ConfigReader then checks the root object, its format and its field names
 * before it reads the values in a fixed order, stopping at the first fault. Values are written
 * straight into the config as they are accepted, so an absent optional field leaves what was
 * there, and the half-filled config of a rejected file is thrown away.
 */
#include "engine/media/ParticleConfig.h"

#include <json/value.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <utility>

#include "engine/store/JsonReader.h"

namespace engine {

namespace {

constexpr const char* kFormat = "orchard-particles-1";
constexpr int kMaxParticles = 10000;
// The widest magnitude accepted for the float fields. It is exact as a float, so the bound itself
// survives the narrowing.
constexpr double kLarge = 1e6;

// Checks one parsed document. It keeps a reference to the root, so the parsed value must outlive
// the reader. The checks return true to go on and false once an error is recorded, which lets
// read() chain them with ||.
class ConfigReader {
public:
    ConfigReader(const Json::Value& root, const std::string& fileName)
        : root_(root), fileName_(fileName) {}

    // The result is false in every case, so a check can record its reason and give up in one
    // return statement. The first message wins; a later one does not replace it.
    bool fail(const std::string& field, const std::string& why) {
        if (error_.empty()) {
            error_ = "particle file \"" + fileName_ + "\" rejected: " + field + ": " + why;
        }
        return false;
    }
    const std::string& error() const { return error_; }

    bool number(const char* key, float& out, double low, double high, bool required = false) {
        const Json::Value* value = json::member(root_, key);
        // An absent optional field is a success that leaves out as it was, while an absent
        // required one is a fault.
        if (value == nullptr) {
            return !required || fail(key, "missing");
        }
        return inRange(key, *value, low, high, out);
    }

    bool inRange(const std::string& field, const Json::Value& value, double low, double high,
                 float& out) {
        const std::optional<double> number = json::toNumber(value);
        if (!number) {
            return fail(field, "must be a number");
        }
        // Both bounds are inclusive and are tested on the double, before narrowing, so rounding
        // cannot carry a value across them: 1000000.01 is refused, although as a float it would
        // become 1000000.
        if (*number < low || *number > high) {
            std::ostringstream range;
            range << "must lie between " << low << " and " << high;
            return fail(field, range.str());
        }
        out = static_cast<float>(*number);
        return true;
    }

    bool numbers(const char* key, std::initializer_list<float*> out, double low, double high) {
        const Json::Value* value = json::member(root_, key);
        if (value == nullptr) {
            return true;
        }
        // The length must match the number of targets: a colour written as [255, 128, 0] is
        // refused, since its alpha is expected too.
        if (!value->isArray() || value->size() != out.size()) {
            return fail(key, "must be an array of " + std::to_string(out.size()) + " numbers");
        }
        Json::ArrayIndex i = 0;
        for (float* target : out) {
            // Targets are written one at a time, so a fault at index 2 leaves the first two
            // already changed. The caller must then drop the config, as parseParticleFile does.
            // The index goes into the field's path, so the message names the element.
            if (!inRange(json::path(key, i), (*value)[i], low, high, *target)) {
                return false;
            }
            ++i;
        }
        return true;
    }

    bool color(const char* key, ParticleColor& out) {
        // The same range serves colours and their variances. Fractions are accepted, as the parts
        // are read as floats.
        return numbers(key, {&out.r, &out.g, &out.b, &out.a}, 0.0, 255.0);
    }

    bool read(ParticleConfig& config) {
        if (!root_.isObject()) {
            return fail("root", "must be an object");
        }
        // The complete list of accepted fields. One that is read below but not listed here would
        // make each file that uses it fail as unknown.
        static const char* const kKeys[] = {"format",
                                            "texture",
                                            "blend",
                                            "totalParticles",
                                            "emissionRate",
                                            "duration",
                                            "life",
                                            "lifeVariance",
                                            "speed",
                                            "speedVariance",
                                            "angle",
                                            "angleVariance",
                                            "gravity",
                                            "radialAcceleration",
                                            "radialAccelerationVariance",
                                            "tangentialAcceleration",
                                            "tangentialAccelerationVariance",
                                            "startSize",
                                            "startSizeVariance",
                                            "endSize",
                                            "endSizeVariance",
                                            "startSpin",
                                            "startSpinVariance",
                                            "endSpin",
                                            "endSpinVariance",
                                            "startColor",
                                            "startColorVariance",
                                            "endColor",
                                            "endColorVariance",
                                            "positionVariance",
                                            "autoRemoveOnFinish"};
        // The format first: an atlas under a ".plist" name is told apart by it.
        const Json::Value* format = json::member(root_, "format");
        if (format == nullptr) {
            return fail("format", "missing");
        }
        // An empty optional is unequal to any text, so a format that toString cannot turn into a
        // string is refused here as well.
        if (json::toString(*format) != kFormat) {
            return fail("format", "must be \"" + std::string(kFormat) + "\"");
        }
        // Refusing unknown names brings a misspelt field to light: "lifeVarience" would otherwise
        // be ignored and the default used in silence.
        for (const std::string& key : root_.getMemberNames()) {
            if (std::none_of(std::begin(kKeys), std::end(kKeys),
                             [&](const char* known) { return key == known; })) {
                return fail(key, "unknown field");
            }
        }
        if (const Json::Value* texture = json::member(root_, "texture")) {
            std::optional<std::string> name = json::toString(*texture);
            if (!name) {
                return fail("texture", "must be a string");
            }
            config.texture = std::move(*name);
        }
        if (const Json::Value* value = json::member(root_, "blend")) {
            const std::optional<std::string> blend = json::toString(*value);
            // The words must match exactly, so "Normal" is refused, as is a value that is not a
            // string.
            if (blend == "normal") {
                config.blend = ParticleBlend::Normal;
            } else if (blend == "additive") {
                config.blend = ParticleBlend::Additive;
            } else {
                return fail("blend", "must be \"normal\" or \"additive\"");
            }
        }
        const Json::Value* total = json::member(root_, "totalParticles");
        if (total == nullptr) {
            return fail("totalParticles", "missing");
        }
        const std::optional<int> count = json::toInt(*total);
        if (!count || *count < 1 || *count > kMaxParticles) {
            return fail("totalParticles",
                        "must be an integer between 1 and " + std::to_string(kMaxParticles));
        }
        config.totalParticles = *count;
        // life is required and at least 0.001 because the emission rate below divides by it.
        if (!number("life", config.life, 0.001, kLarge, true) ||
            !number("lifeVariance", config.lifeVariance, 0.0, kLarge)) {
            return false;
        }
        // The default rate replaces the whole set of particles once per lifetime: 200 particles
        // with a life of 4 give 50. This must come after totalParticles and life are read, and
        // before emissionRate, which overwrites it when the file has one.
        config.emissionRate = static_cast<float>(config.totalParticles) / config.life;
        if (!number("emissionRate", config.emissionRate, 0.0, kLarge) ||
            !number("duration", config.duration, -1.0, kLarge)) {
            return false;
        }
        // The range check above admits everything from -1 up, so a value such as -0.5 gets this
        // far and is refused here. -1 is exact as a float, which makes the equality test reliable.
        if (config.duration < 0.0f && config.duration != -1.0f) {
            return fail("duration", "must be -1 (for ever) or at least 0");
        }
        // The chain stops at the first field that fails, so that is the one reported. Variances
        // must not be negative, while speeds, angles, accelerations and spins may be.
        if (!number("speed", config.speed, -kLarge, kLarge) ||
            !number("speedVariance", config.speedVariance, 0.0, kLarge) ||
            !number("angle", config.angle, -kLarge, kLarge) ||
            !number("angleVariance", config.angleVariance, 0.0, kLarge) ||
            !numbers("gravity", {&config.gravity.x, &config.gravity.y}, -kLarge, kLarge) ||
            !number("radialAcceleration", config.radialAcceleration, -kLarge, kLarge) ||
            !number("radialAccelerationVariance", config.radialAccelerationVariance, 0.0, kLarge) ||
            !number("tangentialAcceleration", config.tangentialAcceleration, -kLarge, kLarge) ||
            !number("tangentialAccelerationVariance", config.tangentialAccelerationVariance, 0.0,
                    kLarge) ||
            !number("startSize", config.startSize, 0.0, kLarge) ||
            !number("startSizeVariance", config.startSizeVariance, 0.0, kLarge) ||
            !number("endSize", config.endSize, -1.0, kLarge) ||
            !number("endSizeVariance", config.endSizeVariance, 0.0, kLarge) ||
            !number("startSpin", config.startSpin, -kLarge, kLarge) ||
            !number("startSpinVariance", config.startSpinVariance, 0.0, kLarge) ||
            !number("endSpin", config.endSpin, -kLarge, kLarge) ||
            !number("endSpinVariance", config.endSpinVariance, 0.0, kLarge) ||
            !color("startColor", config.startColor) ||
            !color("startColorVariance", config.startColorVariance) ||
            !color("endColor", config.endColor) ||
            !color("endColorVariance", config.endColorVariance) ||
            !numbers("positionVariance", {&config.positionVariance.x, &config.positionVariance.y},
                     0.0, kLarge)) {
            return false;
        }
        // The same second step as for duration: 0 and -1 pass, -0.5 does not.
        if (config.endSize < 0.0f && config.endSize != -1.0f) {
            return fail("endSize", "must be -1 (the start size) or at least 0");
        }
        if (const Json::Value* value = json::member(root_, "autoRemoveOnFinish")) {
            const std::optional<bool> flag = json::toBool(*value);
            if (!flag) {
                return fail("autoRemoveOnFinish", "must be true or false");
            }
            config.autoRemoveOnFinish = *flag;
        }
        return true;
    }

private:
    const Json::Value& root_;
    std::string fileName_;
    std::string error_;
};

}  // namespace

std::optional<ParticleConfig> parseParticleFile(const std::string& text,
                                                const std::string& fileName, std::string& error) {
    json::Fault fault;
    const std::optional<Json::Value> root = json::parse(text, json::Limits{}, fault);
    if (!root) {
        // Text over a limit may still be proper JSON, so that fault is reported by its detail
        // alone, without the "not JSON" prefix.
        error = "particle file \"" + fileName + "\" rejected: " +
                (fault.kind == json::Fault::Kind::TooLarge ? fault.detail
                                                           : "not JSON: " + fault.detail);
        return std::nullopt;
    }
    // Starts with the defaults of ParticleConfig, which an omitted field keeps, apart from
    // emissionRate, which is derived.
    ParticleConfig config;
    ConfigReader reader(*root, fileName);
    if (!reader.read(config)) {
        error = reader.error();
        return std::nullopt;
    }
    // Clears any message left from an earlier call, so after a success error is empty.
    error.clear();
    return config;
}

}  // namespace engine
