#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ondrel
{

//==============================================================================
/*  One small HTTPS GET, for the update check. Only https: is spoken, on the first
    address and on every redirect (a redirect to http: or anything else is refused and
    counts as no connection); the server's certificate and name are always checked,
    against the system's authorities or the trust anchor given. Any thread except the
    message thread: it blocks until the answer or the time-out.
*/

struct HttpsRequest
{
    juce::String url;                  ///< must begin with https://
    juce::File trustAnchor;            ///< PEM file of the authorities to trust; empty: the system's
    int connectTimeoutMs = 5000;
    int totalTimeoutMs = 20000;
    int maxRedirects = 3;
    std::size_t maxBytes = 65536;      ///< the body is cut after this many bytes
};

struct HttpsResponse
{
    bool connected = false;            ///< a server answered over a checked connection
    int status = 0;                    ///< the HTTP status of the last answer (0 when none)
    juce::MemoryBlock body;            ///< at most maxBytes bytes of it
    juce::String error;                ///< why not, for the log, when not connected
};

/** Runs the request. */
HttpsResponse fetchHttps (const HttpsRequest& request);

} // namespace ondrel
