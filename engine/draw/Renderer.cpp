/*
 * Draws filled rectangles and tinted pictures, given in scene units, into a window or an offscreen
 * surface through SDL, and blends into the pixels directly where it can reach them. beginFrame
 * fixes the viewport and scale; fillRect and drawTexture then either draw at once or, when only
 * changes are drawn, record commands that endFrame compares with the last drawn frame and replays
 * inside the changed rectangles. SDL queues its draws while direct blends write immediately, so
 * queued_ must be set after SDL draws and flushed before a blend. Scaled and tinted copies are
 * reused through a cache with a byte budget.
 */
#include "engine/draw/Renderer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/draw/PixelOps.h"
#include "engine/draw/Texture.h"

namespace engine {
namespace {

constexpr std::string_view kTag = "draw";
// Below this much drift over the whole box a transform counts as axis-aligned.
constexpr float kAlignedTolerancePixels = 0.01f;
// Longest side, in pixels, of a copy made at its drawn size. Larger draws are sampled from a copy
// of the source's own size or left to SDL.
constexpr int kMaxPreparedSide = 4096;
// Drawing only changes, the uploads and copies of destroyed pictures are let go of once in
// this many frames.
constexpr std::uint64_t kPruneEveryFrames = 30;

bool isWhiteOpaque(Color4B c) {
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

SDL_Color toSdl(Color4B c) {
    return {c.r, c.g, c.b, c.a};
}

// The source rectangle in whole pixels, cut to the texture; empty when nothing is left.
SDL_Rect sourcePixels(const Rect& source, int textureWidth, int textureHeight) {
    // Both edges are rounded, not the width, so neighbouring source rectangles share a border: 1.4
    // to 3.6 becomes 1 to 4, three pixels wide. The clamp keeps a rectangle that hangs over the
    // texture inside it, and one wholly outside ends up with no width or height.
    const int x0 = std::clamp(static_cast<int>(std::lround(source.minX())), 0, textureWidth);
    const int y0 = std::clamp(static_cast<int>(std::lround(source.minY())), 0, textureHeight);
    const int x1 = std::clamp(static_cast<int>(std::lround(source.maxX())), 0, textureWidth);
    const int y1 = std::clamp(static_cast<int>(std::lround(source.maxY())), 0, textureHeight);
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

// Folds the key's values one after another into a single hash, the order mattering, so swapped
// values such as width and height give different results. A value added to the key to tell copies
// apart belongs here too, or entries that differ only in it will share a bucket.
std::size_t Renderer::PreparedKeyHash::operator()(const PreparedKey& key) const {
    std::size_t h = std::hash<std::uint64_t>()(key.texture);
    auto mix = [&h](std::uint64_t v) {
        h ^= std::hash<std::uint64_t>()(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    };
    mix(key.version);
    // Two 32-bit values travel in one 64-bit word. The step through uint32_t stops a negative y
    // from spreading its sign bits over x in the upper half.
    mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.x)) << 32) |
        static_cast<std::uint32_t>(key.y));
    mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.w)) << 32) |
        static_cast<std::uint32_t>(key.h));
    mix((static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.width)) << 32) |
        static_cast<std::uint32_t>(key.height));
    mix(key.tint);
    return h;
}

// The software renderer draws straight into surface_, so the surface is stored in the object first
// and has to outlive the SDL renderer. Either failure is logged and gives nullptr.
std::unique_ptr<Renderer> Renderer::createOffscreen(int widthPixels, int heightPixels) {
    SurfacePtr surface = createSurface(widthPixels, heightPixels);
    if (!surface) {
        log(LogLevel::Error, kTag,
            "cannot make an offscreen target of " + std::to_string(widthPixels) + " x " +
                std::to_string(heightPixels) + " pixels");
        return nullptr;
    }
    auto renderer = std::make_unique<Renderer>(ConstructionKey{});
    renderer->surface_ = std::move(surface);
    renderer->renderer_.reset(SDL_CreateSoftwareRenderer(renderer->surface_.get()));
    if (!renderer->renderer_) {
        log(LogLevel::Error, kTag,
            std::string("cannot make a software renderer: ") + SDL_GetError());
        return nullptr;
    }
    return renderer->finishSetUp() ? std::move(renderer) : nullptr;
}

std::unique_ptr<Renderer> Renderer::createForWindow(SDL_Window* window, bool preferAccelerated,
                                                    bool vsync) {
    if (window == nullptr) {
        log(LogLevel::Error, kTag, "no window to draw into");
        return nullptr;
    }
    auto renderer = std::make_unique<Renderer>(ConstructionKey{});
    renderer->window_ = window;
    // Applies to the accelerated attempt; the software fallback below is created without it.
    const Uint32 sync = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    if (preferAccelerated) {
        // Flat pictures in drawing order need no depth buffer (SDL asks for one by
        // default): without it a second full-size buffer is neither kept nor cleared.
        int depth = 0;
        // The attribute is global to SDL, so the old value is put back after the renderer exists,
        // but only if it could be read; otherwise a made-up depth would leak into later GL
        // contexts.
        const bool depthKnown = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depth) == 0;
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        renderer->renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | sync));
        if (depthKnown) {
            SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth);
        }
    }
    // Reached when acceleration was not wanted or when it could not be had: a failed attempt
    // leaves renderer_ null and falls through to here.
    if (!renderer->renderer_) {
        // Else SDL makes a hidden OpenGL context first, to see whether the window's pixels
        // would reach the screen faster through it: with a CPU rasteriser that costs as
        // much time and memory as the GPU path itself, and it is a no. (The environment's
        // SDL_FRAMEBUFFER_ACCELERATION still decides when set.)
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
        renderer->renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE));
    }
    if (!renderer->renderer_) {
        log(LogLevel::Error, kTag,
            std::string("cannot make a renderer for the window: ") + SDL_GetError());
        return nullptr;
    }
    return renderer->finishSetUp() ? std::move(renderer) : nullptr;
}

// Needs renderer_ and either surface_ or window_ to be set already, as the choice of drawing path
// follows from them. It yields false only when SDL cannot describe the renderer, and the caller
// then drops the whole object.
bool Renderer::finishSetUp() {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_.get(), &info) != 0) {
        log(LogLevel::Error, kTag, std::string("cannot query the renderer: ") + SDL_GetError());
        return false;
    }
    accelerated_ =
        (info.flags & SDL_RENDERER_ACCELERATED) != 0 && std::string_view(info.name) != "software";
    if (std::string_view(info.name).starts_with("opengl")) {
        // The backend has just made its context current, so the driver can be asked.
        using GetString = const unsigned char* (*)(unsigned int);
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        constexpr unsigned int kGlRenderer = 0x1F01;
        const unsigned char* name = getString != nullptr ? getString(kGlRenderer) : nullptr;
        rasteriser_ = name != nullptr ? reinterpret_cast<const char*>(name) : "";
    }
    // The cache starts on only for software drawing, where scaling on the CPU is the costly part;
    // a GPU scales and tints while it draws.
    cacheEnabled_ = !accelerated_;
    // An offscreen target can be blended into from the start. For a window this is null here, and
    // beginFrame looks up the window's surface for each frame while directWindow_ holds.
    direct_ = surface_.get();
    directWindow_ = window_ != nullptr && std::string_view(info.name) == "software";
    SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    SDL_GetRendererOutputSize(renderer_.get(), &outputWidth_, &outputHeight_);
    viewport_ = {0, 0, outputWidth_, outputHeight_};
    return true;
}

