/*
 * Sizes and zeroes the ring; a requested length below 1 becomes 1, so current() has a sample to
 * read.
 */
#include "effects/space/RingLine.h"

#include <algorithm>

namespace ondrel
{

void RingLine::setLength (int n)
{
    size = std::max (1, n);
    data.assign ((size_t) size, 0.0f);
    pos = 0;
}

void RingLine::clear() noexcept
{
    clearContents();
    pos = 0;
}

void RingLine::clearContents() noexcept
{
    std::fill (data.begin(), data.end(), 0.0f);
}

} // namespace ondrel
