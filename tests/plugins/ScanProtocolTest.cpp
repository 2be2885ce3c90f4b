/*
 * Checks the messages of a plug-in scan: a request names a format, a file and a number, and the
 * reply repeats that number ahead of an XML list of descriptions. The first tests build messages
 * with the make functions and read them back. The others assemble raw blocks or edit XML by hand,
 * to show what the readers refuse, skip or cut. Reading a reply takes two steps, readScanReply for
 * number and XML, then addDescriptionsFromReply, which holds each description against the
 * requested file and the bounds.
 */
#include "plugins/ScanProtocol.h"

#include "ScanBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using namespace ondrel;
using namespace ondrel::test;

// Takes the first byte of each int in memory, which is its low byte on a little-endian machine;
// values are meant to lie between 0 and 255.
juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

TEST (ScanProtocol, ARequestIsThreeZeroTerminatedTextsEndingInItsNumber)
{
    const auto path = juce::String::fromUTF8 ("/home/me/.vst3/Gr\xc3\xbcn Hall.vst3");
    const auto block = makeScanRequest ("VST3", path, 4294967295u);
    // The sum is format, zero, path, zero, ten digits, zero. The path is counted in bytes, as its
    // ü takes two. The fixed indexes below rely on this size.
    ASSERT_EQ (block.getSize(), 4 + 1 + path.getNumBytesAsUTF8() + 1 + 10 + 1);
    EXPECT_EQ (static_cast<const char*> (block.getData())[4], 0);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto request = readScanRequest (block);
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->formatName, "VST3");
    EXPECT_EQ (request->fileOrIdentifier, path);
    EXPECT_EQ (request->number, 4294967295u);
    // The number can be read on its own, without reading the whole request.
    EXPECT_EQ (scanRequestNumber (block), 4294967295u);
}

TEST (ScanProtocol, MalformedRequestsAreRefused)
{
    auto withTrailing = makeScanRequest ("VST3", "/a.vst3", 1);
    withTrailing.append ("x", 1);
    // Gives the first two texts with their zeros but no number, so that rows can add a bad one.
    const auto two = [] (const char* format, const char* path)
    { return join ({ text (format), bytes ({ 0 }), text (path), bytes ({ 0 }) }); };

    // The number column is what scanRequestNumber still gives for a refused request. Where three
    // terminated texts end in a valid number it is readable despite a bad format or path, as with
    // 6 for the relative path; where the framing or the number itself is wrong it is 0.
    struct Row { const char* what; juce::MemoryBlock block; juce::uint32 number; };
    const Row rows[] = {
        { "empty", {}, 0 },
        { "no zero byte", text ("VST3/a.vst3"), 0 },
        { "one zero byte", join ({ text ("VST3"), bytes ({ 0 }), text ("/a.vst3") }), 0 },
        { "no number", two ("VST3", "/a.vst3"), 0 },
        { "bytes that are not UTF-8", join ({ text ("VST3"), bytes ({ 0, '/', 0xc3, 0x28, 0, '2', 0 }) }), 2 },
        { "a cut-off character in the format", join ({ bytes ({ 'V', 0xe2, 0x82, 0 }), text ("/a.vst3"), bytes ({ 0, '3', 0 }) }), 3 },
        { "format AudioUnit", makeScanRequest ("AudioUnit", "/a.vst3", 4), 4 },
        { "no format", makeScanRequest ("", "/a.vst3", 5), 5 },
        { "a relative path", makeScanRequest ("VST3", "a.vst3", 6), 6 },
        { "no path", makeScanRequest ("VST3", "", 7), 7 },
        { "number 0", makeScanRequest ("VST3", "/a.vst3", 0), 0 },
        { "a number with letters", join ({ two ("VST3", "/a.vst3"), text ("1x"), bytes ({ 0 }) }), 0 },
        { "a number past 32 bits", join ({ two ("VST3", "/a.vst3"), text ("4294967296"), bytes ({ 0 }) }), 0 },
        { "eleven digits", join ({ two ("VST3", "/a.vst3"), text ("00000000001"), bytes ({ 0 }) }), 0 },
        { "bytes after the last zero", withTrailing, 0 },
        { "four texts", join ({ makeScanRequest ("VST3", "/a.vst3", 8), text ("/b"), bytes ({ 0 }) }), 0 },
    };
    for (const auto& row : rows)
    {
        EXPECT_FALSE (readScanRequest (row.block).has_value()) << row.what;
        EXPECT_EQ (scanRequestNumber (row.block), row.number) << row.what;
    }
}