// Fits the largest box with the frame's proportions into the outer area and centres it. The full
// height is tried first: 1000 x 500 around a 300 x 400 frame gives a width of 375 and the box
// {312, 0, 375, 500}. If that is too wide, the full width is used: 300 x 1000 around 400 x 300
// gives a height of 225 and {0, 387, 300, 225}. A side that is zero or negative gives the whole
// outer area.
SDL_Rect letterbox(int outerWidth, int outerHeight, int frameWidth, int frameHeight) {
    if (outerWidth <= 0 || outerHeight <= 0 || frameWidth <= 0 || frameHeight <= 0) {
        return {0, 0, std::max(0, outerWidth), std::max(0, outerHeight)};
    }
    // In 64 bits: sides up to SDL's limits multiply without overflow.
    const long long byHeight =
        (static_cast<long long>(outerHeight) * frameWidth + frameHeight / 2) / frameHeight;
    int width = outerWidth;
    int height = outerHeight;
    if (byHeight <= outerWidth) {
        width = static_cast<int>(std::max(1LL, byHeight));
    } else {
        const long long byWidth =
            (static_cast<long long>(outerWidth) * frameHeight + frameWidth / 2) / frameWidth;
        height = static_cast<int>(std::clamp(byWidth, 1LL, static_cast<long long>(outerHeight)));
    }
    return {(outerWidth - width) / 2, (outerHeight - height) / 2, width, height};
}

// One unusable side clears both, which turns the bars off. The new frame takes effect at the next
// beginFrame, which works out the viewport.
void Renderer::setLetterboxFrame(int frameWidth, int frameHeight) {
    const bool usable = frameWidth > 0 && frameHeight > 0;
    letterboxWidth_ = usable ? frameWidth : 0;
    letterboxHeight_ = usable ? frameHeight : 0;
}

Renderer::~Renderer() {
    // The view only borrows the window surface's pixels, so it is released while the rest still
    // stands.
    directView_.reset();
    // Textures first: they belong to the SDL renderer, which belongs to the surface.
    preparedIndex_.clear();
    preparedOrder_.clear();
    uploads_.clear();
}

// Looks for known CPU rasterisers as parts of the driver's name, ignoring case, so a name with
// version details around it still matches.
bool Renderer::isSoftwareRasteriser(std::string_view glRenderer) {
    std::string lower(glRenderer);
    // The character goes through unsigned char because std::tolower is undefined for negative
    // values, which a plain char may hold.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const std::string_view name : {"llvmpipe", "softpipe", "swrast", "software rasterizer"}) {
        if (lower.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

std::string Renderer::getBackendName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "";
}

// The size of the picture area without letterbox bars, as of the last beginFrame; before the first
// one, the renderer's full output.
int Renderer::getPixelsWide() const {
    return outputWidth_;
}

int Renderer::getPixelsHigh() const {
    return outputHeight_;
}

// A fixed scale replaces the one derived from the scene size, and also rules out drawing only
// changes, since beginFrame records commands only without one. Zero, negative, NaN and infinite
// values are ignored and leave the earlier setting.
void Renderer::setPixelsPerUnit(float pixelsPerUnit) {
    if (pixelsPerUnit > 0.0f && std::isfinite(pixelsPerUnit)) {
        fixedPixelsPerUnit_ = pixelsPerUnit;
    }
}

void Renderer::setDrawCacheEnabled(bool enabled) {
    cacheEnabled_ = enabled;
    if (!enabled) {
        clearDrawCache();
    }
}

// A smaller budget takes effect at once: the copies used longest ago go first, and the newest one
// stays even if it alone exceeds the budget.
void Renderer::setDrawCacheBudget(std::size_t bytes) {
    cacheBudget_ = bytes;
    evictPrepared();
}

DrawCacheStats Renderer::getDrawCacheStats() const {
    return {preparedOrder_.size(), preparedBytes_, hits_, misses_};
}

// The index holds iterators into the ordered list, so both must be emptied together. Forgetting
// the keys in seenOnce_ means a copy has to be asked for twice again before it is kept. Pointers
// handed out by prepared are dead after this.
void Renderer::clearDrawCache() {
    preparedIndex_.clear();
    preparedOrder_.clear();
    preparedBytes_ = 0;
    seenOnce_.clear();
    scratch_ = {};
}

Canvas& Renderer::beginFrame() {
    // Copies of pictures that are gone only take room: a frame that may draw nothing need
    // not walk the whole cache for them every time.
    if (!onlyChanges_ || frameStats_.frames % kPruneEveryFrames == 0) {
        dropDeadTextures();
    }
    // The output size is asked for every frame because a window may have been resized, and
    // everything below is derived from it.
    int wholeWidth = 0;
    int wholeHeight = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &wholeWidth, &wholeHeight);
    const bool letterboxed = window_ != nullptr && letterboxWidth_ > 0 && letterboxHeight_ > 0;
    viewport_ = letterboxed ? letterbox(wholeWidth, wholeHeight, letterboxWidth_, letterboxHeight_)
                            : SDL_Rect{0, 0, wholeWidth, wholeHeight};
    const bool bars = viewport_.w != wholeWidth || viewport_.h != wholeHeight;
    // With a viewport set, SDL counts drawing coordinates from its corner, so the rest of the
    // renderer works in picture pixels and need not know about the bars.
    SDL_RenderSetViewport(renderer_.get(), bars ? &viewport_ : nullptr);
    outputWidth_ = viewport_.w;
    outputHeight_ = viewport_.h;
    float sx = fixedPixelsPerUnit_;
    float sy = fixedPixelsPerUnit_;
    if (fixedPixelsPerUnit_ <= 0.0f) {
        // Width and height are scaled separately, so the scene fills the picture area exactly. The
        // floor of 1 avoids dividing by zero when there is no scene size yet.
        const Size scene = director().screen().getWinSize();
        sx = static_cast<float>(outputWidth_) / std::max(1.0f, scene.width);
        sy = static_cast<float>(outputHeight_) / std::max(1.0f, scene.height);
    }
    // Scene units have y up and pixels have y down, hence the negative scale and the shift by the
    // height. With 2 pixels per unit and 960 pixels of height, y = 0 lands on 960 and y = 480 on
    // 0.
    unitsToPixels_ = {sx, 0.0f, 0.0f, -sy, 0.0f, static_cast<float>(outputHeight_)};
    if (directWindow_) {
        // SDL's software renderer draws into the window's surface; so can we, as long as it
        // is the plain 32-bit kind (it is renewed when the window is resized).
        SDL_Surface* pixels = SDL_GetWindowSurface(window_);
        SDL_Surface* target = nullptr;
        if (pixels != nullptr && pixels->w == wholeWidth && pixels->h == wholeHeight &&
            isDirectTarget(pixels)) {
            target = pixels;
            if (bars) {
                // The same pixels seen from the picture's corner, so blends clip at the bars.
                unsigned char* corner = static_cast<unsigned char*>(pixels->pixels) +
                                        static_cast<std::ptrdiff_t>(viewport_.y) * pixels->pitch +
                                        static_cast<std::ptrdiff_t>(viewport_.x) * 4;
                // The view is rebuilt only when the surface, the viewport or the pitch has
                // changed, since it stores the address it was made with.
                if (!directView_ || directView_->pixels != corner ||
                    directView_->w != viewport_.w || directView_->h != viewport_.h ||
                    directView_->pitch != pixels->pitch) {
                    directView_.reset(
                        SDL_CreateRGBSurfaceWithFormatFrom(corner, viewport_.w, viewport_.h, 32,
                                                           pixels->pitch, pixels->format->format));
                }
                target = directView_.get();
            } else {
                directView_.reset();
            }
        }
        direct_ = target;
        if (target == nullptr) {
            // Direct drawing is given up for later frames as well. The cached copies hold bare
            // pixels and no SDL texture, so a hit on one after this would blend into a null
            // target; that is why the cache has to be emptied here.
            directWindow_ = false;
            directView_.reset();
            clearDrawCache();  // its copies were made for direct blending
        }
    }
    // Stored before clearWhole runs, which compares them with the viewport to find out whether
    // there are bars.
    wholeWidth_ = wholeWidth;
    wholeHeight_ = wholeHeight;
    // Recording needs a frame that starts from the clear colour: a part is redrawn by filling it
    // with that colour and replaying the draws over it, which could not restore anything left over
    // from earlier frames.
    keeping_ = onlyChanges_ && clearOnBegin_ && fixedPixelsPerUnit_ <= 0.0f;
    if (keeping_) {
        kept_.clear();
    } else if (clearOnBegin_) {
        clearWhole();
    }
    inFrame_ = true;
    return *this;
}

