#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ondrel
{

/** The text of the Third-Party Licenses window: the trademark lines and what this build
    links, each section framed by lines of 60 dashes. Not translated. */
juce::String thirdPartyLicenseText();

/** The read-only editor that shows thirdPartyLicenseText (720 x 480). */
std::unique_ptr<juce::TextEditor> makeThirdPartyLicenseEditor();

/** Opens the Third-Party Licenses window (modal, asynchronous, deleted when closed),
    centred around the component. Message thread. */
void showThirdPartyLicenses (juce::Component* centreAround);

} // namespace ondrel
