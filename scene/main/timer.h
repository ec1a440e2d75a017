#ifndef SCENE_MAIN_TIMER_H
#define SCENE_MAIN_TIMER_H

// Timer: a node that counts its wait time down in the tree's idle frames or
// physics steps and emits "timeout" when it runs out, once or repeatedly.
// It counts only while the tree delivers its internal processing to it.

#include "scene/main/node.h"

class Timer : public Node {
	ZVCLASS(Timer, Node);

public:
	// Fixed type: scripts may pass any int, which is refused, not undefined.
	enum TimerProcessMode : int {
		TIMER_PROCESS_PHYSICS,
		TIMER_PROCESS_IDLE,
	};

private:
	float wait_time = 1.0;
	bool one_shot = false;
	bool autostart = false;
	bool processing = false; // started and not stopped; pausing leaves it
	bool paused = false;
	// Zero or negative while running when steps fell behind the period.
	double time_left = -1.0;
	TimerProcessMode timer_process_mode = TIMER_PROCESS_IDLE;

	// The matching internal processing follows running and not paused.
	void _set_process(bool p_process);
	void _count(double p_delta);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Refuses 0 and less, keeping the old time.
	void set_wait_time(float p_time);
	float get_wait_time() const { return wait_time; }

	void set_one_shot(bool p_one_shot) { one_shot = p_one_shot; }
	bool is_one_shot() const { return one_shot; }
	void set_autostart(bool p_start) { autostart = p_start; }
	bool has_autostart() const { return autostart; }

	// Restarts from the full wait time; outside the tree the count begins
	// on entry.
	void start();
	void stop();

	void set_paused(bool p_paused);
	bool is_paused() const { return paused; }

	// By the time left, not by the running flag.
	bool is_stopped() const;
	// Never below 0.
	float get_time_left() const;

	// A running countdown carries over to the other processing.
	void set_timer_process_mode(TimerProcessMode p_mode);
	TimerProcessMode get_timer_process_mode() const { return timer_process_mode; }

	Timer();
};

VARIANT_ENUM_CAST(Timer::TimerProcessMode)

#endif // SCENE_MAIN_TIMER_H
