/*
 * Assembles the licence text of this build and shows it in a read-only editor inside a dialog. The
 * text is put together section by section from fixed strings, a table of system libraries and
 * parts that depend on how the program was built. The editor takes the finished text once, when it
 * is made, and the dialog then takes ownership of the editor. What a section says is therefore
 * changed in the strings or the table, not in the window code.
 */
#include "ui/ThirdPartyLicenses.h"

#include "platform/capture/AppCapture.h"

namespace ondrel
{
namespace
{
// The leading line break gives a blank line above the frame, provided the section before ended its
// last line. Each section therefore has to end in a line break.
juce::String heading (const char* title)
{
    const auto dashes = juce::String::repeatedString ("-", 60);
    return "\n" + dashes + "\n" + title + "\n" + dashes + "\n\n";
}

// The VST 3 SDK's own LICENSE.txt, as shipped inside JUCE 7.0.5.
const char* const vst3SdkLicense =
R"(//-----------------------------------------------------------------------------
// LICENSE
// (c) 2021, Steinberg Media Technologies GmbH, All Rights Reserved
//-----------------------------------------------------------------------------
This license applies only to files referencing this license,
for other files of the Software Development Kit the respective embedded license text
is applicable. The license can be found at: www.steinberg.net/sdklicenses_vst3

This Software Development Kit is licensed under the terms of the Steinberg VST3 License,
or alternatively under the terms of the General Public License (GPL) Version 3.
You may use the Software Development Kit according to either of these licenses as it is
most appropriate for your project on a case-by-case basis (commercial or not).

a) Proprietary Steinberg VST3 License
The Software Development Kit may not be distributed in parts or its entirety
without prior written agreement by Steinberg Media Technologies GmbH.
The SDK must not be used to re-engineer or manipulate any technology used
in any Steinberg or Third-party application or software module,
unless permitted by law.
Neither the name of the Steinberg Media Technologies GmbH nor the names of its
contributors may be used to endorse or promote products derived from this
software without specific prior written permission.
Before publishing a software under the proprietary license, you need to obtain a copy
of the License Agreement signed by Steinberg Media Technologies GmbH.
The Steinberg VST SDK License Agreement can be found at:
www.steinberg.net/en/company/developers.html

THE SDK IS PROVIDED BY STEINBERG MEDIA TECHNOLOGIES GMBH "AS IS" AND
ANY EXPRESS OR IMPLIED WARRANTIES, INCLUDING, BUT NOT LIMITED TO, THE IMPLIED
WARRANTIES OF MERCHANTABILITY AND FITNESS FOR A PARTICULAR PURPOSE ARE DISCLAIMED.
IN NO EVENT SHALL STEINBERG MEDIA TECHNOLOGIES GMBH BE LIABLE FOR ANY DIRECT,
INDIRECT, INCIDENTAL, SPECIAL, EXEMPLARY, OR CONSEQUENTIAL DAMAGES (INCLUDING,
BUT NOT LIMITED TO, PROCUREMENT OF SUBSTITUTE GOODS OR SERVICES; LOSS OF USE,
DATA, OR PROFITS; OR BUSINESS INTERRUPTION) HOWEVER CAUSED AND ON ANY THEORY OF
LIABILITY, WHETHER IN CONTRACT, STRICT LIABILITY, OR TORT (INCLUDING NEGLIGENCE
OR OTHERWISE) ARISING IN ANY WAY OUT OF THE USE OF THIS SOFTWARE, EVEN IF ADVISED
OF THE POSSIBILITY OF SUCH DAMAGE.

b) General Public License (GPL) Version 3
Details of these licenses can be found at: www.gnu.org/licenses/gpl-3.0.html
//----------------------------------------------------------------------------------
)";

// One row of the table below, printed as a single line by thirdPartyLicenseText.
struct LinkedLibrary
{
    // Both members point at string literals, which live as long as the program, so nothing is
    // copied or freed.
    const char* name;
    const char* licence;
};

// What the build links from the system (cmake/OndrelJuce.cmake), with the licences of
// Debian 12's packages; their full texts are in /usr/share/doc/<package>/copyright.
const LinkedLibrary systemLibraries[] = {
    { "libFLAC (FLAC)", "BSD 3-clause licence, Xiph.Org Foundation" },
    { "libmpg123 (MP3)", "GNU Lesser General Public License 2.1, the mpg123 project" },
    { "FFTW (the analysers' transforms)", "GNU General Public License 2 or later, Matteo Frigo and MIT" },
    { "libogg, libvorbis, libvorbisenc, libvorbisfile (Ogg Vorbis)", "BSD 3-clause licence, Xiph.Org Foundation" },
    { "libpng", "PNG Reference Library License version 2" },
    { "libjpeg-turbo", "IJG licence and BSD 3-clause licence" },
    { "zlib", "zlib licence, Jean-loup Gailly and Mark Adler" },
    { "FreeType", "FreeType License (FTL)" },
    { "libcurl (the update check)", "curl licence, Daniel Stenberg and contributors" },
    { "GnuTLS (through libcurl)", "GNU Lesser General Public License 2.1 or later" },
    { "ALSA library", "GNU Lesser General Public License 2.1 or later" },
    { "JACK", "GNU Lesser General Public License 2.1 or later" },
    { "X11, Xext, Xinerama, Xrandr, Xcursor", "MIT/X11 licence" },
};
} // namespace

