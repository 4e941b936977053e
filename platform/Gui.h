#pragma once
// The immediate-mode GUI recorder used inside onGUI, and screen-space image and text elements.
//
// Immediate-mode rectangles are pixels with the origin top-left; pointer positions (and the
// screen-space elements) are pixels with the origin bottom-left. Each call inside onGUI
// appends a draw command; when the frame ends the list becomes the "last frame" list that
// tests and the renderer read (GuiState::commands()), and recording starts afresh.
#include <string>
#include <string_view>
#include <vector>

#include "platform/ClassInfo.h"
#include "platform/Component.h"
#include "platform/Material.h"
#include "platform/TextMesh.h"
#include "platform/Texture.h"

namespace pf {

class World;

enum class ScaleMode { StretchToFill, ScaleAndCrop, ScaleToFit };
template <>
inline constexpr std::array enumNames<ScaleMode> = {"StretchToFill", "ScaleAndCrop", "ScaleToFit"};

struct GuiStyle {
    std::string name;
    std::string font;
    int fontSize = 0;
    TextAnchor alignment = TextAnchor::UpperLeft;
    Color textColor{1, 1, 1, 1};
    bool wordWrap = false;
    TexturePtr background;
};

enum class GuiCommandKind { Label, Button, Toggle, Box, Texture };

struct GuiCommand {
    GuiCommandKind kind = GuiCommandKind::Label;
    Rect rect;  // pixels, top-left origin
    std::string text;
    TexturePtr texture;
    Color color{1, 1, 1, 1};  // GUI colour at the call (tints everything)
    Color contentColor{1, 1, 1, 1};
    Color backgroundColor{1, 1, 1, 1};
    int depth = 0;
    bool enabled = true;
    bool value = false;    // toggles: the state drawn (after this frame's click)
    bool clicked = false;  // buttons and toggles: a click landed this frame
    std::string style;     // style name ("" = default for the kind)
    int fontSize = 0;      // text height in pixels from the style; 0 = the default 16
    // Text placement from the style; without a style each kind keeps its own (labels top-left,
    // boxes top-centre, buttons centred).
    bool aligned = false;
    TextAnchor alignment = TextAnchor::UpperLeft;
    ScaleMode scaleMode = ScaleMode::StretchToFill;
    bool alphaBlend = true;
};

// Per-world recorder state (Rendering owns one).
class GuiState {
public:
    explicit GuiState(World& w) : world_(&w) {}
    // Not tied to a world: no Input pointer, screen height from setScreenHeight.
    GuiState() : world_(nullptr) {}

    // Reset at the start of every frame.
    Color color{1, 1, 1, 1};
    Color contentColor{1, 1, 1, 1};
    Color backgroundColor{1, 1, 1, 1};
    int depth = 0;
    bool enabled = true;

    // Commands of the last completed frame, in call order.
    const std::vector<GuiCommand>& commands() const { return last_; }
    // Commands recorded so far in the current frame.
    const std::vector<GuiCommand>& recording() const { return current_; }

    // A scripted press-and-release at a pointer position (pixels, bottom-left). It is seen by
    // the GUI pass of the frame in progress, or of the next frame when given between frames;
    // the first enabled button or toggle whose rectangle holds it takes it. Besides scripted
    // clicks, a release of mouse button 0 this frame at Input's pointer counts as a click, and
    // so does a touch ending this frame.
    void click(const Vec2& screenPoint);
    bool hasPendingClick() const { return !clicks_.empty(); }

    // Used by the gui:: functions.
    void record(GuiCommand c);
    // Takes a pending click inside the rectangle (top-left pixels), if any.
    bool takeClick(const Rect& guiRect);
    // Overrides Input's screen height for the pointer flip (0 = use Input's).
    void setScreenHeight(float h) { screenHeight_ = h; }
    // Moves the frame's commands to the last-frame list and resets colours and depth.
    void endFrame();

private:
    float screenHeight() const;
    World* world_;
    std::vector<GuiCommand> current_, last_;
    std::vector<Vec2> clicks_;  // bottom-left pixels
    // This frame's mouse release and touch ends from Input, not yet taken by a control.
    std::vector<Vec2> inputClicks_;
    uint64_t inputFrame_ = 0;
    float screenHeight_ = 0;
};

namespace gui {
// All act on World::current()'s GUI state (the world whose frame is running).
void label(const Rect& r, std::string_view text, const GuiStyle* style = nullptr);
void label(const Rect& r, TexturePtr image, const GuiStyle* style = nullptr);
bool button(const Rect& r, std::string_view text, const GuiStyle* style = nullptr);
bool button(const Rect& r, TexturePtr image, const GuiStyle* style = nullptr);
// Returns the new value: flipped when clicked this frame.
bool toggle(const Rect& r, bool value, std::string_view text, const GuiStyle* style = nullptr);
void box(const Rect& r, std::string_view text = {}, const GuiStyle* style = nullptr);
void drawTexture(const Rect& r, TexturePtr texture, ScaleMode mode = ScaleMode::StretchToFill, bool alphaBlend = true);
inline void image(const Rect& r, TexturePtr texture) { drawTexture(r, std::move(texture)); }

Color color();
void setColor(const Color& c);
Color contentColor();
void setContentColor(const Color& c);
Color backgroundColor();
void setBackgroundColor(const Color& c);
int depth();
void setDepth(int d);
bool enabled();
void setEnabled(bool e);

// A scripted click at a pointer position (pixels, bottom-left), see GuiState::click.
void click(const Vec2& screenPoint);
void click(World& w, const Vec2& screenPoint);
GuiState& state();
GuiState& state(World& w);
}  // namespace gui

// ---- screen-space elements -----------------------------------------------------------

// Placed by its object's position (x, y as 0..1 of the screen, z = depth: higher is in
// front) and scale (x, y as fractions of the screen size), plus a pixel inset.
class GuiElement : public Component {
public:
    // Pixels, bottom-left origin.
    virtual Rect screenRect() const = 0;
    bool hitTest(const Vec2& screenPoint) const { return screenRect().contains(screenPoint); }

    void onEnable() override;
    void onDisable() override;
};

class GuiTexture : public GuiElement {
public:
    TexturePtr texture;
    Color color{0.5f, 0.5f, 0.5f, 0.5f};
    Rect pixelInset;
    int leftBorder = 0, rightBorder = 0, topBorder = 0, bottomBorder = 0;

    Rect screenRect() const override;
    static void describe(ClassBuilder<GuiTexture>& c);
};

class GuiText : public GuiElement {
public:
    std::string text;
    std::string font;
    int fontSize = 0;  // 0 = 16 pixels
    float lineSpacing = 1;
    float tabSize = 4;
    bool richText = true;
    TextAnchor anchor = TextAnchor::UpperLeft;
    TextAlignment alignment = TextAlignment::Left;
    Vec2 pixelOffset{0, 0};
    Color color{1, 1, 1, 1};
    MaterialPtr material;

    // Estimated without font metrics: 0.5 em per character, lineSpacing em per line.
    Rect screenRect() const override;
    static void describe(ClassBuilder<GuiText>& c);
};

}  // namespace pf
