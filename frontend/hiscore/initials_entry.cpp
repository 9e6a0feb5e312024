// The initials entry: the letter slots and their controls, the Arcade tyre that turns to the
// chosen letter with the table page swaying behind it, and the Grand Prix letter cells with the
// card of the new result and the table revealed after the confirmation.
#include "frontend/hiscore/initials_entry.h"

#include <cstdio>

#include "engine3d/geometry.h"
#include "frontend/engine/front_end_sound.h"
#include "frontend/hiscore/hiscore_tables.h"
#include "platform/button_repeat.h"
#include "platform/frame_pacing.h"
#include "platform/input_queue.h"
#include "platform/pad_packet.h"
#include "platform/shade_rect.h"
#include "platform/sprites.h"
#include "platform/text_objects.h"
#include "platform/triangle_emit.h"

// Collects three initials for a freshly inserted hiscore row and plays out the rest of the screen
// until the fade. StartArcadeHiscore and StartGpHiscore fill the shared HiscoreState block and
// install the input, drawing and effect steps that run each frame. Both input steps go through
// ReadEntryInput, which on confirmation writes the row and swaps in the closing steps;
// WaitForTheEnd then starts the fade and sets HiscoreDone. Frame counts that outlast a single step
// live in Entry. The state block must exist and its letter textures must be loaded before either
// start function runs, because quads copy their texture coordinates from them.
EntryCounters Entry{};
// Runs from 0 to 204 and times the blinking tags of DrawGpEntry; ResetEntryCounters leaves it
// alone, so the blink goes on from wherever it stood.
int32_t GpPromptCycle = 0;