// Builds the whole text anew on each call, in the order it is read: trademarks, the SDKs, JUCE,
// the system's libraries, then the pointer to the full texts.
juce::String thirdPartyLicenseText()
{
    juce::String text;
    text << "THIRD-PARTY SOFTWARE AND TRADEMARKS\n\n"
         << "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.\n";
   #if JUCE_ASIO
    // Compiled in under the same condition as the ASIO section further down, so the trademark line
    // and that section appear together or not at all.
    text << "ASIO is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.\n";
   #endif

    // The licence is inserted unchanged as the last piece. It ends in a line break of its own,
    // which the next heading relies on.
    text << heading ("VST 3 SDK")
         << "VST 3 plug-ins are hosted with the VST 3 SDK of Steinberg Media Technologies GmbH that ships\n"
            "inside JUCE 7.0.5. It is used under the licence its own files state: the Steinberg VST3 License,\n"
            "or alternatively the GNU General Public License version 3 (its base/ folder under the\n"
            "BSD 3-clause licence written in those files). Its LICENSE.txt reads:\n\n"
         << vst3SdkLicense;

   #if JUCE_ASIO
    text << heading ("ASIO SDK")
         << "ASIO support is used under the Steinberg ASIO License.\n";
   #endif

    text << heading ("JUCE")
         << "Made with JUCE 7.0.5 - https://juce.com\n\n"
            "JUCE is (c) Raw Material Software Limited. Its juce_core, juce_events, juce_audio_basics and\n"
            "juce_audio_devices modules are licensed under the ISC licence; the other modules under the\n"
            "GNU General Public License version 3 or the JUCE licence.\n";

    text << heading ("LIBRARIES OF THE SYSTEM");

    // A row becomes "name: licence", for example "libpng: PNG Reference Library License version
    // 2". A new row in the table needs no change here.
    for (const auto& library : systemLibraries)
        text << library.name << ": " << library.licence << "\n";

    // Kept out of the table because it applies only to builds with application capture, which is
    // asked through a call and not through the preprocessor.
    if (appcap::buildHasAppCapture())
        text << "libpulse (application capture): GNU Lesser General Public License 2.1 or later\n";

    text << "\nOn Debian the full licence texts are in /usr/share/doc/<package>/copyright.\n";
    return text;
}

// The caller owns the editor until it passes it on, as showThirdPartyLicenses does.
std::unique_ptr<juce::TextEditor> makeThirdPartyLicenseEditor()
{
    auto editor = std::make_unique<juce::TextEditor>();
    // Several lines but no word wrap, so the dashes and the licence's own line breaks keep their
    // layout; lines that are too long are reached by scrolling.
    editor->setMultiLine (true, false);
    editor->setReadOnly (true);
    editor->setCaretVisible (false);
    editor->setScrollbarsShown (true);
    // Font and text colour apply to text added afterwards, so both are set before setText.
    editor->setFont (juce::Font (juce::Font::getDefaultMonospacedFontName(), 12.0f, juce::Font::plain));
    editor->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff333338));
    editor->setColour (juce::TextEditor::textColourId, juce::Colour (0xffd8d8dc));
    editor->setColour (juce::TextEditor::outlineColourId, juce::Colour (0xff151517));
    // The false suppresses the change notification, as nobody edited anything.
    editor->setText (thirdPartyLicenseText(), false);
    // The title is what a screen reader announces for the editor; the dialog has its own title.
    editor->setTitle ("Third-party licenses");
    // The dialog sizes itself around its content, so the editor needs its size before it is
    // launched.
    editor->setSize (720, 480);
    return editor;
}

void showThirdPartyLicenses (juce::Component* centreAround)
{
    juce::DialogWindow::LaunchOptions options;
    // Ownership passes from the unique_ptr to the options and on to the window, which deletes the
    // editor with itself. Using get() here instead of release() would delete it twice.
    options.content.setOwned (makeThirdPartyLicenseEditor().release());
    options.dialogTitle = "Third-Party Licenses";
    options.dialogBackgroundColour = juce::Colour (0xff333338);
    options.componentToCentreAround = centreAround;
    // Escape closes the window even though the read-only editor inside may have the focus.
    options.escapeKeyTriggersCloseButton = true;
    options.useNativeTitleBar = true;
    options.resizable = true;
    // Returns at once while the window stays open, so nothing local to this function may be used
    // by the window later.
    options.launchAsync();
}

} // namespace ondrel
