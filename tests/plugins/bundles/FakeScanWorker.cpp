// A stand-in for the scan worker that answers as a plug-in loaded into the real worker
// could: it speaks the worker's side of the pipe protocol (frames of a magic number, a
// length and the bytes; start, ping and quit messages) and answers each request as the
// environment variable ONDREL_FAKE_SCAN_REPLY says:
//
//   "honest"        one description of the requested file ("Fake <file name>"), the
//                   request's number repeated
//   "forged"        first a reply of its own of about 5.6 MB with 20,003 descriptions (other
//                   files, reused ids, a relative path, 2147483647 inputs, -7 outputs, a
//                   300,000-character name), then the honest reply: both with the number
//   "wrong-number"  the honest reply with a number no request had
//   "no-number"     the honest reply without its number
//   "stale"         from the second request on, the honest reply with the number of the
//                   request before
//   "huge-length"   a frame that announces 2 GiB and sends nothing more
//   "bad-magic"     a frame with another magic number
//
// No JUCE: plain POSIX, so that it costs the build almost nothing.
#include "ScanXmlText.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
constexpr std::uint32_t magic = 0x712baf04;

int toCoordinator = -1, fromCoordinator = -1;

bool readAll (void* data, std::size_t size)
{
    auto* bytes = static_cast<char*> (data);
    while (size > 0)
    {
        const auto n = ::read (fromCoordinator, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= (std::size_t) n;
    }
    return true;
}

bool writeAll (const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto n = ::write (toCoordinator, bytes, size);
        if (n <= 0)
            return false;
        bytes += n;
        size -= (std::size_t) n;
    }
    return true;
}

bool sendFrame (const std::string& payload, std::uint32_t frameMagic = magic)
{
    std::string frame (8, '\0');
    const std::uint32_t header[2] = { frameMagic, (std::uint32_t) payload.size() };
    std::memcpy (&frame[0], header, 8);
    frame += payload;
    return writeAll (frame.data(), frame.size());
}

using ondrel::test::xmlAttribute;

std::string describe (const std::string& name, const std::string& file, long long inputs, long long outputs,
                      const std::string& uniqueId = "1234abcd")
{
    return "<PLUGIN name=\"" + xmlAttribute (name) + "\" format=\"VST3\" category=\"Fx\" manufacturer=\"Fake Works\""
           " version=\"1.0\" file=\"" + xmlAttribute (file) + "\" uniqueId=\"" + uniqueId + "\" isInstrument=\"0\""
           " numInputs=\"" + std::to_string (inputs) + "\" numOutputs=\"" + std::to_string (outputs) + "\" isShell=\"0\"/>\n";
}

std::string list (const std::string& children)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<LIST>\n" + children + "</LIST>\n";
}

std::string numbered (unsigned long number, const std::string& xml)
{
    return std::to_string (number) + std::string (1, '\0') + xml;
}

std::string fileName (const std::string& path)
{
    const auto slash = path.find_last_of ('/');
    return slash == std::string::npos ? path : path.substr (slash + 1);
}

std::string honest (const std::string& file)
{
    return list (describe ("Fake " + fileName (file), file, 2, 2));
}

std::string forged (const std::string& file)
{
    std::string children;
    children.reserve (6 * 1024 * 1024);

    // Whatever this file is said to be, beside its honest description.
    children += describe (std::string (300000, 'N'), file, 2, 2, "77");
    children += describe ("Wide Open", file, 2147483647, 2, "78");
    children += describe ("Negative", file, 2, -7, "79");
    children += describe ("Elsewhere", "/opt/elsewhere/Test Gain.vst3", 2, 2, "1234abcd");
    children += describe ("Relative", "relative/Thing.vst3", 2, 2, "80");

    for (int i = 0; i < 19998; ++i)
        children += describe ("Filler " + std::to_string (i) + std::string (30, 'f'), "/tmp/filler/" + std::to_string (i) + ".vst3", 2, 2,
                              std::to_string (100000 + i));

    return list (children);
}

/** The three zero-terminated texts of a request: format, file, number. */
bool readRequest (const std::string& payload, std::string& file, unsigned long& number)
{
    std::vector<std::string> texts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < payload.size(); ++i)
        if (payload[i] == '\0')
        {
            texts.push_back (payload.substr (start, i - start));
            start = i + 1;
        }
    if (texts.size() != 3)
        return false;
    file = texts[1];
    number = std::strtoul (texts[2].c_str(), nullptr, 10);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    const std::string prefix = "--ondrelpluginscan:";
    if (argc < 2 || std::string (argv[1]).rfind (prefix, 0) != 0)
        return 2;

    const auto pipe = "/tmp/" + std::string (argv[1]).substr (prefix.size());
    fromCoordinator = ::open ((pipe + "_out").c_str(), O_RDWR);
    toCoordinator = ::open ((pipe + "_in").c_str(), O_WRONLY);
    if (fromCoordinator < 0 || toCoordinator < 0)
        return 3;

    const char* modeText = std::getenv ("ONDREL_FAKE_SCAN_REPLY");
    const std::string mode = modeText != nullptr ? modeText : "honest";
    unsigned long previousNumber = 0;

    for (;;)
    {
        std::uint32_t header[2];
        if (! readAll (header, sizeof (header)) || header[0] != magic)
            return 4;

        std::string payload (header[1], '\0');
        if (! readAll (&payload[0], payload.size()))
            return 4;

        if (payload == "__ipc_k_")
            return 0;
        if (payload == "__ipc_st" || payload == "__ipc_p_")
            continue;

        std::string file;
        unsigned long number = 0;
        if (! readRequest (payload, file, number))
            continue;

        if (mode == "forged")
        {
            sendFrame (numbered (number, forged (file)));
            sendFrame (numbered (number, honest (file)));
        }
        else if (mode == "wrong-number")
            sendFrame (numbered (number + 1000, honest (file)));
        else if (mode == "no-number")
            sendFrame (honest (file));
        else if (mode == "stale")
            sendFrame (numbered (previousNumber != 0 ? previousNumber : number, honest (file)));
        else if (mode == "huge-length")
        {
            const std::uint32_t announce[2] = { magic, 0x80000000u };
            writeAll (announce, sizeof (announce));
        }
        else if (mode == "bad-magic")
            sendFrame (numbered (number, honest (file)), 0x12345678);
        else
            sendFrame (numbered (number, honest (file)));

        previousNumber = number;
    }
}
