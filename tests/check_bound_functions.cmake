# Fails when the DLL imports by name a system function that older Windows
# versions lack: such a function is bound at start-up instead, or the DLL
# would not load there at all.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${DLL} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${DLL}")
endif()
# The import table must have been read: every window comes from this one.
if(NOT dump MATCHES "[ \t]CreateWindowExW\n")
    message(FATAL_ERROR "no import of CreateWindowExW read from ${DLL}")
endif()
set(bound
    GetTouchInputInfo CloseTouchInputHandle RegisterTouchWindow UnregisterTouchWindow IsTouchWindow
    RegisterTouchHitTestingWindow EvaluateProximityToRect PackTouchHitTestingProximityEvaluation SetGestureConfig
    IsProcessDPIAware LogicalToPhysicalPoint PhysicalToLogicalPoint GetPhysicalCursorPos SetPhysicalCursorPos
    DwmIsCompositionEnabled DwmEnableBlurBehindWindow DwmGetCompositionTimingInfo GetDpiForMonitor
    DwmExtendFrameIntoClientArea GetGestureInfo CloseGestureInfoHandle)
set(found "")
foreach(name IN LISTS bound)
    if(dump MATCHES "[ \t]${name}\n")
        list(APPEND found ${name})
    endif()
endforeach()
if(found)
    message(FATAL_ERROR "${DLL} imports functions that must be bound by name: [${found}]")
endif()
