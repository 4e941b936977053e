/*
 * Collects showcase states frame by frame and reads vehicle results on demand. The frame pass
 * turns the current choices of a flow::ButtonInterface into prefixed strings and keeps one copy of
 * each, so the list grows with distinct states and not with frames. The race pass stores nothing
 * and copies the lap counters as they stand when it is called.
 */
#include "game/src/SampleReport.h"

#include <algorithm>

#include "flow/ButtonInterface.h"
#include "flow/ShowcaseTypes.h"
#include "platform/World.h"
#include "vehicles/KartScript.h"
#include "vehicles/LapCounter.h"

namespace game {

void SampleReport::visit(std::string state) {
    if (std::find(showcase_.begin(), showcase_.end(), state) == showcase_.end()) showcase_.push_back(std::move(state));
}

void SampleReport::observe(pf::World& w) {
    auto* ui = w.findComponent<flow::ButtonInterface>();
    if (!ui) return;
    if (ui->monIndex >= 0 && size_t(ui->monIndex) < flow::kCreatures.size())
        visit("creature:" + std::string(flow::kCreatures[size_t(ui->monIndex)].payload));
    // Until animationName is set, startAnimation stands in for it.
    visit("clip:" + (ui->animationName.empty() ? ui->startAnimation : ui->animationName));
    if (!ui->colIndex.empty()) visit("skin:" + ui->colIndex);
    if (!ui->wpIndex.empty()) visit("weapon:" + ui->wpIndex);
}

std::vector<VehicleRace> SampleReport::races(const pf::World& w) {
    std::vector<VehicleRace> out;
    for (auto* lap : w.findComponents<vehicles::LapCounter>()) {
        VehicleRace r;
        r.name = lap->gameObject().name;
        r.laps = lap->laps;
        r.bestLapTime = lap->bestLapTime;
        // The factor turns m/s into km/h: 10 becomes 36.
        r.topSpeed = lap->topSpeed * 3.6f;
        r.skidTime = lap->skidTime;
        if (auto* kart = lap->getComponent<vehicles::KartScript>()) r.respawns = kart->respawns();
        out.push_back(r);
    }
    return out;
}

}  // namespace game
