// internal_shared.h: what the Microsoft library's sources take from the compiler runtime's internal
// header: here only the C runtime's heap.
#pragma once
#include <crtdbg.h>
#include <stdlib.h>
