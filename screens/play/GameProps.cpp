// The three props: the bomb, the mirror and the refresh, from stock or paid with gold.
#include <algorithm>
#include <vector>

#include "screens/GameBuy.h"
#include "screens/play/Game.h"
#include "state/GameManage.h"

namespace {

// Turns taps on the prop buttons into changes on the board, paid from stock or, when the stock is
// empty, with gold. A handler acts on the Ended event alone and plays the click before its other
// checks, so an ignored tap is still heard. Gold is taken inside CheckEnoughGold, before the prop
// works. The handlers share the counters in GameManage and finish a use with refreshProps, which
// shows and saves them.
constexpr char kClickSound[] = "fk_button_tongyong.mp3";
constexpr char kBombSound[] = "link_bomb.mp3";
constexpr char kMirrorSound[] = "link_daoju_chazhao.mp3";

constexpr int kRefreshKind = 1;
constexpr int kBombKind = 2;
constexpr int kMirrorKind = 3;

bool ended(engine::ui::Widget::TouchEventType type) {
    return type == engine::ui::Widget::TouchEventType::Ended;
}

}  // namespace

// An unknown kind costs 0, which CheckEnoughGold treats as not payable.
int Game::propPrice(int kind) {
    switch (kind) {
        case kRefreshKind:
            return 45;
        case kBombKind:
            return 55;
        case kMirrorKind:
            return 30;
        default:
            return 0;
    }
}

// Returning true means the gold is already gone, so call it once per use and only when the stock
// is empty. With 60 gold a bomb at 55 leaves 5; a second one fails, clears GameState and opens the
// GameBuy panel. Gold equal to the price is enough.
bool Game::CheckEnoughGold(int kind) {
    const int price = propPrice(kind);
    if (price > 0 && GameManage::Gold >= price) {
        GameManage::Gold -= price;
        return true;
    }
    GameManage::GameState = false;
    addPanel(GameBuy::create());
    return false;
}

void Game::useBomb(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (!ended(type)) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    if (!isPlaying) {
        return;
    }
    if (GameManage::bombNum > 0) {
        GameManage::bombNum -= 1;
    } else if (!CheckEnoughGold(kBombKind)) {
        return;
    }
    refreshProps();
    bombFruit({0.0f, 0.0f});
}

void Game::bombFruit(GridPoint) {
    GameManage::playSoundEffect(kBombSound);
    // Where the tiles lay before they fly: the blast shows there.
    std::vector<engine::Vec2> blasts;
    const auto clearOnePair = [&] {
        // The pair holds two cell indexes, not coordinates, and a negative value means none.
        // Positions are read before strictClearTwo, because showTwoCrush retags the tiles and
        // tileSprite no longer finds them.
        const GridPoint pair = strictClearTwoPair();
        for (const float cell : {pair.x, pair.y}) {
            if (const engine::Sprite* tile =
                    cell >= 0.0f ? tileSprite(static_cast<int>(cell)) : nullptr) {
                blasts.push_back(tile->getPosition());
            }
        }
        strictClearTwo();
    };
    if (isPlaying) {
        clearOnePair();
        if (isPlaying) {
            clearOnePair();
        }
    }
    for (const engine::Vec2 at : blasts) {
        showBlast(at);
    }
    // strictClearTwo leaves the win check to its caller, so one check covers both pairs.
    checkWin();
}

void Game::useMirror(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (!ended(type)) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    if (!isPlaying || hintStep != 0) {
        return;
    }
    const bool fromStock = GameManage::mirrorNum > 0;
    if (!fromStock && !CheckEnoughGold(kMirrorKind)) {
        return;
    }
    const GridPoint pair = checkLink();
    if (pair.x < 0.0f) {
        // Gold paid for a mirror that finds nothing is not given back; the counter and the
        // store must still show what is left.
        if (!fromStock) {
            refreshProps();
        }
        return;
    }
    const int i = static_cast<int>(pair.x);
    const int j = static_cast<int>(pair.y);
    // A mirror from stock is spent only once a pair is found. The floor matters for a bought one:
    // stock 3 becomes 2, but 0 stays 0.
    GameManage::mirrorNum = std::max(GameManage::mirrorNum - 1, 0);
    refreshProps();
    GameManage::playSoundEffect(kMirrorSound);
    const GridPoint a = PointFromIndex(i);
    const GridPoint b = PointFromIndex(j);
    const int picture = getImgidByPoint(a);
    if (picture > 0 && picture <= kPictureIds) {
        imgCount[picture] -= 2;
    }
    clearNode(a);
    clearNode(b);
    engine::Sprite* first = tileSprite(i);
    engine::Sprite* second = tileSprite(j);
    showComboEffect(b);
    showTwoCrush(first, second);
    GameManage::TotalScore += kPairScore;
    showScore();
    clearedPairs += 1;
    checkWin();
}

void Game::useRefresh(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    if (!ended(type)) {
        return;
    }
    GameManage::playSoundEffect(kClickSound);
    if (!isPlaying || hintStep != 0) {
        return;
    }
    if (GameManage::refreshNum <= 0 && !CheckEnoughGold(kRefreshKind)) {
        return;
    }
    // This may also remove a pair and check for a win, all before the stock is lowered and saved.
    refreshAll();
    GameManage::refreshNum = std::max(GameManage::refreshNum - 1, 0);
    refreshProps();
}
