#ifndef ERROR_MACROS_H
#define ERROR_MACROS_H

// Check macros and error reporting. The texts the macros print are fixed
// when the program is built and are part of the engine's behaviour: logs,
// the debugger and tests read them exactly. Never change a text.

#include <cstdint>

class String;

// Kind of a report; the OS logger receives the same value.
enum ErrorHandlerType {
	ERR_HANDLER_ERROR = 0,
	ERR_HANDLER_WARNING = 1,
	ERR_HANDLER_SCRIPT = 2,
	ERR_HANDLER_SHADER = 3,
};

typedef void (*ErrorHandlerFunc)(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type);

// One registered error handler. Owned by whoever registers it; the list
// only links it, so it must stay alive until removed.
struct ErrorHandlerList {
	ErrorHandlerFunc handler = nullptr;
	void *user_data = nullptr;
	ErrorHandlerList *next = nullptr;
};

// Pushes the record at the head: the newest handler runs first.
void add_error_handler(ErrorHandlerList *p_handler);
// Unlinks the record; one that is not registered is ignored silently.
void remove_error_handler(ErrorHandlerList *p_handler);

// Set once an explanation is stored, consumed by the next report; every
// passing check clears it so a stale explanation never reaches a later report.
// Per thread, like the text it announces: checks pass on every thread all the
// time, and one thread must neither clear nor take another's explanation.
// Inline with a constant initialiser, so each passing check is one plain
// store, without the call that guards a thread-local defined elsewhere.
inline thread_local bool _err_error_exists = false;

// Stores the explanation for this thread's next report (null reads
// "Unknown Error").
void _err_set_last_error(const char *p_err);
// The text's UTF-8 form; defined with the text type.
void _err_set_last_error(const String &p_err);
void _err_clear_last_error();

// Reports one error to the OS logger, then to every handler.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// The text's UTF-8 form; defined with the text type.
void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
// Reports "Index <index text>=<index> out of size (<size text>=<size>)",
// prefixed with "FATAL: " when fatal. The caller stops the process itself.
void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal = false);

#ifndef _STR
#define _STR(m_x) #m_x
#define _MKSTR(m_x) _STR(m_x)
#endif

#ifndef likely
#define likely(m_x) __builtin_expect(!!(m_x), 1)
#define unlikely(m_x) __builtin_expect(!!(m_x), 0)
#endif

#define FUNCTION_STR __FUNCTION__

// Stops at once: no exit handlers, no shutdown code.
#define GENERATE_TRAP() __builtin_trap()

// The index is compared as a signed 64-bit value so unsigned indices also
// report instead of warning at compile time.
#define _ERR_INDEX_BAD(m_index, m_size) ((int64_t)(m_index) < 0 || (int64_t)(m_index) >= (int64_t)(m_size))

#define ERR_FAIL_INDEX(m_index, m_size)                                                                                      \
	do {                                                                                                                     \
		if (unlikely(_ERR_INDEX_BAD(m_index, m_size))) {                                                                     \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, (int64_t)(m_index), (int64_t)(m_size), _MKSTR(m_index), _MKSTR(m_size)); \
			return;                                                                                                          \
		}                                                                                                                    \
		_err_error_exists = false;                                                                                           \
	} while (0)

#define ERR_FAIL_INDEX_V(m_index, m_size, m_retval)                                                                          \
	do {                                                                                                                     \
		if (unlikely(_ERR_INDEX_BAD(m_index, m_size))) {                                                                     \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, (int64_t)(m_index), (int64_t)(m_size), _MKSTR(m_index), _MKSTR(m_size)); \
			return m_retval;                                                                                                 \
		}                                                                                                                    \
		_err_error_exists = false;                                                                                           \
	} while (0)

#define CRASH_BAD_INDEX(m_index, m_size)                                                                                     \
	do {                                                                                                                     \
		if (unlikely(_ERR_INDEX_BAD(m_index, m_size))) {                                                                     \
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, (int64_t)(m_index), (int64_t)(m_size), _MKSTR(m_index), _MKSTR(m_size), true); \
			GENERATE_TRAP();                                                                                                 \
		}                                                                                                                    \
		_err_error_exists = false;                                                                                           \
	} while (0)

