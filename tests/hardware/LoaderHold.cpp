// A library whose loading waits for the test: its constructor, which the dynamic loader
// runs holding its lock, says it has begun on the descriptor ONDREL_TEST_LOADER_BEGUN_FD
// and then waits for one byte on ONDREL_TEST_LOADER_HOLD_FD. Without the variables it
// loads at once.
#include <cstdlib>
#include <unistd.h>

namespace
{
int descriptorIn (const char* variable)
{
    const char* text = std::getenv (variable);
    if (text == nullptr)
        return -1;

    char* end = nullptr;
    const long fd = std::strtol (text, &end, 10);
    return end != text && *end == '\0' && fd >= 0 && fd < 4096 ? (int) fd : -1;
}

__attribute__ ((constructor)) void waitForTheTest()
{
    const int begun = descriptorIn ("ONDREL_TEST_LOADER_BEGUN_FD");
    const int hold = descriptorIn ("ONDREL_TEST_LOADER_HOLD_FD");
    char byte = 'b';

    if (begun >= 0)
        (void) ::write (begun, &byte, 1);
    if (hold >= 0)
        (void) ::read (hold, &byte, 1);
}
} // namespace
