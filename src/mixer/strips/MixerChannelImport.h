#pragma once

#include <map>
#include <utility>

namespace ondrel
{

class InsertEffect;

/** The key sources of an effect on an imported channel: the effect's own stored ids go
    through remapImportedKeySource; a key parameter that named a channel follows it (0, or
    the parameter's minimum, when it did not come along); extra key sources in use follow
    it or become unused (-1). An effect without a key parameter keeps its extra sources. */
void remapImportedEffectKeySources (InsertEffect& effect, const std::map<std::pair<int, int>, int>& imported);

} // namespace ondrel
