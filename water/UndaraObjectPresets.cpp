// The surface's preset operations: load, blend, save, rename and delete named looks kept in a
// preset file (or the built-in store), and the table of which preset slot feeds which field.
#include <cmath>

#include "platform/Files.h"
#include "platform/Log.h"
#include "platform/MeshRenderer.h"
#include "platform/World.h"
#include "water/UndaraModule.h"
#include "water/UndaraModuleLib.h"
#include "water/UndaraObject.h"

namespace water {

namespace {

using pf::Color;

// Where each number slot of a preset line lives in the surface, and how it moves.
enum class Slot { None, Loaded, Blended };
// One row of the table. PresetLoad needs a field and a mode other than None, while saving looks at
// the field alone, so overallScale (None) is written into a preset but not put back on the
// surface. Blending tests the mode alone and then uses the field, so a Blended row must have a
// field.
struct NumberSlot {
    // Null marks a slot with no plain float behind it; PresetLoad and currentPreset both pass over
    // such a slot.
    float UndaraObject::*field = nullptr;
    Slot mode = Slot::None;
};

// Builds the table once, on the first call, and hands out the same one afterwards. The index is
// the number's place in a preset's numbers, so moving a row to another index makes existing preset
// files feed a different field. Slots 4, 36, 41, 46 and 50 have no row and keep a null field.
const std::array<NumberSlot, preset::kNumberCount>& numberSlots() {
    static const std::array<NumberSlot, preset::kNumberCount> slots = [] {
        std::array<NumberSlot, preset::kNumberCount> s{};
        // Writing through s[k] is not range checked, so preset::kNumberCount has to stay above the
        // highest slot set below, which is 53.
        auto set = [&](size_t k, float UndaraObject::*f, Slot m) { s[k] = {f, m}; };
        set(0, &UndaraObject::overallScale, Slot::None);
        set(1, &UndaraObject::lightAbsorb, Slot::Blended);
        set(2, &UndaraObject::lightRefract, Slot::Blended);
        set(3, &UndaraObject::refractShift, Slot::Blended);
        set(5, &UndaraObject::blurSpread, Slot::Blended);
        set(6, &UndaraObject::surfaceSmooth, Slot::Blended);
        set(7, &UndaraObject::reflectDist, Slot::Blended);
        set(8, &UndaraObject::reflectSpread, Slot::Blended);
        set(9, &UndaraObject::reflectionOffset, Slot::Blended);
        set(10, &UndaraObject::edgeBlend, Slot::Blended);
        set(11, &UndaraObject::normalShore, Slot::Blended);
        set(12, &UndaraObject::specScatterAmt, Slot::Blended);
        set(13, &UndaraObject::specScatterWidth, Slot::Blended);
        set(14, &UndaraObject::hFoamHeight, Slot::Blended);
        set(15, &UndaraObject::hFoamAmt, Slot::Blended);
        set(16, &UndaraObject::hFoamSpread, Slot::Blended);
        set(17, &UndaraObject::foamAmt, Slot::Blended);
        set(18, &UndaraObject::foamScale, Slot::Blended);
        set(19, &UndaraObject::edgeSpread, Slot::Blended);
        set(20, &UndaraObject::detailHeight, Slot::Blended);
        set(21, &UndaraObject::detailScale, Slot::Loaded);
        set(22, &UndaraObject::UpdateSpeed, Slot::Blended);
        set(23, &UndaraObject::rippleSensitivity, Slot::Blended);
        set(24, &UndaraObject::splashSensitivity, Slot::Blended);
        set(25, &UndaraObject::reflectDistUnderAmt, Slot::Blended);
        set(26, &UndaraObject::underRefractionAmount, Slot::Blended);
        set(27, &UndaraObject::underBlurAmount, Slot::Blended);
        set(28, &UndaraObject::etherealShift, Slot::Blended);
        set(29, &UndaraObject::underwaterFogDist, Slot::Blended);
        set(30, &UndaraObject::underwaterFogSpread, Slot::Blended);
        set(31, &UndaraObject::waveHeight, Slot::Blended);
        set(32, &UndaraObject::waveShoreHeight, Slot::Blended);
        set(33, &UndaraObject::waveScale, Slot::Loaded);
        set(34, &UndaraObject::waveShoreScale, Slot::Blended);
        set(35, &UndaraObject::shoreSpeed, Slot::Blended);
        // 36: the debris switch, handled on its own.
        set(37, &UndaraObject::tideAmount, Slot::Blended);
        set(38, &UndaraObject::tideSpread, Slot::Blended);
        set(39, &UndaraObject::underRefractionScale, Slot::Loaded);
        set(40, &UndaraObject::underRefractionSpeed, Slot::Blended);
        // 41: the surface type, written only.
        set(42, &UndaraObject::waveBreakAmt, Slot::Blended);
        set(43, &UndaraObject::shallowFoamAmt, Slot::Blended);
        set(44, &UndaraObject::overallBright, Slot::Blended);
        set(45, &UndaraObject::overallTransparency, Slot::Blended);
        // 46: the flow direction, stored as a fraction of a turn.
        set(47, &UndaraObject::flowSpeed, Slot::Loaded);
        set(48, &UndaraObject::foamSpeed, Slot::Loaded);
        set(49, &UndaraObject::shadowAmount, Slot::Blended);
        set(51, &UndaraObject::castshadowStrength, Slot::Loaded);
        set(52, &UndaraObject::castshadowFade, Slot::Loaded);
        set(53, &UndaraObject::foamMoveSpeed, Slot::Blended);
        return s;
    }();
    return slots;
}

struct ColorSlot {
    Color UndaraObject::*field;
    const char* property;  // set on the material at load
    bool fromMaterial;     // written from the material's current colour
    // When false, PresetDoTransition leaves the colour alone and it changes only at a load, as
    // castshadowColor does.
    bool blended;
};

// Colour k of a preset belongs to row k, so the order here is part of the file format. A missing
// row would still compile but leave a null field pointer, which the colour loops use without a
// check.
const std::array<ColorSlot, preset::kColorCount>& colorSlots() {
    static const std::array<ColorSlot, preset::kColorCount> slots = {{
        {&UndaraObject::depthColor, "_DepthColor", true, true},
        {&UndaraObject::colorSurfHigh, "_HighColor", true, true},
        {&UndaraObject::colorSurfLow, "_LowColor", true, true},
        {&UndaraObject::depthColorR, "_DepthColorR", true, true},
        {&UndaraObject::depthColorG, "_DepthColorG", true, true},
        {&UndaraObject::depthColorB, "_DepthColorB", true, true},
        {&UndaraObject::specColorH, "_SpecColorH", true, true},
        {&UndaraObject::specColorL, "_SpecColorL", true, true},
        {&UndaraObject::colorDynReflect, "_DynReflColor", true, true},
        {&UndaraObject::foamColor, "_FoamColor", false, true},
        {&UndaraObject::edgeColor, "_EdgeColor", false, true},
        {&UndaraObject::underwaterColor, "_UnderColor", false, true},
        {&UndaraObject::tideColor, "_TideColor", false, true},
        {&UndaraObject::castshadowColor, "_castshadowColor", false, false},
    }};
    return slots;
}

// Eases from a to b along 3s² - 2s³, flat at both ends, with t held to 0..1 so that an
// overshooting step cannot pass b. For a = 2, b = 10, t = 0.25 the weight is 0.1875 - 0.03125 =
// 0.15625 and the result 3.25.
float smoothBlend(float a, float b, float t) {
    const float s = pf::clamp01(t);
    return a + (b - a) * (3 * s * s - 2 * s * s * s);
}

}  // namespace

// Builds the folder from the data folder plus each checked part of baseDir. An empty result means
// baseDir was refused, and callers must test for it before they use the path.
std::string UndaraObject::presetFolder() const {
    std::string dir = baseDir;
    while (!dir.empty() && dir.back() == '/') dir.pop_back();
    std::string folder = pf::dataFolder();
    size_t start = 0;
    // Takes one part between slashes per round: "a/b" gives "a" with start moving to 2, then "b"
    // ending at the string's end. The empty test makes an empty baseDir stand for the data folder
    // itself instead of checking an empty part.
    while (start <= dir.size() && !dir.empty()) {
        size_t end = dir.find('/', start);
        if (end == std::string::npos) end = dir.size();
        const std::string part = dir.substr(start, end - start);
        if (!pf::isSafeFileName(part)) {
            pf::log::error("UNDARA: preset folder '" + baseDir + "' is not a plain folder name");
            return {};
        }
        folder += "/" + part;
        start = end + 1;
        if (end == dir.size()) break;
    }
    return folder;
}

// Joins folder and presetFile. Both a refused folder and a refused file name come back as an empty
// string, which PresetGetData treats as no text and rewritePresetFile as a failed write.
std::string UndaraObject::presetFilePath() const {
    const std::string folder = presetFolder();
    if (folder.empty()) return {};
    auto p = pf::safeJoin(folder, presetFile, "preset file name");
    return p ? *p : std::string();
}

// Replaces everything derived from a preset text in one go, so that presetOptions[i] keeps naming
// presetDataArray[i]. The loaders call it with empty text when they fail, so that the previous
// file's presets do not stay selectable.
void UndaraObject::readPresetText(const std::string& text, const std::string& label) {
    presetDataString = text;
    preset::FileLines lines = preset::splitText(text, label);
    presetDataArray = std::move(lines.valid);
    // The raw lines are what save, rename and delete write back; a line without a valid index is
    // carried through them unchanged instead of being lost.
    presetRaw_ = std::move(lines.raw);
    presetOptions.clear();
    for (const auto& l : presetDataArray) presetOptions.push_back(preset::displayName(l));
}

// Lists the preset files on disk, picks the one at presetFileIndex and reads it. It does work only
// when the index changed or presetsLoaded was cleared, so a caller that needs a fresh listing
// clears that flag first, as PresetSave does.
void UndaraObject::PresetSetFile() {
    const bool changed = presetFileIndex != presetFileUseIndex;
    if (!changed && presetsLoaded) return;
    // Recorded before the index is checked, so a bad index is warned about once and not again at
    // each call with the same value.
    presetFileUseIndex = presetFileIndex;
    presetsLoaded = true;
    presetFromBuild_ = false;

    const std::string folder = presetFolder();
    std::vector<std::string> entries;
    if (!folder.empty()) {
        const std::string prefix = preset::kFilePrefix, suffix = preset::kFileSuffix;
        for (const std::string& path : pf::listFiles(folder, prefix + "*" + suffix)) {
            const size_t slash = path.find_last_of('/');
            const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
            // The length test protects the subtraction below: both sizes are unsigned, and a name
            // shorter than prefix plus suffix would wrap round to a huge count.
            if (!pf::isSafeFileName(file) || file.size() < prefix.size() + suffix.size()) {
                pf::log::warning("UNDARA: preset file '" + file + "' skipped: not a plain file name");
                continue;
            }
            // Keeps only the middle of the name; the prefix and suffix are put back when
            // presetFile is built from the chosen entry.
            entries.push_back(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()));
        }
    }
    presetFiles = std::move(entries);

