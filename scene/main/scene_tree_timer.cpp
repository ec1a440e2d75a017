#include "scene/main/scene_tree.h"

#include "core/class_db.h"

// --- SceneTreeTimer ---

void SceneTreeTimer::set_time_left(float p_time) {
	time_left = p_time;
}

float SceneTreeTimer::get_time_left() const {
	return time_left;
}

void SceneTreeTimer::set_pause_mode_process(bool p_pause_mode_process) {
	process_pause = p_pause_mode_process;
}

bool SceneTreeTimer::is_pause_mode_process() {
	return process_pause;
}

void SceneTreeTimer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_time_left", "time"), &SceneTreeTimer::set_time_left);
	ClassDB::bind_method(D_METHOD("get_time_left"), &SceneTreeTimer::get_time_left);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "time_left"), "set_time_left", "get_time_left");

	ADD_SIGNAL(MethodInfo("timeout"));
}

SceneTreeTimer::SceneTreeTimer() {
}

// --- The tree's timers ---

Ref<SceneTreeTimer> SceneTree::create_timer(float p_delay_sec, bool p_process_pause) {
	Ref<SceneTreeTimer> stt;
	stt.instance();
	stt->set_pause_mode_process(p_process_pause);
	stt->set_time_left(p_delay_sec);
	timers.push_back(stt);
	return stt;
}

void SceneTree::_count_timers(float p_delta) {
	List<Ref<SceneTreeTimer>>::Element *E = timers.front();
	while (E) {
		// A handler may append timers; the successor is taken first.
		List<Ref<SceneTreeTimer>>::Element *N = E->next();
		// Read per timer: a handler may pause the tree.
		if (is_paused() && !E->get()->is_pause_mode_process()) {
			E = N;
			continue;
		}
		float time_left = E->get()->get_time_left() - p_delta;
		E->get()->set_time_left(time_left);
		if (time_left < 0) {
			E->get()->emit_signal("timeout");
			timers.erase(E);
		}
		E = N;
	}
}
