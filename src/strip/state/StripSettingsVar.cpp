#include "strip/state/StripSettingsVar.h"

#include "core/SafeNumbers.h"
#include "effects/framework/EffectRegistry.h"
#include "strip/state/ValueScales.h"

#include <cmath>
#include <limits>

namespace ondrel
{

namespace
{
    //==============================================================================
    // Writing.

    template <typename T, std::size_t n>
    juce::var arrayVar (const std::array<T, n>& values)
    {
        juce::Array<juce::var> out;
        out.ensureStorageAllocated ((int) n);

        for (const auto& v : values)
            out.add (juce::var (v));

        return out;
    }

    juce::var filterScVar (const FilterScSettings& f)
    {
        auto* o = new juce::DynamicObject();
        o->setProperty ("src", (int) f.src);
        o->setProperty ("amount", f.amount);
        o->setProperty ("range", f.range);
        o->setProperty ("thresh", f.thresh);
        o->setProperty ("attack", f.attack);
        o->setProperty ("release", f.release);
        return juce::var (o);
    }

    juce::var insertParamsVar (const std::array<std::vector<double>, StripSettings::numInserts>& params)
    {
        juce::Array<juce::var> slots;

        for (const auto& slot : params)
        {
            juce::Array<juce::var> values;
            values.ensureStorageAllocated ((int) slot.size());

            for (auto v : slot)
                values.add (v);

            slots.add (values);
        }

        return slots;
    }

    //==============================================================================
    // Reading: the type classes and the conversions of stored values.

    bool isIntegral (const juce::var& v) noexcept { return v.isInt() || v.isInt64(); }
    bool isNumeric (const juce::var& v) noexcept  { return v.isDouble() || isIntegral (v); }

    // The dynamic value's own conversion, except that numbers outside the int range
    // saturate instead of wrapping (64-bit ints) or being undefined (doubles).
    std::int32_t toInt (const juce::var& v) noexcept
    {
        constexpr auto lo = (double) std::numeric_limits<std::int32_t>::min();
        constexpr auto hi = (double) std::numeric_limits<std::int32_t>::max();

        if (v.isInt64())
            return (std::int32_t) juce::jlimit ((juce::int64) lo, (juce::int64) hi, (juce::int64) v);

        if (v.isDouble())
        {
            const auto d = (double) v;
            return std::isnan (d) ? 0 : (std::int32_t) juce::jlimit (lo, hi, d);
        }

        if (v.isString())
            return (std::int32_t) readLeadingIntegerSafely (v.toString(), (juce::int64) hi);

        return (std::int32_t) (int) v;
    }

    // An element the reader cannot use (void: one the file format does not keep) leaves
    // the field's default at its position, and the elements after it keep theirs.
    template <typename Store>
    void forElements (const juce::var& v, int maxCount, Store store)
    {
        if (const auto* elements = v.getArray())
            for (int i = 0; i < juce::jmin (elements->size(), maxCount); ++i)
                if (! elements->getReference (i).isVoid())
                    store (i, elements->getReference (i));
    }

    void readNumber (const juce::var& v, double& field, double lo, double hi)
    {
        if (isNumeric (v))
            field = clampToRange ((double) v, lo, hi, field);
    }

    void readInteger (const juce::var& v, std::int32_t& field, std::int32_t lo, std::int32_t hi)
    {
        if (isIntegral (v))
            field = juce::jlimit (lo, hi, toInt (v));
    }

    FilterScSettings readFilterSc (const juce::var& v, const FilterScSettings& current)
    {
        const auto* o = v.getDynamicObject();

        if (o == nullptr)
            return current;

        FilterScSettings f;
        const auto number = [o] (const char* key, double fallback)
        {
            const auto& value = o->getProperty (key);
            return value.isVoid() ? fallback : storedNumber (value);
        };

        const auto& src = o->getProperty ("src");
        f.src = juce::jlimit (0, maxFilterScSource, src.isVoid() ? f.src : toInt (src));
        f.amount = number ("amount", f.amount);
        f.range = number ("range", f.range);
        f.thresh = number ("thresh", f.thresh);
        f.attack = number ("attack", f.attack);
        f.release = number ("release", f.release);
        return f.withClampedRanges();
    }