    // Checked against the new listing, since files may have come or gone since the index was
    // chosen. On failure the presets are emptied, so later index checks refuse instead of using
    // the old file's lines.
    if (presetFileUseIndex < 0 || presetFileUseIndex >= int(presetFiles.size())) {
        if (presetFiles.empty())
            pf::log::warning("UNDARA: no preset files in '" + folder + "'");
        else
            pf::log::warning("UNDARA: preset file index " + std::to_string(presetFileUseIndex) + " is not 0.." +
                             std::to_string(presetFiles.size() - 1));
        readPresetText({}, {});
        return;
    }
    presetFile = std::string(preset::kFilePrefix) + presetFiles[size_t(presetFileUseIndex)] + preset::kFileSuffix;
    // Logged only for a new index; listing the folder again for the same one stays quiet.
    if (changed) pf::log::info("Using Preset File: " + presetFile);
    PresetGetData();
}

// Reads presetFile from disk again. PresetSave, PresetRename and PresetDelete call it before
// editing, so they work on the file's present lines, and again after writing, so the lists in
// memory match what was written.
void UndaraObject::PresetGetData() {
    const std::string path = presetFilePath();
    std::optional<std::string> text;
    if (!path.empty()) text = pf::readText(path);
    if (!text) {
        readPresetText({}, {});
        return;
    }
    readPresetText(*text, presetFile);
}

