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

# Instruments a native library for the tests that link it: AddressSanitizer
# and UBSan, failing at the first report.
function(dummy_sanitize target)
    set(flags -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=all)
    target_compile_options(${target} PUBLIC ${flags})
    target_link_options(${target} PUBLIC ${flags})
endfunction()

# Adds libFuzzer's coverage hooks (clang) and the sanitizers to a library
# that fuzz targets link.
function(dummy_fuzz_instrument target)
    target_compile_options(${target} PUBLIC -fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                                            -fno-sanitize-recover=all)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
endfunction()

# A test that fails unless the DLL of target exports exactly the names its
# .def file lists, undecorated (Windows builds).
function(dummy_check_exports target def)
    find_program(DUMMY_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
    add_test(NAME ${target}.ExportsExactlyTheDefNames
        COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${target}> -DOBJDUMP=${DUMMY_OBJDUMP} -DDEF=${def}
                -P ${PROJECT_SOURCE_DIR}/tests/check_exports.cmake)
endfunction()

# A test that fails when the DLL of target imports a library that a clean
# Windows does not have in its system folder (Windows builds).
function(dummy_check_imports target)
    find_program(DUMMY_OBJDUMP NAMES x86_64-w64-mingw32-objdump REQUIRED)
    add_test(NAME ${target}.ImportsOnlySystemLibraries
        COMMAND ${CMAKE_COMMAND} -DDLL=$<TARGET_FILE:${target}> -DOBJDUMP=${DUMMY_OBJDUMP}
                -P ${PROJECT_SOURCE_DIR}/tests/check_imports.cmake)
endfunction()
