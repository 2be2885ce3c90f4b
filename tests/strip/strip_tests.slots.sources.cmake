# The insert rows' callbacks and the operations over several slots.
ondrel_sources(strip_tests
    InsertRowCallbacksTest.cpp
    SlotTogglesTest.cpp)
