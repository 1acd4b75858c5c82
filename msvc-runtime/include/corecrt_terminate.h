// corecrt_terminate.h: the UCRT's home of terminate and its handlers; Wine keeps them in eh.h.
#pragma once
#include <eh.h>