// Both descriptions share one file and one uniqueId and differ only in name and isInstrument, so
// neither may be dropped as a duplicate of the other.
juce::OwnedArray<juce::PluginDescription> twoDescriptions()
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto name : { "One", "Two" })
    {
        // The array takes ownership of the new object; d is only borrowed to fill it in.
        auto* d = found.add (new juce::PluginDescription());
        d->name = name;
        d->pluginFormatName = "VST3";
        d->fileOrIdentifier = "/x/Both.vst3";
        d->uniqueId = 7;
        d->numInputChannels = 2;
        d->numOutputChannels = 2;
        d->isInstrument = juce::String (name) == "Two";
    }
    return found;
}

TEST (ScanProtocol, AReplyRepeatsItsRequestsNumberBeforeAListInTheDefaultTextFormat)
{
    const auto found = twoDescriptions();
    const auto reply = makeScanReply (found, 42);
    const auto replyText = juce::String::fromUTF8 ((const char*) reply.getData(), (int) reply.getSize());
    EXPECT_TRUE (replyText.startsWith ("42"));
    EXPECT_EQ (static_cast<const char*> (reply.getData())[2], 0);
    // Offset 3 skips the two digits of 42 and the zero byte.
    EXPECT_TRUE (juce::String::fromUTF8 ((const char*) reply.getData() + 3, (int) reply.getSize() - 3)
                     .startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    // Unlike a request, a reply does not end in a zero byte; the XML runs to the end of the block.
    EXPECT_NE (static_cast<const char*> (reply.getData())[reply.getSize() - 1], 0);
    EXPECT_EQ (scanReplyNumber (reply), 42u);

    const auto root = readScanReply (reply);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("LIST"));

    juce::OwnedArray<juce::PluginDescription> read;
    addDescriptionsFromReply (root.get(), "/x/Both.vst3", read);
    ASSERT_EQ (read.size(), 2);
    // With false as the second argument the order of attributes counts too.
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (read[i]->createXml()->isEquivalentTo (found[i]->createXml().get(), false)) << i;

    // A scan that found nothing still sends a LIST root, which keeps it apart from an unreadable
    // reply, where the result is null.
    const auto empty = readScanReply (makeScanReply ({}, 1));
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->hasTagName ("LIST"));
    EXPECT_EQ (empty->getNumChildElements(), 0);

    // Without its number a reply is not read.
    const auto list = juce::XmlElement ("LIST").toString();
    // In turn: no number at all, an empty one, one with a letter, and one of eleven digits. Each
    // reads as 0, the value that stands for no number and that a request may not carry.
    for (const auto& unnumbered : { text (list), join ({ bytes ({ 0 }), text (list) }), join ({ text ("x1"), bytes ({ 0 }), text (list) }),
                                    join ({ text ("12345678901"), bytes ({ 0 }), text (list) }) })
    {
        EXPECT_EQ (scanReplyNumber (unnumbered), 0u);
        EXPECT_EQ (readScanReply (unnumbered), nullptr);
    }
}

