#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace ondrel
{

//==============================================================================
/*  The user manual handed to the desktop's PDF viewer. It is written into a folder of
    this user's own (mode 0700), never into a shared temporary folder, so no other user
    can plant or swap the file that gets opened. An existing file is used only when its
    whole content equals the program's copy; anything else is replaced atomically (a
    hidden file next to it, renamed over it). A link, at the file's name or as the folder
    itself, is refused and left alone. Any thread; blocks for the file access.
*/

/** What placing the manual did: the file to open (empty when refused or failed),
    whether it was written now, and an error text otherwise. */
struct ManualPlacement
{
    juce::File file;
    bool written = false;
    juce::String error;
};

/** The manual's file name: "Ondrel-Manual-id.pdf" for language 1, else "Ondrel-Manual-en.pdf". */
juce::String manualFileName (int language);

/** $XDG_RUNTIME_DIR/OndrelQuen when that variable names an absolute folder, else
    the program data folder's "Manual". Creates nothing. */
juce::File privateManualFolder();

/** Makes `folder` (mode 0700, links refused) and leaves `folder/fileName` holding exactly
    the `size` bytes at `data`. */
ManualPlacement placeManualFile (const juce::File& folder, const juce::String& fileName, const void* data,
                                 std::size_t size);

} // namespace ondrel
