// Makes the program's binary content at build time, so that the repository holds only
// the recipe: the splash logo, the neutral ASIO badge, the start-up chime and the two
// user manuals (PDF, from their plain-text sources). The channel icon sheet is painted
// by resources/icons/IconSheetTool.cpp.
//
//   ondrel_resgen <output folder> <manual-en.txt> <manual-id.txt>
//
// Every output is deterministic (no dates, no random numbers), so rebuilds give the
// same bytes.

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <iostream>

namespace
{
using namespace juce;

constexpr float twoPi = MathConstants<float>::twoPi;

bool writePng (const Image& image, const File& file)
{
    file.deleteFile();
    FileOutputStream out (file);

    if (! out.openedOk())
        return false;

    PNGImageFormat png;
    return png.writeImageToStream (image, out);
}

//==============================================================================
// Logo: a round badge of fader caps that form a wave, and the name beneath it.
Image drawLogo()
{
    constexpr int size = 512;
    Image image (Image::ARGB, size, size, true);
    Graphics g (image);

    const Point<float> centre (256.0f, 196.0f);
    const float radius = 168.0f;

    // Soft glow behind the badge.
    for (int i = 12; i > 0; --i)
    {
        g.setColour (Colour (0xff35c6b4).withAlpha (0.012f * (float) (13 - i)));
        g.fillEllipse (Rectangle<float> (radius * 2 + (float) i * 5, radius * 2 + (float) i * 5).withCentre (centre));
    }

    ColourGradient badge (Colour (0xff2fb3a7), centre.x - radius, centre.y - radius,
                          Colour (0xff5b4bd6), centre.x + radius, centre.y + radius, false);
    badge.addColour (0.55, Colour (0xff3a7fc8));
    g.setGradientFill (badge);
    g.fillEllipse (Rectangle<float> (radius * 2, radius * 2).withCentre (centre));

    g.setColour (Colours::white.withAlpha (0.22f));
    g.drawEllipse (Rectangle<float> (radius * 2 - 18, radius * 2 - 18).withCentre (centre), 3.0f);

    // Five fader slots with caps along one period of a sine.
    const int faders = 5;
    const float slotTop = centre.y - 92.0f, slotBottom = centre.y + 92.0f;
    for (int i = 0; i < faders; ++i)
    {
        const float x = centre.x + ((float) i - 2.0f) * 46.0f;
        g.setColour (Colour (0xff14161c).withAlpha (0.55f));
        g.fillRoundedRectangle (x - 5.0f, slotTop, 10.0f, slotBottom - slotTop, 5.0f);

        const float phase = (float) i / (float) (faders - 1);
        const float capY = centre.y - 62.0f * std::sin (phase * twoPi);
        Rectangle<float> cap (34.0f, 20.0f);
        cap.setCentre (x, capY);
        g.setColour (Colour (0xfff4f6fb));
        g.fillRoundedRectangle (cap, 5.0f);
        g.setColour (Colour (0xff2a2d36));
        g.fillRect (cap.withSizeKeepingCentre (24.0f, 2.5f));
    }

    // The wave through the caps.
    Path wave;
    for (int px = 0; px <= 184; ++px)
    {
        const float x = centre.x - 92.0f + (float) px;
        const float y = centre.y - 62.0f * std::sin ((float) px / 184.0f * twoPi);
        if (px == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    g.setColour (Colour (0xffffd36b).withAlpha (0.85f));
    g.strokePath (wave, PathStrokeType (4.0f, PathStrokeType::curved, PathStrokeType::rounded));

    // Name and line beneath the badge.
    g.setColour (Colour (0xffe6e9f0));
    g.setFont (Font (66.0f, Font::bold));
    g.drawText ("ONDREL QUEN", Rectangle<int> (0, 388, size, 74), Justification::centred, false);
    g.setColour (Colour (0xff8fb4e8));
    g.setFont (Font (24.0f, Font::plain));
    g.drawText ("L I V E   M I X E R", Rectangle<int> (0, 458, size, 32), Justification::centred, false);
    return image;
}

//==============================================================================
// The badge that a build with the ASIO device type shows beside the logo: neutral
// bars only, no lettering.
Image drawAsioBadge()
{
    Image image (Image::ARGB, 192, 96, true);
    Graphics g (image);
    g.setColour (Colour (0xff9aa0ad));
    g.drawRoundedRectangle (Rectangle<float> (4, 4, 184, 88), 14, 4);
    for (int i = 0; i < 3; ++i)
        g.fillRoundedRectangle (32.0f, 26.0f + (float) i * 16.0f, 128.0f - (float) i * 28.0f, 8.0f, 4.0f);
    return image;
}

//==============================================================================
// The start-up chime: four bell notes rising through a major chord over a soft pad,
// 44.1 kHz, 24 bit, stereo, 2.8 s.
bool writeChime (const File& file)
{
    constexpr double rate = 44100.0;
    constexpr int frames = (int) (rate * 2.8);
    AudioBuffer<float> buffer (2, frames);
    buffer.clear();

    struct Note { double start, frequency, pan; };
    const Note notes[] = { { 0.00, 783.99, -0.45 }, { 0.16, 987.77, 0.45 }, { 0.32, 1174.66, -0.2 }, { 0.50, 1567.98, 0.2 } };
    const double partials[][3] = { { 1.0, 1.0, 1.0 }, { 2.0, 0.32, 1.8 }, { 2.76, 0.16, 2.6 }, { 5.4, 0.05, 4.0 } };

    for (const auto& note : notes)
    {
        const int first = (int) (note.start * rate);
        const float left = (float) std::sqrt (0.5 * (1.0 - note.pan)), right = (float) std::sqrt (0.5 * (1.0 + note.pan));

        for (int n = first; n < frames; ++n)
        {
            const double t = (double) (n - first) / rate;
            const double attack = std::min (1.0, t / 0.004);
            double s = 0.0;
            for (const auto& p : partials)
                s += p[1] * std::exp (-t * 1.4 * p[2]) * std::sin (2.0 * MathConstants<double>::pi * note.frequency * p[0] * t);
            const auto v = (float) (attack * s);
            buffer.addSample (0, n, v * left);
            buffer.addSample (1, n, v * right);
        }
    }

    // A quiet pad an octave below the first note that swells and fades.
    for (int n = 0; n < frames; ++n)
    {
        const double t = (double) n / rate;
        const double env = std::sin (MathConstants<double>::pi * std::min (1.0, t / 2.8));
        const double pad = 0.18 * env * env * (std::sin (2.0 * MathConstants<double>::pi * 392.0 * t)
                                               + 0.5 * std::sin (2.0 * MathConstants<double>::pi * 587.33 * t));
        buffer.addSample (0, n, (float) (pad * (1.0 + 0.05 * std::sin (t * 3.1))));
        buffer.addSample (1, n, (float) (pad * (1.0 + 0.05 * std::cos (t * 2.7))));
    }

    // Fade the last 0.4 s to silence and bring the peak to -6 dBFS.
    const int fade = (int) (0.4 * rate);
    for (int n = frames - fade; n < frames; ++n)
    {
        const float gain = (float) (frames - n) / (float) fade;
        buffer.applyGain (n, 1, gain * gain);
    }
    const float peak = buffer.getMagnitude (0, frames);
    if (peak > 0.0f)
        buffer.applyGain (0.5f / peak);

    file.deleteFile();
    auto stream = std::make_unique<FileOutputStream> (file);
    if (! stream->openedOk())
        return false;

    WavAudioFormat wav;
    std::unique_ptr<AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    return writer->writeFromAudioSampleBuffer (buffer, 0, frames);
}

//==============================================================================
// A small PDF writer: A4 pages, the standard Helvetica faces, text laid out from a
// plain-text source where "# " starts the title, "## " a heading, "- " a list item and a
// blank line ends a paragraph.
class PdfManual
{
public:
    explicit PdfManual (String titleText) : title (std::move (titleText)) {}

    void build (const StringArray& source)
    {
        String paragraph;
        const auto flush = [&]
        {
            if (paragraph.isNotEmpty())
                addWrapped (paragraph, 11.0f, false, 0.0f, 15.0f);
            paragraph.clear();
        };

        for (auto line : source)
        {
            line = line.trimEnd();
            if (line.startsWith ("# "))
            {
                flush();
                title = line.substring (2);
                addWrapped (title, 22.0f, true, 0.0f, 30.0f);
                y -= 8.0f;
            }
            else if (line.startsWith ("## "))
            {
                flush();
                y -= 8.0f;
                addWrapped (line.substring (3), 14.0f, true, 0.0f, 20.0f);
            }
            else if (line.startsWith ("- "))
            {
                flush();
                addWrapped (line.substring (2), 11.0f, false, 14.0f, 15.0f, true);
            }
            else if (line.isEmpty())
            {
                flush();
                y -= 6.0f;
            }
            else
            {
                paragraph << (paragraph.isEmpty() ? "" : " ") << line;
            }
        }
        flush();
    }

    MemoryBlock render() const
    {
        MemoryOutputStream out;
        Array<int64> offsets;
        const auto object = [&] (const String& body)
        {
            offsets.add ((int64) out.getPosition());
            out << String (offsets.size()) << " 0 obj\n" << body << "\nendobj\n";
        };

        out << "%PDF-1.4\n";
        const int firstPage = 5;
        String kids;
        for (int i = 0; i < pages.size(); ++i)
            kids << String (firstPage + 2 * i) << " 0 R ";

        object ("<< /Type /Catalog /Pages 2 0 R >>");
        object ("<< /Type /Pages /Kids [" + kids.trimEnd() + "] /Count " + String (pages.size()) + " >>");
        object ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
        object ("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");

        for (int i = 0; i < pages.size(); ++i)
        {
            object ("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents "
                    + String (firstPage + 2 * i + 1) + " 0 R >>");
            const auto& content = pages.getReference (i);
            object ("<< /Length " + String ((int) content.getNumBytesAsUTF8()) + " >>\nstream\n" + content + "\nendstream");
        }

        object ("<< /Title (" + escape (title) + ") /Creator (Ondrel Quen) >>");
        const auto infoObject = offsets.size();

        const auto xref = (int64) out.getPosition();
        out << "xref\n0 " << String (offsets.size() + 1) << "\n0000000000 65535 f \n";
        for (auto offset : offsets)
            out << String (offset).paddedLeft ('0', 10) << " 00000 n \n";
        out << "trailer\n<< /Size " << String (offsets.size() + 1) << " /Root 1 0 R /Info " << String (infoObject)
            << " 0 R >>\nstartxref\n" << String (xref) << "\n%%EOF\n";
        return out.getMemoryBlock();
    }

private:
    static constexpr float pageWidth = 595.0f, pageHeight = 842.0f, margin = 64.0f;

    static String escape (const String& text)
    {
        return text.replace ("\\", "\\\\").replace ("(", "\\(").replace (")", "\\)");
    }

    // Helvetica is about half an em wide on average; a little more keeps lines inside.
    static int charsPerLine (float size, bool bold, float indent)
    {
        return (int) ((pageWidth - 2.0f * margin - indent) / (size * (bold ? 0.58f : 0.53f)));
    }

    void addWrapped (const String& text, float size, bool bold, float indent, float leading, bool bullet = false)
    {
        const int limit = charsPerLine (size, bold, indent);
        StringArray words;
        words.addTokens (text, " ", {});
        words.removeEmptyStrings();

        String line;
        bool firstLine = true;
        const auto emit = [&]
        {
            addLine (line, size, bold, indent, leading, bullet && firstLine);
            firstLine = false;
            line.clear();
        };

        for (const auto& word : words)
        {
            if (line.isNotEmpty() && line.length() + 1 + word.length() > limit)
                emit();
            line << (line.isEmpty() ? "" : " ") << word;
        }
        if (line.isNotEmpty())
            emit();
    }

    void addLine (const String& text, float size, bool bold, float indent, float leading, bool bullet)
    {
        if (pages.isEmpty() || y - leading < margin)
        {
            pages.add ({});
            y = pageHeight - margin;
            const String footer = title + "  -  " + String (pages.size());
            pages.getReference (pages.size() - 1)
                << "BT /F1 9 Tf 0.45 g " << String (margin) << " 36 Td (" << escape (footer) << ") Tj ET\n";
        }

        y -= leading;
        auto& page = pages.getReference (pages.size() - 1);
        if (bullet)
            page << "BT /F1 " << String (size) << " Tf 0 g " << String (margin + indent - 10.0f) << " " << String (y) << " Td (-) Tj ET\n";
        page << "BT /" << (bold ? "F2 " : "F1 ") << String (size) << " Tf 0 g " << String (margin + indent) << " " << String (y)
             << " Td (" << escape (text) << ") Tj ET\n";
    }

    String title;
    Array<String> pages;
    float y = 0.0f;
};

bool writeManual (const File& source, const File& target)
{
    StringArray lines;
    source.readLines (lines);
    if (lines.isEmpty())
        return false;

    PdfManual manual ("Ondrel Quen");
    manual.build (lines);
    const auto bytes = manual.render();
    return target.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: ondrel_resgen <output folder> <manual-en.txt> <manual-id.txt>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    out.createDirectory();

    bool ok = writePng (drawLogo(), out.getChildFile ("logo.png"));
    ok = writePng (drawAsioBadge(), out.getChildFile ("asio_logo.png")) && ok;
    ok = writeChime (out.getChildFile ("startup.wav")) && ok;
    ok = writeManual (juce::File (argv[2]), out.getChildFile ("Ondrel-Manual-en.pdf")) && ok;
    ok = writeManual (juce::File (argv[3]), out.getChildFile ("Ondrel-Manual-id.pdf")) && ok;

    if (! ok)
        std::cerr << "ondrel_resgen: a resource could not be written\n";
    return ok ? 0 : 1;
}
