#include "platform/javascript/api/javascript_api.h"

#include "core/class_db.h"
#include "core/engine.h"

JavaScript *JavaScript::singleton = nullptr;

static JavaScript *javascript_eval = nullptr;

JavaScript *JavaScript::get_singleton() {
	return singleton;
}

Variant JavaScript::eval(const String &p_code, bool p_use_global_exec_context) {
	return Variant();
}

void JavaScript::_bind_methods() {
	ClassDB::bind_method(D_METHOD("eval", "code", "use_global_execution_context"), &JavaScript::eval, DEFVAL(false));
}

JavaScript::JavaScript() {
	ERR_FAIL_COND(singleton != nullptr);
	singleton = this;
}

JavaScript::~JavaScript() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

void register_javascript_api() {
	ClassDB::register_virtual_class<JavaScript>();
	javascript_eval = memnew(JavaScript);
	Engine::get_singleton()->add_singleton(Engine::Singleton("JavaScript", javascript_eval));
}

void unregister_javascript_api() {
	if (javascript_eval) {
		memdelete(javascript_eval);
		javascript_eval = nullptr;
	}
}
