#ifndef POWER_X11_H
#define POWER_X11_H

// Battery and mains status from the kernel's power-supply files, with the
// older ACPI and APM files as fall-backs. Every query reads the files anew.

#include "core/os/os.h"
#include "core/ustring.h"

class PowerX11 {
	int nsecs_left = -1;
	int percent_left = -1;
	OS::PowerState power_state = OS::POWERSTATE_UNKNOWN;
	// Put in front of every system path: empty for the real system, a
	// fixture folder in tests.
	String root;

	bool read_power_file(const String &p_base, const String &p_node, const char *p_key, char *r_buf, int p_buflen);
	void check_proc_acpi_battery(const String &p_node, bool *r_have_battery, bool *r_charging);
	void check_proc_acpi_ac_adapter(const String &p_node, bool *r_have_ac);
	bool GetPowerInfo_Linux_proc_acpi();
	bool GetPowerInfo_Linux_proc_apm();
	bool GetPowerInfo_Linux_sys_class_power_supply();
	bool UpdatePowerInfo();

public:
	explicit PowerX11(const String &p_root = String());
	virtual ~PowerX11() {}

	// POWERSTATE_UNKNOWN when no source could be read.
	OS::PowerState get_power_state();
	// -1 when unknown.
	int get_power_seconds_left();
	// 0 to 100, -1 when unknown.
	int get_power_percent_left();
};

#endif // POWER_X11_H
