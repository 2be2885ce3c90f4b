/*
 * Compares two settings records in two strengths. Both comparisons go through fieldsOf, so a field
 * added to StripSettings takes part in them only once it is listed there. operator== applies the
 * fields' own equality, where 0 equals -0 and a NaN equals nothing, while isIdenticalTo walks the
 * same list through the identical overloads and compares doubles by their bits.
 */
#include "strip/state/StripSettings.h"

#include <cstring>
#include <tuple>
#include <utility>

namespace ondrel
{

namespace
{
    auto fieldsOf (const StripSettings& s)
    {
        return std::tie (s.inputId, s.extraAppHashes, s.extraInputIds, s.appMono, s.inputGain, s.midiPort,
                         s.midiChannel, s.phase, s.hpf, s.hpfSc, s.lpfSc, s.lpf, s.outputId, s.outputExtra,
                         s.panValue, s.panWidth, s.panMode, s.fader, s.meterSrc, s.insertId, s.insertBypassed,
                         s.insertParams, s.insertNp, s.insertPluginState, s.insertPluginName, s.insertPresetName,
                         s.sendId, s.sendLevel, s.sendPre, s.sendMuted);
    }

    // A NaN matches a NaN of the same bit pattern here, so a record holding NaN insert values is
    // still identical to its copy; with == it could not be.
    bool identical (double a, double b) noexcept { return std::memcmp (&a, &b, sizeof (double)) == 0; }

    template <typename T>
    bool identical (const T& a, const T& b) { return a == b; }

    bool identical (const FilterScSettings& a, const FilterScSettings& b) noexcept
    {
        return a.src == b.src && identical (a.amount, b.amount) && identical (a.range, b.range)
            && identical (a.thresh, b.thresh) && identical (a.attack, b.attack) && identical (a.release, b.release);
    }

    // Needs an overload of its own because the general template would use the vector's ==, which
    // takes 0 and -0 as equal.
    template <typename T>
    bool identical (const std::vector<T>& a, const std::vector<T>& b)
    {
        if (a.size() != b.size())
            return false;

        for (std::size_t i = 0; i < a.size(); ++i)
            if (! identical (a[i], b[i]))
                return false;

        return true;
    }

    // After the vectors' one: the parameter lists are arrays of vectors.
    template <typename T, std::size_t n>
    bool identical (const std::array<T, n>& a, const std::array<T, n>& b)
    {
        for (std::size_t i = 0; i < n; ++i)
            if (! identical (a[i], b[i]))
                return false;

        return true;
    }

    template <typename Tuple, std::size_t... i>
    bool identicalFields (const Tuple& a, const Tuple& b, std::index_sequence<i...>)
    {
        return (identical (std::get<i> (a), std::get<i> (b)) && ...);
    }
}

bool StripSettings::operator== (const StripSettings& other) const
{
    return fieldsOf (*this) == fieldsOf (other);
}

bool StripSettings::isIdenticalTo (const StripSettings& other) const
{
    const auto mine = fieldsOf (*this);
    const auto theirs = fieldsOf (other);
    return identicalFields (mine, theirs, std::make_index_sequence<std::tuple_size_v<decltype (mine)>> {});
}

} // namespace ondrel
