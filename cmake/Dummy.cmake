# Each source folder names its files with these; the top level builds the
# libraries from them once every folder has been read.
#   dummy_portable_sources(files...)  code that needs no Windows API: both targets
#   dummy_windows_sources(files...)   code that talks to Win32: the Windows target only
function(dummy_portable_sources)
    foreach(f IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY DUMMY_PORTABLE_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
endfunction()

function(dummy_windows_sources)
    foreach(f IN LISTS ARGN)
        set_property(GLOBAL APPEND PROPERTY DUMMY_WINDOWS_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
endfunction()
