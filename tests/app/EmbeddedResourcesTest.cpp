/*
 * Checks the table of embedded files, first as a look-up and then as data. An index gives an
 * identifier, and the identifier gives the bytes and the original file name; several tests walk
 * that path over the whole table. The contents are then decoded as pictures, sound, JSON and
 * property lists, and presets and project are also compared with the text the writers produce. The
 * totals of 26 effect presets and 15 channel presets are the ones the default-content tests expect
 * on disk, so adding a preset changes both places.
 */
#include "app/EmbeddedResources.h"
#include "core/PropertyList.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace ondrel;

// Copies the bytes. An unknown identifier gives an empty block, so it shows up as a failed decode
// in the calling test and not as a null pointer.
juce::MemoryBlock resourceBytes (const char* id)
{
    int size = 0;
    const auto* data = findEmbeddedResource (id, size);
    return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
}

// The identifier rule, written out independently of the build's.
juce::String identifierFor (const juce::String& fileName)
{
    // Characters other than letters, digits, underscores, spaces and dots are dropped: "14 -
    // Delay.plist" becomes "14__Delay_plist", the two underscores coming from the spaces around
    // the lost hyphen.
    juce::String id;
    for (auto c : fileName)
    {
        if (c == ' ' || c == '.')
            id << '_';
        else if (juce::CharacterFunctions::isLetterOrDigit (c) || c == '_')
            id << juce::String::charToString (c);
    }
    // An identifier can't begin with a digit, so the example above ends as "_14__Delay_plist".
    if (id.isNotEmpty() && juce::CharacterFunctions::isDigit (id[0]))
        id = "_" + id;
    return id;
}

TEST (EmbeddedResources, TableHas48EntriesWithDistinctHashesAndIdsMadeFromTheirFileNames)
{
    ASSERT_EQ (numEmbeddedResources(), 48);
    std::set<std::uint32_t> hashes;

    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const auto* id = embeddedResourceIdAt (i);
        ASSERT_NE (id, nullptr);
        hashes.insert (embeddedResourceHash (id));
        // The check runs from file name to identifier because the rule loses characters and can't
        // be reversed.
        EXPECT_EQ (identifierFor (embeddedResourceFileName (id)), juce::String (id));

        int size = 0;
        EXPECT_NE (findEmbeddedResource (id, size), nullptr) << id;
        EXPECT_GT (size, 0) << id;
    }

    // The set drops repeats, so 48 entries mean that no two identifiers share a hash.
    EXPECT_EQ (hashes.size(), 48u);
    // The last valid index is 47; one past it and a negative index both give null.
    EXPECT_EQ (embeddedResourceIdAt (48), nullptr);
    EXPECT_EQ (embeddedResourceIdAt (-1), nullptr);
}

TEST (EmbeddedResources, TableOrderStartsWithTheLogoAndEndsWithTheAsioBadge)
{
    EXPECT_STREQ (embeddedResourceIdAt (0), "logo_png");
    EXPECT_STREQ (embeddedResourceIdAt (1), "startup_wav");
    EXPECT_STREQ (embeddedResourceIdAt (5), "_14__Delay_plist");
    EXPECT_STREQ (embeddedResourceIdAt (9), "FX_Channel_Strip__Radio_Voice_ondrelfxpreset");
    EXPECT_STREQ (embeddedResourceIdAt (34), "FX_Voice_Denoise__Vocal_ondrelfxpreset");
    EXPECT_STREQ (embeddedResourceIdAt (39), "My_Preset_ondquen");
    EXPECT_STREQ (embeddedResourceIdAt (47), "asio_logo_png");
}

TEST (EmbeddedResources, HashIsTimes31OverSignedBytes)
{
    EXPECT_EQ (embeddedResourceHash (""), 0u);
    EXPECT_EQ (embeddedResourceHash ("a"), 97u);
    // That is 97 * 31 + 98 = 3105: the sum so far is multiplied before the next byte is added.
    EXPECT_EQ (embeddedResourceHash ("ab"), 97u * 31u + 98u);
    // A byte above 127 counts as negative.
    EXPECT_EQ (embeddedResourceHash ("\xff"), 0xffffffffu);
}

TEST (EmbeddedResources, PicturesArePngFilesThatDecode)
{
    struct Row { const char* id; int width, height; };
    const Row rows[] = { { "logo_png", 512, 512 }, { "icons_sheet_png", 960, 672 }, { "asio_logo_png", 192, 96 } };

    for (const auto& row : rows)
    {
        int size = 0;
        const auto* data = findEmbeddedResource (row.id, size);
        ASSERT_NE (data, nullptr) << row.id;
        // The PNG signature alone is 8 bytes long, and the comparison below reads the first 4.
        ASSERT_GT (size, 8) << row.id;
        EXPECT_EQ (std::memcmp (data, "\x89PNG", 4), 0) << row.id;
        const auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);
        ASSERT_TRUE (image.isValid()) << row.id;
        EXPECT_EQ (image.getWidth(), row.width) << row.id;
        EXPECT_EQ (image.getHeight(), row.height) << row.id;
    }
}