TEST (ScanProtocol, OnlyPlugInChildrenOfAListRootAreRead)
{
    struct Row { const char* what; const char* xml; int descriptions; };
    // An unknown child is passed over without ending the list, so B after SHELL is still read. The
    // file matches the one asked for below; otherwise the file check alone would give 0.
    const Row rows[] = {
        { "other children skipped", "<LIST><PLUGIN name=\"A\" format=\"VST3\" file=\"/a.vst3\"/><SHELL cmd=\"x\"/>"
                                    "<PLUGIN name=\"B\" format=\"VST3\" file=\"/a.vst3\"/></LIST>", 2 },
        { "another root", "<KNOWNPLUGINS><PLUGIN name=\"A\" format=\"VST3\" file=\"/a.vst3\"/></KNOWNPLUGINS>", 0 },
        { "not XML", "LIST", 0 },
        { "cut off", "<LIST><PLUGIN name=\"A\"", 0 },
    };
    for (const auto& row : rows)
    {
        juce::OwnedArray<juce::PluginDescription> read;
        // The temporary reply lives until the end of the statement, so the raw pointer is valid
        // throughout the call, which must add nothing for a root it cannot use.
        addDescriptionsFromReply (readScanReply (join ({ text ("1"), bytes ({ 0 }), text (row.xml) })).get(), "/a.vst3", read);
        EXPECT_EQ (read.size(), row.descriptions) << row.what;
    }
}

/** A description the worker could send for a file, changed by the row. */
std::unique_ptr<juce::XmlElement> describedAs (const juce::String& file, std::function<void (juce::PluginDescription&)> change)
{
    // These values must pass all the checks, so that a row which changes one of them is refused
    // for that change alone.
    juce::PluginDescription d;
    d.name = "Plate";
    d.manufacturerName = "Acme";
    d.category = "Fx|Reverb";
    d.pluginFormatName = "VST3";
    d.fileOrIdentifier = file;
    d.uniqueId = 99;
    d.numInputChannels = 2;
    d.numOutputChannels = 2;
    // Calling an empty std::function throws, and rows that want the description unchanged pass
    // one.
    if (change)
        change (d);
    return d.createXml();
}

