# The channel icon set: the picture sheet painted at build time from the drawings in
# resources/icons by ondrel_iconsheet, and the drawing tables and sheet embedded in the
# strip library.
set(_ondrel_icons "${PROJECT_SOURCE_DIR}/resources/icons")
set(_ondrel_icons_out "${CMAKE_CURRENT_BINARY_DIR}/icons")

add_executable(ondrel_iconsheet "${_ondrel_icons}/IconSheetTool.cpp")
target_link_libraries(ondrel_iconsheet PRIVATE ondrel_juce)
target_compile_options(ondrel_iconsheet PRIVATE ${ONDREL_WARNINGS})
target_precompile_headers(ondrel_iconsheet REUSE_FROM ondrel_pch)

# The program's embedded resource table holds the same sheet as "icons_sheet.png".
set(ONDREL_ICON_SHEET "${_ondrel_icons_out}/icons_sheet.png" CACHE INTERNAL "The painted channel icon sheet")
add_custom_command(
    OUTPUT "${_ondrel_icons_out}/icons_sheet.png"
    COMMAND ondrel_iconsheet "${_ondrel_icons}/line-icons.txt" "${_ondrel_icons}/sheet-pictures.txt"
            "${_ondrel_icons_out}/icons_sheet.png"
    DEPENDS ondrel_iconsheet "${_ondrel_icons}/line-icons.txt" "${_ondrel_icons}/sheet-pictures.txt"
    COMMENT "Painting the channel icon sheet"
    VERBATIM)

set(_ondrel_icon_sources "")
foreach(_pair "${_ondrel_icons}/line-icons.txt=channelIconLines"
              "${_ondrel_icons}/filled-icons.txt=channelIconFills"
              "${_ondrel_icons}/sheet-pictures.txt=channelIconPictures"
              "${_ondrel_icons_out}/icons_sheet.png=channelIconSheet")
    string(REPLACE "=" ";" _pair "${_pair}")
    list(GET _pair 0 _input)
    list(GET _pair 1 _symbol)
    add_custom_command(
        OUTPUT "${_ondrel_icons_out}/${_symbol}.cpp"
        COMMAND "${CMAKE_COMMAND}" "-DINPUT=${_input}" "-DSYMBOL=${_symbol}" "-DOUTPUT=${_ondrel_icons_out}/${_symbol}.cpp"
                -P "${PROJECT_SOURCE_DIR}/cmake/OndrelEmbedResource.cmake"
        DEPENDS "${_input}" "${PROJECT_SOURCE_DIR}/cmake/OndrelEmbedResource.cmake"
        COMMENT "Embedding ${_symbol}"
        VERBATIM)
    list(APPEND _ondrel_icon_sources "${_ondrel_icons_out}/${_symbol}.cpp")
endforeach()

ondrel_sources(strip
    ChannelIcons.cpp
    IconPicker.cpp
    ${_ondrel_icon_sources})
