#include "platform/x11/joypad_linux.h"

#include "core/os/thread.h"
#include "support/error_capture.h"
#include "support/polling.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <linux/input.h>
#include <string.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The 64-bit layout: two 8-byte time fields before type, code and value.
static_assert(sizeof(input_event) == 24, "input events are 24 bytes on x86-64");

namespace {

void set_bit(unsigned long *r_bits, int p_bit) {
	r_bits[p_bit / (8 * sizeof(long))] |= 1UL << (p_bit % (8 * sizeof(long)));
}

// One scripted event device.
struct Device {
	unsigned long evbit = 0;
	unsigned long keybit[12] = {};
	unsigned long absbit[1] = {};
	unsigned long ffbit[2] = {};
	std::string name = "Pad";
	input_id id = { BUS_USB, 0x045e, 0x028e, 0x0114 };
	std::map<int, input_absinfo> abs; // codes without an entry fail
	bool fail_id = false;

	// Each read hands out one entry: events, raw bytes, or an errno
	// (0 for end of file). An empty script answers EAGAIN.
	struct Read {
		std::vector<input_event> events;
		int extra_bytes = 0;
		int error = -1;
	};
	std::deque<Read> reads;

	int opens = 0;
	int closes = 0;
	int fd = -1;
	std::vector<ff_effect> uploads;
	std::vector<int> removed;
	std::vector<input_event> written;
	int next_effect = 7;

	static Device gamepad() {
		Device d;
		set_bit(&d.evbit, EV_KEY);
		set_bit(&d.evbit, EV_ABS);
		set_bit(d.keybit, BTN_A);
		set_bit(d.keybit, BTN_B);
		set_bit(d.keybit, BTN_TRIGGER_HAPPY1); // 704
		set_bit(d.keybit, BTN_0); // 256
		set_bit(d.absbit, ABS_X);
		set_bit(d.absbit, ABS_Y);
		set_bit(d.absbit, ABS_HAT0X);
		set_bit(d.absbit, ABS_HAT0Y);
		set_bit(d.absbit, ABS_GAS); // 9
		d.abs[ABS_X] = { 0, -32768, 32767, 0, 0, 0 };
		d.abs[ABS_Y] = { 0, -32768, 32767, 0, 0, 0 };
		d.abs[ABS_GAS] = { 0, 0, 255, 0, 0, 0 };
		return d;
	}

	static Device keyboard() {
		Device d;
		set_bit(&d.evbit, EV_KEY);
		set_bit(d.keybit, KEY_A);
		return d;
	}
};

input_event event(int p_type, int p_code, int p_value) {
	input_event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = p_type;
	ev.code = p_code;
	ev.value = p_value;
	return ev;
}

// Scripted devices by path; the watcher rests a millisecond between scans.
class ScriptedDevices : public JoypadLinux::Devices {
public:
	std::mutex lock;
	std::map<std::string, Device> devices;
	std::map<int, std::string> open_fds;
	int next_fd = 100;
	int scans = 0;
	bool held = false;
	bool parked = false;

	// A path whose open blocks until released.
	std::string gate_path;
	bool gate_closed = false;
	bool gate_reached = false;
	std::condition_variable gate_changed;

	Device &at(const std::string &p_path) { return devices[p_path]; }

	int open(const char *p_path, int p_flags) override {
		std::unique_lock<std::mutex> guard(lock);
		if (p_path == gate_path) {
			gate_reached = true;
			gate_changed.notify_all();
			gate_changed.wait(guard, [&]() { return !gate_closed; });
		}
		auto it = devices.find(p_path);
		if (it == devices.end()) {
			errno = ENOENT;
			return -1;
		}
		it->second.opens++;
		it->second.fd = next_fd++;
		open_fds[it->second.fd] = p_path;
		return it->second.fd;
	}

	int close(int p_fd) override {
		std::lock_guard<std::mutex> guard(lock);
		device(p_fd).closes++;
		open_fds.erase(p_fd);
		return 0;
	}

