#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/core/Canvas.h"
#include "engine/draw/Image.h"

namespace engine {

class Texture;

// The largest rectangle of a frameWidth x frameHeight frame's shape centred in an output of
// outerWidth x outerHeight pixels: where a resized window shows the picture, the rest being
// bars. The whole output when either size is not positive.
SDL_Rect letterbox(int outerWidth, int outerHeight, int frameWidth, int frameHeight);

// What the frames drawn so far cost: how many were asked for, how many changed something
// and were drawn (whole or in part), how many pixels were drawn again, and in all the draws
// the pixels their boxes cover within the output (the overdraw), the pixels of the
// prepared copies made (scaled and tinted pictures not in the cache), and how many window
// frames were read back (each waits for the GPU to finish drawing it).
struct FrameStats {
    std::uint64_t frames = 0;
    std::uint64_t drawn = 0;
    std::uint64_t partial = 0;
    std::uint64_t pixels = 0;
    std::uint64_t covered = 0;
    std::uint64_t copied = 0;
    std::uint64_t readBack = 0;
};

struct DrawCacheStats {
    std::size_t entries = 0;
    std::size_t bytes = 0;
    std::uint64_t hits = 0;
    std::uint64_t misses = 0;
};

// The one renderer: draws the node tree over SDL2, into a window or offscreen into a
// software surface (no display needed, real pixels). Scene units become pixels so that
// the director's visible scene fills the output, y up in the scene and down in pixels.
//
// SDL's software renderer is slow at scaled and colour-modulated copies, and at blending
// at all, so there draws go through prepared copies (scaled and tinted once, kept in a
// bounded least-recently-used cache) that are blended straight into the target's pixels,
// offscreen and in a window alike.
// Rotated and skewed draws take the general path, two textured triangles.
class Renderer final : public Canvas, public FrameTarget {
public:
    // A software renderer over an ARGB8888 surface; nullptr (with a log line) when the
    // size is not usable.
    static std::unique_ptr<Renderer> createOffscreen(int widthPixels, int heightPixels);
    // The window's renderer: accelerated where available (unless told not to), the
    // software one otherwise; nullptr with a log line when neither can be made.
    static std::unique_ptr<Renderer> createForWindow(SDL_Window* window,
                                                     bool preferAccelerated = true,
                                                     bool vsync = false);
    ~Renderer() override;
    struct ConstructionKey {
        explicit ConstructionKey() = default;
    };
    // Use the create functions; public only for std::make_unique.
    explicit Renderer(ConstructionKey) {}
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // FrameTarget: a frame starts cleared (unless told otherwise) and ends presented.
    Canvas& beginFrame() override;
    void endFrame() override;
    bool isInFrame() const { return inFrame_; }

    // Canvas.
    void fillRect(const AffineTransform& world, Size size, Color4B color) override;
    void drawTexture(const Texture& texture, const Rect& source, const AffineTransform& world,
                     Size size, Color4B tint) override;

    void setClearColor(Color4B color) { clearColor_ = color; }
    Color4B getClearColor() const { return clearColor_; }
    // Off: a frame draws over what the last one left (render targets drawn in passes).
    void setClearOnBegin(bool clear) { clearOnBegin_ = clear; }
    // A fixed number of pixels per unit, the origin at the output's lower left, instead of
    // following the director's screen geometry (render targets).
    void setPixelsPerUnit(float pixelsPerUnit);
    void followScreenGeometry() { fixedPixelsPerUnit_ = 0.0f; }

    int getPixelsWide() const;
    int getPixelsHigh() const;
    bool isAccelerated() const { return accelerated_; }
    bool isOffscreen() const { return window_ == nullptr; }
    std::string getBackendName() const;
    // What the OpenGL driver under an OpenGL backend calls itself ("llvmpipe (LLVM 15.0.6,
    // 256 bits)", a GPU's name); empty for other backends.
    const std::string& getRasteriserName() const { return rasteriser_; }
    // A GPU in name only: OpenGL drawn on the CPU, slower and hungrier than the software
    // renderer with its prepared copies.
    bool isEmulatedGpu() const { return isSoftwareRasteriser(rasteriser_); }
    static bool isSoftwareRasteriser(std::string_view glRenderer);

