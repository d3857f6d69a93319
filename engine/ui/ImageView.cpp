/*
 * Shows one picture, tinted by the draw state, across the widget's content size. Loading replaces
 * the picture and then refreshes the size, which getContentNaturalSize takes from it.
 */
#include "engine/ui/ImageView.h"

namespace engine::ui {

ImageView* ImageView::create() {
    return createDefault<ImageView>();
}

ImageView* ImageView::create(const std::string& name, TextureResType type) {
    ImageView* view = create();
    if (view != nullptr) {
        view->loadTexture(name, type);
    }
    return view;
}

bool ImageView::init() {
    if (!Widget::init()) {
        return false;
    }
    ignoreContentAdaptWithSize(true);
    return true;
}

void ImageView::loadTexture(const std::string& name, TextureResType type) {
    picture_.load(name, type);
    // Has to follow the load, because the natural size is read from the new picture.
    updateContentSize();
}

void ImageView::draw(Canvas& canvas, const DrawState& state) {
    picture_.draw(canvas, state.world, getContentSize(), tintOf(state));
}

Widget* ImageView::createCloneInstance() const {
    return ImageView::create();
}

void ImageView::copySpecialProperties(const Widget& source) {
    picture_ = static_cast<const ImageView&>(source).picture_;
}

}  // namespace engine::ui
