# Builds the product in a second tree (product only, the same toolchain and
# build type) and fails unless its files equal the first tree's byte for
# byte: no time stamp, no build folder, no date of the build in them. The
# second tree takes the first one's generator: Make and Ninja name the
# objects differently, and so give other bytes.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${SECOND} -G ${GENERATOR} -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN}
                        -DCMAKE_BUILD_TYPE=Release -DDUMMY_BUILD_TESTS=OFF
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the second tree does not configure")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${SECOND} -j4
                        --target Dummy_x64 dsp_ippv2_x64 RovizOdovEzuza_x64 Dummy_x64_Setup
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "the second tree does not build")
endif()
set(differ "")
foreach(file Dummy_x64.dll dsp_ippv2_x64.dll RovizOdovEzuza_x64.dll Dummy_x64_Setup.exe)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${FIRST}/bin/${file} ${SECOND}/bin/${file}
                    RESULT_VARIABLE same)
    if(NOT same EQUAL 0)
        list(APPEND differ ${file})
    endif()
endforeach()
if(differ)
    message(FATAL_ERROR "the two builds differ in: ${differ}")
endif()
message(STATUS "the two builds give the same bytes")