    //==============================================================================
    // Records written before the note-value lists began with "1/128|1/64|" hold choice
    // indices two places lower.
    void migrateNoteValues (StripSettings& s)
    {
        for (int slot = 0; slot < StripSettings::numInserts; ++slot)
        {
            const auto type = s.insertId[(size_t) slot];
            auto& values = s.insertParams[(size_t) slot];

            if (type <= EffectTypeId::empty || type >= EffectTypeId::firstPlugin || values.empty())
                continue;

            const auto effect = createEffect (type);

            if (effect == nullptr || effect->numParams() <= 0)
                continue;

            const auto count = juce::jmin ((int) values.size(), effect->numParams());

            for (int i = 0; i < count; ++i)
            {
                const auto* def = effect->paramDef (i);

                if (def != nullptr && def->name != nullptr && juce::String (def->name) == "Note"
                    && def->choices != nullptr && juce::String (def->choices).startsWith ("1/128|1/64|"))
                    values[(size_t) i] = juce::jmin (values[(size_t) i] + 2.0, 21.0);
            }
        }
    }
}

//==============================================================================
juce::var stripSettingsToVar (const StripSettings& s)
{
    auto* o = new juce::DynamicObject();
    juce::var result (o);

    o->setProperty ("version", 1);
    o->setProperty ("noteOrder", 1);
    o->setProperty ("inputId", (int) s.inputId);
    o->setProperty ("extraAppHashes", arrayVar (s.extraAppHashes));
    o->setProperty ("extraInputIds", arrayVar (s.extraInputIds));
    o->setProperty ("appMono", s.appMono);
    o->setProperty ("inputGain", s.inputGain);
    o->setProperty ("midiPort", s.midiPort);
    o->setProperty ("midiChannel", (int) s.midiChannel);
    o->setProperty ("phase", s.phase);
    o->setProperty ("hpf", s.hpf);
    o->setProperty ("lpf", s.lpf);
    o->setProperty ("hpfSc", filterScVar (s.hpfSc));
    o->setProperty ("lpfSc", filterScVar (s.lpfSc));
    o->setProperty ("outputId", (int) s.outputId);
    o->setProperty ("outputExtra", arrayVar (s.outputExtra));
    o->setProperty ("panValue", s.panValue);
    o->setProperty ("panWidth", s.panWidth);
    o->setProperty ("panMode", (int) s.panMode);
    o->setProperty ("fader", s.fader);
    o->setProperty ("meterSrc", (int) s.meterSrc);
    o->setProperty ("insertId", arrayVar (s.insertId));
    o->setProperty ("insertBypassed", arrayVar (s.insertBypassed));
    o->setProperty ("insertParams", insertParamsVar (s.insertParams));
    o->setProperty ("insertNp", arrayVar (s.insertNp));
    o->setProperty ("fmt", 2);
    o->setProperty ("insertPluginName", arrayVar (s.insertPluginName));
    o->setProperty ("insertPresetName", arrayVar (s.insertPresetName));
    o->setProperty ("insertPluginState", arrayVar (s.insertPluginState));
    o->setProperty ("sendId", arrayVar (s.sendId));
    o->setProperty ("sendLevel", arrayVar (s.sendLevel));
    o->setProperty ("sendPre", arrayVar (s.sendPre));
    o->setProperty ("sendMuted", arrayVar (s.sendMuted));

    return result;
}

StripSettings stripSettingsFromVar (const juce::var& stored)
{
    StripSettings s;
    const auto* o = stored.getDynamicObject();

    if (o == nullptr)
        return s;

    const auto get = [o] (const char* key) -> const juce::var& { return o->getProperty (key); };
    constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto intMax = std::numeric_limits<std::int32_t>::max();

    readInteger (get ("inputId"), s.inputId, intMin, intMax);
    s.appMono = (bool) get ("appMono");

    forElements (get ("extraAppHashes"), StripSettings::numExtraApps, [&s] (int i, const juce::var& v)
    {
        if (isIntegral (v))
            s.extraAppHashes[(size_t) i] = toInt (v);
    });

    forElements (get ("extraInputIds"), StripSettings::numExtraInputs, [&s] (int i, const juce::var& v)
    {
        if (isIntegral (v))
            s.extraInputIds[(size_t) i] = toInt (v);
    });

    if (const auto& phase = get ("phase"); phase.isBool())
        s.phase = (bool) phase;

    readNumber (get ("hpf"), s.hpf, 20.0, 20000.0);
    readNumber (get ("lpf"), s.lpf, 20.0, 20000.0);
    s.hpfSc = readFilterSc (get ("hpfSc"), s.hpfSc);
    s.lpfSc = readFilterSc (get ("lpfSc"), s.lpfSc);
    readInteger (get ("outputId"), s.outputId, intMin, intMax);

    forElements (get ("outputExtra"), StripSettings::numExtraOutputs, [&s] (int i, const juce::var& v)
    {
        const auto id = toInt (v);
        s.outputExtra[(size_t) i] = id < 1 ? 0 : id;
    });

    readNumber (get ("inputGain"), s.inputGain, -24.0, 6.0);

    if (const auto& port = get ("midiPort"); port.isString())
        s.midiPort = port.toString();

    readInteger (get ("midiChannel"), s.midiChannel, 0, 16);
    readNumber (get ("panValue"), s.panValue, -100.0, 100.0);
    readNumber (get ("panWidth"), s.panWidth, 0.0, 100.0);
    readInteger (get ("panMode"), s.panMode, 0, 1);
    readNumber (get ("fader"), s.fader, -60.0, 6.0);
    readInteger (get ("meterSrc"), s.meterSrc, 0, 2);

    forElements (get ("insertId"), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        const auto id = toInt (v);
        s.insertId[(size_t) i] = id <= 0 ? StripSettings::emptyInsert : id;
    });

