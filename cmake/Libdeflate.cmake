# libdeflate 1.14 (MIT licence, Eric Biggers), the PNG codec's deflate
# engine, built here from Debian's source package for both targets and
# linked statically into whatever uses the codec, as zlib was: Debian has
# no MinGW build of it. scripts/fetch-sources.sh (run by scripts/setup.sh)
# puts the source in build/deps/.
set(DUMMY_LIBDEFLATE_DIR ${PROJECT_SOURCE_DIR}/build/deps/libdeflate-1.14 CACHE PATH "libdeflate's source tree")
if(NOT EXISTS ${DUMMY_LIBDEFLATE_DIR}/libdeflate.h)
    message(FATAL_ERROR "libdeflate's source is missing in ${DUMMY_LIBDEFLATE_DIR}: run scripts/setup.sh")
endif()
# The zlib format and the raw deflate under it, their checksums and the
# processor checks that choose their vector code; no gzip.
set(_dir ${DUMMY_LIBDEFLATE_DIR}/lib)
add_library(dummy_deflate STATIC
    ${_dir}/adler32.c ${_dir}/crc32.c ${_dir}/deflate_compress.c ${_dir}/deflate_decompress.c ${_dir}/utils.c
    ${_dir}/zlib_compress.c ${_dir}/zlib_decompress.c ${_dir}/x86/cpu_features.c)
target_include_directories(dummy_deflate SYSTEM PUBLIC ${DUMMY_LIBDEFLATE_DIR})
set_target_properties(dummy_deflate PROPERTIES C_STANDARD 99 POSITION_INDEPENDENT_CODE ON)
