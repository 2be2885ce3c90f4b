/*
 * Checks the update check without a network: reading and comparing version texts, parsing the
 * manifest, building the endpoint from the settings, and judging an answer. The first parts are
 * mostly tables of input and expected result. The fetch tests replace the network with a function
 * stored in UpdateCheck::Source, which returns a prepared response and records the request it was
 * given. Most of them call fetchNow directly; the last one uses fetchAsync and runs the message
 * loop until the callback arrives.
 */
#include "core/UpdateCheck.h"
#include "MessageLoop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>

using namespace ondrel;

namespace
{
// Copies the parsed list into a plain vector, so it can be compared with the expected rows.
std::vector<int> numbers (const juce::String& text)
{
    const auto list = parseVersionNumbers (text);
    return { list.begin(), list.end() };
}

struct NumbersRow
{
    const char* text;
    std::vector<int> expected;
};

class VersionNumbers : public ::testing::TestWithParam<NumbersRow> {};

TEST_P (VersionNumbers, ReadEveryPartWithFixReleasesAfterTheirBase)
{
    EXPECT_EQ (numbers (GetParam().text), GetParam().expected) << GetParam().text;
}

// Results are filled with zeros up to three numbers, so "V2" gives 2, 0, 0, while longer versions
// keep all their parts. A bare "f" after a number adds a 1: "1.1.3f" gives 1, 1, 3, 1, and
// "12F.F7" gives 12, 1, 7. An empty part is 0, text after the digits is dropped ("4beta.2" gives
// 4, 2, 0), and a number too large to hold stops at 1000000.
INSTANTIATE_TEST_SUITE_P (Table, VersionNumbers, ::testing::Values (
    NumbersRow { "1.1.3.f2", { 1, 1, 3, 2 } },
    NumbersRow { "1.1.3f", { 1, 1, 3, 1 } },
    NumbersRow { "V2", { 2, 0, 0 } },
    NumbersRow { "2.x", { 2, 0, 0 } },
    NumbersRow { "1.2.3.4.5", { 1, 2, 3, 4, 5 } },
    NumbersRow { "  v1.2 ", { 1, 2, 0 } },
    NumbersRow { "1..2", { 1, 0, 2 } },
    NumbersRow { "12F.F7", { 12, 1, 7 } },
    NumbersRow { "f", { 0, 0, 0 } },
    NumbersRow { "", { 0, 0, 0 } },
    NumbersRow { "-3.+4", { 0, 4, 0 } },
    NumbersRow { "99999999999999999999.1", { 1000000, 1, 0 } },
    NumbersRow { "4beta.2", { 4, 2, 0 } }));

struct CompareRow
{
    const char* a;
    const char* b;
    // The sign of the comparison: -1 when a is older, 0 when equal, 1 when a is newer.
    int expected;
};

class VersionOrder : public ::testing::TestWithParam<CompareRow> {};

TEST_P (VersionOrder, ComparesNumberByNumberWithMissingOnesZero)
{
    const auto& row = GetParam();
    EXPECT_EQ (compareVersions (row.a, row.b), row.expected) << row.a << " vs " << row.b;
    // Swapping the sides must flip the sign, so each row checks both directions and an equal pair
    // stays 0.
    EXPECT_EQ (compareVersions (row.b, row.a), -row.expected) << row.b << " vs " << row.a;
}

INSTANTIATE_TEST_SUITE_P (Table, VersionOrder, ::testing::Values (
    CompareRow { "1.1.3.f2", "1.1.3.f10", -1 },
    CompareRow { "1.10", "1.9", 1 },
    CompareRow { "1.1.3", "1.1.3.0", 0 },
    CompareRow { "1.1.3.f2", "1.1.3", 1 },
    CompareRow { "1.1.3f", "1.1.3.1", 0 },
    CompareRow { "V1.2", "1.2.0", 0 },
    CompareRow { "2", "1.99.99", 1 },
    CompareRow { "1.1.4", UpdateCheck::currentVersion, 1 }));

struct ValidRow
{
    const char* text;
    bool valid;
};

class VersionText : public ::testing::TestWithParam<ValidRow> {};

TEST_P (VersionText, AcceptsDigitsDotsAndFixLettersOnly)
{
    EXPECT_EQ (isValidVersionText (GetParam().text), GetParam().valid) << GetParam().text;
}

// The limit is 20 characters, not counting one leading "v": 20 digits pass with or without it, and
// 21 digits fail. Blanks around the text are ignored but not inside it, and at least one digit is
// needed, so "...", "v" and "ff" fail.
INSTANTIATE_TEST_SUITE_P (Table, VersionText, ::testing::Values (
    ValidRow { "V1.2", true }, ValidRow { "1.1.3.f2", true }, ValidRow { " 2.0F ", true },
    ValidRow { "12345678901234567890", true }, ValidRow { "v12345678901234567890", true },
    ValidRow { "123456789012345678901", false }, ValidRow { "", false }, ValidRow { "v", false },
    ValidRow { "...", false }, ValidRow { "ff", false }, ValidRow { "1.2a", false }, ValidRow { "vv1", false },
    ValidRow { "1-2", false }, ValidRow { "1 2", false }, ValidRow { "x1", false }));

//==============================================================================
TEST (UpdateManifest, ReadsVersionDateAndNotesWithThisPlatformsEntryFirst)
{
    auto m = parseManifest (R"({"version":"V1.2"})");
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.version, "V1.2");
    EXPECT_EQ (numbers (m.version), (std::vector<int> { 1, 2, 0 }));

