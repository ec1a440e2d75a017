#ifndef JOYPAD_LINUX_H
#define JOYPAD_LINUX_H

// Game controllers through the kernel's event devices. A watcher thread
// probes "/dev/input/event0" to "event31" once a second and opens what looks
// like a gamepad; the main thread drains every open pad once a frame and
// hands buttons, hats and axis samples to the input implementation; rumble
// requests go back to the device as force-feedback effects.

#include "core/ustring.h"
#include "core/vector.h"
#include "main/input_default.h"

#include <sys/types.h>

#include <atomic>

class Mutex;
class Thread;
struct input_absinfo;

class JoypadLinux {
public:
	// The few system calls made on event devices. The kernel's by default;
	// tests feed scripted devices through it. Calls report failure as the
	// system does: -1 with errno set.
	class Devices {
	public:
		virtual int open(const char *p_path, int p_flags) = 0;
		virtual int close(int p_fd) = 0;
		virtual int ioctl(int p_fd, unsigned long p_request, void *p_arg) = 0;
		virtual ssize_t read(int p_fd, void *r_buffer, size_t p_size) = 0;
		virtual ssize_t write(int p_fd, const void *p_buffer, size_t p_size) = 0;
		// The watcher's rest between two scans: one second, cut short by wake().
		virtual void pause_between_scans() = 0;

		// Ends the rest in progress, and every later one, at once; the
		// driver calls it when it stops so a quit never waits out a rest.
		void wake();

		Devices();
		Devices(const Devices &) = delete;
		Devices &operator=(const Devices &) = delete;
		virtual ~Devices();

	protected:
		// Sleeps p_usec, or less once wake() is called.
		void rest(uint64_t p_usec);

	private:
		struct Alarm;
		Alarm *alarm;
	};

	// What the driver reports to, and reads from, the input implementation.
	class Host {
	public:
		virtual int get_unused_joy_id() = 0;
		virtual void joy_connection_changed(int p_device, bool p_connected, const String &p_name, const String &p_guid) = 0;
		virtual void joy_button(int p_device, int p_button, bool p_pressed) = 0;
		virtual void joy_hat(int p_device, int p_mask) = 0;
		virtual void joy_axis(int p_device, int p_axis, const InputDefault::JoyAxis &p_value) = 0;
		virtual uint64_t get_joy_vibration_timestamp(int p_device) = 0;
		virtual Vector2 get_joy_vibration_strength(int p_device) = 0;
		virtual float get_joy_vibration_duration(int p_device) = 0;
		virtual ~Host() {}
	};

	enum {
		JOYPADS_MAX = 16,
		// Absolute codes 0-62 and key codes 0-766 are tracked.
		MAX_ABS = 63,
		MAX_KEY = 767,
		DEVICE_PATHS = 32,
	};

private:
	struct Joypad {
		InputDefault::JoyAxis curr_axis[MAX_ABS];
		int key_map[MAX_KEY];
		int abs_map[MAX_ABS];
		int dpad = 0;
		int fd = -1;
		String devpath;
		input_absinfo *abs_info[MAX_ABS] = {};

		bool force_feedback = false;
		int ff_effect_id = -1;
		uint64_t ff_effect_timestamp = 0;

		// Forgets the previous device's numbering and range records.
		void reset();
		void free_abs_info();
		Joypad();
		~Joypad();
	};

	std::atomic<bool> exit_monitor = false;
	// Guards the slots and the attached list.
	Mutex *joy_mutex = nullptr;
	Thread *joy_thread = nullptr;

	Host *host = nullptr;
	Devices *devices = nullptr;
	// Set when made over InputDefault and the kernel.
	Host *owned_host = nullptr;
	Devices *owned_devices = nullptr;

	Joypad joypads[JOYPADS_MAX];
	// Paths opened and not released; they are not probed again.
	Vector<String> attached_devices;

	static void joy_thread_func(void *p_user);
	void monitor_joypads();
	void scan_devices();
	void open_joypad(const char *p_path);
	void setup_joypad_properties(int p_id);
	void close_joypad(int p_id = -1);
	void process_events(int p_id);
	void process_abs(int p_id, int p_code, int p_value);
	void process_rumble(int p_id);
	void joypad_vibration_start(int p_id, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp);
	void joypad_vibration_stop(int p_id, uint64_t p_timestamp);
	void _start();

public:
	// The raw value as a sample: divided by the maximum, against a minimum
	// below 0 as -1..1, else as 0..1.
	static InputDefault::JoyAxis axis_correct(const input_absinfo *p_abs, int p_value);
	// Eight bus digits, then vendor, product and version when all are set,
	// else the codes of the name's first 11 characters and "00". Each 16-bit
	// field shows its bytes in little-endian order.
	static String make_guid(uint16_t p_bus, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name);

	// Once a frame, on the main thread. Delivers nothing, and does not
	// wait, while the watcher is scanning.
	void process_joypads();

	explicit JoypadLinux(InputDefault *p_input);
	// Neither is owned.
	JoypadLinux(Host *p_host, Devices *p_devices);
	~JoypadLinux();
};

#endif // JOYPAD_LINUX_H
