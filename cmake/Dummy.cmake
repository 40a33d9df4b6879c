# One static library of a folder's files, with src/ as the include root:
#   dummy_library(<name> SOURCES files... [LINKS libraries...])
# LINKS are the libraries it stands on, along the arrows of cmake/layers.txt;
# they are public, so a program names only the top library it uses.
# Natively with DUMMY_SANITIZE, <name>_checked is the same library built
# with AddressSanitizer and UBSan over the _checked copies of our own
# libraries it links (every name starting with dummy_); otherwise
# <name>_checked is <name>.
function(dummy_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINKS")
    _dummy_library(${name} "" "${ARG_SOURCES}" "${ARG_LINKS}")
    if(WIN32)
        return()
    elseif(DUMMY_SANITIZE)
        _dummy_library(${name}_checked _checked "${ARG_SOURCES}" "${ARG_LINKS}")
        dummy_sanitize(${name}_checked)
    else()
        add_library(${name}_checked ALIAS ${name})
    endif()
endfunction()

function(_dummy_library name suffix sources links)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_compile_options(${name} PRIVATE ${DUMMY_WARNINGS})
    foreach(lib IN LISTS links)
        if(lib MATCHES "^dummy_")
            target_link_libraries(${name} PUBLIC ${lib}${suffix})
        else()
            target_link_libraries(${name} PUBLIC ${lib})
        endif()
    endforeach()
endfunction()

# Instruments a native library for the tests that link it: AddressSanitizer
# and UBSan, failing at the first report.
function(dummy_sanitize target)
    set(flags -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer -fno-sanitize-recover=all)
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

# One test program of GoogleTest cases, discovered when ctest runs:
#   dummy_test(<name> <sources>... LINKS <libraries>... [SERIAL] [LOCK <resource>]
#              [AFTER <targets>...] [DEFINES <definitions>...] [OPTIONS <compile options>...] [OWN_MAIN])
# LINKS are the libraries under test and below, and the test kit; natively
# the dummy_ ones are taken in their _checked build. SERIAL runs its cases
# alone (the pointer, the focus, the clipboard and the real registry keys
# are desktop-wide); LOCK shares one resource with other tests; AFTER are
# the targets that must be built first (the DLLs it loads, the fonts it
# reads). OWN_MAIN: the program brings its main.
function(dummy_test name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "SERIAL;OWN_MAIN" "LOCK" "LINKS;AFTER;DEFINES;OPTIONS")
    add_executable(${name} ${ARG_UNPARSED_ARGUMENTS})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${DUMMY_WARNINGS} ${ARG_OPTIONS})
    target_compile_definitions(${name} PRIVATE ${ARG_DEFINES})
    foreach(lib IN LISTS ARG_LINKS)
        if(NOT WIN32 AND lib MATCHES "^dummy_")
            target_link_libraries(${name} PRIVATE ${lib}_checked)
        else()
            target_link_libraries(${name} PRIVATE ${lib})
        endif()
    endforeach()
    if(ARG_OWN_MAIN)
        target_link_libraries(${name} PRIVATE GTest::gtest)
    else()
        target_link_libraries(${name} PRIVATE GTest::gtest_main)
    endif()
    if(ARG_AFTER)
        add_dependencies(${name} ${ARG_AFTER})
    endif()
    set(properties)
    if(ARG_SERIAL)
        list(APPEND properties RUN_SERIAL TRUE)
    endif()
    if(ARG_LOCK)
        list(APPEND properties RESOURCE_LOCK ${ARG_LOCK})
    endif()
    if(properties)
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
    else()
        gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
    endif()
endfunction()

# Gives a DLL or program of the product a version resource: file and product
# version from project(VERSION), the description, the product name
# "Dummy x64" and the file name (Windows builds). The installer tells our
# files from a host's by it.
function(dummy_version_resource target description)
    get_target_property(type ${target} TYPE)
    get_target_property(name ${target} OUTPUT_NAME)
    if(NOT name)
        set(name ${target})
    endif()
    if(type STREQUAL "EXECUTABLE")
        set(DUMMY_RC_FILETYPE VFT_APP)
        set(DUMMY_RC_FILE ${name}.exe)
    else()
        set(DUMMY_RC_FILETYPE VFT_DLL)
        set(DUMMY_RC_FILE ${name}.dll)
    endif()
    set(DUMMY_RC_NAME ${name})
    set(DUMMY_RC_DESCRIPTION "${description}")
    set(rc ${CMAKE_BINARY_DIR}/version/${name}.rc)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
    target_sources(${target} PRIVATE ${rc})
endfunction()