    // Each field is taken from the "linux" entry first. Here version and date come from it, the
    // date under the name "released", while notes are missing there and come from the root. The
    // blanks around 2.0 are cut.
    m = parseManifest (R"({"version":"1.0","date":"2025-01-02","notes":"Fixes",
                           "platforms":{"mac":{"version":"9"},"linux":{"version":" 2.0 ","released":"2025-03-04"}}})");
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.version, "2.0");
    EXPECT_EQ (m.date, "2025-03-04");
    EXPECT_EQ (m.notes, "Fixes");

    // The entry without its own version or date takes the root's.
    m = parseManifest (R"({"version":1.5,"date":"then","platforms":{"linux":{}}})");
    EXPECT_TRUE (m.ok);
    EXPECT_EQ (m.version, "1.5");
    EXPECT_EQ (m.date, "then");

    // A version written as a number is its text, a whole one without a point.
    EXPECT_EQ (parseManifest (R"({"version":2})").version, "2");
    EXPECT_EQ (parseManifest (R"({"version":3.0})").version, "3");

    // An empty "platforms" is ignored.
    EXPECT_TRUE (parseManifest (R"({"version":"1.0","platforms":{}})").ok);

    // Cut to 20 and 300 characters (characters, not bytes).
    m = parseManifest ("{\"version\":\"1\",\"date\":\"" + juce::String::repeatedString (juce::CharPointer_UTF8 ("\xc3\xa9"), 25)
                       + "\",\"notes\":\"" + juce::String::repeatedString ("n", 400) + "\"}");
    // The date was 25 two-byte characters. A cut at 20 bytes would have left only 10 of them.
    EXPECT_EQ (m.date.length(), 20);
    EXPECT_EQ (m.notes.length(), 300);
}

TEST (UpdateManifest, RefusesWhatIsNotAManifestForThisPlatform)
{
    // A filled "platforms" without a "linux" entry, or with one that is not an object, makes the
    // manifest invalid even though the root has a usable version. The other rows fail on the JSON
    // itself or on the version.
    const char* const invalid[] = {
        R"({"platforms":{"mac":{"version":"2.0"}},"version":"1.0"})",
        R"({"platforms":{"linux":"2.0","mac":{}},"version":"1.0"})",
        R"(["version","1.0"])",
        "not json at all",
        "",
        R"({"version":"1.2beta"})",
        R"({"version":{"major":1}})",
        R"({"version":true})",
        R"({"notes":"no version"})",
    };

    for (const auto* text : invalid)
    {
        const auto m = parseManifest (text);
        EXPECT_FALSE (m.ok) << text;
        // A refused manifest carries no leftover fields, so a caller cannot show half-read values.
        EXPECT_TRUE (m.version.isEmpty() && m.date.isEmpty() && m.notes.isEmpty()) << text;
    }
}

