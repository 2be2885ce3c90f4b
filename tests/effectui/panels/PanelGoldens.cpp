// The golden images of tests/effectui/panels/golden, compiled in by the tests' CMakeLists.txt.
#include "PanelTestSupport.h"

namespace ondrel::test
{

namespace
{
#include "PanelGoldens.inc"
} // namespace

const std::vector<PanelGolden>& panelGoldens()
{
    static const std::vector<PanelGolden> all = []
    {
        std::vector<PanelGolden> rows;

        for (const auto& row : panelGoldenRows)
            if (row.name != nullptr)
                rows.push_back (row);

        return rows;
    }();

    return all;
}

} // namespace ondrel::test