void Renderer::clearWhole() {
    const bool bars = viewport_.w != wholeWidth_ || viewport_.h != wholeHeight_;
    if (bars) {
        SDL_SetRenderDrawColor(renderer_.get(), 0, 0, 0, 255);
        // SDL_RenderClear ignores the viewport and fills the whole target, so the bars turn black
        // first and the picture area is then filled by a rectangle, which does keep to the
        // viewport. Blending is off for that fill so that a clear colour with alpha is stored as
        // it is.
        SDL_RenderClear(renderer_.get());  // the whole window, bars included
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_.get(), clearColor_.r, clearColor_.g, clearColor_.b,
                               clearColor_.a);
        SDL_RenderFillRect(renderer_.get(), nullptr);
        SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
    } else {
        SDL_SetRenderDrawColor(renderer_.get(), clearColor_.r, clearColor_.g, clearColor_.b,
                               clearColor_.a);
        SDL_RenderClear(renderer_.get());
    }
    queued_ = true;
}

// A second call, or one without beginFrame, does nothing. Skipped frames still count in frames,
// but not in drawn.
void Renderer::endFrame() {
    if (!inFrame_) {
        return;
    }
    ++frameStats_.frames;
    if (keeping_) {
        keeping_ = false;
        // Whether everything that affects the pixels besides the draws themselves is as it was
        // when the last frame was drawn. The address of the pixels is compared because a renewed
        // window surface holds nothing of the old picture.
        const bool sameGround =
            !wholeFrameDue_ && SDL_RectEquals(&viewport_, &lastViewport_) &&
            wholeWidth_ == lastWholeWidth_ && wholeHeight_ == lastWholeHeight_ &&
            clearColor_ == lastClearColor_ &&
            (direct_ != nullptr ? direct_->pixels : nullptr) == lastPixels_ &&
            std::memcmp(&unitsToPixels_, &lastUnitsToPixels_, sizeof unitsToPixels_) == 0;
        // Only pixels of our own keep what the last frame left in them.
        const bool partsServe = sameGround && direct_ != nullptr && !accelerated_ &&
                                (surface_ != nullptr || directWindow_);
        std::vector<SDL_Rect> damage;
        bool whole = !partsServe;
        if (partsServe) {
            damage = changedArea();
            if (damage.empty()) {
                skipFrame();
                return;
            }
            // changedArea answers with a single full-size rectangle when too much has changed, and
            // that is taken as a whole frame.
            whole = damage.size() == 1 && damage.front().w == outputWidth_ &&
                    damage.front().h == outputHeight_;
        } else if (sameGround && direct_ == nullptr && changedArea().empty()) {
            // Drawn elsewhere (a GPU): an unchanged frame is still not drawn again.
            skipFrame();
            return;
        }
        drawKept(whole, damage);
        return;
    }
    lastFrameDrew_ = true;
    ++frameStats_.drawn;
    frameStats_.pixels += static_cast<std::uint64_t>(outputWidth_) * outputHeight_;
    if (finishDrawing()) {
        SDL_RenderPresent(renderer_.get());
    }
}

// Adds the pixels a draw's bounding box covers, for the statistics. A turned picture therefore
// counts with its whole box, and in a partial frame a draw counts once for each rectangle it
// reaches. The area is rounded: 10.5 x 3 adds 32.
void Renderer::countCovered(const Rect& box) {
    // Within this frame's part being drawn, as the draw itself is clipped.
    float x0 = std::max(0.0f, box.minX());
    float y0 = std::max(0.0f, box.minY());
    float x1 = std::min(static_cast<float>(outputWidth_), box.maxX());
    float y1 = std::min(static_cast<float>(outputHeight_), box.maxY());
    if (clip_ != nullptr) {
        x0 = std::max(x0, static_cast<float>(clip_->x));
        y0 = std::max(y0, static_cast<float>(clip_->y));
        x1 = std::min(x1, static_cast<float>(clip_->x + clip_->w));
        y1 = std::min(y1, static_cast<float>(clip_->y + clip_->h));
    }
    if (x1 > x0 && y1 > y0) {
        frameStats_.covered += static_cast<std::uint64_t>((x1 - x0) * (y1 - y0) + 0.5f);
    }
}

