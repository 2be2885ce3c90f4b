// Paints the picture sheet of the channel icon set from the drawings in this folder:
//
//   ondrel_iconsheet <line-icons.txt> <sheet-pictures.txt> <icons_sheet.png>
//
// Each picture is the named line drawing painted solid: its shapes filled at a third of
// full opacity under a heavier outline, fitted into the square (18, 18, 60, 60) of its
// 96 x 96 cell, ten cells to a row. Only the alpha channel counts; the colour is white.
// The output is deterministic, so rebuilds give the same bytes.

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <map>

namespace
{
using namespace juce;

constexpr int cellSize = 96;
constexpr int columns = 10;
const Rectangle<float> pictureArea (18.0f, 18.0f, 60.0f, 60.0f);

/** The drawing lines of a file: "name|rest" rows, comments and blank lines skipped. */
StringArray drawingRows (const File& file)
{
    StringArray rows;

    for (const auto& line : StringArray::fromLines (file.loadFileAsString()))
        if (line.trim().isNotEmpty() && ! line.trimStart().startsWithChar ('#'))
            rows.add (line);

    return rows;
}

std::unique_ptr<Drawable> pictureDrawable (const String& body, bool mirror)
{
    const auto group = String ("<g fill=\"#fff\" fill-opacity=\"0.35\" stroke=\"#fff\" stroke-width=\"2.1\" "
                               "stroke-linecap=\"round\" stroke-linejoin=\"round\"")
                       + (mirror ? " transform=\"translate(24 0) scale(-1 1)\"" : "") + ">";
    const auto text = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" + group + body + "</g></svg>";

    if (auto xml = parseXML (text))
        return Drawable::createFromSVG (*xml);

    return {};
}

bool writePng (const Image& image, const File& file)
{
    file.deleteFile();
    file.getParentDirectory().createDirectory();
    FileOutputStream out (file);
    return out.openedOk() && PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: ondrel_iconsheet <line-icons.txt> <sheet-pictures.txt> <icons_sheet.png>\n";
        return 2;
    }

    ScopedJuceInitialiser_GUI gui;

    std::map<String, String> lineBodies;
    for (const auto& row : drawingRows (File (argv[1])))
        lineBodies[row.upToFirstOccurrenceOf ("|", false, false)] = row.fromFirstOccurrenceOf ("|", false, false);

    const auto pictures = drawingRows (File (argv[2]));
    const int rows = (pictures.size() + columns - 1) / columns;
    Image sheet (Image::ARGB, cellSize * columns, cellSize * rows, true);
    Graphics g (sheet);
    bool ok = pictures.size() == 69;

    for (int i = 0; i < pictures.size(); ++i)
    {
        StringArray fields;
        fields.addTokens (pictures[i], "|", "");
        const auto source = fields[1].trim();
        const auto found = lineBodies.find (source);

        if (found == lineBodies.end())
        {
            std::cerr << "ondrel_iconsheet: no line drawing named \"" << source << "\"\n";
            ok = false;
            continue;
        }

        auto drawable = pictureDrawable (found->second, fields[2].containsIgnoreCase ("mirror"));
        if (drawable == nullptr)
        {
            std::cerr << "ondrel_iconsheet: the drawing \"" << source << "\" does not parse\n";
            ok = false;
            continue;
        }

        const auto cell = Point<float> ((float) ((i % columns) * cellSize), (float) ((i / columns) * cellSize));
        drawable->drawWithin (g, pictureArea + cell, RectanglePlacement::centred, 1.0f);
    }

    if (! ok || ! writePng (sheet, File (argv[3])))
    {
        std::cerr << "ondrel_iconsheet: the sheet was not written\n";
        return 1;
    }
    return 0;
}
