#include "game/src/Recorder.h"

#include "platform/Input.h"
#include "platform/JsonValue.h"

namespace game {

Recorder::Recorder(const pf::Input& in) : start_(in.now()), pointer_(in.mousePosition()) {}

void Recorder::add(pf::Json e, const pf::Input& in, long frame) {
    // The script fires an entry in the first frame at or after its time; the frame's own time is
    // that frame. The frame number is for people reading a bug report.
    events_.push_back({in.now() - start_, frame, std::move(e)});
}

void Recorder::capture(const pf::Input& in, long frame) {
    // Releases first: a key let go and another pressed in one frame reads the same either way,
    // and the script keeps them in this order.
    for (int k = 1; k < pf::kKeyCount; ++k)
        if (in.getKeyUp(pf::Key(k))) add({{"up", std::string(pf::keyName(pf::Key(k)))}}, in, frame);
    for (int k = 1; k < pf::kKeyCount; ++k)
        if (in.getKeyDown(pf::Key(k))) add({{"down", std::string(pf::keyName(pf::Key(k)))}}, in, frame);
    const pf::Vec2 d = in.mouseDelta();
    if (d.x != 0 || d.y != 0) add({{"mouse", {d.x, d.y}}}, in, frame);
    // A mouse entry moves the pointer by its delta; where the window put it is set after it.
    const pf::Vec3 p = in.mousePosition();
    if (p != pointer_) {
        add({{"pointer", {p.x, p.y}}}, in, frame);
        pointer_ = p;
    }
    if (const float s = in.mouseScrollDelta().y; s != 0) add({{"scroll", s}}, in, frame);
    if (!in.inputString().empty()) add({{"type", in.inputString()}}, in, frame);
    for (const pf::Touch& t : in.touches()) {
        const char* phase = nullptr;
        switch (t.phase) {
            case pf::TouchPhase::Began: phase = "began"; break;
            case pf::TouchPhase::Moved: phase = "moved"; break;
            case pf::TouchPhase::Ended: phase = "ended"; break;
            case pf::TouchPhase::Canceled: phase = "canceled"; break;
            case pf::TouchPhase::Stationary: break;
        }
        if (!phase) continue;
        pf::Json e{{"touch", phase}, {"id", t.fingerId}};
        if (t.phase == pf::TouchPhase::Began || t.phase == pf::TouchPhase::Moved)
            e["pos"] = {t.position.x, t.position.y};
        add(std::move(e), in, frame);
    }
    std::map<std::string, float> now;
    for (const auto& [name, v] : in.controllerAxes()) now[name] = v;
    for (const auto& [name, v] : now)
        if (auto it = axes_.find(name); it == axes_.end() || it->second != v)
            add({{"axis", name}, {"value", v}}, in, frame);
    for (const auto& [name, v] : axes_)
        if (!now.count(name)) add({{"axis", name}, {"value", 0}}, in, frame);
    axes_ = std::move(now);
}

std::string Recorder::text(const std::string& level, const std::string& size, long frames, double frameTime,
                           const std::string& state) const {
    std::string out = "{\n";
    out += "  \"level\": " + pf::Json(level).dump() + ",\n";
    out += "  \"size\": " + pf::Json(size).dump() + ",\n";
    out += "  \"frames\": " + std::to_string(frames) + ",\n";
    out += "  \"frameTime\": " + pf::Json(frameTime).dump() + ",\n";
    out += "  \"state\": " + pf::Json(state).dump() + ",\n";
    out += "  \"events\": [";
    for (size_t i = 0; i < events_.size(); ++i) {
        const Event& e = events_[i];
        // Times with every digit, so a replay fires each entry in the very frame it was seen.
        out += (i ? ",\n    " : "\n    ");
        out += "{\"t\": " + pf::Json(e.t).dump() + ", \"frame\": " + std::to_string(e.frame);
        for (auto it = e.what.begin(); it != e.what.end(); ++it) out += ", \"" + it.key() + "\": " + it.value().dump();
        out += "}";
    }
    out += events_.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

}  // namespace game
