#pragma once

#include <cstdint>

#include "screens/ModalPanel.h"

// The shop: four gold packs bought through the purchase service, and a reward video a few
// times a day. The play scene stops its clock before opening it; closing it during play
// lets the clock run again. Nothing under the shop takes a touch while it is open.
class GameBuy : public screens::ModalPanel {
public:
    static constexpr const char* kLayoutFile = "lianliankan_buy.csb";
    static constexpr std::uint8_t kVeilAlpha = 220;
    // Videos the shop offers between two daily resets of the count.
    static constexpr int kVideosPerDay = 5;
    static constexpr int kOverlayZOrder = 200;

    static GameBuy* create();
    bool init() override;

    // Button handlers: each acts on the end of a touch only. Called without arguments they
    // act as a tap would.
    void continueGame(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    // The pack is read from the sender's name, "_money1" to "_money4".
    void buy(engine::Ref* sender, TouchEventType type);
    void playAds(engine::Ref* sender = nullptr, TouchEventType type = TouchEventType::Ended);
    // Shows the video offer while a video is ready and the day's count allows one.
    void setAdState(engine::Ref* sender = nullptr);

    engine::ui::Widget* rootWidget = nullptr;
    engine::ui::Widget* videoButton = nullptr;

    // Public so that creation helpers can build it; use create().
    GameBuy() = default;

protected:
    ~GameBuy() override;

private:
    void showVideoOffer(bool on);
    // The store's price of a gold pack on its plaque, or no plaque while none is known.
    void showPrice(int pack);
};