// Sends off what SDL has queued and tells the caller whether there is a window to show it in. The
// frame is read back here, before presenting, because the back buffer's contents are not defined
// afterwards.
bool Renderer::finishDrawing() {
    inFrame_ = false;
    SDL_RenderFlush(renderer_.get());
    queued_ = false;
    if (window_ == nullptr) {
        return false;
    }
    keepWindowFrame();
    return true;
}

// Ends a frame that matched the last one, so the picture already on show stays. Both lists
// describe the same draws at this point, so swapping them loses nothing, and kept_ is left empty
// for the next frame.
void Renderer::skipFrame() {
    inFrame_ = false;
    lastFrameDrew_ = false;
    std::swap(kept_, lastKept_);
    kept_.clear();
}

void Renderer::keepWindowFrame() {
    if (!keepLastFrame_) {
        return;
    }
    ++frameStats_.readBack;
    lastFrame_.width = outputWidth_;
    lastFrame_.height = outputHeight_;
    // Sized first, since SDL writes directly into the vector with rows of exactly width times 4
    // bytes. A failed read leaves an empty image, not a half-filled one.
    lastFrame_.argb.assign(static_cast<std::size_t>(outputWidth_) * outputHeight_, 0);
    if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_ARGB8888,
                             lastFrame_.argb.data(), outputWidth_ * 4) != 0) {
        lastFrame_ = {};
    }
}

void Renderer::setDrawOnlyChanges(bool on) {
    onlyChanges_ = on;
    // Frames drawn while this was off did not update lastKept_, so the next recorded frame cannot
    // be compared with it and must be drawn whole.
    wholeFrameDue_ = true;
}

// The texture is compared by id and version, not by address, so a changed picture counts as a new
// draw. The bounds are left out: they follow from the transform and the output size, which
// endFrame compares for the frame as a whole.
bool Renderer::DrawCommand::sameDraw(const DrawCommand& other) const {
    // Bit for bit: a draw that moved by any amount may land on other pixels.
    return textureId == other.textureId && textureVersion == other.textureVersion &&
           blend == other.blend && color == other.color &&
           std::memcmp(&source, &other.source, sizeof source) == 0 &&
           std::memcmp(&world, &other.world, sizeof world) == 0 &&
           std::memcmp(&size, &other.size, sizeof size) == 0;
}

// Records a draw for endFrame and returns false when it can leave no mark. Only the texture's
// address is stored, so the texture has to stay alive until endFrame has replayed the list.
bool Renderer::keep(const Texture* texture, const Rect& source, const AffineTransform& world,
                    Size size, Color4B color) {
    const AffineTransform m = unitsToPixels_ * world;
    const Rect box = m.applyToRect(Rect(0, 0, size.width, size.height));
    // Infinite or NaN edges have to be turned away here, since converting them to int below would
    // be undefined.
    if (!std::isfinite(box.minX()) || !std::isfinite(box.minY()) || !std::isfinite(box.maxX()) ||
        !std::isfinite(box.maxY())) {
        return false;
    }
    // A draw's soft edges reach a little past its box.
    constexpr float kReach = 2.0f;
    // Grown by the reach, rounded outwards, then cut to the target: a box from 10.3 to 20.2 is
    // recorded as 8 to 23. Cutting before the conversion also keeps huge boxes within an int.
    const float x0 = std::max(0.0f, std::floor(box.minX() - kReach));
    const float y0 = std::max(0.0f, std::floor(box.minY() - kReach));
    const float x1 = std::min(static_cast<float>(outputWidth_), std::ceil(box.maxX() + kReach));
    const float y1 = std::min(static_cast<float>(outputHeight_), std::ceil(box.maxY() + kReach));
    if (x1 <= x0 || y1 <= y0) {
        return false;  // wholly outside: drawing it would leave no mark
    }
    DrawCommand& command = kept_.emplace_back();
    command.texture = texture;
    if (texture != nullptr) {
        command.textureId = texture->getId();
        command.textureVersion = texture->getVersion();
    }
    command.source = source;
    command.world = world;
    command.size = size;
    command.color = color;
    // The mode current at the time of the call is stored with the draw, because later draws may
    // change it before the replay.
    command.blend = getBlendMode();
    command.bounds = {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                      static_cast<int>(y1 - y0)};
    return true;
}

// Finds which parts of the picture differ between the last drawn frame and this one, as a few
// rectangles that do not overlap. Draws equal at the start and the end of both lists are set aside
// first. With A B C before and A N B C now, A matches from the front and B C from the back, so
// only N's bounds are redrawn. An empty result means that nothing changed.
std::vector<SDL_Rect> Renderer::changedArea() const {
    const std::size_t before = lastKept_.size();
    const std::size_t now = kept_.size();
    std::size_t head = 0;
    while (head < before && head < now && lastKept_[head].sameDraw(kept_[head])) {
        ++head;
    }
    std::size_t tail = 0;
    // The tail stops where the head ended, so no draw is counted in both and the unsigned
    // subtractions cannot wrap. For A A shrinking to A, the head takes one, the tail none, and the
    // second old A is reported as changed.
    while (tail < before - head && tail < now - head &&
           lastKept_[before - 1 - tail].sameDraw(kept_[now - 1 - tail])) {
        ++tail;
    }
    // Rectangles close together are drawn as one; many scattered ones become a few.
    constexpr int kNear = 16;
    constexpr std::size_t kMostRects = 8;
    auto area = [](const SDL_Rect& r) { return static_cast<long long>(r.w) * r.h; };
    std::vector<SDL_Rect> rects;
    auto add = [&](const SDL_Rect& bounds) {
        for (SDL_Rect& rect : rects) {
            // Growing one rectangle by 16 pixels on each side makes the intersection test mean
            // "closer than that". One from x = 0 to 10 and another starting at 20 are joined if
            // their rows are near as well.
            const SDL_Rect grown{rect.x - kNear, rect.y - kNear, rect.w + 2 * kNear,
                                 rect.h + 2 * kNear};
            if (SDL_HasIntersection(&grown, &bounds) == SDL_TRUE) {
                SDL_UnionRect(&rect, &bounds, &rect);
                return;
            }
        }
        if (rects.size() < kMostRects) {
            rects.push_back(bounds);
            return;
        }
        // The list is full, so the new bounds are merged into the rectangle whose area grows
        // least. A growth of -1 means that no candidate has been looked at yet.
        auto cheapest = rects.begin();
        long long growth = -1;
        for (auto it = rects.begin(); it != rects.end(); ++it) {
            SDL_Rect joined;
            SDL_UnionRect(&*it, &bounds, &joined);
            const long long more = area(joined) - area(*it);
            if (growth < 0 || more < growth) {
                growth = more;
                cheapest = it;
            }
        }
        SDL_UnionRect(&*cheapest, &bounds, &*cheapest);
    };
    if (before == now) {
        // The same number of draws: a pixel that no changed draw touches meets the same
        // draws in the same order, so only the changed ones' places are drawn again.
        for (std::size_t i = head; i < now - tail; ++i) {
            if (!lastKept_[i].sameDraw(kept_[i])) {
                // Both places are needed: the old one to uncover what was behind the draw, the new
                // one to show it.
                add(lastKept_[i].bounds);
                add(kept_[i].bounds);
            }
        }
    } else {
        // Draws were added or removed, so those between head and tail cannot be paired up; the old
        // and the new places of all of them are redrawn.
        for (std::size_t i = head; i < before - tail; ++i) {
            add(lastKept_[i].bounds);
        }
        for (std::size_t i = head; i < now - tail; ++i) {
            add(kept_[i].bounds);
        }
    }
    // Unions may have come to overlap; overlapping parts would be drawn twice.
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size(); ++j) {
                if (SDL_HasIntersection(&rects[i], &rects[j]) == SDL_TRUE) {
                    SDL_UnionRect(&rects[i], &rects[j], &rects[i]);
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                    break;
                }
            }
        }
    }
    long long changed = 0;
    for (const SDL_Rect& rect : rects) {
        changed += area(rect);
    }
    const long long everything = static_cast<long long>(outputWidth_) * outputHeight_;
    // With no overlaps the sum is the exact area. Above half of the picture a whole frame is drawn
    // instead: of 10000 pixels, 5000 changed are still drawn in parts, 5001 are not.
    if (!rects.empty() && changed * 2 > everything) {
        return {SDL_Rect{0, 0, outputWidth_, outputHeight_}};
    }
    return rects;
}

