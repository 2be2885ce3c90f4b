#pragma once

namespace ondrel
{

//==============================================================================
/*
    The effect registry's table: one row per built-in effect, holding every fact about it
    that the layers below the effect windows keep. Each effect class's base
    (BuiltInInsertEffect) reads its name() here by its type id; the registry its labels,
    which ids have a creator and the catalogue; the insert chooser its list; the FX Chain
    slot menu its order; the effect windows its categories; the strips the tails that ring
    out. Nothing else lists the
    built-in effects. The editor and visual tables of the effect windows and the
    dictionary are tied to these rows by the registry-wide tests.

    Constant data: any thread.
*/

/** The effect type ids. Projects, scenes and presets store them: never renumber or reuse. */
namespace EffectTypeId
{
    constexpr int none = 0;                 ///< makes nothing
    constexpr int empty = 1;                ///< the chooser's empty slot; makes nothing
    constexpr int gate = 2;
    constexpr int eq = 3;
    constexpr int compressor = 4;
    constexpr int reverb = 5;
    constexpr int delay = 6;
    constexpr int chorus = 7;
    constexpr int distortionLabel = 8;      ///< a label only ("Distortion"): makes nothing
    constexpr int limiter = 9;
    constexpr int compander = 10;
    constexpr int deEsser = 11;
    constexpr int tempoDetector = 12;
    constexpr int meter = 13;
    constexpr int spectrum = 14;
    constexpr int expander = 16;
    constexpr int harmonizer = 17;
    constexpr int autoPan = 18;
    constexpr int envShaper = 20;
    constexpr int phaser = 21;
    constexpr int flanger = 22;
    constexpr int distortion = 23;
    constexpr int saturator = 24;
    constexpr int analogWarmer = 25;
    constexpr int tremolo = 26;
    constexpr int testTone = 27;
    constexpr int multibandCompressor = 28;
    constexpr int ducking = 29;
    constexpr int voiceDenoise = 30;
    constexpr int outputRouter = 31;
    constexpr int transposer = 32;
    constexpr int eq32 = 33;
    constexpr int dynamicEq = 35;           ///< exists only inside the FX Chain / Channel Strip cores
    constexpr int fxChain = 37;
    constexpr int gateReverb = 38;
    constexpr int nonLinReverb = 39;
    constexpr int vocalReverb = 40;
    constexpr int channelStrip = 42;
    constexpr int vuMeter = 43;
    constexpr int masterBusY = 44;
    constexpr int vinylNoise = 45;
    constexpr int tapeStop = 46;
    constexpr int utility = 49;
    constexpr int lipSyncDelay = 50;
    constexpr int humRemover = 51;
    constexpr int loudnessTarget = 52;
    constexpr int feedbackKiller = 54;
    constexpr int voiceChanger = 55;
    constexpr int pitchCorrector = 56;
    constexpr int passiveEq = 57;
    constexpr int sampleDelay = 60;
    constexpr int autoWah = 66;
    constexpr int subBooster = 68;
    constexpr int megaphone = 69;
    constexpr int consoleEq = 72;
    constexpr int plateReverb = 73;
    constexpr int bassContour = 74;
    constexpr int sibilanceControl = 79;
    constexpr int dimensionChorus = 80;
    constexpr int digitalHall = 81;

    constexpr int maxBuiltIn = 81;           ///< the highest built-in id
    constexpr int firstPlugin = 0x40000000;  ///< ids from here up are hosted plug-ins
}

/** The catalogue's fixed positions 0..71, addressed by the FX Chain and the Channel Strip
    effect. The FX Chain stores them: positions never move. */
constexpr int catalogueSize = 72;

//==============================================================================
/** The effect categories, in the order the effect menus list them. */
enum class EffectCategory
{
    dynamics, cleanup, equaliser, timeAndSpace, modulation, pitch, colour, imaging, metering, utility
};

constexpr int numEffectCategories = 10;

/** The English name of a category: "Dynamics", "Cleanup", "Equaliser", "Time and space",
    "Modulation", "Pitch", "Colour", "Imaging", "Metering" or "Utility". */
constexpr const char* effectCategoryName (EffectCategory category) noexcept
{
    constexpr const char* names[numEffectCategories] = { "Dynamics", "Cleanup", "Equaliser", "Time and space",
                                                         "Modulation", "Pitch", "Colour", "Imaging", "Metering",
                                                         "Utility" };
    return names[(int) category];
}

/** How createEffect treats a row's type id. */
enum class BuiltInMaking
{
    byCreator,   ///< made by the creator its library registers
    labelOnly,   ///< a label that makes nothing
    insideCores  ///< made only inside the FX Chain and Channel Strip cores; no label of its own
};

/** One built-in effect's facts. Positions are -1 where the effect has none. */
struct BuiltInEffect
{
    int typeId;                   ///< its EffectTypeId
    const char* name;             ///< what its effects' name() returns; its label unless made inside cores
    int insertMenuPosition;       ///< its place in the insert chooser's list of built-in effects
    EffectCategory category;      ///< the category of its accent colour
    EffectCategory menuCategory;  ///< the category whose submenu lists it
    int cataloguePosition;        ///< its catalogue position
    int fxChainMenuPosition;      ///< its place in the FX Chain slot's effect menu
    bool ringsOut;                ///< removed while not bypassed, it lets its tail ring out
    const char* catalogueName = nullptr;             ///< the catalogue's name where it differs from name
    BuiltInMaking making = BuiltInMaking::byCreator;