TEST (EmbeddedResources, EmptyNullUnknownAndCollidingIdentifiersFindNothing)
{
    // "mPgo_png" shares the hash of "logo_png": ('l' + 1) * 31 + ('o' - 31) == 'l' * 31 + 'o'.
    ASSERT_EQ (embeddedResourceHash ("mPgo_png"), embeddedResourceHash ("logo_png"));

    // Besides null, empty and the colliding name, these are a mere prefix, a different case and a
    // trailing space: only an exact match may be found. The collision shows that an equal hash is
    // not enough.
    for (const char* id : { static_cast<const char*> (nullptr), "", "mPgo_png", "logo", "LOGO_PNG", "logo_png " })
    {
        // Starts at a value other than 0 so that the 0 expected below must have been written by
        // the call.
        int size = 123;
        EXPECT_EQ (findEmbeddedResource (id, size), nullptr) << (id != nullptr ? id : "null");
        EXPECT_EQ (size, 0);
    }
}

TEST (EmbeddedResources, FileNamesOfIdentifiers)
{
    // The hyphens in the manuals' names and in "Stream-2.plist" leave no trace in the identifier,
    // so the file name can't be worked out from it.
    const std::pair<const char*, const char*> rows[] = {
        { "My_Preset_ondquen", "My Preset.ondquen" },
        { "_14__Delay_plist", "14 - Delay.plist" },
        { "OndrelManualen_pdf", "Ondrel-Manual-en.pdf" },
        { "OndrelManualid_pdf", "Ondrel-Manual-id.pdf" },
        { "Stream2_plist", "Stream-2.plist" },
        { "FX_Ducking__Text_To_Speech_ondrelfxpreset", "FX_Ducking__Text To Speech.ondrelfxpreset" },
        { "asio_logo_png", "asio_logo.png" },
    };

    for (const auto& [id, fileName] : rows)
        EXPECT_STREQ (embeddedResourceFileName (id), fileName) << id;

    EXPECT_EQ (embeddedResourceFileName ("mPgo_png"), nullptr);
    EXPECT_EQ (embeddedResourceFileName (""), nullptr);
    EXPECT_EQ (embeddedResourceFileName (nullptr), nullptr);
}

TEST (EmbeddedResources, StartupSoundIs44kHz24BitStereoOfAboutTwoPointEightSeconds)
{
    // Must outlive the reader: the stream below is told not to copy the block and reads straight
    // from it.
    const auto bytes = resourceBytes ("startup_wav");
    juce::WavAudioFormat wav;
    // The reader takes over the stream; the final true also has the stream deleted when no reader
    // can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_EQ (reader->numChannels, 2u);
    // The tolerance allows 2.75 to 2.85 s, which is 121275 to 125685 samples.
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, 2.8, 0.05);

    juce::AudioBuffer<float> buffer (2, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    EXPECT_NEAR (buffer.getMagnitude (0, buffer.getNumSamples()), 0.5f, 0.01f);
    // The last 100 samples are a little over 2 ms; a sound cut off at a higher level would end in
    // a click.
    EXPECT_LT (buffer.getMagnitude (buffer.getNumSamples() - 100, 100), 0.001f); // fades to silence
}

TEST (EmbeddedResources, IconSheetHasTenCellsOf96PixelsPerRowForAll69PictureIcons)
{
    const auto bytes = resourceBytes ("icons_sheet_png");
    const auto sheet = juce::ImageFileFormat::loadFrom (bytes.getData(), bytes.getSize());
    ASSERT_TRUE (sheet.isValid());
    EXPECT_EQ (sheet.getWidth(), 960);
    // 69 icons at ten to a row need seven rows, with nine in the last.
    EXPECT_EQ (sheet.getHeight(), 7 * 96);
    EXPECT_TRUE (sheet.hasAlphaChannel());
    // The cell of "Female Voc" (column 0, row 0) has ink, the unused last cell has none.
    int ink = 0;
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x)
            ink += sheet.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
    EXPECT_GT (ink, 200);
    // The middle of column 9 in row 6, the 70th cell, which the 69 icons leave empty.
    EXPECT_EQ (sheet.getPixelAt (9 * 96 + 48, 6 * 96 + 48).getAlpha(), 0);
}

TEST (EmbeddedResources, ManualsArePdfDocuments)
{
    for (auto* id : { "OndrelManualen_pdf", "OndrelManualid_pdf" })
    {
        const auto text = resourceBytes (id).toString();
        EXPECT_TRUE (text.startsWith ("%PDF-1.4")) << id;
        // Trimmed first because a line end may follow the end marker.
        EXPECT_TRUE (text.trimEnd().endsWith ("%%EOF")) << id;
        // The space after "Page" matters: without it "/Type /Pages", the page tree, would match
        // too.
        EXPECT_TRUE (text.contains ("/Type /Page ")) << id;
    }
}

