#include "plugins/ScanProtocol.h"

#include "ScanBytes.h"

#include <gtest/gtest.h>

namespace
{
using namespace ondrel;
using namespace ondrel::test;

juce::MemoryBlock bytes (std::initializer_list<int> values)
{
    juce::MemoryBlock block;
    for (auto v : values)
        block.append (&v, 1);
    return block;
}

TEST (ScanProtocol, ARequestIsTwoZeroTerminatedTexts)
{
    const auto path = juce::String::fromUTF8 ("/home/me/.vst3/Gr\xc3\xbcn Hall.vst3");
    const auto block = makeScanRequest ("VST3", path);
    ASSERT_EQ (block.getSize(), 4 + 1 + path.getNumBytesAsUTF8() + 1);
    EXPECT_EQ (static_cast<const char*> (block.getData())[4], 0);
    EXPECT_EQ (static_cast<const char*> (block.getData())[block.getSize() - 1], 0);

    const auto request = readScanRequest (block);
    ASSERT_TRUE (request.has_value());
    EXPECT_EQ (request->formatName, "VST3");
    EXPECT_EQ (request->fileOrIdentifier, path);
}

TEST (ScanProtocol, MalformedRequestsAreRefused)
{
    auto withTrailing = makeScanRequest ("VST3", "/a.vst3");
    withTrailing.append ("x", 1);

    struct Row { const char* what; juce::MemoryBlock block; };
    const Row rows[] = {
        { "empty", {} },
        { "no zero byte", text ("VST3/a.vst3") },
        { "one zero byte", join ({ text ("VST3"), bytes ({ 0 }), text ("/a.vst3") }) },
        { "bytes that are not UTF-8", join ({ text ("VST3"), bytes ({ 0, '/', 0xc3, 0x28, 0 }) }) },
        { "a cut-off character in the format", join ({ bytes ({ 'V', 0xe2, 0x82, 0 }), text ("/a.vst3"), bytes ({ 0 }) }) },
        { "format AudioUnit", makeScanRequest ("AudioUnit", "/a.vst3") },
        { "no format", makeScanRequest ("", "/a.vst3") },
        { "a relative path", makeScanRequest ("VST3", "a.vst3") },
        { "no path", makeScanRequest ("VST3", "") },
        { "bytes after the second zero", withTrailing },
        { "three texts", join ({ makeScanRequest ("VST3", "/a.vst3"), text ("/b"), bytes ({ 0 }) }) },
    };
    for (const auto& row : rows)
        EXPECT_FALSE (readScanRequest (row.block).has_value()) << row.what;
}

TEST (ScanProtocol, AReplyIsAListOfDescriptionsInTheDefaultTextFormat)
{
    juce::OwnedArray<juce::PluginDescription> found;
    for (auto name : { "One", "Two" })
    {
        auto* d = found.add (new juce::PluginDescription());
        d->name = name;
        d->pluginFormatName = "VST3";
        d->fileOrIdentifier = "/x/" + juce::String (name) + ".vst3";
        d->uniqueId = 7;
        d->isInstrument = juce::String (name) == "Two";
    }

    const auto reply = makeScanReply (found);
    const auto replyText = juce::String::fromUTF8 ((const char*) reply.getData(), (int) reply.getSize());
    EXPECT_TRUE (replyText.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));
    EXPECT_NE (static_cast<const char*> (reply.getData())[reply.getSize() - 1], 0);

    const auto root = readScanReply (reply);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("LIST"));

    juce::OwnedArray<juce::PluginDescription> read;
    addDescriptionsFromReply (root.get(), read);
    ASSERT_EQ (read.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (read[i]->createXml()->isEquivalentTo (found[i]->createXml().get(), false)) << i;

    const auto empty = readScanReply (makeScanReply ({}));
    ASSERT_NE (empty, nullptr);
    EXPECT_TRUE (empty->hasTagName ("LIST"));
    EXPECT_EQ (empty->getNumChildElements(), 0);
}

TEST (ScanProtocol, OnlyPlugInChildrenOfAListRootAreRead)
{
    struct Row { const char* what; const char* xml; int descriptions; };
    const Row rows[] = {
        { "other children skipped", "<LIST><PLUGIN name=\"A\"/><SHELL cmd=\"x\"/><PLUGIN name=\"B\"/></LIST>", 2 },
        { "another root", "<KNOWNPLUGINS><PLUGIN name=\"A\"/></KNOWNPLUGINS>", 0 },
        { "not XML", "LIST", 0 },
        { "cut off", "<LIST><PLUGIN name=\"A\"", 0 },
    };
    for (const auto& row : rows)
    {
        juce::OwnedArray<juce::PluginDescription> read;
        addDescriptionsFromReply (readScanReply (text (row.xml)).get(), read);
        EXPECT_EQ (read.size(), row.descriptions) << row.what;
    }
}

TEST (ScanProtocol, AReplyLargerThanTheLimitCountsAsNoXml)
{
    juce::String big ("<LIST><PLUGIN name=\"");
    big << juce::String::repeatedString ("a", (int) maxScanReplyBytes) << "\"/></LIST>";
    EXPECT_EQ (readScanReply (text (big)), nullptr);
    EXPECT_EQ (readScanReply ({}), nullptr);

    // Bytes that are no UTF-8 are made well-formed before the XML is read.
    const auto odd = readScanReply (join ({ text ("<LIST><PLUGIN name=\""), bytes ({ 0xff }), text ("\"/></LIST>") }));
    ASSERT_NE (odd, nullptr);
    EXPECT_EQ (odd->getChildElement (0)->getStringAttribute ("name"), juce::String::charToString (0xfffd));
}

} // namespace
