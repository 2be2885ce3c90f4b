ondrel_sources(engine_tests EngineReferenceTest.cpp)

# The recorded block-road results (golden/<set-up>.txt) are compiled into the test, so it
# reads no file. Editing or adding one re-runs this step.
file(GLOB _engine_golden_files CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/golden/*.txt")
list(SORT _engine_golden_files)
set(_engine_golden_inc "// Generated from tests/engine/golden: { set-up name, recorded values }.\n")
foreach(file IN LISTS _engine_golden_files)
    get_filename_component(_name "${file}" NAME_WE)
    file(READ "${file}" _text)
    string(APPEND _engine_golden_inc "{ \"${_name}\", R\"golden(${_text})golden\" },\n")
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endforeach()
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/EngineGolden.inc.new" "${_engine_golden_inc}")
configure_file("${CMAKE_CURRENT_BINARY_DIR}/EngineGolden.inc.new" "${CMAKE_CURRENT_BINARY_DIR}/EngineGolden.inc" COPYONLY)
target_include_directories(engine_tests PRIVATE "${CMAKE_CURRENT_BINARY_DIR}")