// The built-in counterpart of PresetSetFile: the index selects from the library's
// presetRepository. It has no early return, so each call reads the text again.
void UndaraObject::PresetSetFileBuild() {
    const bool changed = presetFileIndex != presetFileUseIndex;
    presetFileUseIndex = presetFileIndex;
    presetFromBuild_ = true;
    UndaraModuleLib* lib = library();
    // A missing library counts as an empty one, so the range test below also keeps lib from being
    // used when it is null.
    const size_t count = lib ? lib->presetRepository.size() : 0;
    if (presetFileIndex < 0 || size_t(presetFileIndex) >= count) {
        if (count == 0)
            pf::log::warning("UNDARA: the water library holds no built-in preset files");
        else
            pf::log::warning("UNDARA: built-in preset file index " + std::to_string(presetFileIndex) + " is not 0.." +
                             std::to_string(count - 1));
        readPresetText({}, {});
        return;
    }
    presetFile = lib->presetRepository[size_t(presetFileIndex)];
    if (changed) pf::log::info("Using Preset File: " + presetFile);
    PresetGetDataBuild();
}

void UndaraObject::PresetGetDataBuild() {
    UndaraModuleLib* lib = library();
    if (!lib || lib->presetRepository.empty()) {
        readPresetText({}, {});
        return;
    }
    // The last asset of that name wins; none of that name: the first one.
    std::string name = lib->presetRepository.front();
    for (const auto& n : lib->presetRepository)
        if (n == presetFile) name = n;
    // An asset that cannot be found is read as empty text, which still replaces the presets held
    // before.
    std::optional<std::string> text = pf::textAsset(name);
    readPresetText(text ? *text : std::string(), name);
}

