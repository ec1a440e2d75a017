#include "platform/x11/joypad_linux.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"

#include <chrono>
#include <condition_variable>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <math.h>
#include <mutex>
#include <stdio.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#define LONG_BITS (sizeof(long) * 8)
#define NBITS(m_x) ((((m_x)-1) / LONG_BITS) + 1)
#define test_bit(m_nr, m_addr) (((1UL << ((m_nr) % LONG_BITS)) & ((m_addr)[(m_nr) / LONG_BITS])) != 0)

namespace {

class KernelDevices : public JoypadLinux::Devices {
public:
	int open(const char *p_path, int p_flags) override { return ::open(p_path, p_flags); }
	int close(int p_fd) override { return ::close(p_fd); }
	int ioctl(int p_fd, unsigned long p_request, void *p_arg) override { return ::ioctl(p_fd, p_request, p_arg); }
	ssize_t read(int p_fd, void *r_buffer, size_t p_size) override { return ::read(p_fd, r_buffer, p_size); }
	ssize_t write(int p_fd, const void *p_buffer, size_t p_size) override { return ::write(p_fd, p_buffer, p_size); }
	void pause_between_scans() override { rest(1000000); }
};

class InputDefaultHost : public JoypadLinux::Host {
	InputDefault *input;

public:
	int get_unused_joy_id() override { return input->get_unused_joy_id(); }
	void joy_connection_changed(int p_device, bool p_connected, const String &p_name, const String &p_guid) override {
		input->joy_connection_changed(p_device, p_connected, p_name, p_guid);
	}
	void joy_button(int p_device, int p_button, bool p_pressed) override { input->joy_button(p_device, p_button, p_pressed); }
	void joy_hat(int p_device, int p_mask) override { input->joy_hat(p_device, p_mask); }
	void joy_axis(int p_device, int p_axis, const InputDefault::JoyAxis &p_value) override { input->joy_axis(p_device, p_axis, p_value); }
	uint64_t get_joy_vibration_timestamp(int p_device) override { return input->get_joy_vibration_timestamp(p_device); }
	Vector2 get_joy_vibration_strength(int p_device) override { return input->get_joy_vibration_strength(p_device); }
	float get_joy_vibration_duration(int p_device) override { return input->get_joy_vibration_duration(p_device); }

	explicit InputDefaultHost(InputDefault *p_input) :
			input(p_input) {}
};

} // namespace

// --- Devices ---

struct JoypadLinux::Devices::Alarm {
	std::mutex lock;
	std::condition_variable rang;
	bool woken = false;
};

JoypadLinux::Devices::Devices() :
		alarm(memnew(Alarm)) {}

JoypadLinux::Devices::~Devices() {
	memdelete(alarm);
}

void JoypadLinux::Devices::wake() {
	std::lock_guard<std::mutex> guard(alarm->lock);
	alarm->woken = true;
	alarm->rang.notify_all();
}

void JoypadLinux::Devices::rest(uint64_t p_usec) {
	std::unique_lock<std::mutex> guard(alarm->lock);
	alarm->rang.wait_for(guard, std::chrono::microseconds(p_usec), [this]() { return alarm->woken; });
}

// --- Slots ---

JoypadLinux::Joypad::Joypad() {
	for (int i = 0; i < MAX_KEY; i++) {
		key_map[i] = -1;
	}
	for (int i = 0; i < MAX_ABS; i++) {
		abs_map[i] = -1;
	}
}

JoypadLinux::Joypad::~Joypad() {
	free_abs_info();
}

void JoypadLinux::Joypad::free_abs_info() {
	for (int i = 0; i < MAX_ABS; i++) {
		if (abs_info[i]) {
			memdelete(abs_info[i]);
			abs_info[i] = nullptr;
		}
	}
}

void JoypadLinux::Joypad::reset() {
	dpad = 0;
	fd = -1;
	for (int i = 0; i < MAX_ABS; i++) {
		abs_map[i] = -1;
		curr_axis[i].min = -1;
		curr_axis[i].value = 0;
	}
	for (int i = 0; i < MAX_KEY; i++) {
		key_map[i] = -1;
	}
	free_abs_info();
}

// --- Pure rules ---

InputDefault::JoyAxis JoypadLinux::axis_correct(const input_absinfo *p_abs, int p_value) {
	int min = p_abs->minimum;
	int max = p_abs->maximum;
	InputDefault::JoyAxis jx;
	if (min > 0) {
		// Not centred on 0: spread the range over 0..1.
		jx.min = 0;
		jx.value = max > min ? float(p_value - min) / float(max - min) : 0;
		return jx;
	}
	jx.min = min < 0 ? -1 : 0;
	jx.value = max == 0 ? 0 : float(p_value) / float(max);
	return jx;
}

