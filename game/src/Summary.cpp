/*
 * Turns the facts of a run into text for the player and reduces the final world to a fingerprint.
 * State names pass through two phrase tables, one for deeds and one for climbing moves, and come
 * out as words without repeats, in order of first visit. Printing works from the finished Summary
 * alone and leaves out sections that have nothing to tell. The fingerprint reads the world
 * directly, so it has to be taken while the world still stands as the run left it.
 */
#include "game/src/Summary.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iomanip>
#include <ostream>
#include <sstream>

#include "game/src/RunReport.h"
#include "platform/JsonValue.h"
#include "platform/Object.h"
#include "platform/Rigidbody.h"
#include "platform/World.h"

namespace game {

namespace {

// An empty `where` differs from null: with "" the place follows the words directly, as in "climbed
// the wall", while null means that no place is looked up.
struct Phrase {
    const char* state;  // a state name, or a prefix ending in '*'
    const char* words;
    const char* where;  // how a place joins the words ("on", "in", ""), or null for none
};

// A state that matches no row here or in the climbing table is left out of the told activities, so
// a new state needs a row to be mentioned.
constexpr Phrase kDeeds[] = {
    {"attack:DrawSword", "drew the sword", nullptr},
    {"motor:Walking", "walked", nullptr},
    {"motor:Sprinting", "sprinted", nullptr},
    {"motor:Sneaking", "sneaked", nullptr},
    {"anim:Jumping", "jumped", nullptr},
    {"anim:Balance", "balanced", "on"},
    {"anim:Climbing", "climbed", ""},
    {"swim:Swimming", "swam", "in"},
    {"swim:Diving", "dived", nullptr},
    {"anim:Evade", "rolled", nullptr},
    {"anim:Physic", "fell and got up again", nullptr},
    {"attack:Attack_*", "slashed with the sword", nullptr},
    {"attack:Unarmed_L*", "punched", nullptr},
    {"attack:Unarmed_R*", "kicked", nullptr},
    {"attack:ThrowShuriken", "threw a shuriken", nullptr},
};

// What a climb consisted of, told after the climb itself.
constexpr Phrase kClimbMoves[] = {
    {"climb:WallJump", "jumped up to the edge", nullptr},  {"climb:Catch", "caught the edge", nullptr},
    {"climb:Edge", "hung from the edge", nullptr},         {"climb:Corner", "went round a corner", nullptr},
    {"climb:Hang*", "reached the end of the edge", nullptr}, {"climb:WallClimb", "climbed a wall", nullptr},
    {"climb:Pre*", "reached higher", nullptr},             {"climb:Climb", "climbed higher", nullptr},
    {"climb:Short", "climbed higher", nullptr},            {"climb:Overhang", "hung under an overhang", nullptr},
    {"climb:Ledge*", "leapt across to a ledge", nullptr},  {"climb:Top", "pulled up over the top", nullptr},
};

// A star counts only at the end of a pattern. Searching backwards from position 0 tests just the
// start of the state, so "attack:Attack_*" accepts "attack:Attack_2" but not a state that has
// those letters further in.
bool matches(const char* pattern, const std::string& state) {
    const std::string p(pattern);
    if (!p.empty() && p.back() == '*') return state.rfind(p.substr(0, p.size() - 1), 0) == 0;
    return state == p;
}

// The first matching row wins, so a narrow pattern has to stand above a wider one that covers it.
// The result points into the table itself; null means no match.
template <size_t N>
const Phrase* find(const Phrase (&table)[N], const std::string& state) {
    for (const Phrase& p : table)
        if (matches(p.state, state)) return &p;
    return nullptr;
}

// Names come nearest first, so an object's own entry beats that of its ancestors. An entry that is
// not a string is passed over and the search goes on outwards.
std::string placeName(const std::vector<std::string>& names, const pf::Json& places) {
    if (!places.is_object()) return {};
    for (const std::string& n : names)
        if (auto it = places.find(n); it != places.end() && it->is_string()) return it->get<std::string>();
    return {};
}

// Different states can share words: "climb:Climb" and "climb:Short" both give "climbed higher",
// which is told once, at its first position.
void add(std::vector<std::string>& list, const std::string& s) {
    if (std::find(list.begin(), list.end(), s) == list.end()) list.push_back(s);
}

std::string seconds(double s) {
    std::ostringstream o;
    o << std::fixed << std::setprecision(1) << s;
    return o.str();
}

// "label:" padded, then the items joined by ", " (an item ending in ";" closes a group itself)
// and wrapped under the first.
void wrapped(std::ostream& out, const std::string& label, const std::vector<std::string>& items) {
    // Items start at column 14, so "The hero:" with its 9 characters gets 5 spaces. A label of 14
    // or more still gets one.
    constexpr size_t kIndent = 14, kWidth = 98;
    std::string line = label + std::string(kIndent > label.size() ? kIndent - label.size() : 1, ' ');
    for (size_t i = 0; i < items.size(); ++i) {
        const bool closesGroup = !items[i].empty() && items[i].back() == ';';
        const std::string word = items[i] + (i + 1 < items.size() && !closesGroup ? "," : "");
        // A line longer than the indent already holds something, so a single overlong item does
        // not leave an empty line before it. The extra 1 is the joining space: at 90 characters a
        // word of 7 just fits into 98, and one of 8 moves down.
        if (line.size() > kIndent && line.size() + 1 + word.size() > kWidth) {
            out << line << "\n";
            line = std::string(kIndent, ' ');
        } else if (line.size() > kIndent) {
            line += " ";
        }
        line += word;
    }
    out << line << "\n";
}

std::string times(int n) { return n == 1 ? "once" : n == 2 ? "twice" : std::to_string(n) + " times"; }

}  // namespace

Activities describeActivities(const RunReport& r, const pf::Json& places) {
    Activities out;
    for (const std::string& state : r.statesVisited()) {
        if (const Phrase* m = find(kClimbMoves, state)) {
            add(out.climbMoves, m->words);
            continue;
        }
        const Phrase* p = find(kDeeds, state);
        if (!p) continue;
        std::string words = p->words;
        if (p->where) {
            const std::string place = placeName(r.placeOf(state), places);
            // Builds "balanced" + " on" + " the balance beam". With an empty `where` its space is
            // dropped too, which avoids a double gap.
            if (!place.empty()) words += (*p->where ? std::string(" ") + p->where : std::string()) + " " + place;
        }
        // Repeats are dropped after the place is attached, so the same words at another place
        // would count as a new deed.
        add(out.deeds, words);
    }
    return out;
}

// Objects and bodies are mixed in the order the world lists them, so a changed order changes the
// result even when each pose is the same.
std::string stateFingerprint(pf::World& w) {
    // FNV-1a over the exact bits: a replay that differs by one rounding shows.
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const void* data, size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        // The multiplication is meant to overflow; unsigned arithmetic wraps at 64 bits in a
        // defined way.
        for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
    };
    for (pf::GameObject* o : w.objects()) {
        // Bits are hashed, not values: 0.0 and -0.0 compare equal yet give different fingerprints.
        const pf::Vec3 p = o->transform().position();
        const pf::Quat q = o->transform().rotation();
        mix(&p, sizeof p);
        mix(&q, sizeof q);
        mix(o->name.data(), o->name.size());
    }
    for (auto* b : w.findComponents<pf::Rigidbody>()) {
        const pf::Vec3 v = b->velocity(), a = b->angularVelocity();
        mix(&v, sizeof v);
        mix(&a, sizeof a);
    }
    // Sixteen hex digits, padded with zeros, and the terminator.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
    return text;
}