// Draws the recorded commands, either over a full clear or once for each damaged rectangle, then
// keeps them as the basis for the next comparison. `damage` is used only when `whole` is false.
void Renderer::drawKept(bool whole, const std::vector<SDL_Rect>& damage) {
    // Unchanged draws are replayed too if they touch the rectangle, because its background has
    // just been cleared beneath them. The recorded bounds include the soft edges, so the test does
    // not miss a draw that only grazes it.
    auto replay = [&](const SDL_Rect* within) {
        for (const DrawCommand& command : kept_) {
            if (within != nullptr && SDL_HasIntersection(&command.bounds, within) == SDL_FALSE) {
                continue;
            }
            setBlendMode(command.blend);
            if (command.texture != nullptr) {
                drawTextureNow(*command.texture, command.source, command.world, command.size,
                               command.color);
            } else {
                fillRectNow(command.world, command.size, command.color);
            }
        }
        // The replay leaves the last command's mode behind, so the normal one is put back for
        // whoever draws next.
        setBlendMode(BlendMode::Normal);
    };
    if (whole) {
        clearWhole();
        replay(nullptr);
        frameStats_.pixels += static_cast<std::uint64_t>(outputWidth_) * outputHeight_;
    } else {
        for (const SDL_Rect& rect : damage) {
            // The limit is set twice because there are two ways of drawing: clip_ restrains the
            // direct blends, SDL's clip rectangle its own draws. The pointer refers to the loop's
            // rectangle and is cleared before moving on.
            clip_ = &rect;
            SDL_RenderSetClipRect(renderer_.get(), &rect);
            SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_.get(), clearColor_.r, clearColor_.g, clearColor_.b,
                                   clearColor_.a);
            SDL_RenderFillRect(renderer_.get(), &rect);
            SDL_SetRenderDrawBlendMode(renderer_.get(), SDL_BLENDMODE_BLEND);
            // The fill is still waiting in SDL's queue. Marking it makes the first direct blend
            // flush it; otherwise it would land later and wipe out the pictures.
            queued_ = true;
            replay(&rect);
            flushQueued();
            SDL_RenderSetClipRect(renderer_.get(), nullptr);
            clip_ = nullptr;
            frameStats_.pixels += static_cast<std::uint64_t>(rect.w) * rect.h;
        }
        ++frameStats_.partial;
    }
    ++frameStats_.drawn;
    lastFrameDrew_ = true;
    // The state this frame was drawn with is saved before finishDrawing can return early, so that
    // offscreen targets have something to compare with as well.
    wholeFrameDue_ = false;
    lastViewport_ = viewport_;
    lastWholeWidth_ = wholeWidth_;
    lastWholeHeight_ = wholeHeight_;
    lastClearColor_ = clearColor_;
    lastPixels_ = direct_ != nullptr ? direct_->pixels : nullptr;
    lastUnitsToPixels_ = unitsToPixels_;
    std::swap(kept_, lastKept_);
    kept_.clear();
    if (!finishDrawing()) {
        return;
    }
    if (whole) {
        SDL_RenderPresent(renderer_.get());
        return;
    }
    std::vector<SDL_Rect> shown = damage;
    for (SDL_Rect& rect : shown) {
        // Damage is measured from the picture's corner, while the window surface counts from its
        // own, bars included: x = 5 with a 312 pixel bar on the left becomes 317.
        rect.x += viewport_.x;
        rect.y += viewport_.y;
    }
    // Only the direct window path arrives here, as offscreen targets returned above and GPU frames
    // are drawn whole. The pixels are already in the window's surface, so showing the changed
    // rectangles is enough.
    SDL_UpdateWindowSurfaceRects(window_, shown.data(), static_cast<int>(shown.size()));
}

void Renderer::fillRect(const AffineTransform& world, Size size, Color4B color) {
    // Written as a negated comparison so that a NaN size is rejected along with zero and negative
    // ones.
    if (!inFrame_ || color.a == 0 || !(size.width > 0.0f) || !(size.height > 0.0f)) {
        return;
    }
    if (keeping_) {
        keep(nullptr, Rect(), world, size, color);
        return;
    }
    fillRectNow(world, size, color);
}

void Renderer::drawTexture(const Texture& texture, const Rect& source, const AffineTransform& world,
                           Size size, Color4B tint) {
    if (!inFrame_ || tint.a == 0 || !(size.width > 0.0f) || !(size.height > 0.0f) ||
        texture.getSurface() == nullptr) {
        return;
    }
    if (keeping_) {
        keep(&texture, source, world, size, tint);
        return;
    }
    drawTextureNow(texture, source, world, size, tint);
}

// An offscreen target is read as it is now, after a flush. A window gives the copy taken when its
// last frame was drawn, which is empty unless keeping frames is switched on.
Image Renderer::readPixels() {
    if (surface_) {
        SDL_RenderFlush(renderer_.get());
        return readSurface(surface_.get());
    }
    return lastFrame_;
}

