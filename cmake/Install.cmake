# What a user installs (cmake --install, scripts/package.sh): the product
# and its installer at the top with the install guide, the licence and the
# notices; the support libraries and fonts, which a host normally has in
# its shared folder, in the optional folder, laid out as in that folder.
if(NOT WIN32)
    return()
endif()

set(DUMMY_OPTIONAL "Optional shared files")
install(FILES $<TARGET_FILE:Dummy_x64> $<TARGET_FILE:Dummy_x64_Setup> DESTINATION .)
install(FILES $<TARGET_FILE:dsp_ippv2_x64> $<TARGET_FILE:RovizOdovEzuza_x64> DESTINATION "${DUMMY_OPTIONAL}")
install(FILES ${DUMMY_GLYPH_FONT_DIR}/KVCursors.kvfont ${DUMMY_GLYPH_FONT_DIR}/KVGlyphsEx.kvfont
              /usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf
              /usr/share/fonts/truetype/open-sans/OpenSans-CondLight.ttf
        DESTINATION "${DUMMY_OPTIONAL}/Artwork/Fonts")

# Plain text for Windows: CRLF line ends, the version filled in.
foreach(text LICENSE.txt THIRD-PARTY-NOTICES.txt docs/INSTALL.txt)
    get_filename_component(name ${text} NAME)
    configure_file(${PROJECT_SOURCE_DIR}/${text} ${CMAKE_BINARY_DIR}/package-text/${name} @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/package-text/${name} DESTINATION .)
endforeach()