namespace {

constexpr int32_t PAN_MIDDLE = 15;
constexpr int32_t SLOT_START_COLOUR = 95;
constexpr int32_t FACE_COLOUR = 64;
// The swaying page stays at this distance, and ReturnArcadePage brings it to PAGE_NEAR one unit a
// frame. That function uses 520 and their difference, 200, as plain numbers, so all of them must
// change together.
constexpr int32_t PAGE_DISTANCE = 520;
constexpr int32_t PAGE_NEAR = 320;
// Each resting oscillator adds one to the shared count, so it grows by three a frame: it reaches
// 540 after 180 frames, and all three start on frame 181.
constexpr int32_t SWAY_START_COUNT = 540;
// The letter faces lie over profile points 2 and 3 and the words over 6 and 7, exactly where side
// quads lie too. Pushing the sides a little deeper keeps the lettering in front.
constexpr float SIDE_DEPTH_BIAS = 16.0f;
constexpr uint32_t UNTEXTURED = 0xFFFF;
// The menu buttons the entry filters, by bit number of the pad word.
constexpr int32_t REPEATED_BUTTONS[] = {4, 5, 6, 7, 14, 15};
// The tilt keys work while both of these face buttons are held.
constexpr uint16_t TILT_BUTTONS = PAD_FACE_UP | PAD_FACE_RIGHT;

// The tyre's cross-section: (axial, radial).
constexpr int16_t PROFILE[TYRE_PROFILE][2] = {{800, 2560},  {-800, 2560}, {-960, 2240},
                                              {-960, 1600}, {-800, 1440}, {800, 1440},
                                              {960, 1600},  {960, 2240}};
// The words moulded into the far side wall.
constexpr char FIRST_WORD[] = "RACE-GRIP";  // 9 characters, on steps 22 onwards
// Together the two words fill TYRE_WORD_LETTERS exactly, 9 + 5 = 14; BuildTyre drops any
// characters beyond that count.
constexpr char SECOND_WORD[] = "SLICK";     // 5 characters, on steps 11 onwards
constexpr int32_t FIRST_WORD_STEP = 22;
constexpr int32_t SECOND_WORD_STEP = 11;

HiscoreStateBlock& S() {
    return *HiscoreState;
}

// One of the given buttons is enough; a caller that needs several at once compares the masked word
// itself, as the tilt control does.
bool Pressed(uint16_t bits) {
    return (MenuPads[0] & bits) != 0;
}

bool ControllerKnown() {
    return PadType(CurrentPads[0]) != PAD_TYPE_NONE;
}

void SetQuadColour(Prim& q, int32_t r, int32_t g, int32_t b) {
    SetPrimRGB(&q, static_cast<float>(r), static_cast<float>(g), static_cast<float>(b));
}

void SetQuadTexture(Prim& q, const TextureRect& t) {
    q.Page = t.Page;
    SetPrimUV4(&q, t.X, t.Y, t.X + t.W, t.Y + t.H);
}

// Corners run top left, top right, bottom left, bottom right. ArcadeEntryDone relies on this order
// when it closes the slots from above and below.
void SetQuadCorners(Prim& q, float x0, float y0, float x1, float y1, float z) {
    const float xs[4] = {x0, x1, x0, x1};
    const float ys[4] = {y0, y0, y1, y1};
    for (int32_t i = 0; i < 4; ++i) {
        q.Corner[i].X = xs[i];
        q.Corner[i].Y = ys[i];
        q.Corner[i].Z = z;
        q.Corner[i].Alpha = 255.0f;
    }
}

// Only assigns the effects; the colours change when RunSlotEffects runs. The old slot is dimmed
// before the new one is lit, so the new effect would win if both were the same slot.
void SelectSlot(int32_t slot) {
    HiscoreStateBlock& s = S();
    s.Slots[s.Slot].Effect = DimSlot;
    s.Slot = slot;
    s.Slots[slot].Effect = HighlightSlot;
}

// A null effect marks a slot whose colour has settled; the effects clear themselves when finished.
void RunSlotEffects() {
    for (SlotQuad& slot : S().Slots)
        if (slot.Effect != nullptr) slot.Effect(&slot);
}

// The controls both screens share. Returns true when the letter or the slot changed; a cross on
// the last slot with no fade running confirms.
bool ReadEntryInput(bool arcade) {
    HiscoreStateBlock& s = S();
    bool changed = false;
    // Bound before any move, so up and down act on the slot that was selected when the frame
    // began, even if left or right changes the selection below.
    int32_t& letter = s.Letter[s.Slot];
    if (Pressed(PAD_UP)) {
        // Wraps at both ends: up from Z (25) gives A (0), and down from A gives Z.
        letter = letter >= LETTER_COUNT - 1 ? 0 : letter + 1;
        FrontEndSound.PlayClickSound(PAN_MIDDLE);
        changed = true;
    }
    if (Pressed(PAD_DOWN)) {
        letter = letter <= 0 ? LETTER_COUNT - 1 : letter - 1;
        FrontEndSound.PlayClickSound(PAN_MIDDLE);
        changed = true;
    }
    if (Pressed(PAD_LEFT | PAD_FACE_LEFT) && s.Slot > 0) {
        FrontEndSound.PlayMoveSound(PAN_MIDDLE);
        SelectSlot(s.Slot - 1);
        changed = true;
    }
    if (Pressed(PAD_RIGHT | PAD_FACE_DOWN)) {
        if (s.Slot < 2) {
            FrontEndSound.PlayMoveSound(PAN_MIDDLE);
            SelectSlot(s.Slot + 1);
            changed = true;
        } else if (Pressed(PAD_FACE_DOWN) && FadeSpeed == 0) {
            PlayConfirmSound(PAN_MIDDLE);
            char initials[4];
            for (int32_t i = 0; i < 3; ++i) initials[i] = static_cast<char>('A' + s.Letter[i]);
            initials[3] = '\0';
            // The row keeps its previous initials until this point, so leaving without a
            // confirmation does not alter them.
            if (s.Row != nullptr)
                for (int32_t i = 0; i < 3; ++i) s.Row->Initials[i] = initials[i];
            if (arcade) {
                SelectHiscoreFont(0);
                DrawGlyphString(ArcadeNewRowMark.X, ArcadeNewRowMark.Y, initials,
                                ArcadeNewRowMark.Colour, FULL_LEVEL);
                // Slot is 2 here and now becomes the spin counter of ArcadeEntryDone, which has to
                // count from 0.
                s.Slot = 0;
                HiscoreInputStep = ArcadeEntryDone;
                HiscoreEffectStep = ReturnArcadePage;
            } else {
                HiscoreInputStep = GpEntryDone;
                HiscoreDrawStep = RevealGpPage;
            }
            // The calling step still runs to its end this frame; this flag stops it from treating
            // Slot as a selection again. It also turns off the lit tyre face.
            s.Done = 1;
        }
    }
    return changed;
}

// The end of both screens: a cross once cross was seen released, or the time-out.
void WaitForTheEnd(int32_t& frames, int32_t& latch, int32_t timeOut) {
    ++frames;
    const bool cross = Pressed(PAD_FACE_DOWN);
    // Returning here once the end has begun keeps FadeOut from being started again on each later
    // frame.
    if (HiscoreDone) return;
    if ((latch && cross) || frames >= timeOut) {
        FadeOut(2);
        HiscoreDone = 1;
    }
    // Set after the test, so the cross press that confirmed the initials cannot also end the
    // screen: the button must be seen up in one frame and pressed in a later one.
    if ((HiscoreHeldPads & PAD_FACE_DOWN) == 0) latch = 1;
}

// Must follow the insertion of the result, because it takes over HiscoreNewRow as the row to
// write. It also sets all letters to A and selects the first slot.
void SetUpEntry() {
    HiscoreStateBlock& s = S();
    InitButtonRepeat(REPEAT_DELAY_FRAMES, REPEAT_RATE_FRAMES);
    for (int32_t button : REPEATED_BUTTONS) SetButtonRepeat(button, 1, 0);
    s.Done = 0;
    s.Slot = 0;
    for (int32_t& letter : s.Letter) letter = 0;
    for (int32_t i = 0; i < 3; ++i) {
        SetQuadColour(s.Slots[i].Quad, SLOT_START_COLOUR, SLOT_START_COLOUR, SLOT_START_COLOUR);
        s.Slots[i].Effect = i == 0 ? HighlightSlot : nullptr;
    }
    s.Row = HiscoreNewRow;
}

// The screen position of a transformed point, and its depth; false behind the eye.
bool Project(const int16_t p[3], float& x, float& y, float& z) {
    int16_t out[2];
    const int32_t depth = TransformPointPersp(ShortVector{p[0], p[1], p[2]}, out);
    if (depth == 0) return false;
    x = out[0];
    y = out[1];
    z = static_cast<float>(depth * 4);
    return true;
}

// Lays a quad over four points through the current matrix; false when one is behind the eye.
bool ProjectQuad(Prim& q, const int16_t* const corners[4], float bias) {
    for (int32_t i = 0; i < 4; ++i) {
        float x, y, z;
        if (!Project(corners[i], x, y, z)) return false;
        q.Corner[i].X = x;
        q.Corner[i].Y = y;
        q.Corner[i].Z = z + bias;
    }
    return true;
}

// Starts from the identity, where 4096 stands for 1.0, and turns about Z, then Y, then X. The
// order matters, since rotations do not commute; a full turn is 4096 units.
void Rotation(FixedMatrix& m, int32_t aboutX, int32_t aboutY, int32_t aboutZ, int32_t x, int32_t y,
              int32_t z) {
    m = FixedMatrix{};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t j = 0; j < 3; ++j) m.M[i][j] = i == j ? 4096 : 0;
    RotateMatrixZ(aboutZ, m.M);
    RotateMatrixY(aboutY, m.M);
    RotateMatrixX(aboutX, m.M);
    m.T = LongVector{x, y, z};
}

