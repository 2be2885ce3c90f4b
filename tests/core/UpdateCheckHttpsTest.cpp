/*
 * Runs the update check against real TLS connections on the loopback address. One HTTPS server is
 * made for the whole suite, with its own certificate authority; each test writes the answer it
 * wants into the served folder, fetches it through check(), and looks at reached and manifest. A
 * second, plain HTTP server stands where a downgrading redirect points and counts its visitors.
 * When the HTTPS server cannot be set up, the tests are skipped with the reason instead of
 * failing.
 */
#include "core/UpdateCheck.h"
#include "platform/OutputProcess.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace ondrel;

namespace
{
/** The openssl program on the PATH, or an empty File. */
juce::File findOpenssl()
{
    for (const auto& dir : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        const auto candidate = juce::File (dir).getChildFile ("openssl");
        // Only absolute PATH entries count; empty and relative ones are passed over.
        if (dir.startsWithChar ('/') && candidate.existsAsFile())
            return candidate;
    }
    return {};
}

/**
    A loopback HTTPS server of its own: a certificate authority and a server certificate
    for 127.0.0.1 made in a temporary folder, and openssl's test server answering each
    GET with the file of that path, which holds the whole HTTP answer.
*/
class LoopbackHttps
{
public:
    // Each step needs the results of the ones before it. A failure stores its reason in whyNot and
    // returns, leaving an object that can still be destroyed and whose ready() is false.
    LoopbackHttps()
    {
        openssl = findOpenssl();
        if (openssl == juce::File())
        {
            whyNot = "openssl is not installed (scripts/deps installs it)";
            return;
        }

        // createTempFile only picks an unused name, so the folder has to be created here. Creating
        // "ondrel" below www() makes the www folder along with it.
        folder = juce::File::createTempFile ("ondrel-https");
        folder.createDirectory();
        www().getChildFile ("ondrel").createDirectory();
        folder.getChildFile ("server.ext").replaceWithText (
            "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");

        const auto path = [this] (const char* name) { return folder.getChildFile (name).getFullPathName(); };
        // "-nodes" leaves the private keys unencrypted, so openssl never stops to ask for a
        // passphrase.
        const juce::StringArray ec { "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes" };

        juce::StringArray makeCa { openssl.getFullPathName(), "req", "-x509" };
        makeCa.addArray (ec);
        makeCa.addArray ({ "-keyout", path ("ca.key"), "-out", path ("ca.pem"), "-days", "2",
                           "-subj", "/CN=Ondrel Test Authority",
                           "-addext", "basicConstraints=critical,CA:TRUE",
                           "-addext", "keyUsage=critical,keyCertSign,cRLSign" });
        juce::StringArray makeRequest { openssl.getFullPathName(), "req" };
        makeRequest.addArray (ec);
        makeRequest.addArray ({ "-keyout", path ("server.key"), "-out", path ("server.csr"), "-subj", "/CN=127.0.0.1" });
        // The extensions come from server.ext, since openssl does not take them over from a
        // request by itself.
        const juce::StringArray sign { openssl.getFullPathName(), "x509", "-req", "-in", path ("server.csr"),
                                       "-CA", path ("ca.pem"), "-CAkey", path ("ca.key"), "-CAcreateserial",
                                       "-out", path ("server.pem"), "-days", "2", "-extfile", path ("server.ext") };

        // The order matters: signing reads the authority's key and certificate and the server's
        // request, which the first two commands write.
        for (const auto& step : { makeCa, makeRequest, sign })
            if (! run (step))
            {
                whyNot = "openssl could not make the test certificates";
                return;
            }

        // A free port: taken from the system, then handed to the server.
        {
            // Port 0 lets the system choose. The inner block destroys the probe, which releases
            // the port before the server binds it.
            juce::StreamingSocket probe;
            if (! probe.createListener (0, "127.0.0.1"))
            {
                whyNot = "no loopback port";
                return;
            }
            port = probe.getBoundPort();
        }

        // "env -C" starts the server in the folder it serves. Its output goes nowhere:
        // the framework reads a child's output only in whole blocks.
        const juce::StringArray serve { "/usr/bin/env", "-C", www().getFullPathName(), openssl.getFullPathName(),
                                        "s_server", "-quiet", "-HTTP", "-accept", "127.0.0.1:" + juce::String (port),
                                        "-cert", path ("server.pem"), "-key", path ("server.key") };

        if (! server.start (serve, 0))
        {
            whyNot = "the test server did not start";
            return;
        }

        // Ready once it takes a connection.
        const auto deadline = juce::Time::getMillisecondCounter() + 10000;

        // Tries to connect for up to ten seconds, with a short sleep between attempts. A server
        // that has already exited ends the wait early.
        for (;;)
        {
            juce::StreamingSocket client;
            if (client.connect ("127.0.0.1", port, 200))
                break;

            if (! server.isRunning() || juce::Time::getMillisecondCounter() > deadline)
            {
                whyNot = "the test server did not listen on port " + juce::String (port);
                return;
            }

            juce::Thread::sleep (20);
        }
    }

