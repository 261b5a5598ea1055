// The real operating-system services of the platform this build is for.
#pragma once

#ifdef _WIN32
#include "platform/win32/Win32System.h"
namespace brelinde {
using NativeSystem = Win32System;
}
#else
#include "platform/posix/PosixSystem.h"
namespace brelinde {
using NativeSystem = PosixSystem;
}
#endif