TEST (EmbeddedResources, EffectPresetsAreSingleLineJsonWithTypeAndValues)
{
    // Keyed by the effect part of the file name. An effect added to the table needs its number
    // here, or its preset fails the count check below.
    const std::map<juce::String, int> typeIds = {
        { "Channel Strip", 42 }, { "Chorus", 7 }, { "Compander", 10 }, { "Compressor", 4 }, { "Delay", 6 },
        { "Ducking", 29 }, { "EQ", 3 }, { "FX Chain", 37 }, { "Harmonizer", 17 }, { "Limiter", 9 },
        { "Reverb", 5 }, { "Tempo Detector", 12 }, { "Vocal Reverb", 40 }, { "Voice Denoise", 30 } };
    int presets = 0;

    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const juce::String name (embeddedResourceFileName (embeddedResourceIdAt (i)));
        if (! name.endsWith (".ondrelfxpreset"))
            continue;

        ++presets;
        const auto text = resourceBytes (embeddedResourceIdAt (i)).toString();
        EXPECT_FALSE (text.containsChar ('\n')) << name;
        const auto json = juce::JSON::parse (text);
        ASSERT_TRUE (json.isObject()) << name;
        // "FX_Ducking__Text To Speech.ondrelfxpreset" gives "Ducking": the text between the first
        // "FX_" and the first double underscore.
        const auto effect = name.fromFirstOccurrenceOf ("FX_", false, false).upToFirstOccurrenceOf ("__", false, false);
        // Has to stop the test on failure, since at() in the next check throws for an unknown key.
        ASSERT_EQ (typeIds.count (effect), 1u) << name;
        EXPECT_EQ ((int) json["type"], typeIds.at (effect)) << name;
        ASSERT_TRUE (json["values"].isArray()) << name;
        EXPECT_GT (json["values"].size(), 0) << name;
        EXPECT_FALSE (json.hasProperty ("state")) << name;

        // Byte for byte what the preset writer makes of it: the framework's single-line
        // JSON of "type" and then "values", each value a float widened to a double.
        juce::Array<juce::var> widened;
        // A value stored as 0.1 would come back from the float as about 0.1000000015 and fail the
        // comparison, so the files have to hold the widened digits.
        for (const auto& v : *json["values"].getArray())
            widened.add ((double) (float) (double) v);
        // Properties keep the order in which they are set, so "type" must be set before "values"
        // for the text to match.
        juce::DynamicObject::Ptr written (new juce::DynamicObject());
        written->setProperty ("type", json["type"]);
        written->setProperty ("values", widened);
        EXPECT_EQ (juce::JSON::toString (juce::var (written.get()), true), text) << name;
    }

    // Guards the filter above: if no name matched, the loop would check nothing and still pass.
    EXPECT_EQ (presets, 26);
}

TEST (EmbeddedResources, ChannelPresetsAndDefaultProjectArePropertyLists)
{
    // readPlistFile() takes a file, so each resource is written to this one in turn, replacing the
    // one before. It is deleted when the test ends.
    juce::TemporaryFile temp (".plist");
    int channelPresets = 0;

    for (int i = 0; i < numEmbeddedResources(); ++i)
    {
        const auto* id = embeddedResourceIdAt (i);
        const juce::String name (embeddedResourceFileName (id));
        if (! name.endsWith (".plist") && ! name.endsWith (".ondquen"))
            continue;

        const auto bytes = resourceBytes (id);
        ASSERT_TRUE (temp.getFile().replaceWithData (bytes.getData(), bytes.getSize()));
        const auto value = readPlistFile (temp.getFile());
        ASSERT_TRUE (value.getDynamicObject() != nullptr) << name;

        // Written exactly as the program's own writer writes the same value.
        EXPECT_EQ (plistDocumentText (value), bytes.toString()) << name;

        if (name.endsWith (".plist"))
        {
            // Only ".plist" names are counted; the ".ondquen" project goes through the same round
            // trip but is checked in the other branch.
            ++channelPresets;
            EXPECT_EQ ((int) value["version"], 1) << name;
            EXPECT_TRUE ((bool) value["partial"]) << name;
            EXPECT_EQ (value["insertId"].size(), 4) << name;
            EXPECT_FALSE (value.hasProperty ("inputId")) << name; // the channel keeps its routing
        }
        else
        {
            EXPECT_EQ (value["app"].toString(), "Ondrel");
            ASSERT_TRUE (value["scenes"].isArray());
            EXPECT_GE (value["scenes"].size(), 1);
            EXPECT_TRUE (value["scenes"][0]["state"]["strips"].isArray());
            EXPECT_EQ (value["scenes"][0]["state"]["strips"].size(), 10);
        }
    }

    EXPECT_EQ (channelPresets, 15);
}
} // namespace