String JoypadLinux::make_guid(uint16_t p_bus, uint16_t p_vendor, uint16_t p_product, uint16_t p_version, const String &p_name) {
	char text[33];
	snprintf(text, sizeof(text), "%04x%04x", __bswap_16(p_bus), 0);
	String guid = text;
	if (p_vendor && p_product && p_version) {
		snprintf(text, sizeof(text), "%04x%04x%04x%04x%04x%04x", __bswap_16(p_vendor), 0, __bswap_16(p_product), 0, __bswap_16(p_version), 0);
		return guid + text;
	}
	uint8_t codes[11];
	int count = MIN(p_name.length(), 11);
	for (int i = 0; i < count; i++) {
		codes[i] = p_name[i] & 0xFF;
	}
	return guid + String::hex_encode_buffer(codes, count) + "00";
}

// --- Watcher ---

void JoypadLinux::joy_thread_func(void *p_user) {
	static_cast<JoypadLinux *>(p_user)->monitor_joypads();
}

void JoypadLinux::monitor_joypads() {
	while (!exit_monitor) {
		scan_devices();
		devices->pause_between_scans();
	}
}

void JoypadLinux::scan_devices() {
	MutexLock lock(joy_mutex);
	for (int i = 0; i < DEVICE_PATHS; i++) {
		char path[32];
		snprintf(path, sizeof(path), "/dev/input/event%d", i);
		if (attached_devices.find(path) == -1) {
			open_joypad(path);
		}
	}
}

void JoypadLinux::open_joypad(const char *p_path) {
	int joy_num = host->get_unused_joy_id();
	int fd = devices->open(p_path, O_RDWR | O_NONBLOCK);
	if (fd == -1) {
		return;
	}
	if (joy_num == -1) {
		devices->close(fd);
		return;
	}
	// Handled from here on, even when refused below.
	attached_devices.push_back(p_path);

	unsigned long evbit = 0;
	unsigned long keybit[NBITS(KEY_MAX)] = {};
	unsigned long absbit[NBITS(ABS_MAX)] = {};
	if (devices->ioctl(fd, EVIOCGBIT(0, sizeof(evbit)), &evbit) < 0 ||
			devices->ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) < 0 ||
			devices->ioctl(fd, EVIOCGBIT(EV_ABS, sizeof(absbit)), absbit) < 0) {
		devices->close(fd);
		return;
	}

	// Keyboards and mice have no sticks or pad buttons.
	bool has_axis = test_bit(ABS_X, absbit) || test_bit(ABS_Y, absbit) || test_bit(ABS_HAT0X, absbit) || test_bit(ABS_GAS, absbit) || test_bit(ABS_RUDDER, absbit);
	bool has_button = test_bit(BTN_A, keybit) || test_bit(BTN_THUMBL, keybit) || test_bit(BTN_TRIGGER, keybit) || test_bit(BTN_1, keybit);
	if (!test_bit(EV_KEY, &evbit) || !test_bit(EV_ABS, &evbit) || !has_axis || !has_button) {
		devices->close(fd);
		return;
	}

	// The kernel leaves a name that fills the buffer unterminated.
	char namebuf[128] = {};
	String name;
	if (devices->ioctl(fd, EVIOCGNAME(sizeof(namebuf)), namebuf) >= 0) {
		namebuf[sizeof(namebuf) - 1] = 0;
		name = namebuf;
	}

	struct input_id inpid;
	if (devices->ioctl(fd, EVIOCGID, &inpid) < 0) {
		devices->close(fd);
		return;
	}

	Joypad &joy = joypads[joy_num];
	joy.reset();
	joy.fd = fd;
	joy.devpath = p_path;
	setup_joypad_properties(joy_num);

	String guid = make_guid(inpid.bustype, inpid.vendor, inpid.product, inpid.version, name);
	host->joy_connection_changed(joy_num, true, name, guid);
}

