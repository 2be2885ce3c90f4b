/*
 * Turns a StripSettings record into a dictionary and back. Writing copies the fields as they are,
 * without clamping; reading starts from a default record, replaces the fields for which it finds a
 * usable value and applies the ranges. The insert ids and parameter values have to be read before
 * old note choices are moved, since the id tells which parameters are note lists. A partial
 * dictionary is handled by writing the strip's live settings, overwriting the keys it holds and
 * reading the result, so it passes the same checks.
 */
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

    /** The keys of the stored form, taken from the framework's name pool once: the mixer
        writes every strip's settings at each capture. */
    struct StoredKeys
    {
        const juce::Identifier version { "version" };
        const juce::Identifier noteOrder { "noteOrder" };
        const juce::Identifier inputId { "inputId" };
        const juce::Identifier extraAppHashes { "extraAppHashes" };
        const juce::Identifier extraInputIds { "extraInputIds" };
        const juce::Identifier appMono { "appMono" };
        const juce::Identifier inputGain { "inputGain" };
        const juce::Identifier midiPort { "midiPort" };
        const juce::Identifier midiChannel { "midiChannel" };
        const juce::Identifier phase { "phase" };
        const juce::Identifier hpf { "hpf" };
        const juce::Identifier lpf { "lpf" };
        const juce::Identifier hpfSc { "hpfSc" };
        const juce::Identifier lpfSc { "lpfSc" };
        const juce::Identifier outputId { "outputId" };
        const juce::Identifier outputExtra { "outputExtra" };
        const juce::Identifier panValue { "panValue" };
        const juce::Identifier panWidth { "panWidth" };
        const juce::Identifier panMode { "panMode" };
        const juce::Identifier fader { "fader" };
        const juce::Identifier meterSrc { "meterSrc" };
        const juce::Identifier insertId { "insertId" };
        const juce::Identifier insertBypassed { "insertBypassed" };
        const juce::Identifier insertParams { "insertParams" };
        const juce::Identifier insertNp { "insertNp" };
        const juce::Identifier fmt { "fmt" };
        const juce::Identifier insertPluginName { "insertPluginName" };
        const juce::Identifier insertPresetName { "insertPresetName" };
        const juce::Identifier insertPluginState { "insertPluginState" };
        const juce::Identifier sendId { "sendId" };
        const juce::Identifier sendLevel { "sendLevel" };
        const juce::Identifier sendPre { "sendPre" };
        const juce::Identifier sendMuted { "sendMuted" };
        const juce::Identifier src { "src" };
        const juce::Identifier amount { "amount" };
        const juce::Identifier range { "range" };
        const juce::Identifier thresh { "thresh" };
        const juce::Identifier attack { "attack" };
        const juce::Identifier release { "release" };
    };

    const StoredKeys& keys()
    {
        static const StoredKeys stored;
        return stored;
    }

    // The result has n elements, defaults included, so the position in the stored array is the
    // slot number that the reader restores from it.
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
        const auto& k = keys();
        auto* o = new juce::DynamicObject();
        o->setProperty (k.src, (int) f.src);
        o->setProperty (k.amount, f.amount);
        o->setProperty (k.range, f.range);
        o->setProperty (k.thresh, f.thresh);
        o->setProperty (k.attack, f.attack);
        o->setProperty (k.release, f.release);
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

            // A slot without values still adds an empty inner array; leaving it out would move the
            // later slots' values to the wrong insert.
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
            // Clamping has to come before the cast: 3e9 gives 2147483647 and 2.7 is cut to 2. NaN
            // would pass through the clamp, so it is turned into 0 first.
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
        // A value that is no array has no elements here, so the whole field keeps its defaults. A
        // short array fills only the front of the field: two stored send levels leave sends 2 and
        // 3, counted from 0, at -60 dB.
        if (const auto* elements = v.getArray())
            for (int i = 0; i < juce::jmin (elements->size(), maxCount); ++i)
                if (! elements->getReference (i).isVoid())
                    store (i, elements->getReference (i));
    }

    // The field's present value is the fallback: text, a boolean or NaN leaves it unchanged, while
    // an infinity is clamped like other numbers. A stored hpf of 5 becomes 20.
    void readNumber (const juce::var& v, double& field, double lo, double hi)
    {
        if (isNumeric (v))
            field = clampToRange ((double) v, lo, hi, field);
    }

    // Stricter than readNumber: a whole number stored as a double, such as 2.0, is not taken and
    // the field stays. Integers are saturated by toInt and then limited, so a panMode of 5 becomes
    // 1.
    void readInteger (const juce::var& v, std::int32_t& field, std::int32_t lo, std::int32_t hi)
    {
        if (isIntegral (v))
            field = juce::jlimit (lo, hi, toInt (v));
    }

    // Without a dictionary the caller's present value is returned. With one, the keys it lacks
    // take the defaults of a new FilterScSettings, not the values of `current`, and
    // withClampedRanges runs once at the end over the assembled values.
    FilterScSettings readFilterSc (const juce::var& v, const FilterScSettings& current)
    {
        const auto* o = v.getDynamicObject();

        if (o == nullptr)
            return current;

        FilterScSettings f;
        const auto number = [o] (const juce::Identifier& key, double fallback)
        {
            const auto& value = o->getProperty (key);
            return value.isVoid() ? fallback : storedNumber (value);
        };

        const auto& k = keys();
        const auto& src = o->getProperty (k.src);
        f.src = juce::jlimit (0, maxFilterScSource, src.isVoid() ? f.src : toInt (src));
        f.amount = number (k.amount, f.amount);
        f.range = number (k.range, f.range);
        f.thresh = number (k.thresh, f.thresh);
        f.attack = number (k.attack, f.attack);
        f.release = number (k.release, f.release);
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

            // Only types strictly between empty and firstPlugin are created and searched for note
            // parameters; the values of other slots stay as stored.
            if (type <= EffectTypeId::empty || type >= EffectTypeId::firstPlugin || values.empty())
                continue;

            const auto effect = createEffect (type);

            if (effect == nullptr || effect->numParams() <= 0)
                continue;

            // The slot may hold fewer values than the effect has parameters, or more when a tail
            // follows them; the tail has no definitions and is not touched.
            const auto count = juce::jmin ((int) values.size(), effect->numParams());

            for (int i = 0; i < count; ++i)
            {
                const auto* def = effect->paramDef (i);

                // Both the name and the start of the list must match, so a list that begins with
                // other notes keeps its indices. Wrapping in juce::String compares characters, not
                // pointers. Index 5 becomes 7; 20 would become 22 and is held at 21. A NaN stays
                // NaN, because jmin returns its first argument when the comparison fails.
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
    const auto& k = keys();
    auto* o = new juce::DynamicObject();
    juce::var result (o);

    // The dictionary keeps its keys in the order of these calls, not of the StoredKeys members, so
    // moving a call changes the file format.
    o->setProperty (k.version, 1);
    o->setProperty (k.noteOrder, 1);
    o->setProperty (k.inputId, (int) s.inputId);
    o->setProperty (k.extraAppHashes, arrayVar (s.extraAppHashes));
    o->setProperty (k.extraInputIds, arrayVar (s.extraInputIds));
    o->setProperty (k.appMono, s.appMono);
    o->setProperty (k.inputGain, s.inputGain);
    o->setProperty (k.midiPort, s.midiPort);
    o->setProperty (k.midiChannel, (int) s.midiChannel);
    o->setProperty (k.phase, s.phase);
    o->setProperty (k.hpf, s.hpf);
    o->setProperty (k.lpf, s.lpf);
    o->setProperty (k.hpfSc, filterScVar (s.hpfSc));
    o->setProperty (k.lpfSc, filterScVar (s.lpfSc));
    o->setProperty (k.outputId, (int) s.outputId);
    o->setProperty (k.outputExtra, arrayVar (s.outputExtra));
    o->setProperty (k.panValue, s.panValue);
    o->setProperty (k.panWidth, s.panWidth);
    o->setProperty (k.panMode, (int) s.panMode);
    o->setProperty (k.fader, s.fader);
    o->setProperty (k.meterSrc, (int) s.meterSrc);
    o->setProperty (k.insertId, arrayVar (s.insertId));
    o->setProperty (k.insertBypassed, arrayVar (s.insertBypassed));
    o->setProperty (k.insertParams, insertParamsVar (s.insertParams));
    o->setProperty (k.insertNp, arrayVar (s.insertNp));
    o->setProperty (k.fmt, 2);
    o->setProperty (k.insertPluginName, arrayVar (s.insertPluginName));
    o->setProperty (k.insertPresetName, arrayVar (s.insertPresetName));
    o->setProperty (k.insertPluginState, arrayVar (s.insertPluginState));
    o->setProperty (k.sendId, arrayVar (s.sendId));
    o->setProperty (k.sendLevel, arrayVar (s.sendLevel));
    o->setProperty (k.sendPre, arrayVar (s.sendPre));
    o->setProperty (k.sendMuted, arrayVar (s.sendMuted));

    return result;
}

StripSettings stripSettingsFromVar (const juce::var& stored)
{
    StripSettings s;
    const auto* o = stored.getDynamicObject();

    if (o == nullptr)
        return s;

    const auto& k = keys();
    // The explicit return type avoids a copy; the reference stays valid because `stored` holds the
    // object during the whole call. A missing key gives a void value.
    const auto get = [o] (const juce::Identifier& key) -> const juce::var& { return o->getProperty (key); };
    constexpr auto intMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto intMax = std::numeric_limits<std::int32_t>::max();

    readInteger (get (k.inputId), s.inputId, intMin, intMax);
    // A missing key converts to false, which is also the default, so no test is needed. phase
    // below is stricter and takes nothing but a real boolean.
    s.appMono = (bool) get (k.appMono);

    forElements (get (k.extraAppHashes), StripSettings::numExtraApps, [&s] (int i, const juce::var& v)
    {
        // The type test matters because toInt would turn a stored false into 0, while an empty
        // entry of this field is noExtraApp, -1.
        if (isIntegral (v))
            s.extraAppHashes[(size_t) i] = toInt (v);
    });

    forElements (get (k.extraInputIds), StripSettings::numExtraInputs, [&s] (int i, const juce::var& v)
    {
        if (isIntegral (v))
            s.extraInputIds[(size_t) i] = toInt (v);
    });

    if (const auto& phase = get (k.phase); phase.isBool())
        s.phase = (bool) phase;

    readNumber (get (k.hpf), s.hpf, 20.0, 20000.0);
    readNumber (get (k.lpf), s.lpf, 20.0, 20000.0);
    s.hpfSc = readFilterSc (get (k.hpfSc), s.hpfSc);
    s.lpfSc = readFilterSc (get (k.lpfSc), s.lpfSc);
    readInteger (get (k.outputId), s.outputId, intMin, intMax);

    forElements (get (k.outputExtra), StripSettings::numExtraOutputs, [&s] (int i, const juce::var& v)
    {
        const auto id = toInt (v);
        s.outputExtra[(size_t) i] = id < 1 ? 0 : id;
    });

    readNumber (get (k.inputGain), s.inputGain, -24.0, 6.0);

    if (const auto& port = get (k.midiPort); port.isString())
        s.midiPort = port.toString();

    readInteger (get (k.midiChannel), s.midiChannel, 0, 16);
    readNumber (get (k.panValue), s.panValue, -100.0, 100.0);
    readNumber (get (k.panWidth), s.panWidth, 0.0, 100.0);
    readInteger (get (k.panMode), s.panMode, 0, 1);
    readNumber (get (k.fader), s.fader, -60.0, 6.0);
    readInteger (get (k.meterSrc), s.meterSrc, 0, 2);

    forElements (get (k.insertId), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        // Ids of 0 and below, including the 0 that toInt makes of NaN, become the empty slot,
        // whose id is 1.
        const auto id = toInt (v);
        s.insertId[(size_t) i] = id <= 0 ? StripSettings::emptyInsert : id;
    });

    forElements (get (k.insertBypassed), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        s.insertBypassed[(size_t) i] = (bool) v;
    });

    forElements (get (k.insertParams), StripSettings::numInserts, [&s] (int i, const juce::var& slot)
    {
        if (const auto* values = slot.getArray())
        {
            auto& out = s.insertParams[(size_t) i];
            // Bounds the memory that one slot can claim: of 5000 stored values the first 4096 are
            // kept.
            const auto n = juce::jmin (values->size(), maxStoredInsertValues);
            out.reserve ((size_t) n);

            // A value that cannot be used is NaN, which the effect reads as the
            // parameter's default.
            for (int j = 0; j < n; ++j)
            {
                const auto& value = values->getReference (j);
                // One value goes out for each one read, even an unusable one; dropping it would
                // shift the later parameters down by one.
                out.push_back (value.isVoid() ? std::numeric_limits<double>::quiet_NaN() : storedNumber (value));
            }
        }
    });

    forElements (get (k.insertNp), StripSettings::numInserts, [&s] (int i, const juce::var& v)
    {
        const auto n = toInt (v);
        s.insertNp[(size_t) i] = n < 1 ? 0 : n;
    });

    // Has to follow the reading of insertId and insertParams, which it works on. A missing
    // noteOrder marks an old record; an integer of any value stops the move, so a record written
    // by stripSettingsToVar is not shifted again when it is read.
    if (! isIntegral (get (k.noteOrder)))
        migrateNoteValues (s);

    const auto readTexts = [] (const juce::var& v, std::array<juce::String, StripSettings::numInserts>& field)
    {
        forElements (v, StripSettings::numInserts, [&field] (int i, const juce::var& e) { field[(size_t) i] = storedText (e); });
    };

    readTexts (get (k.insertPluginName), s.insertPluginName);
    readTexts (get (k.insertPresetName), s.insertPresetName);
    readTexts (get (k.insertPluginState), s.insertPluginState);

    forElements (get (k.sendId), StripSettings::numSends, [&s] (int i, const juce::var& v)
    {
        // Ids end up in 1..8999: 0 and below give 1, no destination, and larger ones are held at
        // 8999.
        const auto id = toInt (v);
        s.sendId[(size_t) i] = id <= 0 ? StripSettings::noSend : juce::jmin (id, 8999);
    });

    forElements (get (k.sendLevel), StripSettings::numSends, [&s] (int i, const juce::var& v)
    {
        // The level is still the default -60 here, so a NaN leaves it at -60; a stored 20 becomes
        // 12.
        auto& level = s.sendLevel[(size_t) i];
        level = clampToRange (storedNumber (v), -60.0, 12.0, level);
    });

    forElements (get (k.sendPre), StripSettings::numSends, [&s] (int i, const juce::var& v) { s.sendPre[(size_t) i] = (bool) v; });
    forElements (get (k.sendMuted), StripSettings::numSends, [&s] (int i, const juce::var& v) { s.sendMuted[(size_t) i] = (bool) v; });

    return s;
}

StripSettings mergeStripSettingsVar (StripSettingsSource& strip, const juce::var& stored)
{
    auto* partial = stored.getDynamicObject();

    // The strip is asked for its settings only when the record is marked partial, so no capture
    // happens for a full record or for a value that is no dictionary.
    if (partial == nullptr || ! (bool) partial->getProperty ("partial"))
        return stripSettingsFromVar (stored);

    // A fresh dictionary of the live settings, so nothing else shares what is changed here.
    auto merged = stripSettingsToVar (strip.currentStripSettings());
    auto* target = merged.getDynamicObject();

    // Each key is replaced whole, not merged into the live value: a partial sendLevel of [-6]
    // gives -6, -60, -60, -60, whatever levels the other sends had. The "partial" key is copied as
    // well, and the reader ignores it.
    for (const auto& property : partial->getProperties())
        target->setProperty (property.name, property.value);

    // Reading back also clamps the live values. They came with noteOrder 1, so their note choices
    // are not moved unless the partial record replaced that key with something other than an
    // integer.
    return stripSettingsFromVar (merged);
}

} // namespace ondrel