// The table page through the sway angles at a distance, each glyph at depth x 4 + 6000.
void DrawArcadePage(const int32_t angles[3], int32_t distance) {
    HiscoreStateBlock& s = S();
    FixedMatrix m;
    Rotation(m, angles[0], angles[1], angles[2], 0, 0, distance);
    SetMatrix(m);
    const auto place = [](Prim& q, const int16_t corners[4][3]) {
        for (int32_t i = 0; i < 4; ++i) {
            int16_t out[2];
            const int32_t depth =
                TransformPointPersp(ShortVector{corners[i][0], corners[i][1], corners[i][2]}, out);
            if (depth == 0) return false;
            q.Corner[i].X = out[0];
            q.Corner[i].Y = out[1];
            // The tyre uses depth * 4 without the 6000, so the added amount keeps the whole page
            // behind it.
            q.Corner[i].Z = static_cast<float>(depth * 4 + 6000);
        }
        return true;
    };
    constexpr int16_t OVERLAY[4][3] = {
        {-280, -200, 0}, {280, -200, 0}, {-280, 200, 0}, {280, 200, 0}};
    if (place(s.Overlay, OVERLAY)) {
        // One unit deeper than its own plane, so glyphs lying in that plane stay in front of the
        // overlay.
        for (PrimVertex& v : s.Overlay.Corner) v.Z += 1.0f;
        DrawHiscoreQuad(s.Overlay);
    }
    GlyphLists& g = HiscoreGlyphs;
    if (g.Quads == nullptr || g.Sources == nullptr) return;
    for (int32_t i = 0; i < g.Count; ++i)
        if (place(g.Quads[i], g.Sources[i].Corner)) DrawHiscoreQuad(g.Quads[i]);
}

// The spread moves the left pair further left and the right pair further right by the same amount;
// 0 is the resting place.
void DrawPrompts(int32_t spread, int32_t y) {
    const HiscoreStateBlock& s = S();
    AddSprite(s.Prompts[0], -20 - spread, y, 100, 255);
    AddSprite(s.Prompts[1], 60 - spread, y, 100, 255);
    AddSprite(s.Prompts[2], PAGE_WIDTH - 140 + spread, y, 100, 255);
    AddSprite(s.Prompts[3], PAGE_WIDTH - 60 + spread, y, 100, 255);
}