    forElements (get ("insertBypassed"), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        s.insertBypassed[(size_t) i] = (bool) v;
    });

    forElements (get ("insertParams"), StripSettings::numInserts, [&s] (int i, const juce::var& slot)
    {
        if (const auto* values = slot.getArray())
        {
            auto& out = s.insertParams[(size_t) i];
            const auto n = juce::jmin (values->size(), maxStoredInsertValues);
            out.reserve ((size_t) n);

            // A value that cannot be used is NaN, which the effect reads as the
            // parameter's default.
            for (int j = 0; j < n; ++j)
            {
                const auto& value = values->getReference (j);
                out.push_back (value.isVoid() ? std::numeric_limits<double>::quiet_NaN() : storedNumber (value));
            }
        }
    });

    forElements (get ("insertNp"), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        const auto n = toInt (v);
        s.insertNp[(size_t) i] = n < 1 ? 0 : n;
    });

    if (! isIntegral (get ("noteOrder")))
        migrateNoteValues (s);

    const auto readTexts = [] (const juce::var& v, std::array<juce::String, StripSettings::numInserts>& field)
    {
        forElements (v, StripSettings::numInserts, [&field] (int i, const juce::var& e) { field[(size_t) i] = storedText (e); });
    };

    readTexts (get ("insertPluginName"), s.insertPluginName);
    readTexts (get ("insertPresetName"), s.insertPresetName);
    readTexts (get ("insertPluginState"), s.insertPluginState);

    forElements (get ("sendId"), StripSettings::numSends, [&s] (int i, const juce::var& v)
    {
        const auto id = toInt (v);
        s.sendId[(size_t) i] = id <= 0 ? StripSettings::noSend : juce::jmin (id, 8999);
    });

    forElements (get ("sendLevel"), StripSettings::numSends, [&s] (int i, const juce::var& v)
    {
        auto& level = s.sendLevel[(size_t) i];
        level = clampToRange (storedNumber (v), -60.0, 12.0, level);
    });

    forElements (get ("sendPre"), StripSettings::numSends, [&s] (int i, const juce::var& v) { s.sendPre[(size_t) i] = (bool) v; });
    forElements (get ("sendMuted"), StripSettings::numSends, [&s] (int i, const juce::var& v) { s.sendMuted[(size_t) i] = (bool) v; });

    return s;
}

StripSettings mergeStripSettingsVar (StripSettingsSource& strip, const juce::var& stored)
{
    auto* partial = stored.getDynamicObject();

    if (partial == nullptr || ! (bool) partial->getProperty ("partial"))
        return stripSettingsFromVar (stored);

    // A fresh dictionary of the live settings, so nothing else shares what is changed here.
    auto merged = stripSettingsToVar (strip.currentStripSettings());
    auto* target = merged.getDynamicObject();

    for (const auto& property : partial->getProperties())
        target->setProperty (property.name, property.value);

    return stripSettingsFromVar (merged);
}

} // namespace ondrel
