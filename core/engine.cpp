#include "core/engine.h"

#include "core/dictionary.h"
#include "core/variant.h"
#include "core/version.h"

Engine *Engine::singleton = nullptr;

Engine *Engine::get_singleton() {
	return singleton;
}

void Engine::set_iterations_per_second(int p_ips) {
	ERR_FAIL_COND(p_ips < 1);
	iterations_per_second = p_ips;
}

int Engine::get_iterations_per_second() const {
	return iterations_per_second;
}

void Engine::set_target_fps(int p_fps) {
	target_fps = p_fps > 0 ? p_fps : 0;
}

float Engine::get_target_fps() const {
	return float(target_fps);
}

uint64_t Engine::get_frames_drawn() {
	return frames_drawn;
}

void Engine::set_time_scale(float p_scale) {
	time_scale = p_scale;
}

float Engine::get_time_scale() const {
	return time_scale;
}

void Engine::set_frame_delay(uint32_t p_msec) {
	frame_delay = p_msec;
}

uint32_t Engine::get_frame_delay() const {
	return frame_delay;
}

void Engine::add_singleton(const Singleton &p_singleton) {
	singletons.push_back(p_singleton);
	singleton_map[p_singleton.name] = p_singleton.object;
}

void Engine::get_singletons(List<Singleton> *p_singletons) {
	for (const List<Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		p_singletons->push_back(E->get());
	}
}

bool Engine::has_singleton(const String &p_name) const {
	return singleton_map.has(StringName(p_name));
}

Object *Engine::get_singleton_object(const String &p_name) const {
	const Map<StringName, Object *>::Element *E = singleton_map.find(StringName(p_name));
	ERR_EXPLAIN("Failed to retrieve non-existent singleton '" + p_name + "'");
	ERR_FAIL_COND_V(!E, NULL);
	return E->get();
}

Dictionary Engine::get_version_info() const {
	Dictionary dict;
	dict["major"] = VERSION_MAJOR;
	dict["minor"] = VERSION_MINOR;
	dict["patch"] = VERSION_PATCH;
	dict["status"] = VERSION_STATUS;
	dict["build"] = VERSION_BUILD;
	dict["year"] = VERSION_YEAR;

	dict["hash"] = _revision_or_unknown(VERSION_HASH);

	String stringver = String(dict["major"]) + "." + String(dict["minor"]);
	if ((int)dict["patch"] != 0) {
		stringver += "." + String(dict["patch"]);
	}
	stringver += "-" + String(dict["status"]) + " (" + String(dict["build"]) + ")";
	dict["string"] = stringver;
	return dict;
}

String Engine::_revision_or_unknown(const String &p_revision) {
	return p_revision.empty() ? String("unknown") : p_revision;
}

Engine::Engine() {
	singleton = this;
}
