/*
 * Runs one GET with libcurl and sorts the outcome into an answer or no connection. fetchHttps sets
 * up an Easy handle, and during curl_easy_perform libcurl hands each piece of the body to collect,
 * which fills response.body through the Sink up to the limit. The Sink's cut flag then tells a
 * transfer stopped on purpose from one that broke.
 */
#include "platform/HttpsFetch.h"

#include <curl/curl.h>

#include <mutex>

namespace ondrel
{
namespace
{
struct Sink
{
    juce::MemoryBlock* body;
    std::size_t limit;
    bool cut = false;
};

size_t collect (char* data, size_t size, size_t count, void* user)
{
    auto& sink = *static_cast<Sink*> (user);
    const auto bytes = size * count;
    // With a limit of 65536, 60000 bytes held and 16384 arriving, room is 5536: that much is
    // appended, then the transfer is stopped. A body of exactly the limit fits and is not cut.
    const auto room = sink.limit - juce::jmin (sink.limit, sink.body->getSize());
    sink.body->append (data, juce::jmin (room, bytes));

    if (bytes > room)
    {
        // Enough: ending the transfer here is reported as a write error, which is expected.
        sink.cut = true;
        return 0;
    }

    return bytes;
}

void initialiseCurlOnce()
{
    static std::once_flag once;
    // Without this, the first handle would start the global set-up itself, with no guard here
    // against two threads doing it at once.
    std::call_once (once, [] { curl_global_init (CURL_GLOBAL_DEFAULT); });
}

struct Easy
{
    Easy() : handle (curl_easy_init()) {}
    ~Easy() { if (handle != nullptr) curl_easy_cleanup (handle); }
    CURL* handle;

    JUCE_DECLARE_NON_COPYABLE (Easy)
};
} // namespace

HttpsResponse fetchHttps (const HttpsRequest& request)
{
    HttpsResponse response;

    if (! request.url.startsWithIgnoreCase ("https://"))
    {
        response.error = "not an https address";
        return response;
    }

    initialiseCurlOnce();
    Easy easy;
    auto* curl = easy.handle;

    if (curl == nullptr)
    {
        response.error = "no transfer handle";
        return response;
    }

    Sink sink { &response.body, request.maxBytes };
    const auto url = request.url.toStdString();
    const auto anchor = request.trustAnchor.getFullPathName().toStdString();

    curl_easy_setopt (curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt (curl, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt (curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt (curl, CURLOPT_MAXREDIRS, (long) request.maxRedirects);
    curl_easy_setopt (curl, CURLOPT_CONNECTTIMEOUT_MS, (long) request.connectTimeoutMs);
    curl_easy_setopt (curl, CURLOPT_TIMEOUT_MS, (long) request.totalTimeoutMs);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // Keeps libcurl from using signals for its time-outs, which do not suit a program with several
    // threads.
    curl_easy_setopt (curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (curl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt (curl, CURLOPT_USERAGENT, "OndrelQuen-update-check");
    curl_easy_setopt (curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt (curl, CURLOPT_WRITEDATA, &sink);

    if (request.trustAnchor != juce::File())
        curl_easy_setopt (curl, CURLOPT_CAINFO, anchor.c_str());

    const auto result = curl_easy_perform (curl);

    long status = 0;
    curl_easy_getinfo (curl, CURLINFO_RESPONSE_CODE, &status);

    // An HTTP error such as 404 also ends with CURLE_OK, so the caller has to look at status as
    // well as connected. Running out of redirects counts as an answer too.
    const bool finished = result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.cut)
                       || result == CURLE_TOO_MANY_REDIRECTS;

    // A refused redirect leaves the 3xx of the server that sent it: the check still
    // counts that as no connection, so a downgrade can never pass for an answer.
    if (! finished)
    {
        response.error = curl_easy_strerror (result);
        response.body.reset();
        return response;
    }

    response.connected = true;
    response.status = (int) status;
    return response;
}

} // namespace ondrel
