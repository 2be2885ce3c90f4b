/*
 * Turns a server setting into an https endpoint, requests the release manifest there and reduces
 * the answer to a few short, checked texts. The path runs from the settings to a Source, through a
 * blocking fetch and the parser, and ends in a callback on the message thread. Failure shows on
 * two levels: whether a server answered at all, and whether its manifest was usable. Nothing is
 * kept between calls, and nothing here compares the version found with the program's own.
 */
#include "core/UpdateCheck.h"

#include "core/SafeJson.h"
#include "core/SafeNumbers.h"
#include "core/SafeUtf8.h"

namespace ondrel
{
namespace
{
constexpr int maxVersionNumber = 1000000;

/** The text of a manifest value: strings as they are, numbers and booleans written out;
    objects, arrays and nothing give an empty text. */
juce::String textOf (const juce::var& value)
{
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble() || value.isBool())
        return value.toString();

    return {};
}

// False for a value that is no object. A property that is present but null counts as present, so
// the lookups in parseManifest then don't fall back to the root.
bool hasProperty (const juce::var& object, const char* name)
{
    auto* o = object.getDynamicObject();
    return o != nullptr && o->hasProperty (name);
}

juce::String withoutLeadingV (const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.startsWithChar ('v') || trimmed.startsWithChar ('V') ? trimmed.substring (1) : trimmed;
}

/** The C library's text-to-integer rule, limited to 0..maxVersionNumber. */
int leadingNumber (const juce::String& text)
{
    // The clamp comes before the cast, so the narrowing to int cannot overflow; a negative number
    // becomes 0.
    return (int) juce::jlimit ((juce::int64) 0, (juce::int64) maxVersionNumber,
                               readLeadingIntegerSafely (text, (juce::int64) maxVersionNumber + 1));
}

bool isDigitsOnly (const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly ("0123456789");
}

// Refuses characters that would change how the finished URL divides: "@" would turn the text
// before it into user information, "?" or "#" would swallow the path appended later. "/" and ":"
// pass, so callers must deal with slashes themselves.
bool isPlainServerText (const juce::String& text)
{
    if (text.isEmpty())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (c <= ' ' || c == 0x7f || c == '?' || c == '#' || c == '@' || c == '\\')
            return false;
    }

    return true;
}
} // namespace

//==============================================================================
bool isValidVersionText (const juce::String& text)
{
    const auto rest = withoutLeadingV (text);
    // The length is counted without the leading v. The last test refuses texts such as "..." or
    // "f", which hold only permitted characters but no number.
    return rest.isNotEmpty() && rest.length() <= 20 && rest.containsOnly ("0123456789.Ff")
        && rest.containsAnyOf ("0123456789");
}

juce::Array<int> parseVersionNumbers (const juce::String& text)
{
    juce::Array<int> numbers;
    const auto rest = withoutLeadingV (text);
    juce::StringArray parts;

    // Every "." splits, so empty parts stay parts.
    int start = 0;
    // The index runs one past the last character, so that the end of the text closes the final
    // part as a dot would: "1..2" gives "1", "" and "2".
    for (int i = 0; i <= rest.length(); ++i)
        if (i == rest.length() || rest[i] == '.')
        {
            parts.add (rest.substring (start, i));
            start = i + 1;
        }

    for (const auto& part : parts)
    {
        const auto last = part.getLastCharacter();

        if (part.length() > 1 && (last == 'f' || last == 'F') && isDigitsOnly (part.dropLastCharacters (1)))
        {
            // A fix release sorts after its base: "3f" is 3, 1.
            numbers.add (leadingNumber (part.dropLastCharacters (1)));
            numbers.add (1);
            continue;
        }

        // A part such as "f2" counts as 2, so "1.1.3.f2" reads as 1, 1, 3, 2 and sorts after
        // "1.1.3f", which is 1, 1, 3, 1.
        const bool fixPrefix = part.length() > 1 && (part[0] == 'f' || part[0] == 'F');
        numbers.add (leadingNumber (fixPrefix ? part.substring (1) : part));
    }

    while (numbers.size() < 3)
        numbers.add (0);

    return numbers;
}

int compareVersions (const juce::String& a, const juce::String& b)
{
    const auto x = parseVersionNumbers (a);
    const auto y = parseVersionNumbers (b);

    for (int i = 0; i < juce::jmax (x.size(), y.size()); ++i)
    {
        const int p = i < x.size() ? x[i] : 0;
        const int q = i < y.size() ? y[i] : 0;

        if (p != q)
            return p < q ? -1 : 1;
    }

    return 0;
}