void JoypadLinux::setup_joypad_properties(int p_id) {
	Joypad &joy = joypads[p_id];
	unsigned long keybit[NBITS(KEY_MAX)] = {};
	unsigned long absbit[NBITS(ABS_MAX)] = {};
	if (devices->ioctl(joy.fd, EVIOCGBIT(EV_KEY, sizeof(keybit)), keybit) < 0 ||
			devices->ioctl(joy.fd, EVIOCGBIT(EV_ABS, sizeof(absbit)), absbit) < 0) {
		return;
	}

	// Joystick and gamepad buttons first, the generic ones after them.
	int num_buttons = 0;
	for (int i = BTN_JOYSTICK; i < KEY_MAX; i++) {
		if (test_bit(i, keybit)) {
			joy.key_map[i] = num_buttons++;
		}
	}
	for (int i = BTN_MISC; i < BTN_JOYSTICK; i++) {
		if (test_bit(i, keybit)) {
			joy.key_map[i] = num_buttons++;
		}
	}

	int num_axes = 0;
	for (int i = 0; i < ABS_MISC; i++) {
		if (i >= ABS_HAT0X && i <= ABS_HAT3Y) {
			continue; // Hats arrive as d-pad masks.
		}
		if (!test_bit(i, absbit)) {
			continue;
		}
		joy.abs_map[i] = num_axes++;
		joy.abs_info[i] = memnew(input_absinfo);
		if (devices->ioctl(joy.fd, EVIOCGABS(i), joy.abs_info[i]) < 0) {
			memdelete(joy.abs_info[i]);
			joy.abs_info[i] = nullptr;
		}
	}

	joy.force_feedback = false;
	joy.ff_effect_timestamp = 0;
	unsigned long ffbit[NBITS(FF_CNT)] = {};
	if (devices->ioctl(joy.fd, EVIOCGBIT(EV_FF, sizeof(ffbit)), ffbit) != -1 && test_bit(FF_RUMBLE, ffbit)) {
		joy.force_feedback = true;
	}
}

void JoypadLinux::close_joypad(int p_id) {
	if (p_id == -1) {
		for (int i = 0; i < JOYPADS_MAX; i++) {
			close_joypad(i);
		}
		return;
	}
	if (p_id < 0) {
		return;
	}
	Joypad &joy = joypads[p_id];
	if (joy.fd == -1) {
		return;
	}
	devices->close(joy.fd);
	joy.fd = -1;
	attached_devices.erase(joy.devpath);
	host->joy_connection_changed(p_id, false, "", "");
}

// --- Frames ---

void JoypadLinux::process_joypads() {
	// The watcher may hold the lock for a whole scan: skip this frame.
	if (joy_mutex && joy_mutex->try_lock() != OK) {
		return;
	}
	for (int i = 0; i < JOYPADS_MAX; i++) {
		if (joypads[i].fd == -1) {
			continue;
		}
		process_events(i);
		if (joypads[i].fd != -1) {
			process_rumble(i);
		}
	}
	if (joy_mutex) {
		joy_mutex->unlock();
	}
}

void JoypadLinux::process_events(int p_id) {
	Joypad &joy = joypads[p_id];
	struct input_event events[32];
	ssize_t len;
	while ((len = devices->read(joy.fd, events, sizeof(events))) > 0) {
		int count = len / sizeof(events[0]);
		for (int j = 0; j < count; j++) {
			const input_event &ev = events[j];
			// Past our tables: skip just this event.
			if (ev.code >= MAX_KEY) {
				continue;
			}
			if (ev.type == EV_KEY) {
				if (joy.key_map[ev.code] != -1) {
					host->joy_button(p_id, joy.key_map[ev.code], ev.value);
				}
			} else if (ev.type == EV_ABS && ev.code < MAX_ABS) {
				process_abs(p_id, ev.code, ev.value);
			}
		}
	}
	int read_error = len < 0 ? errno : 0;

	// Every mapped axis once a frame, changed or not.
	for (int j = 0; j < MAX_ABS; j++) {
		int index = joy.abs_map[j];
		if (index != -1) {
			host->joy_axis(p_id, index, joy.curr_axis[index]);
		}
	}

	// End of file or a real error: unplugged or broken.
	if (len == 0 || (len < 0 && read_error != EAGAIN)) {
		close_joypad(p_id);
	}
}

void JoypadLinux::process_abs(int p_id, int p_code, int p_value) {
	Joypad &joy = joypads[p_id];
	switch (p_code) {
		case ABS_HAT0X:
			joy.dpad &= ~(InputDefault::HAT_MASK_LEFT | InputDefault::HAT_MASK_RIGHT);
			if (p_value < 0) {
				joy.dpad |= InputDefault::HAT_MASK_LEFT;
			} else if (p_value > 0) {
				joy.dpad |= InputDefault::HAT_MASK_RIGHT;
			}
			host->joy_hat(p_id, joy.dpad);
			return;
		case ABS_HAT0Y:
			joy.dpad &= ~(InputDefault::HAT_MASK_UP | InputDefault::HAT_MASK_DOWN);
			if (p_value < 0) {
				joy.dpad |= InputDefault::HAT_MASK_UP;
			} else if (p_value > 0) {
				joy.dpad |= InputDefault::HAT_MASK_DOWN;
			}
			host->joy_hat(p_id, joy.dpad);
			return;
	}
	// Only kept here; sent once after the reads.
	if (joy.abs_map[p_code] != -1 && joy.abs_info[p_code]) {
		joy.curr_axis[joy.abs_map[p_code]] = axis_correct(joy.abs_info[p_code], p_value);
	}
}