TEST (UpdateManifest, NestingBeyond256LevelsIsRefused)
{
    // Builds depth levels in all: nested (256) is the root object around 255 arrays, the deepest
    // text still accepted. The depth of 100000 is one at which a parser that recurses without a
    // limit could run out of stack.
    const auto nested = [] (int depth)
    {
        // The root object is level 1; depth - 1 arrays inside it.
        return "{\"version\":\"1.0\",\"x\":" + juce::String::repeatedString ("[", depth - 1)
             + juce::String::repeatedString ("]", depth - 1) + "}";
    };

    EXPECT_TRUE (parseManifest (nested (256)).ok);
    EXPECT_FALSE (parseManifest (nested (257)).ok);
    EXPECT_FALSE (parseManifest (nested (100000)).ok);
}

//==============================================================================
struct EndpointRow
{
    const char* server;
    const char* endpoint;
};

class UpdateEndpoint : public ::testing::TestWithParam<EndpointRow> {};

TEST_P (UpdateEndpoint, IsAlwaysHttpsOnThePathOfTheManifest)
{
    EXPECT_EQ (UpdateCheck::endpointFor (GetParam().server), juce::String (GetParam().endpoint)) << GetParam().server;
}

// A bare host gets the https scheme, and a written scheme is accepted in either case while the
// host keeps its spelling. A port is kept and a trailing slash is not doubled. Other schemes,
// blanks, user names and queries give an empty endpoint.
INSTANTIATE_TEST_SUITE_P (Table, UpdateEndpoint, ::testing::Values (
    EndpointRow { "updates.example.org", "https://updates.example.org/ondrel/update" },
    EndpointRow { "https://127.0.0.1:8443/", "https://127.0.0.1:8443/ondrel/update" },
    EndpointRow { "HTTPS://Host", "https://Host/ondrel/update" },
    EndpointRow { "http://updates.example.org", "" },
    EndpointRow { "ftp://updates.example.org", "" },
    EndpointRow { "file:///etc/passwd", "" },
    EndpointRow { "", "" },
    EndpointRow { "a b", "" },
    EndpointRow { "user@host", "" },
    EndpointRow { "host?x=1", "" }));

TEST (UpdateSettings, DefaultsArePlaceholdersAndTheDownloadPageIsHttps)
{
    juce::PropertySet settings;
    EXPECT_EQ (UpdateCheck::sourceFromSettings (settings).endpoint, "https://updates.ondrel-quen.invalid/ondrel/update");
    EXPECT_EQ (UpdateCheck::downloadPage (settings).toString (false), "https://ondrel-quen.invalid/download");

    settings.setValue (UpdateCheck::serverSetting, "mirror.example.net");
    settings.setValue (UpdateCheck::downloadPageSetting, "https://example.net/get");
    EXPECT_EQ (UpdateCheck::sourceFromSettings (settings).endpoint, "https://mirror.example.net/ondrel/update");
    EXPECT_EQ (UpdateCheck::downloadPage (settings).toString (false), "https://example.net/get");

    // The two settings fail differently. A server without https gives an empty endpoint and does
    // not fall back to the default server, whereas a download page without https falls back to the
    // default page.
    settings.setValue (UpdateCheck::serverSetting, "http://mirror.example.net");
    settings.setValue (UpdateCheck::downloadPageSetting, "http://example.net/get");
    EXPECT_EQ (UpdateCheck::sourceFromSettings (settings).endpoint, "");
    EXPECT_EQ (UpdateCheck::downloadPage (settings).toString (false), "https://ondrel-quen.invalid/download");
}

//==============================================================================
class UpdateFetch : public ::testing::Test
{
protected:
    // Makes a source whose fetcher returns the given response. The response is captured by value,
    // so it may outlive this call, but the fetcher also writes to the fixture, so the source must
    // not be used after the test ends.
    UpdateCheck::Source answering (HttpsResponse response)
    {
        UpdateCheck::Source source;
        source.endpoint = "https://updates.test/ondrel/update";
        source.fetcher = [this, response] (const HttpsRequest& request)
        {
            ++calls;
            lastRequest = request;
            return response;
        };
        return source;
    }

    // A connected response with the body as UTF-8 bytes, as it would come off the wire.
    static HttpsResponse answer (int status, const juce::String& body)
    {
        HttpsResponse r;
        r.connected = true;
        r.status = status;
        r.body.append (body.toRawUTF8(), body.getNumBytesAsUTF8());
        return r;
    }

