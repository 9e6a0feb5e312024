// The title sprites' slides: in with a constant deceleration, out with an acceleration, each
// adding its bit to the engine's slide word when it arrives; the section title makes the pending
// screen change once all four are out.
#include "frontend/engine/title_sprites.h"

#include <new>

#include "frontend/engine/screen_engine.h"
#include "frontend/engine/widgets.h"

// Builds a screen's four moving title sprites and steps each from its own per-frame update.
// CreateTitleSprites gives a sprite a Distance and a Speed in its WidgetFields, and the update
// turns Distance into a position through LayoutOrigins, so SetLayoutOrigins and the frame numbers
// have to be in place first. ScreenEngineState picks the direction: SlideIn is tested before
// SlideOut, and with both zero a sprite stands still. Widgets follow the two panel pointers, so a
// sprite that leaves clears its own. PulseHighlight is independent of the slides.
TitleOrigins LayoutOrigins{};
int32_t MainPanelFrame = -1;
int32_t RightPanelFrame = -1;
int32_t SubtitleFrames[SUBTITLES] = {-1, -1, -1};
int32_t SectionTitleFrames[SECTION_TITLES] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                              -1, -1, -1, -1, -1, -1, -1, -1};
SpriteNode* MainPanelSprite = nullptr;
SpriteNode* RightPanelSprite = nullptr;
SpriteNode* SectionTitleSprite = nullptr;
SpriteNode* SubtitleSprite = nullptr;

namespace {

enum class Title { MainPanel, RightPanel, Section, Subtitle };

// How each title sprite moves and fades.
struct TitleMotion {
    // Also the distance at which the slide-out counts as finished. For the titles it matches the x
    // they are created at: 166400 / 256 = 650 and 140800 / 256 = 550.
    int32_t startDistance;  // 1/256 layout units from the rest position
    uint8_t bit;            // its bit in the slide words
    uint8_t fadeStep;       // added per frame during the slide-in...
    uint8_t fadeTop;        // ...while red is below this
    int32_t fadeFrom;       // ...and the distance below this
    int32_t restSpeed;      // speed once arrived; the titles back off before they leave
    SpriteNode** global;
};

const TitleMotion& Motion(Title title) {
    // Indexed by the Title value, so the rows must keep the enum's order.
    static const TitleMotion motions[] = {
        {128000, 0x08, 64, 192, 64000, 0, &MainPanelSprite},
        {128000, 0x10, 64, 192, 64000, 0, &RightPanelSprite},
        {166400, 0x02, 32, 224, 83200, -1024, &SectionTitleSprite},
        {140800, 0x04, 32, 224, 70400, -1024, &SubtitleSprite},
    };
    return motions[static_cast<int>(title)];
}

// Counts up to the largest root whose square does not exceed n: 196608000 gives 14021.
int32_t IntegerSqrt(int64_t n) {
    int64_t root = 0;
    while ((root + 1) * (root + 1) <= n) root += 1;
    return static_cast<int32_t>(root);
}

// The place of a title sprite at distance d from its rest position.
void Place(SpriteNode* node, Title title, int32_t d) {
    const TitleOrigins& o = LayoutOrigins;
    int32_t x = 0, y = 0;
    switch (title) {
        case Title::MainPanel:
            // Multiplied before dividing to keep the fraction: at d = 128000 the offsets are 546
            // and 273, so the panel starts at (-489, 326) for a rest place of (57, 53).
            x = o.MainPanel.X - 280 * d / 65536;
            y = o.MainPanel.Y + 140 * d / 65536;
            break;
        case Title::RightPanel:
            x = o.RightPanel.X + 280 * d / 65536;
            y = o.RightPanel.Y - 140 * d / 65536;
            break;
        case Title::Section:
            x = o.Title.X - d / 256;
            y = o.Title.Y;
            break;
        case Title::Subtitle:
            x = o.Subtitle.X + d / 256;
            y = o.Subtitle.Y;
            break;
    }
    node->X = static_cast<int16_t>(x);
    node->Y = static_cast<int16_t>(y);
}

void SetLevel(SpriteNode* node, int32_t level) {
    const auto l = static_cast<uint8_t>(level < 0 ? 0 : level > 255 ? 255 : level);
    SetSpriteRGB(node, l, l, l);
}

void Remove(SpriteNode* node, Title title) {
    SpriteNode** global = Motion(title).global;
    // Cleared only while it still names this sprite, so a newer one is not lost; left set, it
    // would have the widgets read a removed node.
    if (*global == node) *global = nullptr;
    RemoveSprite(node);
}

void Slide(SpriteNode* node, Title title) {
    const TitleMotion& m = Motion(title);
    WidgetFields& w = Widget(node);
    ScreenEngineBlock& engine = ScreenEngineState;
    if (engine.SlideIn != 0) {
        if (w.Distance > 0) {
            Place(node, title, w.Distance);
            // Brightness waits for the second half of the way: the panels then reach 192 in three
            // steps, the titles 224 in seven.
            if (node->R < m.fadeTop && w.Distance < m.fadeFrom)
                SetLevel(node, node->R + m.fadeStep);
            // A panel starting at speed 14021 has 1594 left after 14 moves; the 15th passes zero,
            // and the next update puts it exactly at rest.
            w.Distance -= w.Speed;
            w.Speed -= SLIDE_STEP;
        } else {
            w.Distance = 0;
            Place(node, title, 0);
            // With -1024 a leaving title first backs off: its distances run 0, -1024, -1280, -768,
            // 512 and then grow.
            w.Speed = m.restSpeed;
            engine.SlideIn |= m.bit;
        }
        return;
    }
    if (engine.SlideOut == 0) return;
    if (w.Distance < m.startDistance) {
        Place(node, title, w.Distance);
        if (node->R > 7) SetLevel(node, node->R - 16);
        w.Distance += w.Speed;
        w.Speed += SLIDE_STEP;
        return;
    }
    // A section title waiting for the others comes through here each frame; setting its bit again
    // changes nothing.
    engine.SlideOut |= m.bit;
    if (title != Title::Section) {
        Remove(node, title);
        return;
    }
    // The section title leaves last: it makes the screen change once the others are gone.
    if (engine.SlideOut == SLIDE_COMPLETE) {
        Remove(node, title);
        PerformPendingMove();
    }
}

void SlideMainPanel(SpriteNode* node) {
    Slide(node, Title::MainPanel);
}
void SlideRightPanel(SpriteNode* node) {
    Slide(node, Title::RightPanel);
}
void SlideTitle(SpriteNode* node) {
    Slide(node, Title::Section);
}
void SlideSubtitle(SpriteNode* node) {
    Slide(node, Title::Subtitle);
}

SpriteNode* MakeTitle(Title title, int32_t frame, int32_t x, int32_t y, int32_t depth,
                      int32_t transparency, SpriteUpdate update) {
    const TitleMotion& m = Motion(title);
    SpriteNode* node = AddUpdatingSprite(frame, x, y, depth, transparency);
    // Constructed in the node's own storage before the update is attached, because Slide reads it
    // from there.
    WidgetFields& w = *new (node->UserData) WidgetFields{};
    w.Distance = m.startDistance;
    // From v * v = 2 * a * d: the speed that a steady loss of SLIDE_STEP per frame uses up over
    // the distance.
    w.Speed = IntegerSqrt(int64_t{2} * SLIDE_STEP * m.startDistance);
    node->Update = update;
    SetSpriteRGB(node, 0, 0, 0);
    *m.global = node;
    return node;
}

int32_t FrameOf(const int32_t* frames, int32_t count, int32_t index) {
    return index >= 0 && index < count ? frames[index] : -1;
}

}  // namespace