    // The prepared-copy cache: on by default where the renderer is software.
    void setDrawCacheEnabled(bool enabled);
    bool isDrawCacheEnabled() const { return cacheEnabled_; }
    void setDrawCacheBudget(std::size_t bytes);
    std::size_t getDrawCacheBudget() const { return cacheBudget_; }
    DrawCacheStats getDrawCacheStats() const;
    void clearDrawCache();

    // A window's picture keeps the shape of a frameWidth x frameHeight frame, centred
    // between black bars however the window is resized; 0 x 0 fills the window.
    void setLetterboxFrame(int frameWidth, int frameHeight);
    // Where the picture sits in the window's pixels (the whole output offscreen).
    SDL_Rect getViewport() const { return viewport_; }

    // Frames are drawn only where they differ from the last: a frame whose draws are all
    // the last frame's (the same pictures, versions, places, tints and order) is neither
    // drawn nor presented, and one that changes a part redraws and presents only that part
    // where the pixels are the renderer's own (offscreen, SDL's software renderer); other
    // renderers draw a changed frame whole. The pixels are always those of a whole frame.
    // Off by default: render targets draw in passes that build on each other.
    void setDrawOnlyChanges(bool on);
    bool isDrawingOnlyChanges() const { return onlyChanges_; }
    // The next frame is drawn whole (the window's pixels were lost or shown elsewhere).
    void invalidate() { wholeFrameDue_ = true; }
    // Whether the last frame drew anything (always true unless drawing only changes).
    bool lastFrameDrew() const { return lastFrameDrew_; }
    FrameStats getFrameStats() const { return frameStats_; }

    // Window frames are gone once presented; keeping reads each one back first (costly,
    // for screenshots). Offscreen frames are always readable.
    void setKeepLastFrame(bool keep) { keepLastFrame_ = keep; }
    // The pixels drawn so far (offscreen) or of the last kept frame (window).
    Image readPixels();
    // The last frame as a file; false with a log line when it cannot be written.
    bool saveLastFrame(const std::string& path, ImageFormat format = ImageFormat::PNG);

    // The offscreen target; nullptr for a window.
    SDL_Surface* getSurface() const { return surface_.get(); }
    SDL_Renderer* getSdlRenderer() const { return renderer_.get(); }

private:
    struct SdlRendererDeleter {
        void operator()(SDL_Renderer* renderer) const { SDL_DestroyRenderer(renderer); }
    };
    struct SdlTextureDeleter {
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };
    using SdlTexturePtr = std::unique_ptr<SDL_Texture, SdlTextureDeleter>;

    struct Upload {
        std::weak_ptr<const void> alive;
        SdlTexturePtr texture;
        std::uint64_t version = 0;
        int width = 0;
        int height = 0;
        bool opaque = false;  // every pixel fully opaque
    };

    struct PreparedKey {
        std::uint64_t texture;
        std::uint64_t version;
        int x, y, w, h;     // source rectangle
        int width, height;  // pixels drawn
        std::uint32_t tint;
        bool operator==(const PreparedKey&) const = default;
    };
    struct PreparedKeyHash {
        std::size_t operator()(const PreparedKey& key) const;
    };
    // Offscreen, a premultiplied picture blended straight into the target; in a
    // window, a texture of the window's renderer.
    struct Prepared {
        PreparedKey key;
        std::weak_ptr<const void> alive;
        SdlTexturePtr texture;
        SurfacePtr pixels;
        std::size_t bytes = 0;
    };

    // One draw of a frame, kept to compare with the next frame and to draw it again.
    struct DrawCommand {
        const Texture* texture = nullptr;  // alive for this frame only; compared by id
        std::uint64_t textureId = 0;
        std::uint64_t textureVersion = 0;
        Rect source;
        AffineTransform world;
        Size size;
        Color4B color;
        BlendMode blend = BlendMode::Normal;
        SDL_Rect bounds{0, 0, 0, 0};  // the output pixels it may touch
        bool sameDraw(const DrawCommand& other) const;
    };