#define ERR_FAIL_NULL(m_param)                                                                                  \
	do {                                                                                                        \
		if (unlikely(!(m_param))) {                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter ' " _MKSTR(m_param) " ' is null."); \
			return;                                                                                             \
		}                                                                                                       \
		_err_error_exists = false;                                                                              \
	} while (0)

#define ERR_FAIL_NULL_V(m_param, m_retval)                                                                      \
	do {                                                                                                        \
		if (unlikely(!(m_param))) {                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Parameter ' " _MKSTR(m_param) " ' is null."); \
			return m_retval;                                                                                    \
		}                                                                                                       \
		_err_error_exists = false;                                                                              \
	} while (0)

#define ERR_FAIL_COND(m_cond)                                                                                     \
	do {                                                                                                          \
		if (unlikely(m_cond)) {                                                                                   \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true."); \
			return;                                                                                               \
		}                                                                                                         \
		_err_error_exists = false;                                                                                \
	} while (0)

#define ERR_FAIL_COND_V(m_cond, m_retval)                                                                                                   \
	do {                                                                                                                                    \
		if (unlikely(m_cond)) {                                                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. returned: " _MKSTR(m_retval)); \
			return m_retval;                                                                                                                \
		}                                                                                                                                   \
		_err_error_exists = false;                                                                                                          \
	} while (0)

// No do/while here: continue and break must reach the caller's loop.
#define ERR_CONTINUE(m_cond)                                                                                                  \
	{                                                                                                                         \
		if (unlikely(m_cond)) {                                                                                               \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Continuing..:"); \
			continue;                                                                                                         \
		}                                                                                                                     \
		_err_error_exists = false;                                                                                            \
	}

#define ERR_BREAK(m_cond)                                                                                                   \
	{                                                                                                                       \
		if (unlikely(m_cond)) {                                                                                             \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Condition ' " _MKSTR(m_cond) " ' is true. Breaking..:"); \
			break;                                                                                                          \
		}                                                                                                                   \
		_err_error_exists = false;                                                                                          \
	}

#define CRASH_COND(m_cond)                                                                                               \
	do {                                                                                                                 \
		if (unlikely(m_cond)) {                                                                                          \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Condition ' " _MKSTR(m_cond) " ' is true."); \
			GENERATE_TRAP();                                                                                             \
		}                                                                                                                \
		_err_error_exists = false;                                                                                       \
	} while (0)

#define ERR_FAIL()                                                                     \
	do {                                                                               \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed."); \
		return;                                                                        \
	} while (0)

#define ERR_FAIL_V(m_value)                                                                                           \
	do {                                                                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "Method/Function Failed, returning: " _MKSTR(m_value)); \
		return m_value;                                                                                               \
	} while (0)

#define CRASH_NOW()                                                                           \
	do {                                                                                      \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: Method/Function Failed."); \
		GENERATE_TRAP();                                                                      \
	} while (0)

// The text may be a C string or a String (reported as UTF-8).
#define ERR_PRINT(m_string)                                           \
	do {                                                              \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string); \
		_err_error_exists = false;                                    \
	} while (0)

#define WARN_PRINT(m_string)                                                               \
	do {                                                                                   \
		_err_print_error(FUNCTION_STR, __FILE__, __LINE__, m_string, ERR_HANDLER_WARNING); \
		_err_error_exists = false;                                                         \
	} while (0)

// Attaches the text to this thread's next report only.
#define ERR_EXPLAIN(m_string)           \
	do {                                \
		_err_set_last_error(m_string);  \
		_err_error_exists = true;       \
	} while (0)

// Internal invariant that only our own code can break: checked in debug
// builds, silent and free in optimized ones.
#ifdef NDEBUG
#define DEV_ASSERT(m_cond) \
	do {                   \
	} while (0)
#else
#define DEV_ASSERT(m_cond)                                                                                  \
	do {                                                                                                    \
		if (unlikely(!(m_cond))) {                                                                          \
			_err_print_error(FUNCTION_STR, __FILE__, __LINE__, "FATAL: DEV_ASSERT failed  \"" _MKSTR(m_cond) "\" is false."); \
			GENERATE_TRAP();                                                                                \
		}                                                                                                   \
	} while (0)
#endif

#endif // ERROR_MACROS_H
