#include "app/EmbeddedResources.h"

#include <cstring>

// The build turns every resource file into ondrel::embedded::<id>_data / <id>_size and
// writes the table order into EmbeddedResourceList.inc as ONDREL_RESOURCE (id, "file") rows.
namespace ondrel::embedded
{
#define ONDREL_RESOURCE(id, fileName) extern const unsigned char id##_data[]; extern const std::size_t id##_size;
#include "EmbeddedResourceList.inc"
#undef ONDREL_RESOURCE
} // namespace ondrel::embedded

namespace ondrel
{
namespace
{
struct Entry
{
    const char* id;
    const char* fileName;
    const unsigned char* data;
    const std::size_t* size;
    std::uint32_t hash;
};

const Entry entries[] = {
#define ONDREL_RESOURCE(id, fileName) { #id, fileName, embedded::id##_data, &embedded::id##_size, embeddedResourceHash (#id) },
#include "EmbeddedResourceList.inc"
#undef ONDREL_RESOURCE
};

constexpr int numEntries = (int) (sizeof (entries) / sizeof (entries[0]));
} // namespace

int numEmbeddedResources() noexcept
{
    return numEntries;
}

const char* embeddedResourceIdAt (int index) noexcept
{
    return index >= 0 && index < numEntries ? entries[index].id : nullptr;
}

const void* findEmbeddedResource (const char* id, int& size) noexcept
{
    size = 0;

    if (id == nullptr || *id == 0)
        return nullptr;

    // The hash selects the entry; the identifier must then match too, so a different
    // text that happens to share the hash finds nothing.
    const auto hash = embeddedResourceHash (id);

    for (const auto& entry : entries)
    {
        if (entry.hash != hash)
            continue;

        if (std::strcmp (entry.id, id) != 0)
            return nullptr;

        size = (int) *entry.size;
        return entry.data;
    }

    return nullptr;
}

const char* embeddedResourceFileName (const char* id) noexcept
{
    if (id == nullptr)
        return nullptr;

    for (const auto& entry : entries)
        if (std::strcmp (entry.id, id) == 0)
            return entry.fileName;

    return nullptr;
}

} // namespace ondrel