    /** The name the catalogue shows at its position. */
    constexpr const char* nameInCatalogue() const noexcept { return catalogueName != nullptr ? catalogueName : name; }

    /** Whether createEffect makes it. */
    constexpr bool isCreatable() const noexcept { return making == BuiltInMaking::byCreator; }
};

namespace BuiltInEffectTable
{
namespace T = EffectTypeId;
using C = EffectCategory;

// In ascending type id. Insert menu, catalogue and FX Chain menu positions are
// permutations without gaps (checked where the registry is compiled).
inline constexpr BuiltInEffect rows[] = {
    // type id              name                  insert  colour            menu            catalogue FX Chain rings
    { T::gate,              "Gate",                    2, C::dynamics,      C::dynamics,        1,  2, false },
    { T::eq,                "EQ",                      0, C::equaliser,     C::equaliser,       5,  0, false },
    { T::compressor,        "Compressor",              5, C::dynamics,      C::dynamics,        4,  5, false },
    { T::reverb,            "Reverb",                 41, C::timeAndSpace,  C::timeAndSpace,   23, 24, true },
    { T::delay,             "Delay",                  37, C::timeAndSpace,  C::timeAndSpace,   20, 20, true },
    { T::chorus,            "Chorus",                 29, C::modulation,    C::modulation,     14, 12, false },
    { T::distortionLabel,   "Distortion",             -1, C::colour,        C::colour,         -1, -1, false,
      nullptr, BuiltInMaking::labelOnly },
    { T::limiter,           "Limiter",                11, C::dynamics,      C::dynamics,        8, 11, false },
    { T::compander,         "Compander",               4, C::dynamics,      C::dynamics,        9,  4, false },
    { T::deEsser,           "De-esser",               10, C::dynamics,      C::cleanup,         3, 10, false },
    { T::tempoDetector,     "Tempo Detector",         45, C::utility,       C::metering,       28, 26, false },
    { T::meter,             "Meter",                  46, C::utility,       C::metering,       29, 27, false },
    { T::spectrum,          "Spectrum",               50, C::utility,       C::metering,       30, 29, false },
    { T::expander,          "Expander",                3, C::dynamics,      C::dynamics,        2,  3, false },
    { T::harmonizer,        "Harmonizer",             35, C::pitch,         C::pitch,          18, 18, false },
    { T::autoPan,           "Auto Pan",               38, C::modulation,    C::modulation,     21, 21, false },
    { T::envShaper,         "Env Shaper",             40, C::modulation,    C::modulation,     12, 23, false,
      "Envelope Shaper" },
    { T::phaser,            "Phaser",                 30, C::modulation,    C::modulation,     15, 13, false },
    { T::flanger,           "Flanger",                31, C::modulation,    C::modulation,     16, 14, false },
    { T::distortion,        "Distortion",             32, C::colour,        C::colour,         17, 15, false },
    { T::saturator,         "Saturator",              33, C::colour,        C::colour,          6, 16, false },
    { T::analogWarmer,      "Analog Warmer",          34, C::colour,        C::colour,          7, 17, false },
    { T::tremolo,           "Tremolo",                39, C::modulation,    C::modulation,     22, 22, false },
    { T::testTone,          "Test Tone",              52, C::utility,       C::utility,        31, 30, false },
    { T::multibandCompressor, "Multiband Compressor",  7, C::utility,       C::dynamics,       10,  7, false,
      "Multiband Comp" },
    { T::ducking,           "Ducking",                 8, C::utility,       C::dynamics,       11,  8, false },
    { T::voiceDenoise,      "Voice Denoise",           9, C::utility,       C::cleanup,         0,  9, false },
    { T::outputRouter,      "Output Router",          51, C::utility,       C::utility,        -1, -1, false },
    { T::transposer,        "Transposer",             36, C::pitch,         C::pitch,          19, 19, false },
    { T::eq32,              "EQ 32",                   1, C::equaliser,     C::equaliser,      13,  1, false },
    { T::dynamicEq,         "Dynamic EQ",             -1, C::equaliser,     C::equaliser,      -1, -1, false,
      nullptr, BuiltInMaking::insideCores },
    { T::fxChain,           "FX Chain",               -1, C::utility,       C::utility,        -1, -1, false },
    { T::gateReverb,        "Gate Reverb",            42, C::timeAndSpace,  C::timeAndSpace,   -1, -1, true },
    { T::nonLinReverb,      "Non-Lin Reverb",         43, C::timeAndSpace,  C::timeAndSpace,   -1, -1, true },
    { T::vocalReverb,       "Vocal Reverb",           44, C::timeAndSpace,  C::timeAndSpace,   26, 25, true },
    { T::channelStrip,      "Channel Strip",          -1, C::utility,       C::utility,        -1, -1, false },
    { T::vuMeter,           "VU Meter",               47, C::utility,       C::metering,       34, 28, false },
    { T::masterBusY,        "Master Bus-y",            6, C::dynamics,      C::dynamics,       33,  6, false },
    { T::vinylNoise,        "Vinyl Noise",            48, C::modulation,    C::colour,         35, 31, false },
    { T::tapeStop,          "Tape Stop",              49, C::colour,        C::colour,         36, 32, false },
    { T::utility,           "Utility",                12, C::utility,       C::utility,        39, 33, false },
    { T::lipSyncDelay,      "Lip Sync Delay",         -1, C::timeAndSpace,  C::timeAndSpace,   40, 34, false },
    { T::humRemover,        "Hum Remover",            23, C::utility,       C::cleanup,        41, 35, false },
    { T::loudnessTarget,    "Loudness Target",        24, C::utility,       C::dynamics,       42, 36, false },
    { T::feedbackKiller,    "Feedback Killer",        25, C::utility,       C::cleanup,        44, 37, false },
    { T::voiceChanger,      "Voice Changer",          26, C::pitch,         C::pitch,          45, 38, false },
    { T::pitchCorrector,    "Pitch Corrector",        27, C::pitch,         C::pitch,          46, 39, false },
    { T::passiveEq,         "Passive EQ",             28, C::equaliser,     C::equaliser,      47, 40, false },
    { T::sampleDelay,       "Sample Delay",           13, C::timeAndSpace,  C::timeAndSpace,   50, 41, false },
    { T::autoWah,           "Auto Wah",               19, C::modulation,    C::modulation,     56, 42, false },
    { T::subBooster,        "Sub Booster",            21, C::colour,        C::colour,         58, 43, false },
    { T::megaphone,         "Megaphone",              22, C::colour,        C::colour,         59, 44, false },
    { T::consoleEq,         "Console EQ",             14, C::equaliser,     C::equaliser,      62, 45, false },
    { T::plateReverb,       "Plate Reverb",           15, C::timeAndSpace,  C::timeAndSpace,   63, 46, false },
    { T::bassContour,       "Bass Contour",           16, C::colour,        C::colour,         64, 47, false },
    { T::sibilanceControl,  "Sibilance Control",      18, C::dynamics,      C::dynamics,       69, 48, false },
    { T::dimensionChorus,   "Dimension Chorus",       20, C::modulation,    C::modulation,     70, 49, false },
    { T::digitalHall,       "Digital Hall",           17, C::timeAndSpace,  C::timeAndSpace,   71, 50, false },
};
} // namespace BuiltInEffectTable

/** Every built-in effect's row, in ascending type id. */
inline constexpr auto& builtInEffects = BuiltInEffectTable::rows;

/** The row of a built-in type id, or null. */
constexpr const BuiltInEffect* findBuiltInEffect (int typeId) noexcept
{
    for (const auto& row : builtInEffects)
        if (row.typeId == typeId)
            return &row;

    return nullptr;
}

/** The name of a built-in effect, fixed when compiled: what the name() of its effects
    returns. A type id without a row does not compile. */
template <int typeId>
struct BuiltInEffectName
{
    static_assert (findBuiltInEffect (typeId) != nullptr, "a built-in effect needs its row in the registry's table");
    static constexpr const char* value = findBuiltInEffect (typeId)->name;
};

template <int typeId>
inline constexpr const char* builtInEffectName = BuiltInEffectName<typeId>::value;

} // namespace ondrel