    void fetch (const UpdateCheck::Source& source)
    {
        UpdateCheck::fetchNow (source, reached, manifest);
    }

    int calls = 0;
    HttpsRequest lastRequest;
    // Starts as true, so a test that expects false proves that fetchNow wrote the value.
    bool reached = true;
    UpdateCheck::Manifest manifest;
};

TEST_F (UpdateFetch, StatusAndConnectionDecideReachedAndValid)
{
    struct Row { int status; bool connected; bool reached; bool ok; };
    // reached follows the connection alone, while ok also needs a status from 200 to 299, or 0.
    // The body is a valid manifest in each row, so it never decides the result.
    const Row rows[] = {
        { 200, true, true, true },
        { 0, true, true, true },       // a stream without a status counts as 200
        { 299, true, true, true },
        { 404, true, true, false },
        { 301, true, true, false },    // redirects left over after three
        { 199, true, true, false },
        { 0, false, false, false },    // no connection, a refused downgrade, a bad certificate
    };

    for (const auto& row : rows)
    {
        auto response = answer (row.status, R"({"version":"2.0"})");
        response.connected = row.connected;
        if (! row.connected)
            response.error = "refused";
        fetch (answering (response));
        EXPECT_EQ (reached, row.reached) << row.status;
        EXPECT_EQ (manifest.ok, row.ok) << row.status;
    }

    // Asked as the check asks.
    EXPECT_EQ (lastRequest.url, "https://updates.test/ondrel/update");
    EXPECT_EQ (lastRequest.connectTimeoutMs, 5000);
    EXPECT_EQ (lastRequest.maxRedirects, 3);
    EXPECT_EQ (lastRequest.maxBytes, (std::size_t) 65536);
}

TEST_F (UpdateFetch, AnEndpointThatIsNotHttpsIsNeverAsked)
{
    // The prepared answer is a good one, so only the endpoint can make these fetches fail. The
    // count of calls below shows that they are refused before the fetcher runs.
    auto source = answering (answer (200, R"({"version":"2.0"})"));
    for (const auto* endpoint : { "http://updates.test/ondrel/update", "", "file:///tmp/update" })
    {
        source.endpoint = endpoint;
        fetch (source);
        EXPECT_FALSE (reached) << endpoint;
        EXPECT_FALSE (manifest.ok) << endpoint;
    }
    EXPECT_EQ (calls, 0);
}

TEST_F (UpdateFetch, OnlyTheFirst65536BytesAreRead)
{
    // The text around the padding takes 26 bytes, so the two bodies are 65026 and 70026 bytes
    // long. The second is cut at 65536, which loses the closing quote and brace and leaves broken
    // JSON. The server did answer, so reached stays true.
    const auto padded = [] (int padding)
    {
        return R"({"version":"2.0","pad":")" + juce::String::repeatedString ("x", padding) + "\"}";
    };

    fetch (answering (answer (200, padded (65000))));
    EXPECT_TRUE (manifest.ok);
    fetch (answering (answer (200, padded (70000))));
    EXPECT_FALSE (manifest.ok);
    EXPECT_TRUE (reached);
}

TEST_F (UpdateFetch, TheCallbackRunsOnceOnTheMessageThread)
{
    // The callback writes to these locals by reference, so the test has to keep the message loop
    // running until it has been called.
    std::atomic<int> called { 0 };
    bool onMessageThread = false;
    UpdateCheck::Manifest got;

    UpdateCheck::fetchAsync ([&] (bool r, const UpdateCheck::Manifest& m)
    {
        ++called;
        onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
        got = m;
        EXPECT_TRUE (r);
    }, answering (answer (200, R"({"version":"3.1f","notes":"New"})")));

    // The results are only meaningful once the callback has run, so the test stops here if none
    // arrives within five seconds.
    ASSERT_TRUE (test::runMessageLoopUntil ([&] { return called.load() > 0; }, 5000));
    // Keeps the loop going a little longer, so that a second callback would be counted.
    test::runMessageLoopFor (50);
    EXPECT_EQ (called.load(), 1);
    EXPECT_TRUE (onMessageThread);
    EXPECT_EQ (got.version, "3.1f");
    EXPECT_EQ (got.notes, "New");
}
} // namespace