// Parses one preset line into out. False means there are no presets, the index is negative or the
// line does not parse; callers must not use out then.
bool UndaraObject::presetLine(int index, preset::Preset& out) const {
    if (presetDataArray.empty() || index < 0) return false;
    const size_t i = std::min(size_t(index), presetDataArray.size() - 1);
    return preset::parseLine(presetDataArray[i], out);
}

// Puts the preset at presetIndex onto the surface at once, without a blend. A negative index, an
// empty list or an unreadable line leaves the current look untouched, because nothing is assigned
// before the line has parsed.
void UndaraObject::PresetLoad() {
    presetUseIndex = presetIndex;
    if (presetIndex < 0) {
        presetUseIndex = presetIndex + 1;
        return;
    }
    presetUseIndex = presetIndex + 1;
    preset::Preset p;
    if (!presetLine(presetIndex, p)) {
        if (!presetDataArray.empty())
            pf::log::warning("UNDARA: preset " + std::to_string(presetIndex) + " of '" + presetFile + "' cannot be read");
        return;
    }
    pf::MaterialPtr M = surfaceMaterial();
    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k) {
        this->*cs[k].field = p.colors[k];
        // The material is set together with the field because currentPreset reads most colours
        // back from the material; with the field alone, a save straight after the load could store
        // the earlier colours. Without a material the fields are still set.
        if (M) M->setColor(cs[k].property, p.colors[k]);
    }
    const auto& ns = numberSlots();
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].field && ns[k].mode != Slot::None) this->*ns[k].field = p.numbers[k];
    // Exactly 1 switches it on and every other number switches it off. It is a bool, so it cannot
    // go through the float table.
    enableUnderDebris = p.numbers[preset::kSlotEnableUnderDebris] == 1.f;
    // Turns the stored fraction of a turn into degrees: 0.25 becomes 90. currentPreset does the
    // reverse.
    flow_dir_degrees = p.numbers[preset::kSlotFlowDirection] * 360.f;
}