	int ioctl(int p_fd, unsigned long p_request, void *p_arg) override {
		std::lock_guard<std::mutex> guard(lock);
		Device &d = device(p_fd);
		unsigned long base = p_request & ~((unsigned long)_IOC_SIZEMASK << _IOC_SIZESHIFT);
		size_t size = _IOC_SIZE(p_request);
		// Bit queries ask for exactly the kernel's sizes: event types one
		// word, keys 96 bytes, axes 8, force-feedback effects 16.
		if (base == EVIOCGBIT(0, 0)) {
			EXPECT_EQ(size, sizeof(d.evbit));
			return copy(p_arg, &d.evbit, sizeof(d.evbit), size);
		}
		if (base == EVIOCGBIT(EV_KEY, 0)) {
			EXPECT_EQ(size, sizeof(d.keybit));
			return copy(p_arg, d.keybit, sizeof(d.keybit), size);
		}
		if (base == EVIOCGBIT(EV_ABS, 0)) {
			EXPECT_EQ(size, sizeof(d.absbit));
			return copy(p_arg, d.absbit, sizeof(d.absbit), size);
		}
		if (base == EVIOCGBIT(EV_FF, 0)) {
			EXPECT_EQ(size, sizeof(d.ffbit));
			return copy(p_arg, d.ffbit, sizeof(d.ffbit), size);
		}
		if (base == EVIOCGNAME(0)) {
			EXPECT_EQ(size, 128u);
			// As the kernel does: no terminator when the name fills the buffer.
			return copy(p_arg, d.name.c_str(), d.name.size() + 1, size);
		}
		if (p_request == EVIOCGID) {
			if (d.fail_id) {
				return fail(EIO);
			}
			*static_cast<input_id *>(p_arg) = d.id;
			return 0;
		}
		if (p_request == EVIOCSFF) {
			ff_effect *effect = static_cast<ff_effect *>(p_arg);
			d.uploads.push_back(*effect);
			effect->id = d.next_effect++;
			return 0;
		}
		if (p_request == EVIOCRMFF) {
			d.removed.push_back((int)(intptr_t)p_arg);
			return 0;
		}
		for (int code = 0; code < ABS_CNT; code++) {
			if (p_request == EVIOCGABS(code)) {
				if (!d.abs.count(code)) {
					return fail(EINVAL);
				}
				*static_cast<input_absinfo *>(p_arg) = d.abs[code];
				return 0;
			}
		}
		return fail(ENOTTY);
	}

	ssize_t read(int p_fd, void *r_buffer, size_t p_size) override {
		std::lock_guard<std::mutex> guard(lock);
		// Blocks of 32 whole events.
		EXPECT_EQ(p_size, 32 * sizeof(input_event));
		Device &d = device(p_fd);
		if (d.reads.empty()) {
			return fail(EAGAIN);
		}
		Device::Read r = d.reads.front();
		d.reads.pop_front();
		if (r.error >= 0) {
			return r.error == 0 ? 0 : fail(r.error);
		}
		size_t bytes = r.events.size() * sizeof(input_event) + r.extra_bytes;
		EXPECT_LE(bytes, p_size);
		memset(r_buffer, 0, bytes);
		memcpy(r_buffer, r.events.data(), r.events.size() * sizeof(input_event));
		return bytes;
	}

	ssize_t write(int p_fd, const void *p_buffer, size_t p_size) override {
		std::lock_guard<std::mutex> guard(lock);
		EXPECT_EQ(p_size, sizeof(input_event));
		device(p_fd).written.push_back(*static_cast<const input_event *>(p_buffer));
		return p_size;
	}

	// While scans are held, the watcher parks here, outside its lock, so
	// frames never meet a scan by chance.
	void pause_between_scans() override {
		std::unique_lock<std::mutex> guard(lock);
		scans++;
		parked = true;
		gate_changed.notify_all();
		gate_changed.wait(guard, [&]() { return !held; });
		parked = false;
		guard.unlock();
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}

