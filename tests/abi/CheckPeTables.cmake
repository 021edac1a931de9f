# cmake -DOBJDUMP=<objdump> -DFILE=<pe file> [-DEXPORTS=a,b] -P CheckPeTables.cmake
# Checks that FILE is a 32-bit PE ("pei-i386"), that each name of EXPORTS is in its export
# table exactly as written (undecorated), and that it imports from system DLLs only.
set(SYSTEM_DLLS
  kernel32.dll msvcrt.dll user32.dll advapi32.dll shell32.dll shlwapi.dll
  ole32.dll oleaut32.dll gdi32.dll ws2_32.dll crypt32.dll)

execute_process(COMMAND ${OBJDUMP} -p ${FILE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${FILE} failed")
endif()

set(failures "")
if(NOT dump MATCHES "file format pei-i386")
  string(APPEND failures "\n  not a pei-i386 file")
endif()

string(REPLACE "," ";" EXPORTS "${EXPORTS}")
foreach(name ${EXPORTS})
  if(NOT dump MATCHES "\\[ *[0-9]+\\] ${name}\n")
    string(APPEND failures "\n  export ${name} missing or decorated")
  endif()
endforeach()

string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
foreach(line ${imports})
  string(REGEX REPLACE "DLL Name: *" "" dll "${line}")
  string(STRIP "${dll}" dll)
  string(TOLOWER "${dll}" lower)
  list(FIND SYSTEM_DLLS ${lower} found)
  if(found EQUAL -1)
    string(APPEND failures "\n  imports non-system DLL ${dll}")
  else()
    message(STATUS "imports ${dll}")
  endif()
endforeach()

if(failures)
  message(FATAL_ERROR "${FILE}:${failures}")
endif()
