#include "FuzzSupport.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace ondrel::fuzz
{
namespace
{
class SilentLogger final : public juce::Logger
{
    void logMessage (const juce::String&) override {}
};

juce::File makeScratchFolder()
{
    const char* base = juce::File ("/dev/shm").isDirectory() ? "/dev/shm" : "/tmp";
    std::string pattern = std::string (base) + "/ondrel-fuzz.XXXXXX";

    if (::mkdtemp (pattern.data()) == nullptr)
    {
        std::perror ("mkdtemp");
        std::abort();
    }

    static juce::File folder;
    folder = juce::File (pattern);
    std::atexit ([] { folder.deleteRecursively(); });
    return folder;
}
} // namespace

juce::String rawText (const std::uint8_t* data, std::size_t size)
{
    // The (start, end) constructor copies the bytes as they are, without looking at them.
    const auto* begin = reinterpret_cast<const char*> (data);
    return size == 0 ? juce::String() : juce::String (juce::CharPointer_UTF8 (begin), juce::CharPointer_UTF8 (begin + size));
}

juce::File scratchFolder()
{
    static const juce::File folder = makeScratchFolder();
    return folder;
}

void writeBytes (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    std::FILE* out = std::fopen (file.getFullPathName().toRawUTF8(), "wb");
    require (out != nullptr, "cannot write the input file");

    if (size > 0)
        require (std::fwrite (data, 1, size, out) == size, "cannot write the input file");

    std::fclose (out);
}

juce::AudioFormatManager& audioFormats()
{
    static auto* formats = []
    {
        auto* f = new juce::AudioFormatManager();   // leaked on purpose, as the framework is
        f->registerBasicFormats();
        return f;
    }();
    return *formats;
}

juce::File writeAudioInput (const std::uint8_t* data, std::size_t size, const juce::String& stem)
{
    static constexpr const char* extensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".bwf", "", ".txt" };
    const auto file = scratchFolder().getChildFile (stem + extensions[data[0] % std::size (extensions)]);
    writeBytes (file, data + 1, size - 1);
    return file;
}

bool sameValue (const juce::var& a, const juce::var& b)
{
    if (a.isArray() || b.isArray())
    {
        if (! (a.isArray() && b.isArray()) || a.size() != b.size())
            return false;

        for (int i = 0; i < a.size(); ++i)
            if (! sameValue (a[i], b[i]))
                return false;

        return true;
    }

    auto* x = a.getDynamicObject();
    auto* y = b.getDynamicObject();

    if (x != nullptr || y != nullptr)
    {
        if (x == nullptr || y == nullptr || x->getProperties().size() != y->getProperties().size())
            return false;

        for (int i = 0; i < x->getProperties().size(); ++i)
            if (x->getProperties().getName (i) != y->getProperties().getName (i)
                || ! sameValue (x->getProperties().getValueAt (i), y->getProperties().getValueAt (i)))
                return false;

        return true;
    }

    const bool intA = a.isInt() || a.isInt64();
    const bool intB = b.isInt() || b.isInt64();

    if (intA || intB)
        return intA && intB && (juce::int64) a == (juce::int64) b;

    if (a.isDouble() || b.isDouble())
    {
        const double p = a, q = b;
        return a.isDouble() && b.isDouble() && (p == q || (std::isnan (p) && std::isnan (q)));
    }

    if (a.isBool() || b.isBool())
        return a.isBool() && b.isBool() && (bool) a == (bool) b;

    if (a.isString() || b.isString())
        return a.isString() && b.isString() && a.toString() == b.toString();

    return a.isVoid() && b.isVoid();
}

juce::var asPlistReadsBack (const juce::var& value)
{
    if (auto* items = value.getArray())
    {
        juce::Array<juce::var> kept;

        for (const auto& item : *items)
            kept.add (asPlistReadsBack (item));

        return kept;
    }

    if (auto* object = value.getDynamicObject())
    {
        auto* kept = new juce::DynamicObject();
        juce::var result (kept);

        for (const auto& property : object->getProperties())
            if (! property.value.isVoid())
                kept->setProperty (property.name, asPlistReadsBack (property.value));

        return result;
    }

    return value;
}

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "fuzz invariant broken: %s\n", what);
        std::abort();
    }
}

// The C name libFuzzer calls once before the first input.
extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Both leaked on purpose: the framework stays up, and may log, until the process ends.
    static auto* framework = new juce::ScopedJuceInitialiser_GUI();
    static auto* logger = new SilentLogger();
    juce::Logger::setCurrentLogger (logger);
    juce::ignoreUnused (framework);
    return 0;
}

} // namespace ondrel::fuzz