void DrawTags(int32_t y) {
    const HiscoreStateBlock& s = S();
    AddSprite(s.Prompts[4], PAGE_WIDTH / 2 - 80, y, 100, 255);
    AddSprite(s.Prompts[5], PAGE_WIDTH / 2, y, 100, 255);
}

// Clamps both ends to the list, so a range past the glyph count draws only what exists.
// ScrollGpPage uses it to draw headings and rows separately.
void DrawGlyphRange(int32_t first, int32_t last) {
    GlyphLists& g = HiscoreGlyphs;
    if (g.Quads == nullptr) return;
    for (int32_t i = first < 0 ? 0 : first; i < last && i < g.Count; ++i)
        DrawHiscoreQuad(g.Quads[i]);
}

// Mirrors the second half turn onto the first, giving 0 to 2047: 3000 becomes 1095. The mask also
// handles negative angles, so -79 becomes 4017 and then 78.
int32_t Fold(int32_t angle) {
    const int32_t a = angle & 4095;
    return a >= 2048 ? 4095 - a : a;
}

}  // namespace

// Neither start function calls this, so it has to run before each entry. ReturnArcadePage
// recognises its first frame by an ArcadeReturn of 520 and would otherwise reuse the angles of an
// earlier entry.
void ResetEntryCounters() {
    Entry = EntryCounters{0, 0, 520, 0, 0, 0, 0, 400, false};
}

// Lights the slot in one step: 192 is already above 160, so the effect removes itself in the same
// call.
void HighlightSlot(SlotQuad* slot) {
    SetQuadColour(slot->Quad, 192, 192, 192);
    if (slot->Quad.Corner[0].R > 160.0f) slot->Effect = nullptr;
}

// Takes 16 off per frame while the level is at least 111: from 192 it passes 176, 160, 144, 128
// and 112 to 96, and the next call ends the effect.
void DimSlot(SlotQuad* slot) {
    const float c = slot->Quad.Corner[0].R;
    if (c >= 111.0f) {
        SetQuadColour(slot->Quad, static_cast<int32_t>(c) - 16, static_cast<int32_t>(c) - 16,
                      static_cast<int32_t>(c) - 16);
    } else {
        slot->Effect = nullptr;
    }
}

// Later letters need smaller angles. For C (2) the target is 24 steps; SelectedFace gives (24 +
// 13) % 26 = 11, and FaceLetter(11) gives 25 - 23 = 2 again. These three functions must stay in
// agreement. The result is not reduced to one turn, as TurnDrum wraps the difference.
uint16_t DrumTargetFor(int32_t letter) {
    return static_cast<uint16_t>((LETTER_COUNT - letter) * DRUM_STEP);
}

// Adding 79 before the division rounds to the nearest face instead of always down.
int32_t SelectedFace(uint16_t angle) {
    return ((angle + 79) / DRUM_STEP + 13) % TYRE_STEPS;
}

int32_t FaceLetter(int32_t face) {
    return 25 - ((12 + face) % TYRE_STEPS);
}

// Covers an eighth of the remaining way per frame, by the shorter direction. From 4000 to 100 the
// difference of -3900 wraps to 196, and (196 + 7) >> 3 moves the drum 25 units to 4025. Adding 7
// away from zero makes the last few units count; without it a difference of 1 to 7 would shift to
// 0 and the drum would stop short.
void TurnDrum() {
    HiscoreStateBlock& s = S();
    int32_t d = static_cast<int32_t>(s.DrumTarget) - static_cast<int32_t>(s.DrumAngle);
    if (d > 2048) d -= 4096;
    if (d < -2048) d += 4096;
    if (d < 0) d -= 7;
    if (d > 0) d += 7;
    s.DrumAngle = static_cast<uint16_t>((s.DrumAngle + (d >> 3)) & 4095);
}

// Squaring darkens the middle tones more than the bright ones. Angle 0 gives 255, 182, 64 and
// finally 45; a quarter turn gives 127, 90, 15 and 10; a half turn gives 0.
int32_t TyreBrightness(int32_t angle) {
    int32_t b = (FixedCos(angle) + 4096) * 255 / 8192;
    b = b * 5 / 7;
    b = b * b / 512;
    return b * 5 / 7;
}