TEST (ScanProtocol, AReplyDescribesOnlyTheRequestedFileWithinBounds)
{
    const juce::String file ("/home/me/.vst3/Plate.vst3");
    using Change = std::function<void (juce::PluginDescription&)>;
    struct Row { const char* what; Change change; bool kept; };
    // The file must equal the request as text, so even a trailing slash is refused. Channel counts
    // run from 0 to 64 inclusive: 64 and 0 are kept, 65 and -7 are not.
    const Row rows[] = {
        { "as asked", {}, true },
        { "another file", [] (auto& d) { d.fileOrIdentifier = "/opt/evil/Plate.vst3"; }, false },
        { "a relative path", [] (auto& d) { d.fileOrIdentifier = "Plate.vst3"; }, false },
        { "the file with a trailing slash", [&] (auto& d) { d.fileOrIdentifier = file + "/"; }, false },
        { "another format", [] (auto& d) { d.pluginFormatName = "AudioUnit"; }, false },
        { "2147483647 inputs", [] (auto& d) { d.numInputChannels = 2147483647; }, false },
        { "-7 outputs", [] (auto& d) { d.numOutputChannels = -7; }, false },
        { "65 outputs", [] (auto& d) { d.numOutputChannels = 65; }, false },
        { "64 inputs and no outputs", [] (auto& d) { d.numInputChannels = 64; d.numOutputChannels = 0; }, true },
    };
    for (const auto& row : rows)
    {
        juce::XmlElement list ("LIST");
        // addChildElement takes ownership, hence the release; the list deletes the child.
        list.addChildElement (describedAs (file, row.change).release());
        juce::OwnedArray<juce::PluginDescription> read;
        addDescriptionsFromReply (&list, file, read);
        EXPECT_EQ (read.size(), row.kept ? 1 : 0) << row.what;
    }

    // A number the framework would read as another one (its low bits) is refused.
    struct NumberRow { const char* attribute; const char* text; bool kept; };
    // 4294967298 is 2^32 + 2 and -4294967294 is -2^32 + 2, so the low 32 bits of both are a
    // harmless-looking 2. The hex values are limited by size, not by digits alone: 1ffffffff needs
    // 33 bits and is refused, while deadbeef with eight leading zeros is kept. The fileTime text
    // has seventeen hex digits, too many for 64 bits.
    const NumberRow numbers[] = {
        { "numInputs", "2", true },
        { "numInputs", "4294967298", false },
        { "numOutputs", "-4294967294", false },
        { "numOutputs", "2x", false },
        { "uid", "1ffffffff", false },
        { "uniqueId", "00000000deadbeef", true },
        { "fileTime", "1234567890abcdef0", false },
        { "infoUpdateTime", "", false },
    };
    for (const auto& row : numbers)
    {
        juce::XmlElement list ("LIST");
        auto e = describedAs (file, {});
        // Set on the finished XML, because the fields of a PluginDescription could not hold such
        // values.
        e->setAttribute (row.attribute, row.text);
        list.addChildElement (e.release());
        juce::OwnedArray<juce::PluginDescription> read;
        addDescriptionsFromReply (&list, file, read);
        EXPECT_EQ (read.size(), row.kept ? 1 : 0) << row.attribute << "=" << row.text;
    }

    // Texts are cut, and a file gets at most 64 descriptions, the first ones.
    juce::XmlElement list ("LIST");
    // Each character takes two bytes, so a cut made by bytes would leave a different length than
    // one made by characters.
    const auto longText = juce::String::repeatedString ("\xc3\xa9", 300000);
    for (int i = 0; i < 100; ++i)
        list.addChildElement (describedAs (file, [&] (auto& d)
                                           {
                                               // The leading index shows which descriptions
                                               // survive: entry 63 starting with "63" means the
                                               // first 64 were kept in order.
                                               d.name = juce::String (i) + juce::String::fromUTF8 (longText.toRawUTF8());
                                               d.manufacturerName = d.category = d.descriptiveName = d.version = d.name;
                                           }).release());
    juce::OwnedArray<juce::PluginDescription> read;
    addDescriptionsFromReply (&list, file, read);
    // Stops the test here if the count is wrong, since entry 63 is read next.
    ASSERT_EQ (read.size(), maxScanDescriptions);
    EXPECT_TRUE (read[0]->name.startsWith ("0"));
    EXPECT_TRUE (read[63]->name.startsWith ("63"));
    for (const auto* text : { &read[5]->name, &read[5]->manufacturerName, &read[5]->category, &read[5]->descriptiveName,
                              &read[5]->version })
        EXPECT_EQ (text->length(), maxScanTextLength);
}

TEST (ScanProtocol, AReplyLargerThanTheLimitCountsAsNoXml)
{
    // The name alone fills the limit, and the number and tags take it over. The XML is well
    // formed, so its size is the only reason to refuse it.
    EXPECT_EQ (readScanReply (join ({ text ("1"), bytes ({ 0 }), text ("<LIST><PLUGIN name=\""),
                                      text (juce::String::repeatedString ("a", (int) maxScanReplyBytes)), text ("\"/></LIST>") })),
               nullptr);
    EXPECT_EQ (readScanReply ({}), nullptr);

    // Bytes that are no UTF-8 are made well-formed before the XML is read.
    const auto odd = readScanReply (join ({ text ("1"), bytes ({ 0 }), text ("<LIST><PLUGIN name=\""), bytes ({ 0xff }), text ("\"/></LIST>") }));
    ASSERT_NE (odd, nullptr);
    // The byte ff cannot occur in UTF-8; it becomes one replacement character, U+FFFD, and the
    // rest of the reply stays readable.
    EXPECT_EQ (odd->getChildElement (0)->getStringAttribute ("name"), juce::String::charToString (0xfffd));
}

} // namespace