bool Renderer::saveLastFrame(const std::string& path, ImageFormat format) {
    SurfacePtr copy;
    if (surface_) {
        SDL_RenderFlush(renderer_.get());
        copy = convertToArgb(surface_.get());
    } else if (!lastFrame_.empty()) {
        copy = createSurface(lastFrame_.width, lastFrame_.height);
        if (copy) {
            // Copied row by row because the surface's rows may be longer than its width times 4
            // bytes.
            for (int y = 0; y < copy->h; ++y) {
                std::copy_n(
                    lastFrame_.argb.begin() + static_cast<std::ptrdiff_t>(y) * copy->w, copy->w,
                    reinterpret_cast<std::uint32_t*>(static_cast<unsigned char*>(copy->pixels) +
                                                     static_cast<std::ptrdiff_t>(y) * copy->pitch));
            }
        }
    }
    // This text is used when there is no copy, since saveSurface is then not called.
    std::string error = "no frame has been kept";
    // Blending weights colours by alpha as they accumulate: red 255 at alpha 128 over a fully
    // transparent clear is stored as red 128 with alpha 128. The picture is therefore handed over
    // as premultiplied.
    if (!copy || !saveSurface(copy.get(), path, format, true, AlphaKind::Premultiplied, error)) {
        log(LogLevel::Error, kTag, "frame not saved to \"" + path + "\": " + error);
        return false;
    }
    return true;
}

// Frees what was made for textures that no longer exist, recognised by their expired life tokens.
void Renderer::dropDeadTextures() {
    std::erase_if(uploads_, [](const auto& entry) { return entry.second.alive.expired(); });
    for (auto it = preparedOrder_.begin(); it != preparedOrder_.end();) {
        if (it->alive.expired()) {
            preparedBytes_ -= it->bytes;
            // The key is read from the list's node, so the index entry has to go before the node
            // does.
            preparedIndex_.erase(it->key);
            it = preparedOrder_.erase(it);
        } else {
            ++it;
        }
    }
}

// Returns the SDL texture for a picture, sending its pixels only when the version has changed.
// Between draws its blend mode is always BLEND; code that needs another mode sets it and puts it
// back.
SDL_Texture* Renderer::upload(const Texture& texture) {
    SDL_Surface* pixels = texture.getSurface();
    if (pixels == nullptr) {
        return nullptr;
    }
    Upload& entry = uploads_[texture.getId()];
    if (entry.texture && entry.version == texture.getVersion()) {
        return entry.texture.get();
    }
    // New contents of the same size go into the existing SDL texture. If the sizes differ or the
    // update fails, a fresh one replaces it.
    if (entry.texture && entry.width == pixels->w && entry.height == pixels->h &&
        SDL_UpdateTexture(entry.texture.get(), nullptr, pixels->pixels, pixels->pitch) == 0) {
        entry.version = texture.getVersion();
        entry.opaque = isOpaque(pixels);
        return entry.texture.get();
    }
    entry.texture.reset(SDL_CreateTextureFromSurface(renderer_.get(), pixels));
    if (!entry.texture) {
        log(LogLevel::Error, kTag,
            "cannot upload picture \"" + texture.getPath() + "\": " + SDL_GetError());
        // The lookup above created an empty entry, which must not stay behind when there is no
        // texture for it.
        uploads_.erase(texture.getId());
        return nullptr;
    }
    SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    if (accelerated_) {
        SDL_SetTextureScaleMode(entry.texture.get(), SDL_ScaleModeLinear);
    }
    entry.alive = texture.lifeToken();
    entry.version = texture.getVersion();
    entry.width = pixels->w;
    entry.height = pixels->h;
    entry.opaque = isOpaque(pixels);
    return entry.texture.get();
}

// Finds or makes a copy of part of a picture at the given pixel size with the tint worked in. The
// first request for a key is a miss served from scratch_, the second a miss that is stored, and
// from the third on it is a hit. Use the returned pointer at once: another call may overwrite or
// evict what it points to.
const Renderer::Prepared* Renderer::prepared(const Texture& texture, const SDL_Rect& source,
                                             int width, int height, Color4B tint) {
    const PreparedKey key{
        texture.getId(), texture.getVersion(), source.x, source.y, source.w, source.h, width,
        height,          packArgb(tint)};
    if (auto found = preparedIndex_.find(key); found != preparedIndex_.end()) {
        ++hits_;
        // Moves the entry to the front as the most recently used. Splicing keeps list iterators
        // valid, so the index needs no change.
        preparedOrder_.splice(preparedOrder_.begin(), preparedOrder_, found->second);
        return &*found->second;
    }
    ++misses_;
    frameStats_.copied += static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
    const bool direct = direct_ != nullptr;
    // Direct blends expect premultiplied colours, while SDL's blend mode multiplies by alpha
    // itself and needs straight ones; the wrong kind would apply alpha twice or not at all.
    SurfacePtr pixels = scaleAndTint(texture.getSurface(), source, width, height, tint,
                                     direct ? AlphaKind::Premultiplied : AlphaKind::Straight);
    if (!pixels) {
        return nullptr;
    }
    Prepared entry{key, texture.lifeToken(), nullptr, nullptr,
                   static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4};
    if (direct) {
        entry.pixels = std::move(pixels);
    } else {
        entry.texture.reset(SDL_CreateTextureFromSurface(renderer_.get(), pixels.get()));
        if (!entry.texture) {
            return nullptr;
        }
        SDL_SetTextureBlendMode(entry.texture.get(), SDL_BLENDMODE_BLEND);
    }
    // A copy is kept from the second time it is asked for: a picture that grows or fades
    // asks for a new size or tint every frame, and keeping those filled the whole budget
    // with copies never drawn again.
    if (seenOnce_.erase(key) == 0) {
        // Bounds the set of remembered keys. Forgetting them costs no more than one extra scaling
        // for each picture still in use.
        if (seenOnce_.size() >= kSeenOnceLimit) {
            seenOnce_.clear();
        }
        seenOnce_.insert(key);
        scratch_ = std::move(entry);
        return &scratch_;
    }
    preparedBytes_ += entry.bytes;
    preparedOrder_.push_front(std::move(entry));
    preparedIndex_[key] = preparedOrder_.begin();
    const Prepared* result = &preparedOrder_.front();
    // Runs after the entry has been put in front, where eviction never reaches, so `result` stays
    // valid.
    evictPrepared();
    return result;
}

// Must come before every direct blend. SDL may still be holding earlier draws back, and they would
// otherwise be painted over a picture that belongs above them.
void Renderer::flushQueued() {
    if (queued_) {
        SDL_RenderFlush(renderer_.get());
        queued_ = false;
    }
}

void Renderer::evictPrepared() {
    // The newest entry always stays: it is about to be drawn.
    while (preparedBytes_ > cacheBudget_ && preparedOrder_.size() > 1) {
        // The back of the list is the entry unused for longest, as hits and new copies go to the
        // front.
        Prepared& oldest = preparedOrder_.back();
        preparedBytes_ -= oldest.bytes;
        preparedIndex_.erase(oldest.key);
        preparedOrder_.pop_back();
    }
}