void BuildTyre() {
    HiscoreStateBlock& s = S();
    for (int32_t step = 0; step < TYRE_STEPS; ++step) {
        const int32_t angle = DRUM_STEP * step;
        for (int32_t p = 0; p < TYRE_PROFILE; ++p) {
            const int32_t axial = PROFILE[p][0], radial = PROFILE[p][1];
            // The cosine carries 12 fraction bits, which the shift removes. Multiplying by 31
            // before dividing by 30 matters in integers; the outer radius 2560 becomes 2645 and
            // still fits 16 bits.
            s.TyrePoints[step][p][0] =
                static_cast<int16_t>((radial * FixedCos(angle) >> 12) * 31 / 30);
            s.TyrePoints[step][p][1] =
                static_cast<int16_t>((radial * FixedSin(angle) >> 12) * 31 / 30);
            s.TyrePoints[step][p][2] = static_cast<int16_t>(axial * 31 / 30);
        }
    }
    // No colour is set here, because ShadeTyre writes every corner before the sides are drawn.
    for (Prim& side : s.TyreSides) {
        side = Prim{};
        side.Page = UNTEXTURED;
        for (PrimVertex& v : side.Corner) v.Alpha = 255.0f;
    }
    for (int32_t i = 0; i < TYRE_STEPS; ++i) {
        Prim& face = s.Faces[i];
        face = Prim{};
        SetQuadTexture(face, s.ArcadeLetters[FaceLetter(i)]);
        SetQuadColour(face, FACE_COLOUR, FACE_COLOUR, FACE_COLOUR);
        for (PrimVertex& v : face.Corner) v.Alpha = 255.0f;
    }
    // The two words: a texture per character ("!" for one that is not a letter), each quad
    // over profile points 7 (outer) and 6 (inner) of its step and the next.
    int32_t k = 0;
    const auto word = [&](const char* text, int32_t firstStep) {
        // The index k carries on across both calls, so the second word takes quads 9 to 13.
        for (int32_t i = 0; text[i] != '\0' && k < TYRE_WORD_LETTERS; ++i, ++k) {
            const char c = text[i];
            const int32_t texture = c >= 'A' && c <= 'Z' ? c - 'A' : ARCADE_LETTER_TEXTURES - 1;
            Prim& q = s.WordLetters[k];
            q = Prim{};
            SetQuadTexture(q, s.ArcadeLetters[texture]);
            SetQuadColour(q, FACE_COLOUR, FACE_COLOUR, FACE_COLOUR);
            for (PrimVertex& v : q.Corner) v.Alpha = 255.0f;
            // The first word runs past the last step: its fifth character lands on (22 + 4) % 26 =
            // 0.
            const int32_t a = (firstStep + i) % TYRE_STEPS, b = (a + 1) % TYRE_STEPS;
            const int16_t* corners[4] = {s.TyrePoints[a][7], s.TyrePoints[b][7], s.TyrePoints[a][6],
                                         s.TyrePoints[b][6]};
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t n = 0; n < 3; ++n) s.WordPoints[k][j][n] = corners[j][n];
        }
    };
    word(FIRST_WORD, FIRST_WORD_STEP);
    word(SECOND_WORD, SECOND_WORD_STEP);
}

// Lights each corner by its angle after the drum's turn, so the light stays still while the tyre
// rotates. The quad index and corner order (this step's two points, then the next step's) must
// match the side loop in DrawArcadeEntry.
void ShadeTyre() {
    HiscoreStateBlock& s = S();
    for (int32_t step = 0; step < TYRE_STEPS; ++step) {
        const int32_t a = step * DRUM_STEP - s.DrumAngle;
        for (int32_t p = 0; p < TYRE_PROFILE; ++p) {
            Prim& side = s.TyreSides[step * TYRE_PROFILE + p];
            const int32_t profile[4] = {p, (p + 1) % TYRE_PROFILE, p, (p + 1) % TYRE_PROFILE};
            for (int32_t corner = 0; corner < 4; ++corner) {
                const bool next = corner >= 2;
                const int32_t q = profile[corner];
                // Side wall points keep this quarter-turn value, a constant dim level whatever the
                // drum angle.
                int32_t entry = 1024;
                if (q == 0 || q == 1) {
                    // The half turn makes the tread brightest where the inner rim, handled below,
                    // is darkest.
                    entry = Fold(2048 - (a - 79) - (next ? DRUM_STEP : 0));
                } else if (q == 4 || q == 5) {
                    entry = Fold(next ? a + 79 : a - 79);
                }
                const auto b = static_cast<float>(TyreBrightness(entry));
                side.Corner[corner].R = side.Corner[corner].G = side.Corner[corner].B = b;
            }
        }
    }
}

