#ifndef SCENE_MAIN_NODE_CHECKS_H
#define SCENE_MAIN_NODE_CHECKS_H

// For the node sources only: ERR_FAIL_COND with an explanation that is
// built only when the check fails, so calls that pass build no text. The
// condition is evaluated once: a second evaluation could run a passing
// check of its own, which drops the stored explanation.

#include "core/error_macros.h"

#define NODE_FAIL_COND_EXPLAINED(m_cond, m_explanation)                                                  \
	do {                                                                                                 \
		if (unlikely(m_cond)) {                                                                          \
			ERR_EXPLAIN(m_explanation);                                                                  \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true."); \
			return;                                                                                      \
		}                                                                                                \
	} while (0)

#endif // SCENE_MAIN_NODE_CHECKS_H
