#pragma once

#include <optional>

namespace desktop {
class HostStandIn;
class PurchaseStandIn;
}  // namespace desktop

namespace web {

// The host half of the app and the store as the page plays them: the session's stand-ins
// keep their rules (the video's event codes and timing, the store's journal and its one
// credit per payment), while the reward video and the store's confirm form show as the
// page's own overlays over the canvas, sharing goes through the browser's share sheet (or
// a download and the clipboard), and a finished purchase waits until the browser's
// storage holds its credit. There is no full-screen advert on the web.
class WebHost {
public:
    // Fits the stand-ins to the page; they must outlive this.
    WebHost(desktop::HostStandIn& host, desktop::PurchaseStandIn& store);

    // What the player did on an overlay, as the page reports it between passes; acted on
    // at the next pass, inside the game's loop like any other input.
    void videoClosed() { closeVideo_ = true; }
    void storeAnswered(bool confirm) { storeAnswer_ = confirm; }
    void applyAnswers();

private:
    desktop::HostStandIn& host_;
    desktop::PurchaseStandIn& store_;
    bool closeVideo_ = false;
    std::optional<bool> storeAnswer_;
};

}  // namespace web