// The glyphs are cleared first because the insertion builds the table page. The insertion also
// sets HiscoreNewRow, which SetUpEntry picks up, so these steps cannot be swapped. Any kind other
// than ladder or championship counts as a lap time.
void StartArcadeHiscore() {
    HiscoreStateBlock& s = *HiscoreState;
    ClearGlyphs();
    switch (Record->PendingResult.Kind) {
        case RESULT_LADDER:
            InsertArcadeLadder();
            break;
        case RESULT_CHAMPIONSHIP:
            InsertArcadeChampionship();
            break;
        default:
            InsertArcadeLapTime();
            break;
    }
    SetUpEntry();
    for (int32_t i = 0; i < 3; ++i) {
        // Slot centres fall at 272, 320 and 368, so the 48-wide quads touch.
        const float x = static_cast<float>(272 + 48 * i);
        SetQuadCorners(s.Slots[i].Quad, x - 24, 208, x + 24, 272, 10);
        SetQuadTexture(s.Slots[i].Quad, s.ArcadeLetters[0]);
    }
    s.Overlay = Prim{};
    s.Overlay.Page = UNTEXTURED;
    for (PrimVertex& v : s.Overlay.Corner) v.Alpha = 128.0f;
    s.DrumAngle = s.DrumTarget = DRUM_START;
    s.Tilt = TILT_START;
    s.Depth = DEPTH_START;
    s.Drop = 0;
    s.Sway[0] = s.Sway[1] = s.Sway[2] = Oscillator{};
    s.SwayStart = 0;
    BuildTyre();
    HiscoreInputStep = EnterArcadeInitials;
    HiscoreDrawStep = DrawArcadeEntry;
    HiscoreEffectStep = SwayArcadePage;
}

void EnterArcadeInitials() {
    HiscoreStateBlock& s = S();
    TurnDrum();
    if ((MenuPads[0] & TILT_BUTTONS) == TILT_BUTTONS) {
        if (MenuPads[0] & PAD_L1) s.Tilt = static_cast<int16_t>(s.Tilt + 16);
        if (MenuPads[0] & PAD_L2) s.Tilt = static_cast<int16_t>(s.Tilt - 16);
    }
    // Moving to another slot also turns the drum, to that slot's letter. The Done test matters on
    // the confirming frame, when Slot has been reset to 0 and would send the drum to the first
    // letter.
    if (ReadEntryInput(true) && s.Done == 0) s.DrumTarget = DrumTargetFor(s.Letter[s.Slot]);
    if (s.Done == 0)
        SetQuadTexture(s.Slots[s.Slot].Quad, s.ArcadeLetters[s.Letter[s.Slot] % LETTER_COUNT]);
    RunSlotEffects();
}

void DrawArcadeEntry() {
    HiscoreStateBlock& s = S();
    // Once the tyre has dropped far enough, its shading and projection are skipped altogether.
    if (s.Drop < DROP_END) {
        ShadeTyre();
        FixedMatrix m;
        Rotation(m, s.Tilt, 0, s.DrumAngle + 79, 0, s.Drop, s.Depth / 2);
        SetMatrix(m);
        const int32_t selected = SelectedFace(s.DrumAngle);
        for (int32_t i = 0; i < TYRE_STEPS; ++i) {
            const int32_t next = (i + 1) % TYRE_STEPS;
            const int16_t* corners[4] = {s.TyrePoints[i][2], s.TyrePoints[next][2],
                                         s.TyrePoints[i][3], s.TyrePoints[next][3]};
            Prim& face = s.Faces[i];
            const int32_t c = i == selected && s.Done == 0 ? 255 : FACE_COLOUR;
            SetQuadColour(face, c, c, c);
            if (ProjectQuad(face, corners, 0.0f)) DrawHiscoreQuad(face);
        }
        for (int32_t k = 0; k < TYRE_WORD_LETTERS; ++k) {
            const int16_t* corners[4] = {s.WordPoints[k][0], s.WordPoints[k][1], s.WordPoints[k][2],
                                         s.WordPoints[k][3]};
            if (ProjectQuad(s.WordLetters[k], corners, 0.0f)) DrawHiscoreQuad(s.WordLetters[k]);
        }
        for (int32_t step = 0; step < TYRE_STEPS; ++step) {
            const int32_t next = (step + 1) % TYRE_STEPS;
            for (int32_t p = 0; p < TYRE_PROFILE; ++p) {
                const int32_t q = (p + 1) % TYRE_PROFILE;
                const int16_t* corners[4] = {s.TyrePoints[step][p], s.TyrePoints[step][q],
                                             s.TyrePoints[next][p], s.TyrePoints[next][q]};
                Prim& side = s.TyreSides[step * TYRE_PROFILE + p];
                if (ProjectQuad(side, corners, SIDE_DEPTH_BIAS)) DrawHiscoreQuad(side);
            }
        }
    }
    for (SlotQuad& slot : s.Slots) DrawHiscoreQuad(slot.Quad);
    // The opening move: the tyre recedes while its tilt unwinds. Both change by 64 in the same
    // frames, so the final tilt depends on how many frames the depth needs to reach DEPTH_END.
    if (s.Depth < DEPTH_END) {
        s.Depth = static_cast<uint16_t>(s.Depth + 64);
        s.Tilt = static_cast<int16_t>(s.Tilt - 64);
    }
    if (ControllerKnown()) {
        if (s.Done == 0)
            DrawPrompts(0, 220);
        else if (s.Slot < 129)
            DrawPrompts(2 * s.Slot, 220);
    }
}