// Advances an armed blend by one step. Nothing moves unless the module exists and has
// includePresetsInBuild set, so a blend armed by SetPresetTransition waits until those conditions
// hold.
void UndaraObject::PresetUpdate() {
    ResetFlagVariables();
    UndaraModule* mod = module();
    if (!mod || !mod->includePresetsInBuild || presetIndex == presetUseIndex) return;
    if (presetStartTransition) {
        PresetDoTransition();
        // Still running: leave before the reset below, or the progress would fall back to 0 after
        // each step.
        if (presetStartTransition) return;
    }
    presetTransitionCurrent = 0;
}

// Switches to a built-in file and a preset in it, then loads that preset. A bad index is only
// warned about and the earlier one kept, so the call still reads a file and tries to load a
// preset.
void UndaraObject::UndaraSetPreset(int fileIndex, int useIndex) {
    UndaraModuleLib* lib = library();
    const int files = lib ? int(lib->presetRepository.size()) : 0;
    if (fileIndex >= 0 && fileIndex < files)
        presetFileIndex = fileIndex;
    else
        pf::log::warning("UNDARA: built-in preset file " + std::to_string(fileIndex) + " does not exist");
    // Has to come before the useIndex test, which must count the presets of the newly selected
    // file and not those of the old one.
    PresetSetFileBuild();
    if (useIndex >= 0 && useIndex < int(presetDataArray.size()))
        presetIndex = useIndex;
    else
        pf::log::warning("UNDARA: preset " + std::to_string(useIndex) + " does not exist in '" + presetFile + "'");
    PresetUpdate();
    PresetLoad();
}

// Arms a timed blend between two presets of the current file; setDuration is in seconds. Nothing
// is blended here: PresetUpdate makes the steps. Bad indices leave a blend that is already running
// as it was.
void UndaraObject::SetPresetTransition(int frmIndex, int toIndex, float setDuration) {
    const int n = int(presetDataArray.size());
    if (frmIndex < 0 || toIndex < 0 || frmIndex >= n || toIndex >= n) {
        pf::log::warning("UNDARA: preset blend " + std::to_string(frmIndex) + " -> " + std::to_string(toIndex) +
                         " needs two presets of 0.." + std::to_string(n - 1));
        return;
    }
    presetTransitionTime = setDuration;
    presetTransIndexFrm = frmIndex;
    presetTransIndexTo = toIndex;
    // A timed blend starts at its source, whatever a finished or manual blend left behind.
    presetTransitionCurrent = 0;
    presetStartTransition = true;
}

// Makes one blend step inside the call. It does not set presetStartTransition, so by itself it
// gives PresetUpdate nothing to carry on.
void UndaraObject::SetLerpTransition(int frmIndex, int toIndex, float setLerp) {
    const int n = int(presetDataArray.size());
    if (frmIndex < 0 || toIndex < 0 || frmIndex >= n || toIndex >= n) {
        pf::log::warning("UNDARA: preset blend " + std::to_string(frmIndex) + " -> " + std::to_string(toIndex) +
                         " needs two presets of 0.." + std::to_string(n - 1));
        return;
    }
    presetTransitionTime = setLerp;
    presetTransIndexFrm = frmIndex;
    presetTransIndexTo = toIndex;
    PresetDoTransition();
}

