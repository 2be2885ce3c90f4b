#pragma once

#include "platform/HttpsFetch.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    Fetches the small JSON manifest of the newest release from the update endpoint
    (https://<server>/ondrel/update, the server a setting), checks it and hands it to a
    callback on the message thread. Only https: is ever spoken, redirects included, with
    certificate checks on; nothing of the manifest is opened or run, and its texts are
    plain text to show. What to do with the answer is the mixer's decision.
*/
struct UpdateCheck
{
    /** The manifest as read; when `ok` is false the texts are empty. */
    struct Manifest
    {
        bool ok = false;
        juce::String version;   ///< trimmed; always accepted by isValidVersionText
        juce::String date;      ///< at most 20 characters
        juce::String notes;     ///< at most 300 characters
    };

    /** reached: a server answered; the manifest counts only when its `ok` is set. */
    using Callback = std::function<void (bool reached, const Manifest& manifest)>;

    /** Runs one request; tests replace it. */
    using Fetcher = std::function<HttpsResponse (const HttpsRequest&)>;

    /** Where the check asks and how. */
    struct Source
    {
        juce::String endpoint;    ///< https://.../ondrel/update; anything else is not asked
        juce::File trustAnchor;   ///< authorities to trust instead of the system's (empty: the system's)
        Fetcher fetcher;          ///< empty: fetchHttps
    };

    /** The program's own version, that manifests are compared with. */
    static constexpr const char* currentVersion = "1.1.3.f2";

    /** This build's entry in a manifest's "platforms". */
    static constexpr const char* platformKey = "linux";

    /** The setting of the server address, and its placeholder default. */
    static constexpr const char* serverSetting = "updateServer";
    static constexpr const char* defaultServer = "updates.ondrel-quen.invalid";

    /** The setting of the download page, and its placeholder default. */
    static constexpr const char* downloadPageSetting = "updateDownloadPage";
    static constexpr const char* defaultDownloadPage = "https://ondrel-quen.invalid/download";

    /** The most bytes of an answer that are read. */
    static constexpr int maxManifestBytes = 65536;

    /** Starts the fetch on a background thread and returns at once; the callback runs
        exactly once, on the message thread. Message thread. */
    static void fetchAsync (Callback callback, Source source = sourceFor (defaultServer));

    /** The fetch itself, blocking: what fetchAsync hands to the callback. Any thread. */
    static void fetchNow (const Source& source, bool& reached, Manifest& manifest);

    /** The endpoint of a server address ("host[:port]" or "https://host[:port][/base]");
        empty when it is not https or not a plain address. */
    static juce::String endpointFor (const juce::String& server);

    /** The source of the settings' server address (the default when unset). */
    static Source sourceFor (const juce::String& server);
    static Source sourceFromSettings (const juce::PropertySet& settings);

    /** The download page of the settings: an https address, else the default. */
    static juce::URL downloadPage (const juce::PropertySet& settings);
};

/** Reads a manifest (see UpdateCheck); JSON nested deeper than 256 levels is refused. */
UpdateCheck::Manifest parseManifest (const juce::String& text);

/** The numbers of a version text, at least three, each 0..1000000 ("1.1.3f" -> 1, 1, 3, 1). */
juce::Array<int> parseVersionNumbers (const juce::String& text);

/** -1 when a is older than b, 0 when equal, 1 when newer. */
int compareVersions (const juce::String& a, const juce::String& b);

/** A version text: one optional leading v, then 1..20 of "0123456789.Ff" with a digit. */
bool isValidVersionText (const juce::String& text);

} // namespace ondrel