    // The server is stopped before its folder is deleted. When openssl was not found, folder is
    // still an empty File and nothing is deleted.
    ~LoopbackHttps()
    {
        if (server.isRunning())
            server.kill();
        if (folder != juce::File())
            folder.deleteRecursively (false);
    }

    bool ready() const { return whyNot.isEmpty(); }

    /** The whole HTTP answer to GET /ondrel/<name>. */
    void answer (const char* name, const juce::String& head, const juce::String& body = {})
    {
        // The head must end with a line feed: "HTTP/1.0 200 OK\n" becomes that line with CRLF, and
        // the CRLF added here is the blank line before the body. Writing the same name again
        // replaces the answer without restarting the server.
        www().getChildFile ("ondrel").getChildFile (name).replaceWithText (head.replace ("\n", "\r\n") + "\r\n" + body);
    }

    juce::String url (const char* scheme, const char* name) const
    {
        return juce::String (scheme) + "://127.0.0.1:" + juce::String (port) + "/ondrel/" + name;
    }

    juce::File authority() const { return folder.getChildFile ("ca.pem"); }

    juce::String whyNot;

private:
    juce::File www() const { return folder.getChildFile ("www"); }

    // Output is read before waiting, because a child can block on a full pipe and then never exit.
    // Success means an exit within 20 seconds with code 0.
    static bool run (const juce::StringArray& arguments)
    {
        OutputProcess process;
        if (! process.start (arguments))
            return false;
        process.readAll();
        return process.waitForExit (20000) && process.exitCode() == 0;
    }

    juce::File openssl, folder;
    juce::ChildProcess server;
    int port = 0;
};

/** A plain-HTTP server on loopback that answers every request with a valid manifest:
    the place a downgrading redirect would lead to. */
class PlainHttp final : private juce::Thread
{
public:
    PlainHttp() : juce::Thread ("plain http")
    {
        if (listener.createListener (0, "127.0.0.1"))
            startThread();
    }

    // The thread usually sits in waitForNextConnection(), which does not look at the exit flag.
    // Closing the listener ends that wait, so stopThread() finds a thread that can finish.
    ~PlainHttp() override
    {
        signalThreadShouldExit();
        listener.close();
        stopThread (2000);
    }

    int port() const { return listener.getBoundPort(); }
    int requests() const { return served.load(); }

private:
    void run() override
    {
        while (! threadShouldExit())
        {
            std::unique_ptr<juce::StreamingSocket> client (listener.waitForNextConnection());
            if (client == nullptr)
                return;

            char request[2048];
            // Takes what has arrived without waiting for the buffer to fill. The request is not
            // examined, as the answer is the same for each.
            client->read (request, sizeof (request), false);
            const juce::String answer = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"version\":\"9.0\"}";
            client->write (answer.toRawUTF8(), (int) answer.getNumBytesAsUTF8());
            ++served;
        }
    }

