#ifndef TESTS_OBJECT_TEST_SCRIPT_H
#define TESTS_OBJECT_TEST_SCRIPT_H

// A script instance for the object tests: it owns the properties and
// methods it is given and logs what it is asked.

#include "core/script_language.h"

#include <map>
#include <string>
#include <vector>

class TestScriptInstance : public ScriptInstance {
public:
	// Properties the script has, with their values.
	std::map<std::string, Variant> properties;
	// Methods the script has, and the error each call reports.
	std::map<std::string, Variant::CallError::Error> methods;
	// "call m", "multilevel m", "reversed m", in order.
	std::vector<std::string> *log = nullptr;
	RefPtr script;

	static std::string key(const StringName &p_name) { return String(p_name).utf8().get_data(); }
	void note(const std::string &p_what) const {
		if (log) {
			log->push_back(p_what);
		}
	}

	bool set(const StringName &p_name, const Variant &p_value) override {
		auto E = properties.find(key(p_name));
		if (E == properties.end()) {
			return false;
		}
		E->second = p_value;
		return true;
	}
	bool get(const StringName &p_name, Variant &r_ret) const override {
		auto E = properties.find(key(p_name));
		if (E == properties.end()) {
			return false;
		}
		r_ret = E->second;
		return true;
	}
	void get_property_list(List<PropertyInfo> *p_properties) const override {
		for (const auto &E : properties) {
			p_properties->push_back(PropertyInfo(E.second.get_type(), E.first.c_str()));
		}
	}
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid) const override {
		auto E = properties.find(key(p_name));
		if (r_is_valid) {
			*r_is_valid = E != properties.end();
		}
		return E == properties.end() ? Variant::NIL : E->second.get_type();
	}
	void get_method_list(List<MethodInfo> *p_list) const override {
		for (const auto &E : methods) {
			p_list->push_back(MethodInfo(E.first.c_str()));
		}
	}
	bool has_method(const StringName &p_method) const override { return methods.count(key(p_method)) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		auto E = methods.find(key(p_method));
		if (E == methods.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		note("call " + E->first);
		r_error.error = E->second;
		return "from script";
	}
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override { note("multilevel " + key(p_method)); }
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override { note("reversed " + key(p_method)); }
	void notification(int p_notification) override {}
	RefPtr get_script() const override { return script; }
};

#endif // TESTS_OBJECT_TEST_SCRIPT_H