	void hold_scans(bool p_held) {
		std::unique_lock<std::mutex> guard(lock);
		held = p_held;
		gate_changed.notify_all();
		if (p_held) {
			gate_changed.wait(guard, [&]() { return parked; });
		}
	}

	void set_gate(const std::string &p_path, bool p_closed) {
		std::lock_guard<std::mutex> guard(lock);
		gate_path = p_path;
		gate_closed = p_closed;
		gate_reached = false;
		gate_changed.notify_all();
	}

	bool wait_gate_reached() {
		std::unique_lock<std::mutex> guard(lock);
		return gate_changed.wait_for(guard, std::chrono::seconds(5), [&]() { return gate_reached; });
	}

	int get_scans() {
		std::lock_guard<std::mutex> guard(lock);
		return scans;
	}

	void queue(const std::string &p_path, const Device::Read &p_read) {
		std::lock_guard<std::mutex> guard(lock);
		devices[p_path].reads.push_back(p_read);
	}

private:
	Device &device(int p_fd) { return devices[open_fds[p_fd]]; }

	static int fail(int p_errno) {
		errno = p_errno;
		return -1;
	}
	static int copy(void *r_to, const void *p_from, size_t p_have, size_t p_room) {
		memcpy(r_to, p_from, p_have < p_room ? p_have : p_room);
		return 0;
	}
};

// Records what the driver reports, as text lines.
class RecordingHost : public JoypadLinux::Host {
public:
	std::mutex lock;
	std::vector<std::string> calls;
	bool connected[JoypadLinux::JOYPADS_MAX] = {};
	std::map<int, std::string> names;
	std::map<int, std::string> guids;

	uint64_t vibration_timestamp = 0;
	Vector2 vibration_strength;
	float vibration_duration = 0;

	int get_unused_joy_id() override {
		std::lock_guard<std::mutex> guard(lock);
		for (int i = 0; i < JoypadLinux::JOYPADS_MAX; i++) {
			if (!connected[i]) {
				return i;
			}
		}
		return -1;
	}
	void joy_connection_changed(int p_device, bool p_connected, const String &p_name, const String &p_guid) override {
		std::lock_guard<std::mutex> guard(lock);
		connected[p_device] = p_connected;
		names[p_device] = p_name.utf8().get_data();
		guids[p_device] = p_guid.utf8().get_data();
		calls.push_back((p_connected ? "connect " : "disconnect ") + std::to_string(p_device));
	}
	void joy_button(int p_device, int p_button, bool p_pressed) override {
		record("button " + std::to_string(p_device) + " " + std::to_string(p_button) + " " + std::to_string(p_pressed));
	}
	void joy_hat(int p_device, int p_mask) override {
		record("hat " + std::to_string(p_device) + " " + std::to_string(p_mask));
	}
	void joy_axis(int p_device, int p_axis, const InputDefault::JoyAxis &p_value) override {
		char text[64];
		snprintf(text, sizeof(text), "axis %d %d %d %g", p_device, p_axis, p_value.min, p_value.value);
		record(text);
	}
	uint64_t get_joy_vibration_timestamp(int p_device) override { return vibration_timestamp; }
	Vector2 get_joy_vibration_strength(int p_device) override { return vibration_strength; }
	float get_joy_vibration_duration(int p_device) override { return vibration_duration; }

	std::vector<std::string> take() {
		std::lock_guard<std::mutex> guard(lock);
		std::vector<std::string> out;
		out.swap(calls);
		return out;
	}
	int connected_count() {
		std::lock_guard<std::mutex> guard(lock);
		int n = 0;
		for (bool c : connected) {
			n += c;
		}
		return n;
	}

private:
	void record(const std::string &p_call) {
		std::lock_guard<std::mutex> guard(lock);
		calls.push_back(p_call);
	}
};

const char *PAD = "/dev/input/event3";

class JoypadLinuxTest : public testing::Test {
protected:
	ScriptedDevices devices;
	RecordingHost host;
	JoypadLinux *joypads = nullptr;

