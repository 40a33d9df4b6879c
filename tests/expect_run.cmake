# Runs one command and fails unless it exits with STATUS and its output
# (standard output and error) matches SAYS; with KEEP, that file must still
# exist afterwards. Set up beforehand with MKDIR and TOUCH (a folder and a
# file in it), so a test can plant a user's file:
#   cmake -DCOMMAND=a;b -DSTATUS=2 -DSAYS=regex [-DMKDIR=dir -DTOUCH=file -DKEEP=file] -P expect_run.cmake
cmake_minimum_required(VERSION 3.25)
if(MKDIR)
    file(REMOVE_RECURSE ${MKDIR})
    file(MAKE_DIRECTORY ${MKDIR})
endif()
if(TOUCH)
    file(WRITE ${TOUCH} "a user's file\n")
endif()
execute_process(COMMAND ${COMMAND} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(all "${out}${err}")
if(NOT status STREQUAL STATUS)
    message(FATAL_ERROR "exit status ${status}, expected ${STATUS}:\n${all}")
endif()
if(NOT all MATCHES "${SAYS}")
    message(FATAL_ERROR "the output does not say \"${SAYS}\":\n${all}")
endif()
if(KEEP AND NOT EXISTS ${KEEP})
    message(FATAL_ERROR "${KEEP} is gone")
endif()
if(MKDIR)
    file(REMOVE_RECURSE ${MKDIR})
endif()
