#pragma once

#include <cstddef>
#include <cstdint>

namespace ondrel
{

//==============================================================================
/*  The program's built-in content (logo, start-up sound, icon sheet, manuals, channel
    presets, factory effect presets, default project), compiled into the program as
    read-only data. Each resource has an identifier made from its file name: letters,
    digits and underscores stay, spaces and dots become underscores, hyphens are dropped,
    and a leading digit gets an underscore in front ("Stream-2.plist" -> "Stream2_plist",
    "14 - Delay.plist" -> "_14__Delay_plist").
*/

/** The number of embedded resources (48). */
int numEmbeddedResources() noexcept;

/** The identifier of resource `index` (0-based table order), or null outside the table. Any thread. */
const char* embeddedResourceIdAt (int index) noexcept;

/** The hash that selects a resource: h = h * 31 + byte over the identifier's bytes taken as
    signed 8-bit values, in wrapping 32-bit arithmetic. Any thread. */
constexpr std::uint32_t embeddedResourceHash (const char* id) noexcept
{
    std::uint32_t hash = 0;
    for (; id != nullptr && *id != 0; ++id)
        hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) *id;
    return hash;
}

/** The bytes of the resource with this identifier and their count in `size`; null and size 0
    for a null, empty or unknown identifier, including one that only shares a real
    identifier's hash. No allocation; the bytes live as long as the program. Any thread. */
const void* findEmbeddedResource (const char* id, int& size) noexcept;

/** The file name of the resource with this identifier, or null when the identifier is not in
    the table. Any thread. */
const char* embeddedResourceFileName (const char* id) noexcept;

} // namespace ondrel