	void TearDown() override {
		devices.hold_scans(false);
		delete joypads;
	}

	// Starts the driver, waits until p_count pads are connected, then holds
	// the watcher between scans.
	void start(int p_count = 1) {
		joypads = new JoypadLinux(&host, &devices);
		ASSERT_TRUE(wait_for([&]() { return host.connected_count() == p_count; }));
		devices.hold_scans(true);
		host.take();
	}

	// Lets the watcher scan until p_done holds, then holds it again.
	bool scan_until(const std::function<bool()> &p_done) {
		devices.hold_scans(false);
		bool done = wait_for(p_done);
		devices.hold_scans(true);
		return done;
	}

	std::vector<std::string> frame() {
		joypads->process_joypads();
		return host.take();
	}
};

// The axes of the scripted gamepad as sent when idle: X, Y, then GAS.
const std::vector<std::string> IDLE_AXES = { "axis 0 0 -1 0", "axis 0 1 -1 0", "axis 0 2 -1 0" };

std::vector<std::string> with_idle_axes(std::vector<std::string> p_calls) {
	p_calls.insert(p_calls.end(), IDLE_AXES.begin(), IDLE_AXES.end());
	return p_calls;
}

} // namespace

TEST(JoypadLinux, GuidFromIdentityOrName) {
	struct Case {
		uint16_t bus, vendor, product, version;
		const char *name;
		const char *guid;
	};
	const Case cases[] = {
		{ 3, 0x045e, 0x028e, 0x0114, "Pad", "030000005e0400008e02000014010000" },
		{ 3, 0, 0, 0, "Pad", "0300000050616400" },
		{ 5, 0x045e, 0, 0x0114, "", "0500000000" }, // one field unset: the name's form
		{ 3, 0, 0, 0, "ABCDEFGHIJKLMN", "03000000" "4142434445464748494a4b" "00" }, // 11 at most
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.guid);
		String guid = JoypadLinux::make_guid(c.bus, c.vendor, c.product, c.version, c.name);
		EXPECT_EQ(std::string(guid.utf8().get_data()), c.guid);
	}
}

TEST(JoypadLinux, AxisCorrectNormalises) {
	struct Case {
		int min, max, raw;
		int sample_min;
		float value;
	};
	const Case cases[] = {
		{ -32768, 32767, 0, -1, 0 },
		{ -32768, 32767, 32767, -1, 1 },
		{ -32768, 32767, -32768, -1, -32768.0f / 32767.0f },
		{ 0, 255, 255, 0, 1 },
		{ 0, 255, 0, 0, 0 },
		{ -1, 0, 1, -1, 0 }, // a maximum of 0 divides nothing
		{ 0, 0, 5, 0, 0 },
		{ 10, 20, 15, 0, 0.5 }, // above 0: spread over the range
		{ 10, 20, 10, 0, 0 },
		{ 10, 10, 10, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " at " + std::to_string(c.raw));
		input_absinfo info = { 0, c.min, c.max, 0, 0, 0 };
		InputDefault::JoyAxis axis = JoypadLinux::axis_correct(&info, c.raw);
		EXPECT_EQ(axis.min, c.sample_min);
		EXPECT_FLOAT_EQ(axis.value, c.value);
	}
}