    bool finishSetUp();
    // Keeps a draw of a frame drawn only where it changed; false when it draws nothing.
    bool keep(const Texture* texture, const Rect& source, const AffineTransform& world, Size size,
              Color4B color);
    void clearWhole();
    // Reads a window frame back when frames are kept (screenshots, recordings).
    void keepWindowFrame();
    // Ends a drawn frame: its draws flushed and, in a window, the frame kept when asked;
    // true when there is a window to present it in.
    bool finishDrawing();
    // Ends a frame that changed nothing: nothing drawn, nothing presented.
    void skipFrame();
    // Adds a draw's box (output pixels) to the frame statistics' overdraw.
    void countCovered(const Rect& box);
    // Draws the kept frame: whole, or only in `damage`; then presents it.
    void drawKept(bool whole, const std::vector<SDL_Rect>& damage);
    // The output pixels that differ between the last frame's draws and this one's, as a
    // few rectangles.
    std::vector<SDL_Rect> changedArea() const;
    void fillRectNow(const AffineTransform& world, Size size, Color4B color);
    void drawTextureNow(const Texture& texture, const Rect& source, const AffineTransform& world,
                        Size size, Color4B tint);
    SDL_Texture* upload(const Texture& texture);
    const Prepared* prepared(const Texture& texture, const SDL_Rect& source, int width, int height,
                             Color4B tint);
    // Before the target's pixels are written directly, whatever SDL may still hold queued
    // is drawn (SDL's software renderer over a surface draws at once today; others queue).
    void flushQueued();
    void evictPrepared();
    void drawAdditive(const Texture& texture, const SDL_Rect& src, const AffineTransform& m,
                      Size size, const SDL_Rect* aligned, Color4B tint);
    void dropDeadTextures();
    void drawQuad(SDL_Texture* texture, const SDL_Rect* source, int textureWidth, int textureHeight,
                  const AffineTransform& pixels, Size size, Color4B color);

    SurfacePtr surface_;  // the offscreen target; outlives the renderer over it
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SDL_Renderer, SdlRendererDeleter> renderer_;
    bool accelerated_ = false;
    std::string rasteriser_;
    // Where prepared copies are blended straight in: the offscreen target, or the window's
    // pixels under SDL's software renderer; nullptr where SDL must do the drawing.
    SDL_Surface* direct_ = nullptr;
    bool directWindow_ = false;
    // The letterboxed part of the window's pixels, for blending straight into.
    SurfacePtr directView_;
    bool cacheEnabled_ = false;
    std::size_t cacheBudget_ = std::size_t{48} << 20;

    bool onlyChanges_ = false;
    bool keeping_ = false;  // this frame's draws are kept, not drawn yet
    bool wholeFrameDue_ = true;
    bool lastFrameDrew_ = false;
    std::vector<DrawCommand> kept_;
    std::vector<DrawCommand> lastKept_;
    // What the last drawn frame was drawn against; any change draws the next one whole.
    SDL_Rect lastViewport_{0, 0, 0, 0};
    int wholeWidth_ = 0;  // the output, bars included
    int wholeHeight_ = 0;
    int lastWholeWidth_ = 0;
    int lastWholeHeight_ = 0;
    void* lastPixels_ = nullptr;
    Color4B lastClearColor_{0, 0, 0, 255};
    AffineTransform lastUnitsToPixels_;
    // Where the draws of a partial frame may land (viewport pixels), or nullptr.
    const SDL_Rect* clip_ = nullptr;
    FrameStats frameStats_;

    bool inFrame_ = false;
    bool queued_ = false;
    bool clearOnBegin_ = true;
    bool keepLastFrame_ = false;
    Color4B clearColor_{0, 0, 0, 255};
    float fixedPixelsPerUnit_ = 0.0f;
    // The picture's size in pixels: the output, or its letterboxed part.
    int outputWidth_ = 0;
    int outputHeight_ = 0;
    int letterboxWidth_ = 0;
    int letterboxHeight_ = 0;
    SDL_Rect viewport_{0, 0, 0, 0};
    AffineTransform unitsToPixels_;
    Image lastFrame_;

    std::unordered_map<std::uint64_t, Upload> uploads_;
    // Keys asked for once and not kept yet; forgotten wholesale when it grows this large.
    static constexpr std::size_t kSeenOnceLimit = 4096;
    std::unordered_set<PreparedKey, PreparedKeyHash> seenOnce_;
    Prepared scratch_;                   // the copy of a key asked for the first time
    std::list<Prepared> preparedOrder_;  // most recently used first
    std::unordered_map<PreparedKey, std::list<Prepared>::iterator, PreparedKeyHash> preparedIndex_;
    std::size_t preparedBytes_ = 0;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

}  // namespace engine
