#include "strip/ChannelStrip.h"

namespace ondrel
{

// The least body of an operation the engine push runs whose area is not built yet: the
// linked insert parameters. Its area replaces the line here.

void ChannelStrip::syncLinkedInsertParams() {}

} // namespace ondrel