void printSummary(std::ostream& out, const Summary& s, bool withState) {
    out << (s.title.empty() ? s.level : s.title) << ": " << seconds(s.simulatedSeconds) << " s played, " << s.frames
        << (s.frames == 1 ? " frame" : " frames") << "\n";
    // A level with a hero tells of the hero; resting bodies and trigger counts are printed only
    // without one.
    if (s.hero) {
        wrapped(out, "The hero:", s.activities.empty() ? std::vector<std::string>{"stood still"} : s.activities);
        if (!s.climbMoves.empty()) wrapped(out, "Climbing:", s.climbMoves);
        std::string water = s.waterEntries ? ", into the water " + times(s.waterEntries) : std::string();
        out << "Distance:     " << seconds(s.heroDistance) << " m" << water << "\n";
    } else if (s.bodies) {
        out << "Settled:      " << s.bodiesAtRest << " of " << s.bodies << " bodies at rest\n";
    }
    if (!s.hero && (s.triggerEnters || s.triggerExits))
        out << "Triggers:     " << s.triggerEnters << " entered, " << s.triggerExits << " left\n";
    if (s.slideSplashes)
        out << "Slide:        " << s.slideSplashes << (s.slideSplashes == 1 ? " crate" : " crates")
            << " came down the slide and splashed\n";
    if (s.buoyantBodies) out << "Crates:       " << s.bodiesAfloat << " of " << s.buoyantBodies << " afloat\n";
    for (const VehicleRace& r : s.races) {
        std::ostringstream line;
        line << std::fixed << r.name << ": " << r.laps << (r.laps == 1 ? " lap" : " laps") << ", ";
        // A negative time is the mark for no finished lap, so it must not be printed as a time.
        if (r.bestLapTime < 0) line << "no lap finished";
        else line << "best lap " << std::setprecision(2) << r.bestLapTime << " s";
        // The precision of 1 stays set on the stream, so the skid time gets one decimal as well.
        line << ", top speed " << std::setprecision(1) << r.topSpeed << " km/h, skidded " << r.skidTime << " s";
        if (r.respawns) line << ", put back on the road " << times(r.respawns);
        out << "Race:         " << line.str() << "\n";
    }
    if (!s.showcaseStates.empty()) {
        // "creature:OrcWrrior" and its kind-mates become "creatures OrcWrrior, GoblinWizard".
        std::vector<std::pair<std::string, std::vector<std::string>>> kinds;
        // Kinds are kept in a vector and not a map, so the groups appear in the order they were
        // first shown. A state without a colon falls into a group with an empty name and is
        // printed whole.
        for (const std::string& state : s.showcaseStates) {
            const size_t colon = state.find(':');
            const std::string kind = colon == std::string::npos ? "" : state.substr(0, colon);
            auto it = std::find_if(kinds.begin(), kinds.end(), [&](const auto& k) { return k.first == kind; });
            if (it == kinds.end()) it = kinds.insert(kinds.end(), {kind, {}});
            it->second.push_back(colon == std::string::npos ? state : state.substr(colon + 1));
        }
        std::vector<std::string> items;
        // The first name of a group carries the plural kind and the last carries ";", except in
        // the final group, which is recognised by the address of its entry. Two creatures and a
        // clip become "creatures A", "B;" and "clips walk", which wrapped() joins as "creatures A,
        // B; clips walk".
        for (const auto& [kind, names] : kinds)
            for (size_t i = 0; i < names.size(); ++i)
                items.push_back((i == 0 && !kind.empty() ? kind + "s " : std::string()) + names[i] +
                                (i + 1 == names.size() && &kind != &kinds.back().first ? ";" : ""));
        wrapped(out, "Showcase:", items);
    }
    if (s.arena) printArenaSummary(out, *s.arena);
    for (size_t i = 0; i < s.screenshots.size(); ++i)
        out << (i == 0 ? "Screenshots:  " : "              ") << s.screenshots[i] << "\n";
    if (withState && !s.state.empty()) out << "State:        " << s.state << "\n";
}

}  // namespace game