TEST_F(JoypadLinuxTest, ConnectsGamepadsAndRefusesOthersOnce) {
	devices.at(PAD) = Device::gamepad();
	devices.at("/dev/input/event0") = Device::keyboard();
	Device unnamed = Device::gamepad();
	unnamed.id = { BUS_BLUETOOTH, 0, 0, 0 };
	unnamed.name = std::string(200, 'N'); // fills the name buffer
	devices.at("/dev/input/event7") = unnamed;
	Device no_id = Device::gamepad();
	no_id.fail_id = true;
	devices.at("/dev/input/event9") = no_id;
	start(2);

	EXPECT_EQ(host.names[0], "Pad");
	EXPECT_EQ(host.guids[0], "030000005e0400008e02000014010000");
	EXPECT_EQ(host.names[1], std::string(127, 'N'));
	std::string n_codes;
	for (int i = 0; i < 11; i++) {
		n_codes += "4e";
	}
	EXPECT_EQ(host.guids[1], "05000000" + n_codes + "00");

	// Refused devices are not probed again.
	int scans = devices.get_scans();
	ASSERT_TRUE(scan_until([&]() { return devices.get_scans() > scans + 3; }));
	std::lock_guard<std::mutex> guard(devices.lock);
	EXPECT_EQ(devices.at("/dev/input/event0").opens, 1);
	EXPECT_EQ(devices.at("/dev/input/event0").closes, 1);
	EXPECT_EQ(devices.at("/dev/input/event9").opens, 1);
	EXPECT_EQ(devices.at(PAD).opens, 1);
}

TEST_F(JoypadLinuxTest, NumbersButtonsFromJoystickCodesThenGenericOnes) {
	Device d;
	set_bit(&d.evbit, EV_KEY);
	set_bit(&d.evbit, EV_ABS);
	const int keys[] = { BTN_0, BTN_TRIGGER, BTN_A, KEY_MAX - 1 };
	for (int k : keys) {
		set_bit(d.keybit, k);
	}
	const int axes[] = { ABS_X, ABS_Z, ABS_RUDDER, ABS_HAT1X, ABS_MISC };
	for (int a : axes) {
		set_bit(d.absbit, a);
	}
	d.abs[ABS_X] = { 0, -100, 100, 0, 0, 0 };
	d.abs[ABS_RUDDER] = { 0, 0, 100, 0, 0, 0 };
	d.abs[ABS_MISC] = { 0, 0, 100, 0, 0, 0 };
	// ABS_Z has no readable range: it keeps its number, but takes no samples.
	devices.at(PAD) = d;
	start();

	Device::Read r;
	for (int k : keys) {
		r.events.push_back(event(EV_KEY, k, 1));
	}
	r.events.push_back(event(EV_ABS, ABS_Z, 50));
	r.events.push_back(event(EV_ABS, ABS_RUDDER, 50));
	r.events.push_back(event(EV_ABS, ABS_MISC, 50));
	devices.queue(PAD, r);
	EXPECT_EQ(frame(), (std::vector<std::string>{ "button 0 3 1", "button 0 0 1", "button 0 1 1", "button 0 2 1",
							   "axis 0 0 -1 0", "axis 0 1 -1 0", "axis 0 2 0 0.5" }));
}

TEST_F(JoypadLinuxTest, FramesDeliverButtonsHatsAndEveryAxis) {
	devices.at(PAD) = Device::gamepad();
	start();
	EXPECT_EQ(frame(), IDLE_AXES); // sent even when idle

	Device::Read first;
	first.events = {
		event(EV_KEY, BTN_B, 1),
		event(EV_ABS, ABS_HAT0X, -1),
		event(EV_ABS, ABS_HAT0X, 0),
		event(EV_ABS, ABS_HAT0Y, -1),
		event(EV_ABS, ABS_HAT0X, -5),
		event(EV_ABS, ABS_X, 32767),
		event(EV_KEY, 800, 1), // past the key table: skipped alone
		event(EV_ABS, 63, 1), // past the axis table: ignored
		event(EV_KEY, KEY_A, 1), // not a button of this pad
		event(EV_ABS, ABS_X, 16384), // only the last sample counts
	};
	Device::Read second;
	second.events = { event(EV_KEY, BTN_0, 2), event(EV_ABS, ABS_GAS, 255) }; // a repeat counts as pressed
	second.extra_bytes = 10; // a torn event is not counted
	devices.queue(PAD, first);
	devices.queue(PAD, second);
	EXPECT_EQ(frame(), (std::vector<std::string>{ "button 0 1 1", "hat 0 8", "hat 0 0", "hat 0 1", "hat 0 9", "button 0 3 1",
							   "axis 0 0 -1 0.500015", "axis 0 1 -1 0", "axis 0 2 0 1" }));

	// The last samples again, changed or not.
	EXPECT_EQ(frame(), (std::vector<std::string>{ "axis 0 0 -1 0.500015", "axis 0 1 -1 0", "axis 0 2 0 1" }));
}