// Draws a box under any affine transform as two triangles. A null `source` means the whole
// texture, and a null texture a plain fill. The colour is carried by the vertices and multiplies
// the texture, so callers do not tint through the texture's own modulation.
void Renderer::drawQuad(SDL_Texture* texture, const SDL_Rect* source, int textureWidth,
                        int textureHeight, const AffineTransform& pixels, Size size,
                        Color4B color) {
    // Node space has y up and the picture's first row at the top of the box.
    const Vec2 corners[4] = {pixels.apply({0.0f, size.height}),
                             pixels.apply({size.width, size.height}), pixels.apply({0.0f, 0.0f}),
                             pixels.apply({size.width, 0.0f})};
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    if (source != nullptr && textureWidth > 0 && textureHeight > 0) {
        // Texture coordinates are fractions of the whole texture: x = 32 and w = 64 in a texture
        // 256 wide run from 0.125 to 0.375.
        u0 = static_cast<float>(source->x) / textureWidth;
        v0 = static_cast<float>(source->y) / textureHeight;
        u1 = static_cast<float>(source->x + source->w) / textureWidth;
        v1 = static_cast<float>(source->y + source->h) / textureHeight;
    }
    const SDL_Color c = toSdl(color);
    const SDL_Vertex vertices[4] = {
        {{corners[0].x, corners[0].y}, c, {u0, v0}},
        {{corners[1].x, corners[1].y}, c, {u1, v0}},
        {{corners[2].x, corners[2].y}, c, {u0, v1}},
        {{corners[3].x, corners[3].y}, c, {u1, v1}},
    };
    // One triangle per call: given a whole quad that happens to be a rectangle, SDL's
    // software renderer turns it into a rotated copy and gets quarter turns wrong.
    static constexpr int kFirst[3] = {0, 1, 2};
    // Shares the edge between corners 1 and 2 with the first triangle, so together they cover the
    // box once.
    static constexpr int kSecond[3] = {1, 3, 2};
    SDL_RenderGeometry(renderer_.get(), texture, vertices, 4, kFirst, 3);
    SDL_RenderGeometry(renderer_.get(), texture, vertices, 4, kSecond, 3);
    queued_ = true;
}

void Renderer::fillRectNow(const AffineTransform& world, Size size, Color4B color) {
    if (color.a == 0 || !(size.width > 0.0f) || !(size.height > 0.0f)) {
        return;
    }
    const AffineTransform m = unitsToPixels_ * world;
    const Rect box = m.applyToRect(Rect(0, 0, size.width, size.height));
    // A box wholly outside the target is dropped before it is counted or sent to SDL.
    if (box.maxX() <= 0 || box.maxY() <= 0 || box.minX() >= outputWidth_ ||
        box.minY() >= outputHeight_) {
        return;
    }
    countCovered(box);
    // SDL draws untextured shapes, rectangles and triangles alike, in this mode. An opaque
    // colour laid over anything is that colour, so it is stored as it is instead of being
    // blended pixel by pixel (the full-screen backgrounds).
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    // Additive is tested first: an opaque colour still has to be added, not stored over what is
    // there.
    if (getBlendMode() == BlendMode::Additive) {
        mode = SDL_BLENDMODE_ADD;
    } else if (color.a == 255) {
        mode = SDL_BLENDMODE_NONE;
    }
    SDL_SetRenderDrawBlendMode(renderer_.get(), mode);
    // Measures how far the off-axis terms move the box's far corner. At 500 units wide, b =
    // 0.00001 drifts 0.005 pixels and counts as aligned, 0.0001 drifts 0.05 and goes through the
    // triangles.
    const bool aligned =
        std::abs(m.b) * size.width + std::abs(m.c) * size.height < kAlignedTolerancePixels;
    if (!aligned) {
        drawQuad(nullptr, nullptr, 0, 0, m, size, color);
        return;
    }
    SDL_SetRenderDrawColor(renderer_.get(), color.r, color.g, color.b, color.a);
    if (accelerated_) {
        // A GPU gets the exact fractional box; whole pixels are chosen only for software drawing.
        const SDL_FRect rect{box.minX(), box.minY(), box.size.width, box.size.height};
        SDL_RenderFillRectF(renderer_.get(), &rect);
        queued_ = true;
        return;
    }
    // Whole pixels, edges rounded, so abutting rectangles neither gap nor overlap.
    const int x0 = static_cast<int>(std::lround(std::max(box.minX(), -1.0f)));
    const int y0 = static_cast<int>(std::lround(std::max(box.minY(), -1.0f)));
    const int x1 = static_cast<int>(std::lround(std::min(box.maxX(), outputWidth_ + 1.0f)));
    const int y1 = static_cast<int>(std::lround(std::min(box.maxY(), outputHeight_ + 1.0f)));
    const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
    if (rect.w > 0 && rect.h > 0) {
        SDL_RenderFillRect(renderer_.get(), &rect);
        queued_ = true;
    }
}