// One step of a blend: both presets are parsed, the progress moves on by this frame's time, and
// the colours and Blended numbers are written to the fields. With a duration of 2 s and a frame of
// 0.02 s each step adds 0.01, so it takes about 100 steps.
void UndaraObject::PresetDoTransition() {
    preset::Preset A, B;
    const int n = int(presetDataArray.size());
    // The range is tested here as well because presetLine would quietly read the last line for an
    // index past the end, and the list may have become shorter since the blend was armed.
    if (presetTransIndexFrm < 0 || presetTransIndexTo < 0 || presetTransIndexFrm >= n || presetTransIndexTo >= n ||
        !presetLine(presetTransIndexFrm, A) || !presetLine(presetTransIndexTo, B)) {
        // The data changed under an armed blend: drop it rather than blend towards nothing.
        presetStartTransition = false;
        presetTransitionCurrent = 0;
        return;
    }
    // A zero (or broken) duration finishes the blend at once.
    const float dt = world().time.dt();
    if (presetTransitionTime > 0.f && std::isfinite(presetTransitionTime))
        presetTransitionCurrent += dt / presetTransitionTime;
    else
        presetTransitionCurrent = 1;
    // Dividing by a very small duration can overflow to infinity; that also counts as finished.
    if (!std::isfinite(presetTransitionCurrent)) presetTransitionCurrent = 1;
    const float t = presetTransitionCurrent;

    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k)
        if (cs[k].blended) this->*cs[k].field = pf::lerp(A.colors[k], B.colors[k], t);
    const auto& ns = numberSlots();
    // Loaded slots such as waveScale and flowSpeed are left out, as are the debris switch and the
    // flow direction. They keep their values through the blend and take the target's only when
    // PresetLoad runs.
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].mode == Slot::Blended) this->*ns[k].field = smoothBlend(A.numbers[k], B.numbers[k], t);

    // The values for the end were written above before this test, so the last step lands on the
    // target before the blend is disarmed.
    if (t >= 1.f) {
        presetIndex = presetTransIndexTo;
        presetStartTransition = false;
        presetTransitionCurrent = 0;
    }
}

// Looks up one colour by its key without touching the surface. An unknown key or an unreadable
// preset gives opaque black, and an index past the end reads the last preset.
pf::Color UndaraObject::PresetGetColor(int presetCheck, const std::string& presetKey) {
    const int k = preset::colorKeyIndex(presetKey);
    preset::Preset p;
    if (k < 0 || !presetLine(presetCheck, p)) return Color(0, 0, 0, 1);
    return p.colors[size_t(k)];
}

// An unknown key or an unreadable preset gives 0, which a caller cannot tell from a stored 0.
float UndaraObject::PresetGetFloat(int presetCheck, const std::string& presetKey) {
    const int k = preset::numberKeyIndex(presetKey);
    preset::Preset p;
    if (k < 0 || !presetLine(presetCheck, p)) return 0;
    return p.numbers[size_t(k)];
}

// Collects the surface's present look into a preset, the reverse of PresetLoad. It changes nothing
// on the surface.
preset::Preset UndaraObject::currentPreset(const std::string& name) const {
    preset::Preset p;
    p.name = preset::fitName(name);
    pf::MaterialPtr M = surfaceMaterial();
    const auto& cs = colorSlots();
    for (size_t k = 0; k < preset::kColorCount; ++k)
        p.colors[k] = cs[k].fromMaterial && M ? M->getColor(cs[k].property) : this->*cs[k].field;
    const auto& ns = numberSlots();
    // Unlike the load, this does not test the mode, so overallScale is recorded too. The slots
    // without a field that matter are filled in by hand below.
    for (size_t k = 0; k < preset::kNumberCount; ++k)
        if (ns[k].field) p.numbers[k] = this->*ns[k].field;
    p.numbers[preset::kSlotEnableUnderDebris] = enableUnderDebris ? 1.f : 0.f;
    p.numbers[preset::kSlotTypeIndex] = float(typeIndex);
    // A turn is stored as a fraction 0..1; -90 degrees is the same heading as 270.
    p.numbers[preset::kSlotFlowDirection] = pf::wrapAngle360(flow_dir_degrees) / 360.f;
    return p;
}