TEST_F(JoypadLinuxTest, EndOfFileOrReadErrorClosesTheSlot) {
	struct Case {
		int error;
		bool closes;
	};
	const Case cases[] = { { EAGAIN, false }, { 0, true }, { ENODEV, true } };
	devices.at(PAD) = Device::gamepad();
	start();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.error);
		Device::Read r;
		r.error = c.error;
		devices.queue(PAD, r);
		std::vector<std::string> expected = IDLE_AXES;
		if (c.closes) {
			expected.push_back("disconnect 0");
		}
		EXPECT_EQ(frame(), expected);
		// A closed path is probed again, and the pad comes back.
		ASSERT_TRUE(scan_until([&]() { return host.connected_count() == 1; }));
		host.take();
	}
	std::lock_guard<std::mutex> guard(devices.lock);
	EXPECT_EQ(devices.at(PAD).opens, 3);
}

TEST_F(JoypadLinuxTest, FrameSkipsWhileTheWatcherScans) {
	devices.at(PAD) = Device::gamepad();
	start();
	devices.set_gate("/dev/input/event20", true);
	devices.hold_scans(false);
	ASSERT_TRUE(devices.wait_gate_reached());

	Device::Read r;
	r.events = { event(EV_KEY, BTN_A, 1) };
	devices.queue(PAD, r);
	// Should the frame wait after all, the gate opens later on its own.
	std::atomic<bool> done = false;
	std::thread safety([&]() {
		wait_for([&]() { return done.load(); }, 2000);
		devices.set_gate("", false);
	});
	auto begin = std::chrono::steady_clock::now();
	EXPECT_EQ(frame(), std::vector<std::string>{});
	EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
	done = true;
	safety.join();

	devices.hold_scans(true);
	EXPECT_EQ(frame(), with_idle_axes({ "button 0 0 1" }));
}

TEST_F(JoypadLinuxTest, SeventeenthPadWaitsForAFreeSlot) {
	for (int i = 0; i <= JoypadLinux::JOYPADS_MAX; i++) {
		devices.at("/dev/input/event" + std::to_string(i)) = Device::gamepad();
	}
	start(JoypadLinux::JOYPADS_MAX);
	const std::string last = "/dev/input/event16";
	ASSERT_TRUE(scan_until([&]() {
		std::lock_guard<std::mutex> guard(devices.lock);
		return devices.at(last).opens >= 3;
	}));
	{
		std::lock_guard<std::mutex> guard(devices.lock);
		EXPECT_EQ(devices.at(last).closes, devices.at(last).opens);
	}

	Device::Read eof;
	eof.error = 0;
	devices.queue("/dev/input/event5", eof);
	frame();
	// The freed slot goes to whichever path the watcher opens first.
	ASSERT_TRUE(scan_until([&]() { return host.connected_count() == JoypadLinux::JOYPADS_MAX; }));
	EXPECT_EQ(host.names[5], "Pad");
}