// Picks the cheapest way that serves the draw: additive draws go to drawAdditive, direct targets
// blend prepared copies, software drawing without direct pixels copies through SDL, and the
// remaining cases upload the picture and let SDL scale, turn or mirror it.
void Renderer::drawTextureNow(const Texture& texture, const Rect& source,
                              const AffineTransform& world, Size size, Color4B tint) {
    if (tint.a == 0 || !(size.width > 0.0f) || !(size.height > 0.0f) ||
        texture.getSurface() == nullptr) {
        return;
    }
    const int textureWidth = texture.getPixelsWide();
    const int textureHeight = texture.getPixelsHigh();
    const SDL_Rect src = sourcePixels(source, textureWidth, textureHeight);
    if (src.w <= 0 || src.h <= 0) {
        return;
    }
    const AffineTransform m = unitsToPixels_ * world;
    const Rect box = m.applyToRect(Rect(0, 0, size.width, size.height));
    if (!std::isfinite(box.minX()) || !std::isfinite(box.maxY()) || box.maxX() <= 0 ||
        box.maxY() <= 0 || box.minX() >= outputWidth_ || box.minY() >= outputHeight_) {
        return;
    }
    countCovered(box);
    const bool aligned =
        std::abs(m.b) * size.width + std::abs(m.c) * size.height < kAlignedTolerancePixels;
    // Mirrored on an axis when the transform turns it over.
    const bool flipX = m.a < 0.0f;
    // The sign looks reversed because unitsToPixels_ already turns y over: an upright picture has
    // a negative d here.
    const bool flipY = m.d > 0.0f;
    // Whole pixels for axis-aligned copies, edges rounded so abutting pictures neither
    // gap nor overlap; sizes checked before they are made integers.
    const double left = std::round(static_cast<double>(box.minX()));
    const double top = std::round(static_cast<double>(box.minY()));
    const double wide = std::round(static_cast<double>(box.maxX())) - left;
    const double high = std::round(static_cast<double>(box.maxY())) - top;
    // A single copy may take at most half the budget, so it cannot push out everything else. A
    // copy of 1000 x 500 pixels takes 2,000,000 bytes and needs a budget of at least twice that.
    const bool preparable = aligned && !flipX && !flipY && wide <= kMaxPreparedSide &&
                            high <= kMaxPreparedSide && wide * high * 4.0 <= cacheBudget_ / 2.0;
    if (preparable && (wide < 1.0 || high < 1.0)) {
        return;  // thinner than half a pixel
    }
    const bool additive = getBlendMode() == BlendMode::Additive;
    if (additive) {
        // Whole pixels only where a prepared copy can serve: other boxes may not fit an int.
        SDL_Rect dst{};
        if (preparable) {
            dst = {static_cast<int>(left), static_cast<int>(top), static_cast<int>(wide),
                   static_cast<int>(high)};
        }
        drawAdditive(texture, src, m, size, preparable ? &dst : nullptr, tint);
        return;
    }
    if (direct_ && cacheEnabled_ && !preparable &&
        static_cast<std::size_t>(src.w) * static_cast<std::size_t>(src.h) * 4 <= cacheBudget_ / 2) {
        // Offscreen, turned, mirrored and huge pictures are sampled from their tinted copy
        // directly, visiting only the pixels they cover: smoother and much faster than
        // SDL's triangles and scaled copies.
        if (const Prepared* copy = prepared(texture, src, src.w, src.h, tint)) {
            // Takes picture pixels, y down, to node units, y up: the top-left pixel corner goes to
            // (0, height) and the bottom-right one to (width, 0). With 64 rows over 32 units, row
            // 16 lies at 32 - 8 = 24.
            const AffineTransform pictureToNode{
                size.width / static_cast<float>(src.w),   0.0f, 0.0f,
                -size.height / static_cast<float>(src.h), 0.0f, size.height};
            flushQueued();
            blendTransformed(direct_, copy->pixels.get(), m * pictureToNode, clip_);
            return;
        }
    }
    if (!aligned) {
        SDL_Texture* uploaded = upload(texture);
        if (uploaded != nullptr) {
            SDL_SetTextureColorMod(uploaded, 255, 255, 255);
            SDL_SetTextureAlphaMod(uploaded, 255);
            drawQuad(uploaded, &src, textureWidth, textureHeight, m, size, tint);
        }
        return;
    }
    if (!accelerated_ && cacheEnabled_ && preparable) {
        const SDL_Rect dst{static_cast<int>(left), static_cast<int>(top), static_cast<int>(wide),
                           static_cast<int>(high)};
        // Where SDL must draw, it copies an unchanged picture fast enough; into pixels of
        // our own every draw goes through a premultiplied copy blended directly, which
        // beats SDL's blitter several times over.
        if (!direct_ && dst.w == src.w && dst.h == src.h && isWhiteOpaque(tint)) {
            if (SDL_Texture* uploaded = upload(texture)) {
                // Modulation stays on a texture between draws, and the scaled copy at the end of
                // this method sets it to the tint, so it is reset before a plain copy.
                SDL_SetTextureColorMod(uploaded, 255, 255, 255);
                SDL_SetTextureAlphaMod(uploaded, 255);
                SDL_RenderCopy(renderer_.get(), uploaded, &src, &dst);
                queued_ = true;
            }
            return;
        }
        if (const Prepared* copy = prepared(texture, src, dst.w, dst.h, tint)) {
            // A copy holds either bare pixels for direct blending or an SDL texture, depending on
            // the target it was made for.
            if (copy->pixels) {
                flushQueued();
                blendPremultiplied(direct_, dst.x, dst.y, copy->pixels.get(), clip_);
            } else {
                // Size and tint are already in the copy, so it is drawn whole and without
                // modulation.
                SDL_RenderCopy(renderer_.get(), copy->texture.get(), nullptr, &dst);
                queued_ = true;
            }
            return;
        }
    }
    // What is left are upright or mirrored boxes on a GPU, and in software those with the cache
    // off, without a direct target to sample into, or whose copy could not be made.
    SDL_Texture* uploaded = upload(texture);
    if (uploaded == nullptr) {
        return;
    }
    SDL_SetTextureColorMod(uploaded, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(uploaded, tint.a);
    const SDL_FRect dst{box.minX(), box.minY(), box.size.width, box.size.height};
    const int flip = (flipX ? SDL_FLIP_HORIZONTAL : 0) | (flipY ? SDL_FLIP_VERTICAL : 0);
    // An opaque picture drawn opaque covers what is under it whatever the blend, so a GPU
    // stores it without reading the pixels below (the full-screen backgrounds): the same
    // pixels for less work. A GPU backend takes the mode when the draw is queued.
    const bool stored = accelerated_ && tint.a == 255 && uploads_[texture.getId()].opaque;
    if (stored) {
        SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_NONE);
    }
    SDL_RenderCopyExF(renderer_.get(), uploaded, &src, &dst, 0.0, nullptr,
                      static_cast<SDL_RendererFlip>(flip));
    if (stored) {
        // Later draws of this texture rely on the blend mode being the usual one.
        SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
    }
    queued_ = true;
}

// `aligned` is the whole-pixel box of an upright, unmirrored draw that a prepared copy can
// serve, or nullptr.
void Renderer::drawAdditive(const Texture& texture, const SDL_Rect& src, const AffineTransform& m,
                            Size size, const SDL_Rect* aligned, Color4B tint) {
    if (direct_ && cacheEnabled_ && aligned != nullptr) {
        if (const Prepared* copy = prepared(texture, src, aligned->w, aligned->h, tint)) {
            if (copy->pixels) {
                flushQueued();
                addPremultiplied(direct_, aligned->x, aligned->y, copy->pixels.get(), clip_);
                return;
            }
        }
    }
    // Everything else lets SDL add: the picture's own texture, tinted, for this draw only.
    SDL_Texture* uploaded = upload(texture);
    if (uploaded == nullptr) {
        return;
    }
    SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_ADD);
    SDL_SetTextureColorMod(uploaded, 255, 255, 255);
    SDL_SetTextureAlphaMod(uploaded, 255);
    drawQuad(uploaded, &src, texture.getPixelsWide(), texture.getPixelsHigh(), m, size, tint);
    queued_ = true;
    // Submitted draws are flushed before the mode changes back.
    flushQueued();
    SDL_SetTextureBlendMode(uploaded, SDL_BLENDMODE_BLEND);
}

}  // namespace engine
