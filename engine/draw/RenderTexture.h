#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"
#include "engine/draw/Image.h"
#include "engine/draw/Renderer.h"
#include "engine/draw/Texture.h"

namespace engine {

// An offscreen picture that nodes (or the running scene) are drawn into, then saved as a
// file or shown through a sprite. Its own software renderer draws it, one unit per
// `pixelsPerUnit` pixels, the origin at its lower left, whatever the window does.
//
//   auto* target = RenderTexture::create(480, 704);
//   target->beginWithClear(0, 0, 0, 0);
//   target->drawNode(picture);            // the node with its own transform
//   target->end();
//   target->saveToFile("share.jpg", ImageFormat::JPEG);
class RenderTexture : public Node {
public:
    // width × height units; nullptr (with a log line) when the size is not usable.
    static RenderTexture* create(int width, int height, float pixelsPerUnit = 1.0f);
    bool initWithSize(int width, int height, float pixelsPerUnit);

    // Starts a pass, cleared to the colour (components 0..1) or keeping what is there.
    void beginWithClear(float r, float g, float b, float a);
    void begin();
    bool isDrawing() const { return drawing_; }
    // Draws a node and its children as if the node were the root: its own position,
    // scale, rotation, colour and opacity, but not its parent's. Only between begin and end.
    void drawNode(Node* node);
    // Draws what the director shows: the running scene (and a transition).
    void drawScene();
    // The canvas of the current pass, for drawing by hand; nullptr outside a pass.
    Canvas* getCanvas();
    void end();

    // Writes the picture. A relative name goes into the app's writable folder, an absolute
    // path is used as it is. PNG keeps alpha when asked; JPEG (quality 90) has none. The
    // file is complete when this returns; false with a log line when it cannot be written.
    bool saveToFile(const std::string& fileName, ImageFormat format, bool withAlpha = true);
    // The full path saveToFile writes for a name.
    static std::string pathFor(const std::string& fileName);

    Image readPixels();
    int getPixelsWide() const;
    int getPixelsHigh() const;
    // The picture as of the last end(), for a sprite; kept up to date by every pass.
    Texture* getTexture();

    // Shows the picture like a sprite would (anchored at its centre).
    void draw(Canvas& canvas, const DrawState& state) override;

private:
    void startPass(bool clear, Color4B color);

    std::unique_ptr<Renderer> renderer_;
    RefPtr<Texture> texture_;
    bool drawing_ = false;
    bool textureStale_ = true;
};

}  // namespace engine
