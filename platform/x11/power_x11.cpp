#include "platform/x11/power_x11.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"

#include <cstdlib>
#include <cstring>

// One "key: value" line of an ACPI file; the text is cut in place.
static bool make_proc_acpi_key_val(char **p_ptr, char **r_key, char **r_val) {
	char *ptr = *p_ptr;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_key = ptr;
	while ((*ptr != ':') && (*ptr != '\0')) {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*(ptr++) = '\0';
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	*r_val = ptr;
	while ((*ptr != '\n') && (*ptr != '\0')) {
		ptr++;
	}
	if (*ptr != '\0') {
		*(ptr++) = '\0';
	}
	*p_ptr = ptr;
	return true;
}

// The next word up to a space or line feed; the text is cut in place.
static bool next_string(char **p_ptr, char **r_str) {
	char *ptr = *p_ptr;
	while (*ptr == ' ') {
		ptr++;
	}
	if (*ptr == '\0') {
		return false;
	}
	char *str = ptr;
	while ((*ptr != ' ') && (*ptr != '\n') && (*ptr != '\0')) {
		ptr++;
	}
	if (*ptr != '\0') {
		*(ptr++) = '\0';
	}
	*r_str = str;
	*p_ptr = ptr;
	return true;
}

// The kernel writes the APM flags and states in hexadecimal ("0xff"), which
// the decimal conversion would misread; other words are decimal ("57%").
static int apm_int(const char *p_word) {
	if (p_word[0] == '0' && (p_word[1] == 'x' || p_word[1] == 'X')) {
		return (int)strtol(p_word + 2, nullptr, 16);
	}
	return String(p_word).to_int();
}

static bool next_int(char **p_ptr, int *r_val) {
	char *str;
	if (!next_string(p_ptr, &str)) {
		return false;
	}
	*r_val = apm_int(str);
	return true;
}

PowerX11::PowerX11(const String &p_root) :
		root(p_root) {
}

bool PowerX11::read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buf, int p_buflen) {
	String path = p_base + "/" + p_node + "/" + String(p_key);
	FileAccess *fd = FileAccess::open(path, FileAccess::READ);
	if (!fd) {
		return false;
	}
	int br = fd->get_buffer((uint8_t *)r_buf, p_buflen - 1);
	memdelete(fd);
	if (br < 0) {
		return false;
	}
	r_buf[br] = '\0';
	return true;
}

// --- Power-supply class ---

bool PowerX11::GetPowerInfo_Linux_sys_class_power_supply() {
	const String base = root + "/sys/class/power_supply";
	DirAccess *dirp = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dirp) {
		return false;
	}
	if (dirp->change_dir(base) != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}

	power_state = OS::POWERSTATE_NO_BATTERY;
	nsecs_left = -1;
	percent_left = -1;

	String name;
	while ((name = dirp->get_next()) != "") {
		if (name == "." || name == "..") {
			continue;
		}
		char str[64];
		if (!read_power_file(base, name, "type", str, sizeof(str)) || strcmp(str, "Battery\n") != 0) {
			continue;
		}

		OS::PowerState st;
		if (read_power_file(base, name, "present", str, sizeof(str)) && strcmp(str, "0\n") == 0) {
			st = OS::POWERSTATE_NO_BATTERY;
		} else if (!read_power_file(base, name, "status", str, sizeof(str))) {
			st = OS::POWERSTATE_UNKNOWN;
		} else if (strcmp(str, "Charging\n") == 0) {
			st = OS::POWERSTATE_CHARGING;
		} else if (strcmp(str, "Discharging\n") == 0) {
			st = OS::POWERSTATE_ON_BATTERY;
		} else if (strcmp(str, "Full\n") == 0 || strcmp(str, "Not charging\n") == 0) {
			st = OS::POWERSTATE_CHARGED;
		} else {
			st = OS::POWERSTATE_UNKNOWN;
		}

		int pct = -1;
		if (read_power_file(base, name, "capacity", str, sizeof(str))) {
			pct = MIN(atoi(str), 100);
		}

		int secs = -1;
		if (read_power_file(base, name, "time_to_empty_now", str, sizeof(str))) {
			secs = atoi(str);
			secs = secs <= 0 ? -1 : secs;
		}

		// The battery that claims the most time wins; failing times, the
		// highest percent.
		bool choose = false;
		if (secs < 0 && nsecs_left < 0) {
			choose = (pct < 0 && percent_left < 0) || pct > percent_left;
		} else {
			choose = secs > nsecs_left;
		}
		if (choose) {
			nsecs_left = secs;
			percent_left = pct;
			power_state = st;
		}
	}
	dirp->list_dir_end();
	memdelete(dirp);
	return true;
}

// --- ACPI ---