UpdateCheck::Manifest parseManifest (const juce::String& text)
{
    juce::var root;

    if (! parseJsonSafely (text, root) || root.getDynamicObject() == nullptr)
        return {};

    // The root itself serves as the entry when "platforms" is missing, is no object or is empty.
    auto entry = root;
    const auto platforms = root.getProperty ("platforms", juce::var());

    if (auto* list = platforms.getDynamicObject())
    {
        const auto own = platforms.getProperty (UpdateCheck::platformKey, juce::var());

        if (own.getDynamicObject() != nullptr)
            entry = own;
        else if (list->getProperties().size() > 0)
            return {};   // for other platforms only
    }

    // A version written as a number is that number's text; a flag is no version.
    const auto version = storedTextOrNumber (hasProperty (entry, "version") ? entry.getProperty ("version", {})
                                                                            : root.getProperty ("version", {})).trim();

    if (! isValidVersionText (version))
        return {};

    // Filled only after the version has passed, so a refused manifest keeps all its texts empty.
    UpdateCheck::Manifest manifest;
    manifest.ok = true;
    manifest.version = version;
    // The date has a different key in each place, "released" in the entry and "date" at the root;
    // the notes are read from the root only.
    manifest.date = textOf (hasProperty (entry, "released") ? entry.getProperty ("released", {})
                                                            : root.getProperty ("date", {})).substring (0, 20);
    manifest.notes = textOf (root.getProperty ("notes", {})).substring (0, 300);
    return manifest;
}

//==============================================================================
juce::String UpdateCheck::endpointFor (const juce::String& server)
{
    auto address = server.trim();

    if (address.contains ("://"))
    {
        if (! address.startsWithIgnoreCase ("https://"))
            return {};

        address = address.substring (8);
    }

    while (address.endsWithChar ('/'))
        address = address.dropLastCharacters (1);

    if (! isPlainServerText (address) || address.startsWithChar ('/'))
        return {};

    return "https://" + address + "/ondrel/update";
}

UpdateCheck::Source UpdateCheck::sourceFor (const juce::String& server)
{
    Source source;
    source.endpoint = endpointFor (server);
    return source;
}

UpdateCheck::Source UpdateCheck::sourceFromSettings (const juce::PropertySet& settings)
{
    return sourceFor (settings.getValue (serverSetting, defaultServer));
}

juce::URL UpdateCheck::downloadPage (const juce::PropertySet& settings)
{
    const auto page = settings.getValue (downloadPageSetting, defaultDownloadPage).trim();

    // Only the part before the first slash is checked, so the path of the page may hold a query or
    // a fragment.
    if (page.startsWithIgnoreCase ("https://") && isPlainServerText (page.substring (8).upToFirstOccurrenceOf ("/", false, false)))
        return juce::URL (page);

    return juce::URL (defaultDownloadPage);
}

void UpdateCheck::fetchNow (const Source& source, bool& reached, Manifest& manifest)
{
    // Both results are reset first, so that each early return below leaves a definite answer.
    reached = false;
    manifest = {};

    // Not https: never asked, and it counts as no connection.
    if (! source.endpoint.startsWithIgnoreCase ("https://"))
        return;

    HttpsRequest request;
    request.url = source.endpoint;
    request.trustAnchor = source.trustAnchor;
    request.connectTimeoutMs = 5000;
    request.maxRedirects = 3;
    request.maxBytes = (std::size_t) maxManifestBytes;

    const auto response = source.fetcher ? source.fetcher (request) : fetchHttps (request);

    // No connection, a refused downgrade or a certificate that does not check out.
    if (! response.connected)
        return;

    reached = true;
    // A response that is connected but has status 0 is treated as a success. Other statuses
    // outside 200..299 leave reached true and the manifest not ok.
    const int status = response.status == 0 ? 200 : response.status;

    if (status < 200 || status >= 300)
        return;

    // The size is capped again because a replaced fetcher need not keep to maxBytes.
    const auto size = juce::jmin (response.body.getSize(), (std::size_t) maxManifestBytes);
    manifest = parseManifest (stringFromUtf8Safely (response.body.getData(), size));
}

void UpdateCheck::fetchAsync (Callback callback, Source source)
{
    // The lambda holds copies of both arguments, since this function returns while the thread may
    // still be running.
    const bool started = juce::Thread::launch ([callback, source]
    {
        bool reached = false;
        Manifest manifest;
        fetchNow (source, reached, manifest);

        juce::MessageManager::callAsync ([callback, reached, manifest]
        {
            if (callback)
                callback (reached, manifest);
        });
    });

    // No thread: the answer is "no connection", still once and on the message thread.
    if (! started)
        juce::MessageManager::callAsync ([callback]
        {
            if (callback)
                callback (false, {});
        });
}

} // namespace ondrel
