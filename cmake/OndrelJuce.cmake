# JUCE, compiled once into one static library that every other target links.
#
# The module targets are linked PRIVATE here and nowhere else, so their sources are
# compiled exactly once. Consumers get the include folders and definitions through
# ondrel_juce's interface. Debian's JUCE ships without the bundled codecs, so FLAC,
# Ogg Vorbis, PNG, JPEG and zlib come from the system through pkg-config.

pkg_check_modules(ONDREL_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg libpng libjpeg zlib)
pkg_check_modules(ONDREL_GUILIBS REQUIRED IMPORTED_TARGET
    alsa freetype2 libcurl x11 xext xinerama xrandr xcursor)

add_library(ondrel_juce STATIC "${CMAKE_CURRENT_LIST_DIR}/OndrelJuce.cpp")

set(ONDREL_JUCE_DEFINITIONS
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=1
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=0
    JUCE_ALSA=1
    JUCE_JACK=1
    # Every JACK client of the program carries its name, so that a patchbay restoring
    # connections by client name finds the mixer again after a restart.
    "JUCE_JACK_CLIENT_NAME=\"Ondrel Quen\""
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_VST=0
    JUCE_PLUGINHOST_LADSPA=0
    JUCE_PLUGINHOST_LV2=0
    JUCE_PLUGINHOST_AU=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_USE_FLAC=1
    JUCE_USE_OGGVORBIS=1
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_WINDOWS_MEDIA_FORMAT=0
    JUCE_INCLUDE_FLAC_CODE=0
    JUCE_INCLUDE_OGGVORBIS_CODE=0
    JUCE_INCLUDE_PNGLIB_CODE=0
    JUCE_INCLUDE_JPEGLIB_CODE=0
    JUCE_INCLUDE_ZLIB_CODE=0
    JUCE_LOG_ASSERTIONS=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    # The program runs no modal loops; the tests use runDispatchLoopUntil, which needs this.
    JUCE_MODAL_LOOPS_PERMITTED=1)

target_compile_definitions(ondrel_juce PUBLIC ${ONDREL_JUCE_DEFINITIONS})

target_link_libraries(ondrel_juce
    PRIVATE
        juce::juce_core
        juce::juce_events
        juce::juce_data_structures
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_dsp
    PUBLIC
        PkgConfig::ONDREL_SYSLIBS
        PkgConfig::ONDREL_GUILIBS
        ${CMAKE_DL_LIBS}
        pthread
        rt)

# The modules' include folders and their JUCE_MODULE_AVAILABLE_* definitions, for
# everything that includes a module header.
target_include_directories(ondrel_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:ondrel_juce,INCLUDE_DIRECTORIES>)
target_compile_definitions(ondrel_juce INTERFACE
    $<TARGET_PROPERTY:ondrel_juce,COMPILE_DEFINITIONS>)
set_target_properties(ondrel_juce PROPERTIES UNITY_BUILD OFF)