// Replaces the whole preset file with the given lines. On false the callers stop before they read
// the file again or report success.
bool UndaraObject::rewritePresetFile(const std::vector<std::string>& lines) {
    const std::string path = presetFilePath();
    if (path.empty()) return false;
    if (!pf::writeTextAtomic(path, preset::joinLines(lines))) {
        pf::log::error("UNDARA: preset file '" + path + "' could not be written; it is unchanged");
        return false;
    }
    return true;
}

// Stores the present look under a name, replacing the preset of that name or adding one at the
// end. The whole file is rebuilt from its raw lines, so the other lines keep their text and order.
void UndaraObject::PresetSave(const std::string& useName) {
    presetToggleSave = false;
    presetsLoaded = false;  // saving always lists the folder again
    PresetSetFile();
    if (presetFiles.empty() || presetFileUseIndex < 0 || presetFileUseIndex >= int(presetFiles.size())) {
        pf::log::error("UNDARA: preset '" + useName + "' not saved: no preset file to save into");
        return;
    }
    PresetGetData();

    std::string name = useName;
    // An unnamed preset is numbered from the count of valid lines plus 2: with three presets it
    // becomes "my custom preset5".
    if (name.empty()) name = "my custom preset" + std::to_string(presetDataArray.size() + 2);
    name = preset::fitName(name);
    const std::string line = preset::formatLine(currentPreset(name), "'" + preset::displayName(name) + "'");

    std::vector<std::string> out;
    bool replaced = false;
    for (const auto& r : presetRaw_) {
        // Only the first match is replaced. Should the file hold the same name twice, the later
        // line stays as it was.
        if (!replaced && r.validIndex >= 0 && preset::nameMatches(r.text, name)) {
            out.push_back(line);
            replaced = true;
        } else {
            out.push_back(r.text);
        }
    }
    if (!replaced) out.push_back(line);
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + presetSaveName + "' has been saved!");
    PresetUpdate();
}

// Changes the name of every valid line that matches oldName and leaves the values behind the name
// alone.
void UndaraObject::PresetRename(const std::string& oldName, const std::string& newName) {
    PresetGetData();
    if (presetRaw_.empty()) {
        pf::log::error("UNDARA: preset '" + oldName + "' not renamed: the preset file is empty or missing");
        return;
    }
    const std::string fitted = preset::fitName(newName);
    std::vector<std::string> out;
    for (const auto& r : presetRaw_) {
        // The name takes up the first kNameLength characters, so the fitted name has to be just as
        // wide or the values after it would shift. substr throws on a shorter line, which is why
        // only lines with a valid index may get here.
        if (r.validIndex >= 0 && preset::nameMatches(r.text, oldName))
            out.push_back(fitted + r.text.substr(preset::kNameLength));
        else
            out.push_back(r.text);
    }
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + oldName + "' has been renamed to " + newName + "!");
    PresetUpdate();
}

// Drops every valid line of that name, duplicates included. Lines that are not valid presets stay
// even if their text would match.
void UndaraObject::PresetDelete(const std::string& preName) {
    PresetGetData();
    if (presetRaw_.empty()) {
        pf::log::error("UNDARA: preset '" + preName + "' not deleted: the preset file is empty or missing");
        return;
    }
    std::vector<std::string> out;
    for (const auto& r : presetRaw_)
        if (!(r.validIndex >= 0 && preset::nameMatches(r.text, preName))) out.push_back(r.text);
    if (!rewritePresetFile(out)) return;
    PresetGetData();
    pf::log::info("Preset '" + preName + "' has been deleted!");
    PresetUpdate();
}

// ---- description ----------------------------------------------------------------------------

}  // namespace water