void PowerX11::check_proc_acpi_battery(const String &p_node, bool *r_have_battery, bool *r_charging) {
	const String base = root + "/proc/acpi/battery";
	char info[1024];
	char state[1024];
	if (!read_power_file(base, p_node, "state", state, sizeof(state)) || !read_power_file(base, p_node, "info", info, sizeof(info))) {
		return;
	}

	bool charge = false;
	int maximum = -1;
	int remaining = -1;
	char *key;
	char *val;
	char *ptr = state;
	while (make_proc_acpi_key_val(&ptr, &key, &val)) {
		if (strcmp(key, "present") == 0) {
			if (strcmp(val, "yes") == 0) {
				*r_have_battery = true;
			}
		} else if (strcmp(key, "charging state") == 0) {
			if (strcmp(val, "charging/discharging") == 0 || strcmp(val, "charging") == 0) {
				charge = true;
			}
		} else if (strcmp(key, "remaining capacity") == 0) {
			remaining = String(val).to_int();
		}
	}
	ptr = info;
	while (make_proc_acpi_key_val(&ptr, &key, &val)) {
		if (strcmp(key, "design capacity") == 0) {
			maximum = String(val).to_int();
		}
	}

	// A design capacity of 0 gives no percent rather than a division by zero.
	int pct = -1;
	if (maximum > 0 && remaining >= 0) {
		pct = (int)((((float)remaining) / ((float)maximum)) * 100.0f);
		pct = CLAMP(pct, 0, 100);
	}

	bool choose = nsecs_left < 0 && ((pct < 0 && percent_left < 0) || pct > percent_left);
	if (choose) {
		nsecs_left = -1;
		percent_left = pct;
		*r_charging = charge;
	}
}

void PowerX11::check_proc_acpi_ac_adapter(const String &p_node, bool *r_have_ac) {
	const String base = root + "/proc/acpi/ac_adapter";
	char state[256];
	if (!read_power_file(base, p_node, "state", state, sizeof(state))) {
		return;
	}
	char *key;
	char *val;
	char *ptr = state;
	while (make_proc_acpi_key_val(&ptr, &key, &val)) {
		if (strcmp(key, "state") == 0 && strcmp(val, "on-line") == 0) {
			*r_have_ac = true;
		}
	}
}

bool PowerX11::GetPowerInfo_Linux_proc_acpi() {
	bool have_battery = false;
	bool have_ac = false;
	bool charging = false;
	nsecs_left = -1;
	percent_left = -1;
	power_state = OS::POWERSTATE_UNKNOWN;

	DirAccess *dirp = DirAccess::create(DirAccess::ACCESS_FILESYSTEM);
	if (!dirp) {
		return false;
	}
	if (dirp->change_dir(root + "/proc/acpi/battery") != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}
	String node;
	while ((node = dirp->get_next()) != "") {
		check_proc_acpi_battery(node, &have_battery, &charging);
	}
	dirp->list_dir_end();

	if (dirp->change_dir(root + "/proc/acpi/ac_adapter") != OK || dirp->list_dir_begin() != OK) {
		memdelete(dirp);
		return false;
	}
	while ((node = dirp->get_next()) != "") {
		check_proc_acpi_ac_adapter(node, &have_ac);
	}
	dirp->list_dir_end();
	memdelete(dirp);

	if (!have_battery) {
		power_state = OS::POWERSTATE_NO_BATTERY;
	} else if (charging) {
		power_state = OS::POWERSTATE_CHARGING;
	} else if (have_ac) {
		power_state = OS::POWERSTATE_CHARGED;
	} else {
		power_state = OS::POWERSTATE_ON_BATTERY;
	}
	return true;
}

// --- APM ---

bool PowerX11::GetPowerInfo_Linux_proc_apm() {
	FileAccess *fd = FileAccess::open(root + "/proc/apm", FileAccess::READ);
	if (!fd) {
		return false;
	}
	char buf[128];
	int br = fd->get_buffer((uint8_t *)buf, sizeof(buf) - 1);
	memdelete(fd);
	if (br < 0) {
		return false;
	}
	buf[br] = '\0';

	// Driver version, BIOS version, APM flags, AC line status, battery
	// status, battery flag, percent, time, time unit.
	char *ptr = buf;
	char *str;
	int ac_status = 0;
	int battery_status = 0;
	int battery_flag = 0;
	int battery_percent = 0;
	int battery_time = 0;
	if (!next_string(&ptr, &str) || !next_string(&ptr, &str) || !next_string(&ptr, &str)) {
		return false;
	}
	if (!next_int(&ptr, &ac_status) || !next_int(&ptr, &battery_status) || !next_int(&ptr, &battery_flag)) {
		return false;
	}
	if (!next_int(&ptr, &battery_percent) || !next_int(&ptr, &battery_time) || !next_string(&ptr, &str)) {
		return false;
	}
	if (strcmp(str, "min") == 0) {
		battery_time *= 60;
	}

	nsecs_left = -1;
	percent_left = -1;
	if (battery_flag == 0xFF) {
		power_state = OS::POWERSTATE_UNKNOWN;
		return true;
	}
	if (battery_flag & (1 << 7)) {
		power_state = OS::POWERSTATE_NO_BATTERY;
		return true;
	}
	if (battery_flag & (1 << 3)) {
		power_state = OS::POWERSTATE_CHARGING;
	} else if (ac_status == 1) {
		power_state = OS::POWERSTATE_CHARGED;
	} else {
		power_state = OS::POWERSTATE_ON_BATTERY;
	}
	if (battery_percent >= 0) {
		percent_left = MIN(battery_percent, 100);
	}
	if (battery_time >= 0) {
		nsecs_left = battery_time;
	}
	return true;
}

// --- Queries ---

bool PowerX11::UpdatePowerInfo() {
	return GetPowerInfo_Linux_sys_class_power_supply() || GetPowerInfo_Linux_proc_acpi() || GetPowerInfo_Linux_proc_apm();
}

OS::PowerState PowerX11::get_power_state() {
	return UpdatePowerInfo() ? power_state : OS::POWERSTATE_UNKNOWN;
}

int PowerX11::get_power_seconds_left() {
	return UpdatePowerInfo() ? nsecs_left : -1;
}

int PowerX11::get_power_percent_left() {
	return UpdatePowerInfo() ? percent_left : -1;
}
