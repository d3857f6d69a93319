#include "engine/media/ParticleConfig.h"

#include <json/json.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <memory>
#include <sstream>

namespace engine {

namespace {

constexpr const char* kFormat = "orchard-particles-1";
constexpr int kMaxParticles = 10000;
constexpr double kLarge = 1e6;

class ConfigReader {
public:
    ConfigReader(const Json::Value& root, const std::string& fileName)
        : root_(root), fileName_(fileName) {}

    bool fail(const std::string& field, const std::string& why) {
        if (error_.empty()) {
            error_ = "particle file \"" + fileName_ + "\" rejected: " + field + ": " + why;
        }
        return false;
    }
    const std::string& error() const { return error_; }

    bool number(const char* key, float& out, double low, double high, bool required = false) {
        if (!root_.isMember(key)) {
            return !required || fail(key, "missing");
        }
        const Json::Value& value = root_[key];
        if (!value.isNumeric()) {
            return fail(key, "must be a number");
        }
        return inRange(key, value.asDouble(), low, high, out);
    }

    bool inRange(const std::string& field, double number, double low, double high, float& out) {
        if (!std::isfinite(number) || number < low || number > high) {
            std::ostringstream range;
            range << "must lie between " << low << " and " << high;
            return fail(field, range.str());
        }
        out = static_cast<float>(number);
        return true;
    }

    bool numbers(const char* key, std::initializer_list<float*> out, double low, double high) {
        if (!root_.isMember(key)) {
            return true;
        }
        const Json::Value& value = root_[key];
        if (!value.isArray() || value.size() != out.size()) {
            return fail(key, "must be an array of " + std::to_string(out.size()) + " numbers");
        }
        Json::ArrayIndex i = 0;
        for (float* target : out) {
            const Json::Value& item = value[i];
            const std::string field = std::string(key) + "[" + std::to_string(i) + "]";
            if (!item.isNumeric()) {
                return fail(field, "must be a number");
            }
            if (!inRange(field, item.asDouble(), low, high, *target)) {
                return false;
            }
            ++i;
        }
        return true;
    }

    bool color(const char* key, ParticleColor& out) {
        return numbers(key, {&out.r, &out.g, &out.b, &out.a}, 0.0, 255.0);
    }

    bool read(ParticleConfig& config) {
        if (!root_.isObject()) {
            return fail("root", "must be an object");
        }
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
        if (!root_.isMember("format")) {
            return fail("format", "missing");
        }
        if (!root_["format"].isString() || root_["format"].asString() != kFormat) {
            return fail("format", "must be \"" + std::string(kFormat) + "\"");
        }
        for (const std::string& key : root_.getMemberNames()) {
            if (std::none_of(std::begin(kKeys), std::end(kKeys),
                             [&](const char* known) { return key == known; })) {
                return fail(key, "unknown field");
            }
        }
        if (root_.isMember("texture")) {
            if (!root_["texture"].isString()) {
                return fail("texture", "must be a string");
            }
            config.texture = root_["texture"].asString();
        }
        if (root_.isMember("blend")) {
            const Json::Value& blend = root_["blend"];
            if (blend.isString() && blend.asString() == "normal") {
                config.blend = ParticleBlend::Normal;
            } else if (blend.isString() && blend.asString() == "additive") {
                config.blend = ParticleBlend::Additive;
            } else {
                return fail("blend", "must be \"normal\" or \"additive\"");
            }
        }
        if (!root_.isMember("totalParticles")) {
            return fail("totalParticles", "missing");
        }
        const Json::Value& total = root_["totalParticles"];
        if (!total.isInt() || total.asInt() < 1 || total.asInt() > kMaxParticles) {
            return fail("totalParticles",
                        "must be an integer between 1 and " + std::to_string(kMaxParticles));
        }
        config.totalParticles = total.asInt();
        if (!number("life", config.life, 0.001, kLarge, true) ||
            !number("lifeVariance", config.lifeVariance, 0.0, kLarge)) {
            return false;
        }
        config.emissionRate = static_cast<float>(config.totalParticles) / config.life;
        if (!number("emissionRate", config.emissionRate, 0.0, kLarge) ||
            !number("duration", config.duration, -1.0, kLarge)) {
            return false;
        }
        if (config.duration < 0.0f && config.duration != -1.0f) {
            return fail("duration", "must be -1 (for ever) or at least 0");
        }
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
        if (config.endSize < 0.0f && config.endSize != -1.0f) {
            return fail("endSize", "must be -1 (the start size) or at least 0");
        }
        if (root_.isMember("autoRemoveOnFinish")) {
            if (!root_["autoRemoveOnFinish"].isBool()) {
                return fail("autoRemoveOnFinish", "must be true or false");
            }
            config.autoRemoveOnFinish = root_["autoRemoveOnFinish"].asBool();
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
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> json(builder.newCharReader());
    Json::Value root;
    std::string jsonError;
    if (!json->parse(text.data(), text.data() + text.size(), &root, &jsonError)) {
        std::string line;
        for (char c : jsonError) {
            const char shown = (c == '\n' || c == '*') ? ' ' : c;
            if (shown != ' ' || (!line.empty() && line.back() != ' ')) {
                line.push_back(shown);
            }
        }
        while (!line.empty() && line.back() == ' ') {
            line.pop_back();
        }
        error = "particle file \"" + fileName + "\" rejected: not JSON: " + line;
        return std::nullopt;
    }
    ParticleConfig config;
    ConfigReader reader(root, fileName);
    if (!reader.read(config)) {
        error = reader.error();
        return std::nullopt;
    }
    error.clear();
    return config;
}

}  // namespace engine
