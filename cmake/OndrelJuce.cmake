# JUCE, compiled once into two static libraries:
#   ondrel_juce_audio  the modules without windows (ONDREL_JUCE_AUDIO_MODULES): core, events,
#                      data structures, audio basics, audio formats, DSP, audio devices.
#                      The headless libraries link only this one, so a window class in one
#                      of their sources is neither declared nor linked.
#   ondrel_juce_gui    the modules of windows (ONDREL_JUCE_WINDOW_MODULES): graphics, GUI
#                      basics, GUI extra, plug-in hosting (audio processors, which needs GUI
#                      extra) and audio utils, over ondrel_juce_audio, which it links.
#
# Each module's sources are compiled in one of the two and nowhere else. Consumers get the
# include folders and definitions through the libraries' interfaces: those of their own
# modules only (JUCE_MODULE_AVAILABLE_*), so a headless library's headers see no window
# module even where JUCE's headers include one when it is available. Debian's JUCE ships
# without the bundled codecs, so FLAC, Ogg Vorbis, PNG, JPEG and zlib come from the system
# through pkg-config.

set(ONDREL_JUCE_AUDIO_MODULES
    juce_core juce_events juce_data_structures juce_audio_basics juce_audio_formats juce_dsp juce_audio_devices)
set(ONDREL_JUCE_WINDOW_MODULES
    juce_graphics juce_gui_basics juce_gui_extra juce_audio_processors juce_audio_utils)

pkg_check_modules(ONDREL_SYSLIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg zlib alsa libcurl)
pkg_check_modules(ONDREL_GUILIBS REQUIRED IMPORTED_TARGET
    libpng libjpeg freetype2 x11 xext xinerama xrandr xcursor)

# No sources of their own: the modules' sources are added below.
add_library(ondrel_juce_audio STATIC)
add_library(ondrel_juce_gui STATIC)

# Given to both libraries (ondrel_juce_gui through its link) and to everything that links one.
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

target_compile_definitions(ondrel_juce_audio PUBLIC ${ONDREL_JUCE_DEFINITIONS})

# The audio modules depend only on each other: linked, they bring exactly their own sources.
list(TRANSFORM ONDREL_JUCE_AUDIO_MODULES PREPEND juce:: OUTPUT_VARIABLE _ondrel_juce_audio_targets)
target_link_libraries(ondrel_juce_audio
    PRIVATE
        ${_ondrel_juce_audio_targets}
    PUBLIC
        PkgConfig::ONDREL_SYSLIBS
        ${CMAKE_DL_LIBS}
        pthread
        rt)

# A window module's target would bring the sources of the audio modules it depends on as
# well: ondrel_juce_gui takes each one's own sources and its include folders and definitions
# (those of the modules it depends on included), and links what they need itself.
foreach(module IN LISTS ONDREL_JUCE_WINDOW_MODULES)
    get_target_property(_ondrel_module_sources ${module} INTERFACE_JUCE_MODULE_SOURCES)
    target_sources(ondrel_juce_gui PRIVATE ${_ondrel_module_sources})
    target_include_directories(ondrel_juce_gui PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(ondrel_juce_gui PRIVATE $<TARGET_PROPERTY:${module},INTERFACE_COMPILE_DEFINITIONS>)
endforeach()
target_link_libraries(ondrel_juce_gui PUBLIC ondrel_juce_audio PkgConfig::ONDREL_GUILIBS)

# The modules' include folders and their JUCE_MODULE_AVAILABLE_* definitions, for
# everything that includes a module header. JUCE's CMake support defines NDEBUG for every
# module compile outside a Debug build: it stays on JUCE's own sources and is kept off the
# interface, so that an assert() in the project's own code fires. JUCE's headers do not
# read it on Linux (only _DEBUG, which a Debug build defines on both sides alike).
foreach(lib ondrel_juce_audio ondrel_juce_gui)
    target_include_directories(${lib} SYSTEM INTERFACE $<TARGET_PROPERTY:${lib},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${lib} INTERFACE
        "$<FILTER:$<TARGET_PROPERTY:${lib},COMPILE_DEFINITIONS>,EXCLUDE,^NDEBUG(=|$)>")
    set_target_properties(${lib} PROPERTIES UNITY_BUILD OFF)
endforeach()
