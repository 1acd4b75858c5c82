// sal_gaps.h: the source annotations the Microsoft library uses that Wine's sal.h lacks; they
// only annotate, so they expand to nothing.
#pragma once
#include <sal.h>
#ifndef _Pre_satisfies_
#define _Pre_satisfies_(cond)
#endif
#ifndef _Post_satisfies_
#define _Post_satisfies_(cond)
#endif
#ifndef _Analysis_assume_
#define _Analysis_assume_(expr)
#endif
