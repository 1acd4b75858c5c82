// Windows.h: the spelling the Microsoft library's sources use, for Wine's windows.h on a
// file system that tells case apart.
#pragma once
#include <windows.h>
