/* Compiles the whole SDK in one language standard (see sdk/CMakeLists.txt). */
#include "hixsdk/HixAbi.h"
#include "hixsdk/HixFramework.h"
#include "hixsdk/HixModuleKit.h"
