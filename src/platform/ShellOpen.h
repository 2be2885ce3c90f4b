#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace ondrel
{

//==============================================================================
/**
    Opens folders and web links with the desktop's own handler (`xdg-open`).

    The path or address is always handed over as an argument of its own, never inside a
    shell command line, so no character of a file or plug-in name can change what runs.
    Every "Show in Explorer", "open folder" and web link of the program goes through here.
*/

/** Starts a program from its argument list (program first); true when it started. */
using ShellLauncher = std::function<bool (const juce::StringArray& arguments)>;

/** Opens a folder in the file manager; for a file, its folder. False when it does not
    exist or the handler could not be started. Message thread. */
bool openInFileManager (const juce::File& fileOrFolder);

/** Opens an http, https or mailto address in the desktop's handler. False for any other
    kind of address or when the handler could not be started. Message thread. */
bool openUrl (const juce::URL& url);

/** Opens an existing file with the desktop's program for its kind (a PDF viewer, a text
    editor). False when it is not an existing file or the handler could not be started.
    Message thread. */
bool openDocument (const juce::File& file);

/** Replaces the launcher (tests install a recording one); an empty function puts back
    the real one, which runs the program as a child process. Returns the previous one.
    Message thread. */
ShellLauncher setShellLauncher (ShellLauncher launcher);

} // namespace ondrel
