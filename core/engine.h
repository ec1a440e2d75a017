#ifndef ENGINE_H
#define ENGINE_H

// The process-wide record of timing settings, frame counters and named
// singleton objects. A plain class, not an Object: start-up creates the one
// instance before the class database exists, and the frame loop writes its
// counters directly.

#include "core/list.h"
#include "core/map.h"
#include "core/string_db.h"

class Dictionary;
class Object;

class Engine {
public:
	// One registration: a name and its object.
	struct Singleton {
		StringName name;
		Object *object = nullptr;

		Singleton(const StringName &p_name = StringName(), Object *p_object = nullptr) :
				name(p_name),
				object(p_object) {}
	};

private:
	// The frame loop updates the counters and frame timing in place.
	friend class Main;

	uint64_t frames_drawn = 0;
	uint32_t frame_delay = 0; // ms
	uint64_t frame_ticks = 0; // us, at the start of the frame
	float frame_step = 0; // s, measured, before clamping and time scale
	int iterations_per_second = 60;
	float frames_per_second = 1;
	int target_fps = 0; // 0: no cap
	float time_scale = 1;
	bool use_pixel_snap = false;
	uint64_t physics_frames = 0;
	uint64_t idle_frames = 0;
	bool in_physics_frame = false;

	// Every registration in order, duplicates included.
	List<Singleton> singletons;
	// The last object registered under each name.
	Map<StringName, Object *> singleton_map;

	static Engine *singleton;

public:
	static Engine *get_singleton();

	// Physics steps per second; values below 1 are refused with a report
	// (the frame loop divides by it).
	virtual void set_iterations_per_second(int p_ips);
	virtual int get_iterations_per_second() const;

	// 0 for no cap; a negative value is stored as 0.
	virtual void set_target_fps(int p_fps);
	virtual float get_target_fps() const;

	// Frames counted during the last full second.
	virtual float get_frames_per_second() const { return frames_per_second; }

	uint64_t get_frames_drawn();

	uint64_t get_physics_frames() const { return physics_frames; }
	uint64_t get_idle_frames() const { return idle_frames; }
	bool is_in_physics_frame() const { return in_physics_frame; }
	uint64_t get_frame_ticks() const { return frame_ticks; }
	float get_frame_step() const { return frame_step; }

	void set_time_scale(float p_scale);
	float get_time_scale() const;

	// Extra sleep after each frame, in milliseconds.
	void set_frame_delay(uint32_t p_msec);
	uint32_t get_frame_delay() const;

	bool get_use_pixel_snap() const { return use_pixel_snap; }

	// The run-time has no editor: always false, and the setter does nothing.
	bool is_editor_hint() const { return false; }
	void set_editor_hint(bool p_enabled) {}

	// Appends the record; the name now gives its object, replacing an older
	// one. Nothing is refused.
	void add_singleton(const Singleton &p_singleton);
	// Appends every registration, in order, after what p_singletons holds.
	void get_singletons(List<Singleton> *p_singletons);
	bool has_singleton(const String &p_name) const;
	// Null, with a report naming p_name, when nothing is registered under it.
	Object *get_singleton_object(const String &p_name) const;

	// "major", "minor", "patch", "status", "build", "year", "hash" and the
	// composed "string", in that order.
	Dictionary get_version_info() const;
	// The "hash" entry for a build revision id: "unknown" when it is empty.
	static String _revision_or_unknown(const String &p_revision);

	Engine();
	// Forgets the registrations, not the objects.
	~Engine() {}
};

#endif // ENGINE_H