void SwayArcadePage() {
    HiscoreStateBlock& s = S();
    for (Oscillator& o : s.Sway) {
        // Direction 0 means at rest; the oscillator gets a random direction and target speed once
        // the shared count runs out.
        if (o.Direction == 0) {
            if (++s.SwayStart > SWAY_START_COUNT) {
                o.Direction = GameRandom() % 2 == 0 ? -1 : 1;
                o.Target = (30 + GameRandom() % 20) * o.Direction;
            }
            continue;
        }
        o.Angle &= 4095;
        const int32_t next = o.Angle + (o.Speed >> 2);
        // Passing through the level position reverses the pull. At angle 4090 with speed 40 the
        // next angle is 4100, so the direction becomes -1; the speed then falls by one a frame,
        // through zero, and the page swings back.
        if ((o.Angle > 2048 && next > 4095) || (o.Angle <= 2048 && next < 0)) {
            o.Direction = -o.Direction;
            o.Target = (30 + GameRandom() % 20) * o.Direction;
        }
        if (o.Direction == 1 && o.Speed < o.Target) ++o.Speed;
        if (o.Direction == -1 && o.Speed > o.Target) --o.Speed;
        o.Angle += o.Speed >> 2;
    }
    const int32_t angles[3] = {s.Sway[0].Angle, s.Sway[1].Angle, s.Sway[2].Angle};
    DrawArcadePage(angles, PAGE_DISTANCE);
}

void ArcadeEntryDone() {
    HiscoreStateBlock& s = S();
    // The growing counter is added to the drum angle, so the spin gets 2 units faster every frame.
    // It reaches 130 on frame 65, when the tyre starts to fall.
    s.Slot += 2;
    s.DrumAngle = static_cast<uint16_t>((s.DrumAngle + s.Slot) & 4095);
    for (SlotQuad& slot : s.Slots) {
        Prim& q = slot.Quad;
        // The top and bottom edges start at 208 and 272 and meet at 240 after 32 frames, leaving
        // the slot with no height.
        if (q.Corner[0].Y < 240.0f) {
            q.Corner[0].Y += 1;
            q.Corner[1].Y += 1;
            q.Corner[2].Y -= 1;
            q.Corner[3].Y -= 1;
        }
    }
    if (s.Slot >= 129 && s.Drop < DROP_END) {
        s.Drop = static_cast<int16_t>(s.Drop + 100);
        s.Tilt = static_cast<int16_t>(s.Tilt + 32);
    }
    RunSlotEffects();
    WaitForTheEnd(Entry.ArcadeFrames, Entry.ArcadeLatch, ARCADE_TIME_OUT);
}

void ReturnArcadePage() {
    HiscoreStateBlock& s = S();
    static int32_t noted[3], way[3];
    // Notes the sway angles once, with the shorter way to level for each: 300 needs -300, while
    // 3996 needs +100.
    if (Entry.ArcadeReturn == 520) {
        for (int32_t i = 0; i < 3; ++i) {
            noted[i] = s.Sway[i].Angle & 4095;
            way[i] = noted[i] <= 2048 ? -noted[i] : 4096 - noted[i];
        }
    }
    if (Entry.ArcadeReturn > PAGE_NEAR) --Entry.ArcadeReturn;
    int32_t angles[3];
    for (int32_t i = 0; i < 3; ++i)
        angles[i] = noted[i] + way[i] * (520 - Entry.ArcadeReturn) / 200;
    GlyphLists& g = HiscoreGlyphs;
    if (Entry.ArcadeColour < 200 && g.Quads != nullptr && g.Colours != nullptr) {
        ++Entry.ArcadeColour;
        for (int32_t i = 0; i < g.Count; ++i) {
            const Rgb c = g.Colours[i];
            // Fades the page from about 90% to 65% as it approaches (720 / 800 down to 520 / 800).
            // Each frame starts from the stored colours, so rounding does not build up.
            const int32_t k = Entry.ArcadeReturn + 200;
            SetQuadColour(g.Quads[i], c.R * k / 800, c.G * k / 800, c.B * k / 800);
        }
    }
    DrawArcadePage(angles, Entry.ArcadeReturn);
}