void SetLayoutOrigins() {
    LayoutOrigins.RightPanel = {218, 32};
    LayoutOrigins.Subtitle = {422, 194};
    LayoutOrigins.Title = {177, 26};
    LayoutOrigins.MainPanel = {57, 53};
}

void CreateTitleSprites() {
    const ScreenEngineBlock& engine = ScreenEngineState;
    MakeTitle(Title::MainPanel, MainPanelFrame, 700, 300, 2, 0, SlideMainPanel);
    MakeTitle(Title::RightPanel, RightPanelFrame, 700, 300, 2, 0, SlideRightPanel);
    MakeTitle(Title::Section, FrameOf(SectionTitleFrames, SECTION_TITLES, engine.Section),
              LayoutOrigins.Title.X - 650, LayoutOrigins.Title.Y, 4, 0xFF, SlideTitle);
    MakeTitle(Title::Subtitle, FrameOf(SubtitleFrames, SUBTITLES, engine.SubtitleKind),
              LayoutOrigins.Subtitle.X + 550, LayoutOrigins.Subtitle.Y, 4, 0xFF, SlideSubtitle);
}

void PulseHighlight(int32_t amplitude, int32_t step) {
    ScreenEngineBlock& engine = ScreenEngineState;
    for (int i = 0; i < 2; ++i) {
        const int32_t value = engine.Highlight[i];
        if (value > 128 + amplitude) {
            // With amplitude 40 the level turns at 168 and 88. An overshoot is pulled back to the
            // limit and the reversed step applies from the next call. Amplitude plus one step must
            // stay within 127, or the byte wraps.
            engine.Highlight[i] = static_cast<uint8_t>(128 + amplitude);
            engine.HighlightStep[i] = static_cast<int8_t>(-engine.HighlightStep[i]);
        } else if (value < 128 - amplitude) {
            engine.Highlight[i] = static_cast<uint8_t>(128 - amplitude);
            engine.HighlightStep[i] = static_cast<int8_t>(-engine.HighlightStep[i]);
        } else {
            engine.Highlight[i] = static_cast<uint8_t>(value + engine.HighlightStep[i] * step);
        }
    }
}

void ForgetTitleSprites() {
    MainPanelFrame = RightPanelFrame = -1;
    for (int32_t& frame : SubtitleFrames) frame = -1;
    for (int32_t& frame : SectionTitleFrames) frame = -1;
    // The pointers are dropped without RemoveSprite; until new sprites exist, AnchorPlace answers
    // with the rest positions.
    MainPanelSprite = RightPanelSprite = SectionTitleSprite = SubtitleSprite = nullptr;
}