    juce::StreamingSocket listener;
    // Written by the server thread and read by the test, hence atomic.
    std::atomic<int> served { 0 };
};

class UpdateCheckHttps : public ::testing::Test
{
protected:
    // Made once per suite, since creating keys and starting a process for each test would be slow.
    static void SetUpTestSuite() { https = std::make_unique<LoopbackHttps>(); }
    static void TearDownTestSuite() { https.reset(); }

    void SetUp() override
    {
        if (! https->ready())
            GTEST_SKIP() << "no loopback HTTPS server: " << https->whyNot;
    }

    // Leaves its result in reached and manifest. With trusted false no trust anchor is set, so the
    // client has no reason to accept the test authority.
    void check (const juce::String& endpoint, bool trusted = true)
    {
        UpdateCheck::Source source;
        source.endpoint = endpoint;
        if (trusted)
            source.trustAnchor = https->authority();
        UpdateCheck::fetchNow (source, reached, manifest);
    }

    static std::unique_ptr<LoopbackHttps> https;
    bool reached = false;
    UpdateCheck::Manifest manifest;
};

std::unique_ptr<LoopbackHttps> UpdateCheckHttps::https;
} // namespace

TEST_F (UpdateCheckHttps, AValidManifestIsReadOverACheckedConnection)
{
    https->answer ("update", "HTTP/1.0 200 OK\nContent-Type: application/json\n",
                   R"({"version":"1.2.0","date":"2026-01-05","notes":"Faster meters."})");
    check (https->url ("https", "update"));
    EXPECT_TRUE (reached);
    ASSERT_TRUE (manifest.ok);
    EXPECT_EQ (manifest.version, "1.2.0");
    EXPECT_EQ (manifest.notes, "Faster meters.");

    // A redirect that stays on https is followed.
    https->answer ("moved", "HTTP/1.0 302 Found\nLocation: " + https->url ("https", "update") + "\n");
    check (https->url ("https", "moved"));
    EXPECT_TRUE (reached);
    EXPECT_TRUE (manifest.ok);
}

TEST_F (UpdateCheckHttps, ANotFoundAnswerIsReachedButInvalid)
{
    // The body alone would be a valid manifest, so only the status can make it invalid.
    https->answer ("gone", "HTTP/1.0 404 Not Found\nContent-Type: application/json\n", R"({"version":"9.9"})");
    check (https->url ("https", "gone"));
    EXPECT_TRUE (reached);
    EXPECT_FALSE (manifest.ok);
}

TEST_F (UpdateCheckHttps, ARedirectToPlainHttpIsRefusedAsNoConnection)
{
    // Where it leads answers a valid manifest in the clear: it must never be asked.
    PlainHttp plain;
    // Without a working listener the zero requests expected below would prove nothing.
    ASSERT_GT (plain.port(), 0);
    https->answer ("downgrade", "HTTP/1.0 302 Found\nLocation: http://127.0.0.1:" + juce::String (plain.port())
                                    + "/ondrel/update\n");
    check (https->url ("https", "downgrade"));
    EXPECT_FALSE (reached);
    EXPECT_FALSE (manifest.ok);
    // Shows that the target was never contacted, not just that its answer was dropped. Had the
    // redirect been followed, version 9.0 would have made the manifest valid.
    EXPECT_EQ (plain.requests(), 0);
}

TEST_F (UpdateCheckHttps, AnUntrustedCertificateIsNoConnection)
{
    // A good answer is in place, so the failure can come only from the certificate.
    https->answer ("update", "HTTP/1.0 200 OK\n", R"({"version":"1.2.0"})");
    check (https->url ("https", "update"), false);
    EXPECT_FALSE (reached);
    EXPECT_FALSE (manifest.ok);
}

TEST_F (UpdateCheckHttps, AClosedPortIsNotReached)
{
    juce::StreamingSocket socket;
    ASSERT_TRUE (socket.createListener (0, "127.0.0.1"));
    // The number must be read while the socket is still bound. After close() nothing listens
    // there, so the connection is refused.
    const int closedPort = socket.getBoundPort();
    socket.close();

    check ("https://127.0.0.1:" + juce::String (closedPort) + "/ondrel/update");
    EXPECT_FALSE (reached);
    EXPECT_FALSE (manifest.ok);
}
