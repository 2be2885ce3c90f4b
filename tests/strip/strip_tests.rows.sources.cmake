# The strip's linked insert parameters, routing controls and accessible titles.
ondrel_sources(strip_tests
    AccessibleTitlesTest.cpp
    LinkedInsertParamsTest.cpp
    PresetPopupTest.cpp
    RoutingControlsTest.cpp)
