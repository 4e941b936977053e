/*
 * Records immediate-mode GUI calls as draw commands and works out the pixel rectangles of
 * screen-space images and texts. A control copies the current colours, depth and enabled flag into
 * a command, buttons and toggles then try to take a click, and the command joins the current list
 * until endFrame makes that the last-frame list. Clicks are consumed as they are taken, so among
 * overlapping enabled controls the one called first wins.
 */
#include "platform/Gui.h"

#include <algorithm>

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Rendering.h"
#include "platform/World.h"

namespace pf {

// ---- GuiState --------------------------------------------------------------------------------

float GuiState::screenHeight() const {
    // A height set by hand wins; without a world there is no Input to ask, so the stored value is
    // returned even when it is 0.
    if (screenHeight_ > 0 || !world_) return screenHeight_;
    return float(world_->input().screenHeight());
}

void GuiState::click(const Vec2& p) { clicks_.push_back(p); }

void GuiState::record(GuiCommand c) { current_.push_back(std::move(c)); }

// Looks through scripted clicks first, then those from Input, oldest first. The click found is
// erased, so one click works one control.
bool GuiState::takeClick(const Rect& r) {
    float h = screenHeight();
    // Clicks count y from the bottom and the rectangle from the top: on a screen 600 high, a click
    // at y 580 is tested at 20.
    auto inside = [&](const Vec2& p) { return r.contains({p.x, h - p.y}); };
    for (auto it = clicks_.begin(); it != clicks_.end(); ++it)
        if (inside(*it)) {
            clicks_.erase(it);
            return true;
        }
    if (!world_) return false;
    // Input's clicks are gathered once per frame number. Gathering on each call would bring back a
    // click that an earlier control had already taken.
    if (inputFrame_ != world_->time.frameCount) {
        inputFrame_ = world_->time.frameCount;
        inputClicks_.clear();
        const Input& in = world_->input();
        if (in.getMouseButtonUp(0)) inputClicks_.push_back({in.mousePosition().x, in.mousePosition().y});
        for (auto& t : in.touches())
            if (t.phase == TouchPhase::Ended) inputClicks_.push_back(t.position);
    }
    for (auto it = inputClicks_.begin(); it != inputClicks_.end(); ++it)
        if (inside(*it)) {
            inputClicks_.erase(it);
            return true;
        }
    return false;
}

void GuiState::endFrame() {
    last_.swap(current_);
    current_.clear();
    // A scripted click is for one GUI pass; one that hit nothing is dropped with the frame.
    clicks_.clear();
    // Settings left by one frame's GUI code must not tint or disable the next frame's controls.
    color = contentColor = backgroundColor = Color(1, 1, 1, 1);
    depth = 0;
    enabled = true;
}

// ---- immediate-mode calls ----------------------------------------------------------------------

namespace gui {

GuiState& state(World& w) { return w.rendering().gui(); }

GuiState& state() {
    if (World* w = World::current()) return state(*w);
    // Outside any world nothing is drawn; callers keep working.
    static GuiState detached;
    static bool warned = false;
    if (!warned) log::error("gui: called with no world running");
    warned = true;
    return detached;
}

namespace {
GuiCommand base(GuiCommandKind kind, const Rect& r, std::string_view text, const GuiStyle* style) {
    GuiState& s = state();
    GuiCommand c;
    c.kind = kind;
    c.rect = r;
    c.text = std::string(text);
    c.color = s.color;
    c.contentColor = s.contentColor;
    c.backgroundColor = s.backgroundColor;
    c.depth = s.depth;
    c.enabled = s.enabled;
    if (style) {
        c.style = style->name;
        // The overloads that take an image overwrite this afterwards, even with a null one, so the
        // style's background lasts only in the other calls.
        if (!c.texture) c.texture = style->background;
        c.fontSize = style->fontSize;
        c.aligned = true;
        c.alignment = style->alignment;
    }
    return c;
}

bool clickable(GuiCommand& c) {
    GuiState& s = state();
    // A disabled control does not ask for the click at all, which leaves it for an enabled control
    // called later over the same spot.
    c.clicked = c.enabled && s.takeClick(c.rect);
    return c.clicked;
}
}  // namespace

void label(const Rect& r, std::string_view text, const GuiStyle* style) {
    state().record(base(GuiCommandKind::Label, r, text, style));
}

void label(const Rect& r, TexturePtr image, const GuiStyle* style) {
    GuiCommand c = base(GuiCommandKind::Label, r, {}, style);
    c.texture = std::move(image);
    state().record(std::move(c));
}

bool button(const Rect& r, std::string_view text, const GuiStyle* style) {
    GuiCommand c = base(GuiCommandKind::Button, r, text, style);
    // The click has to be settled before the command is moved into the list, because the result is
    // stored in the command.
    bool hit = clickable(c);
    state().record(std::move(c));
    return hit;
}

bool button(const Rect& r, TexturePtr image, const GuiStyle* style) {
    GuiCommand c = base(GuiCommandKind::Button, r, {}, style);
    c.texture = std::move(image);
    bool hit = clickable(c);
    state().record(std::move(c));
    return hit;
}

bool toggle(const Rect& r, bool value, std::string_view text, const GuiStyle* style) {
    GuiCommand c = base(GuiCommandKind::Toggle, r, text, style);
    // Flipping before the value is stored makes the recorded command show the same state that the
    // caller gets back.
    if (clickable(c)) value = !value;
    c.value = value;
    state().record(std::move(c));
    return value;
}

void box(const Rect& r, std::string_view text, const GuiStyle* style) {
    state().record(base(GuiCommandKind::Box, r, text, style));
}

void drawTexture(const Rect& r, TexturePtr texture, ScaleMode mode, bool alphaBlend) {
    GuiCommand c = base(GuiCommandKind::Texture, r, {}, nullptr);
    c.texture = std::move(texture);
    c.scaleMode = mode;
    c.alphaBlend = alphaBlend;
    state().record(std::move(c));
}

Color color() { return state().color; }
void setColor(const Color& c) { state().color = c; }
Color contentColor() { return state().contentColor; }
void setContentColor(const Color& c) { state().contentColor = c; }
Color backgroundColor() { return state().backgroundColor; }
void setBackgroundColor(const Color& c) { state().backgroundColor = c; }
int depth() { return state().depth; }
void setDepth(int d) { state().depth = d; }
bool enabled() { return state().enabled; }
void setEnabled(bool e) { state().enabled = e; }
void click(const Vec2& p) { state().click(p); }
void click(World& w, const Vec2& p) { state(w).click(p); }

}  // namespace gui

// ---- screen-space elements ---------------------------------------------------------------------

void GuiElement::onEnable() { world().rendering().add(*this); }
void GuiElement::onDisable() { world().rendering().remove(*this); }

// The object's position is the centre before the inset is added. On an 800x600 screen, position
// (0.5, 0.5) and scale (0.25, 0.5) without inset give left 300, bottom 150, width 200 and height
// 300. The inset's x and y move the corner, and its width and height add to the size.
Rect GuiTexture::screenRect() const {
    float w = float(world().rendering().screenWidth()), h = float(world().rendering().screenHeight());
    Vec3 p = transform().position();
    Vec3 s = transform().lossyScale();
    return {p.x * w - s.x * w * 0.5f + pixelInset.x, p.y * h - s.y * h * 0.5f + pixelInset.y,
            s.x * w + pixelInset.width, s.y * h + pixelInset.height};
}

void GuiTexture::describe(ClassBuilder<GuiTexture>& c) {
    c.field("texture", &GuiTexture::texture);
    c.field("color", &GuiTexture::color);
    c.field("pixelInset", &GuiTexture::pixelInset);
    c.field("leftBorder", &GuiTexture::leftBorder);
    c.field("rightBorder", &GuiTexture::rightBorder);
    c.field("topBorder", &GuiTexture::topBorder);
    c.field("bottomBorder", &GuiTexture::bottomBorder);
}

Rect GuiText::screenRect() const {
    float w = float(world().rendering().screenWidth()), h = float(world().rendering().screenHeight());
    float em = float(fontSize > 0 ? fontSize : 16);
    // Lengths are counted in bytes, so a character that takes two bytes in UTF-8 counts twice.
    // Empty text is one line of zero width.
    size_t lines = 1, longest = 0, cur = 0;
    for (char ch : text) {
        if (ch == '\n') {
            ++lines;
            longest = std::max(longest, cur);
            cur = 0;
        } else {
            ++cur;
        }
    }
    // The last line has no newline after it, so its length is compared here.
    longest = std::max(longest, cur);
    float bw = float(longest) * em * 0.5f, bh = float(lines) * em * lineSpacing;
    Vec3 p = transform().position();
    // The fraction is measured from the left and top edges, so with y up the top edge rises by f.y
    // of the height. "ab\ncde" at 16 pixels and spacing 1 is 24 wide and 32 high; MiddleCenter
    // puts its left edge 12 left of the point and its top 16 above.
    Vec2 f = anchorFraction(anchor);
    float left = p.x * w + pixelOffset.x - f.x * bw;
    float top = p.y * h + pixelOffset.y + f.y * bh;
    return {left, top - bh, bw, bh};
}

void GuiText::describe(ClassBuilder<GuiText>& c) {
    c.field("text", &GuiText::text);
    c.field("font", &GuiText::font);
    c.field("fontSize", &GuiText::fontSize);
    c.field("lineSpacing", &GuiText::lineSpacing);
    c.field("tabSize", &GuiText::tabSize);
    c.field("richText", &GuiText::richText);
    c.field("anchor", &GuiText::anchor);
    c.field("alignment", &GuiText::alignment);
    c.field("pixelOffset", &GuiText::pixelOffset);
    c.field("color", &GuiText::color);
    c.field("material", &GuiText::material);
}

}  // namespace pf