// Each slot has its own texture of every letter. The quad is twice the texture's size, centred on
// x 170, 320 or 470, and is laid out anew because widths may differ.
void PlaceGpSlot(int32_t slot) {
    HiscoreStateBlock& s = S();
    const TextureRect& t = s.GpLetters[s.Letter[slot] % LETTER_COUNT][slot];
    const float x = static_cast<float>(170 + 150 * slot);
    const float w = t.W, h = t.H;
    Prim& q = s.Slots[slot].Quad;
    SetQuadCorners(q, x - w, 170, x + w, 170 + 2 * h, 200);
    SetQuadTexture(q, t);
}

// Inserts nothing itself: the row must already be in HiscoreNewRow. SetUpEntry comes before the
// cells are placed because they read the letters it resets.
void StartGpHiscore() {
    HiscoreStateBlock& s = *HiscoreState;
    SetUpEntry();
    for (int32_t i = 0; i < 3; ++i) PlaceGpSlot(i);
    HiscoreInputStep = EnterGpInitials;
    HiscoreDrawStep = DrawGpEntry;
    HiscoreEffectStep = UpdateNothing;
    (void)s;
}

void EnterGpInitials() {
    HiscoreStateBlock& s = S();
    ReadEntryInput(false);
    // Only the selected cell can have a new letter, so the change result of ReadEntryInput is not
    // needed here.
    if (s.Done == 0) PlaceGpSlot(s.Slot);
    RunSlotEffects();
}

void DrawGpEntry() {
    HiscoreStateBlock& s = S();
    AddSprite(s.TitleFrame, PAGE_WIDTH / 2 - 80, 16, 100, 255);
    for (SlotQuad& slot : s.Slots) DrawHiscoreQuad(slot.Quad);
    DrawGlyphRange(0, HiscoreGlyphs.Count);
    GpPromptCycle = (GpPromptCycle + 1) % 205;
    // With a controller the tags show for 180 of every 205 frames; without one they stay on.
    if (!ControllerKnown() || GpPromptCycle < 180) DrawTags(PAGE_HEIGHT - 20);
}

void GpEntryDone() {
    RunSlotEffects();
    WaitForTheEnd(Entry.GpFrames, Entry.GpLatch, GP_TIME_OUT);
}

void RevealGpPage() {
    HiscoreStateBlock& s = S();
    DrawShadeRect(127, 20, 20, 620, 460, 0);
    if (!Entry.GpPageBuilt) {
        // GpReveal only delays the table: at 4 a frame it takes 64 frames, unless the ending has
        // begun, which brings the page up at once.
        if (Entry.GpReveal < 256) Entry.GpReveal += 4;
        if (Entry.GpReveal >= 256 || HiscoreDone) {
            // The list still holds the card's glyphs, which would otherwise be drawn together with
            // the table.
            ClearGlyphs();
            AddTextureQuad(24, 24, false, &s.Logo, Rgb{240, 240, 240});
            BuildGpTablePage(Record->PendingResult.Kind);
            Entry.GpPageBuilt = true;
        }
    }
    if (Entry.GpPageBuilt) ScrollGpPage();
}

// Uncovers the rows from the top by letting the clip height grow 3 lines a frame: 80 lines at a
// scroll of 400, the full 480 once it reaches 0. Headings are drawn before the clip is set, so
// they show whole from the start.
void ScrollGpPage() {
    if (HiscoreDone && Entry.GpScroll > 0) Entry.GpScroll = 0;
    const GlyphLists& g = HiscoreGlyphs;
    DrawGlyphRange(0, g.HeadingCount);
    if (Entry.GpScroll > 0) SetClipRect(0, 0, 640, 480 - Entry.GpScroll);
    DrawGlyphRange(g.HeadingCount, g.Count);
    if (Entry.GpScroll > -60) Entry.GpScroll -= 3;
    // A normal scroll runs from 400 to -62 and then shows the tags. If the ending cut it to 0, it
    // stops at exactly -60 and they stay hidden.
    if (Entry.GpScroll < -60) DrawTags(PAGE_HEIGHT - 25);
    // Restores the full screen so that later drawing is not cut off.
    SetClipRect(0, 0, 640, 480);
}
