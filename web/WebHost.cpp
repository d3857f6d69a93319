#include "web/WebHost.h"

#include <string>
#include <utility>

#include "desktop/standins/HostStandIn.h"
#include "desktop/standins/PurchaseStandIn.h"
#include "engine/store/FileLookup.h"
#include "web/WebPage.h"

namespace web {
namespace {

page::VideoWords videoWords(bool zh) {
    if (zh) {
        return {"奖励视频", "看完视频即可获得奖励", "关闭（无奖励）"};
    }
    return {"Reward video", "Watch to the end for your reward", "Close (no reward)"};
}

page::ShareWords shareWords(bool zh) {
    if (zh) {
        return {"图片已下载，文字已复制到剪贴板", "图片已下载", "关闭"};
    }
    return {"Picture downloaded, text copied to the clipboard", "Picture downloaded", "Close"};
}

}  // namespace

WebHost::WebHost(desktop::HostStandIn& host, desktop::PurchaseStandIn& store)
    : host_(host), store_(store) {
    host_.setUrlOpener(page::openUrl);
    host_.setClipboard(page::copyText);
    // The callback keeps this object's address, so the WebHost must not move or die while the host
    // can still call it. The language is read again at each call.
    host_.setVideoScreen([this](int secondsLeft) {
        page::showVideo(secondsLeft, videoWords(host_.language() == "zh"));
    });
    host_.setSharer([this](const std::string& text) {
        const std::string picture =
            engine::files().writableFolder() + std::string(desktop::HostStandIn::kSharePicture);
        page::share(text, picture, shareWords(host_.language() == "zh"));
    });
    store_.setConfirmScreen([](const desktop::PurchaseStandIn::FormWords* words) {
        if (words == nullptr) {
            page::hideConfirm();
        } else {
            page::showConfirm(words->question, words->note, words->confirm, words->decline);
        }
    });
    // The store hears that a payment is done with only once the browser's storage holds
    // the gold and the payment's identity, not merely the page's memory.
    store_.setFinishGate(page::persisted);
}

void WebHost::applyAnswers() {
    // The flag is cleared before the call, so one press acts once.
    if (std::exchange(closeVideo_, false)) {
        host_.dismissOverlay();
    }
    // An empty optional means no answer yet; a refusal is an optional holding false, which still
    // enters the branch.
    if (const std::optional<bool> answer = std::exchange(storeAnswer_, std::nullopt)) {
        store_.answerPlayer(*answer);
    }
}

}  // namespace web