TEST_F(JoypadLinuxTest, RumbleFollowsNewerRequests) {
	Device d = Device::gamepad();
	set_bit(d.ffbit, FF_RUMBLE);
	devices.at(PAD) = d;
	start();

	host.vibration_timestamp = 5;
	host.vibration_strength = Vector2(0.5, 1.0);
	host.vibration_duration = 0.25;
	frame();
	frame(); // the same request is applied once
	{
		std::lock_guard<std::mutex> guard(devices.lock);
		Device &pad = devices.at(PAD);
		ASSERT_EQ(pad.uploads.size(), 1u);
		EXPECT_EQ(pad.uploads[0].type, FF_RUMBLE);
		EXPECT_EQ(pad.uploads[0].id, -1);
		EXPECT_EQ(pad.uploads[0].u.rumble.weak_magnitude, 32767);
		EXPECT_EQ(pad.uploads[0].u.rumble.strong_magnitude, 65535);
		EXPECT_EQ(pad.uploads[0].replay.length, 250);
		ASSERT_EQ(pad.written.size(), 1u);
		EXPECT_EQ(pad.written[0].type, EV_FF);
		EXPECT_EQ(pad.written[0].code, 7);
		EXPECT_EQ(pad.written[0].value, 1);
	}

	// A new effect stops the uploaded one first; lengths stop at 16 bits.
	host.vibration_timestamp = 6;
	host.vibration_strength = Vector2(0.2, 0.2);
	host.vibration_duration = 100;
	frame();
	// (0, 0) stops; out-of-range magnitudes are ignored.
	host.vibration_timestamp = 7;
	host.vibration_strength = Vector2(0, 0);
	frame();
	host.vibration_timestamp = 8;
	host.vibration_strength = Vector2(1.5, 0.5);
	frame();

	std::lock_guard<std::mutex> guard(devices.lock);
	Device &pad = devices.at(PAD);
	ASSERT_EQ(pad.uploads.size(), 2u);
	EXPECT_EQ(pad.uploads[1].replay.length, 65535);
	EXPECT_EQ(pad.uploads[1].u.rumble.weak_magnitude, 13107);
	EXPECT_EQ(pad.removed, (std::vector<int>{ 7, 8 }));
	ASSERT_EQ(pad.written.size(), 2u);
	EXPECT_EQ(pad.written[1].code, 8);
}

TEST_F(JoypadLinuxTest, WithoutWatcherThreadPadsPresentStillWork) {
	devices.at(PAD) = Device::gamepad();
	auto saved = Thread::create_func;
	Thread::create_func = [](ThreadCreateCallback, void *, const Thread::Settings &) -> Thread * { return nullptr; };
	ErrorCapture capture;
	joypads = new JoypadLinux(&host, &devices);
	Thread::create_func = saved;

	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "JoypadLinux: could not start the device watcher thread; joypads are not hot-plugged" });
	EXPECT_EQ(host.connected_count(), 1);
	EXPECT_EQ(devices.get_scans(), 0);
	host.take();
	EXPECT_EQ(frame(), IDLE_AXES);
}

namespace {

// No devices at all, and a rest far longer than any test may wait.
class RestingDevices : public JoypadLinux::Devices {
public:
	std::atomic<int> pauses{ 0 };

	int open(const char *, int) override {
		errno = ENOENT;
		return -1;
	}
	int close(int) override { return 0; }
	int ioctl(int, unsigned long, void *) override { return -1; }
	ssize_t read(int, void *, size_t) override { return -1; }
	ssize_t write(int, const void *, size_t) override { return -1; }
	void pause_between_scans() override {
		pauses++;
		rest(60 * 1000000);
	}
};

} // namespace

TEST(JoypadLinux, StoppingCutsTheWatchersRestShort) {
	RestingDevices devices;
	RecordingHost host;
	JoypadLinux *joypads = new JoypadLinux(&host, &devices);
	ASSERT_TRUE(wait_for([&]() { return devices.pauses.load() == 1; }));

	auto before = std::chrono::steady_clock::now();
	delete joypads;
	auto waited = std::chrono::steady_clock::now() - before;
	// Without the wake-up the watcher would sleep out its minute.
	EXPECT_LT(waited, std::chrono::seconds(10));
	EXPECT_EQ(devices.pauses.load(), 1);
}
