#ifndef PLATFORM_JAVASCRIPT_API_H
#define PLATFORM_JAVASCRIPT_API_H

// Scripts' access to a hosting web page. On the desktop there is no page:
// the singleton exists so scripts written for the web still run, and eval
// runs nothing.

#include "core/object.h"

class JavaScript : public Object {
	ZVCLASS(JavaScript, Object);

	static JavaScript *singleton;

protected:
	static void _bind_methods();

public:
	// Always Nil: no code runs here.
	Variant eval(const String &p_code, bool p_use_global_exec_context = false);

	static JavaScript *get_singleton();

	JavaScript();
	~JavaScript();
};

// Registers the class and publishes the one object as "JavaScript".
void register_javascript_api();
void unregister_javascript_api();

#endif // PLATFORM_JAVASCRIPT_API_H
