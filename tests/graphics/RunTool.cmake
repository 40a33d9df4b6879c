# Runs a program (through EMULATOR when set) and checks its exit status and
# that its output matches a pattern.
#   -DTOOL=... -DARGS=a;b -DRC=0 -DPATTERN=regex [-DEMULATOR=...]
execute_process(COMMAND ${EMULATOR} ${TOOL} ${ARGS} RESULT_VARIABLE Rc OUTPUT_VARIABLE Out ERROR_VARIABLE Err
                TIMEOUT 60)
set(All "${Out}${Err}")
if(NOT "${Rc}" STREQUAL "${RC}")
    message(FATAL_ERROR "exit status ${Rc}, expected ${RC}; output:\n${All}")
endif()
if(NOT All MATCHES "${PATTERN}")
    message(FATAL_ERROR "output does not match '${PATTERN}':\n${All}")
endif()
message(STATUS "${All}")