// --- Rumble ---

void JoypadLinux::process_rumble(int p_id) {
	Joypad &joy = joypads[p_id];
	if (!joy.force_feedback) {
		return;
	}
	uint64_t timestamp = host->get_joy_vibration_timestamp(p_id);
	if (timestamp <= joy.ff_effect_timestamp) {
		return;
	}
	Vector2 strength = host->get_joy_vibration_strength(p_id);
	float duration = host->get_joy_vibration_duration(p_id);
	if (strength.x == 0 && strength.y == 0) {
		joypad_vibration_stop(p_id, timestamp);
	} else {
		joypad_vibration_start(p_id, strength.x, strength.y, duration, timestamp);
	}
}

void JoypadLinux::joypad_vibration_start(int p_id, float p_weak_magnitude, float p_strong_magnitude, float p_duration, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_id];
	// Written so that NaN is refused too.
	bool in_range = p_weak_magnitude >= 0 && p_weak_magnitude <= 1 && p_strong_magnitude >= 0 && p_strong_magnitude <= 1;
	if (!joy.force_feedback || joy.fd == -1 || !in_range) {
		return;
	}
	if (joy.ff_effect_id != -1) {
		joypad_vibration_stop(p_id, p_timestamp);
	}

	struct ff_effect effect;
	memset(&effect, 0, sizeof(effect));
	effect.type = FF_RUMBLE;
	effect.id = -1;
	effect.u.rumble.weak_magnitude = floor(p_weak_magnitude * 0xFFFF);
	effect.u.rumble.strong_magnitude = floor(p_strong_magnitude * 0xFFFF);
	// The kernel's length field holds 16 bits.
	double length = floor(double(p_duration) * 1000);
	effect.replay.length = length > 0xFFFF ? 0xFFFF : (length > 0 ? (uint16_t)length : 0);
	effect.replay.delay = 0;
	if (devices->ioctl(joy.fd, EVIOCSFF, &effect) < 0) {
		return;
	}

	struct input_event play;
	memset(&play, 0, sizeof(play));
	play.type = EV_FF;
	play.code = effect.id;
	play.value = 1;
	devices->write(joy.fd, &play, sizeof(play));

	joy.ff_effect_id = effect.id;
	joy.ff_effect_timestamp = p_timestamp;
}

void JoypadLinux::joypad_vibration_stop(int p_id, uint64_t p_timestamp) {
	Joypad &joy = joypads[p_id];
	if (!joy.force_feedback || joy.fd == -1 || joy.ff_effect_id == -1) {
		return;
	}
	if (devices->ioctl(joy.fd, EVIOCRMFF, (void *)(intptr_t)joy.ff_effect_id) < 0) {
		return;
	}
	joy.ff_effect_id = -1;
	joy.ff_effect_timestamp = p_timestamp;
}

// --- Life cycle ---

void JoypadLinux::_start() {
	exit_monitor = false;
	joy_mutex = Mutex::create(true);
	joy_thread = Thread::create(JoypadLinux::joy_thread_func, this);
	if (!joy_thread) {
		// Pads present now still work; later ones are not seen.
		ERR_PRINT("JoypadLinux: could not start the device watcher thread; joypads are not hot-plugged");
		scan_devices();
	}
}

JoypadLinux::JoypadLinux(InputDefault *p_input) {
	owned_host = memnew(InputDefaultHost(p_input));
	owned_devices = memnew(KernelDevices);
	host = owned_host;
	devices = owned_devices;
	_start();
}

JoypadLinux::JoypadLinux(Host *p_host, Devices *p_devices) :
		host(p_host),
		devices(p_devices) {
	_start();
}

JoypadLinux::~JoypadLinux() {
	exit_monitor = true;
	devices->wake();
	if (joy_thread) {
		Thread::wait_to_finish(joy_thread);
		memdelete(joy_thread);
		joy_thread = nullptr;
	}
	if (joy_mutex) {
		memdelete(joy_mutex);
		joy_mutex = nullptr;
	}
	close_joypad();
	if (owned_host) {
		memdelete(owned_host);
	}
	if (owned_devices) {
		memdelete(owned_devices);
	}
}
