#include "platform/x11/power_x11.h"

#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

// A folder that stands in for the system root, with the POSIX file classes
// installed while the test runs.
class PowerX11Test : public testing::Test {
	ScopedUnixFileClasses file_classes;

protected:
	std::string root;

	void SetUp() override {
		char tmpl[] = "/tmp/zelvo_power_XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		root = tmpl;
	}

	void TearDown() override {
		fs::remove_all(root);
	}

	void write(const std::string &p_path, const std::string &p_text) const {
		fs::create_directories(fs::path(root + p_path).parent_path());
		std::ofstream(root + p_path, std::ios::binary) << p_text;
	}

	void supply(const std::string &p_name, const std::string &p_key, const std::string &p_text) const {
		write("/sys/class/power_supply/" + p_name + "/" + p_key, p_text);
	}

	void expect_status(OS::PowerState p_state, int p_seconds, int p_percent) {
		PowerX11 power(String::utf8(root.c_str()));
		EXPECT_EQ(power.get_power_state(), p_state);
		EXPECT_EQ(power.get_power_seconds_left(), p_seconds);
		EXPECT_EQ(power.get_power_percent_left(), p_percent);
	}
};

TEST_F(PowerX11Test, DischargingBatteryReportsTimeAndPercent) {
	supply("AC", "type", "Mains\n");
	supply("BAT0", "type", "Battery\n");
	supply("BAT0", "status", "Discharging\n");
	supply("BAT0", "capacity", "57\n");
	supply("BAT0", "time_to_empty_now", "5400\n");
	expect_status(OS::POWERSTATE_ON_BATTERY, 5400, 57);
}

TEST_F(PowerX11Test, BatteryStatusTexts) {
	struct Case {
		const char *status;
		OS::PowerState state;
	};
	const Case cases[] = {
		{ "Charging\n", OS::POWERSTATE_CHARGING },
		{ "Discharging\n", OS::POWERSTATE_ON_BATTERY },
		{ "Full\n", OS::POWERSTATE_CHARGED },
		{ "Not charging\n", OS::POWERSTATE_CHARGED },
		{ "Full", OS::POWERSTATE_UNKNOWN },
		{ "Unknown\n", OS::POWERSTATE_UNKNOWN },
	};
	supply("BAT0", "type", "Battery\n");
	supply("BAT0", "capacity", "150\n");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.status);
		supply("BAT0", "status", c.status);
		// No time estimate; the capacity is capped.
		expect_status(c.state, -1, 100);
	}
}

TEST_F(PowerX11Test, MainsAloneIsNoBattery) {
	supply("AC", "type", "Mains\n");
	supply("AC", "online", "1\n");
	expect_status(OS::POWERSTATE_NO_BATTERY, -1, -1);
}

TEST_F(PowerX11Test, BatteryThatIsNotPresentCountsAsNone) {
	supply("BAT0", "type", "Battery\n");
	supply("BAT0", "present", "0\n");
	supply("BAT0", "status", "Discharging\n");
	supply("BAT0", "capacity", "30\n");
	expect_status(OS::POWERSTATE_NO_BATTERY, -1, 30);
}

TEST_F(PowerX11Test, MostTimeWinsThenHighestPercent) {
	supply("BAT0", "type", "Battery\n");
	supply("BAT0", "status", "Charging\n");
	supply("BAT0", "capacity", "40\n");
	supply("BAT1", "type", "Battery\n");
	supply("BAT1", "status", "Full\n");
	supply("BAT1", "capacity", "90\n");
	expect_status(OS::POWERSTATE_CHARGED, -1, 90);

	supply("BAT0", "time_to_empty_now", "600\n");
	expect_status(OS::POWERSTATE_CHARGING, 600, 40);
}

TEST_F(PowerX11Test, NoSourceIsUnknown) {
	expect_status(OS::POWERSTATE_UNKNOWN, -1, -1);
}

// --- ACPI ---

class PowerX11AcpiTest : public PowerX11Test {
protected:
	void battery(const std::string &p_state, const std::string &p_info) const {
		write("/proc/acpi/battery/BAT0/state", p_state);
		write("/proc/acpi/battery/BAT0/info", p_info);
	}
	void adapter(const std::string &p_state) const {
		write("/proc/acpi/ac_adapter/AC/state", p_state);
	}
};

TEST_F(PowerX11AcpiTest, BatteryPercentAndState) {
	battery("present: yes\ncharging state:   discharging\nremaining capacity: 2500 mAh\n", "present: yes\ndesign capacity: 5000 mAh\n");
	adapter("state: off-line\n");
	expect_status(OS::POWERSTATE_ON_BATTERY, -1, 50);

	adapter("state: on-line\n");
	expect_status(OS::POWERSTATE_CHARGED, -1, 50);

	battery("present: yes\ncharging state: charging\nremaining capacity: 6000 mAh\n", "design capacity: 5000 mAh\n");
	expect_status(OS::POWERSTATE_CHARGING, -1, 100);
}

TEST_F(PowerX11AcpiTest, ZeroDesignCapacityGivesNoPercent) {
	battery("present: yes\ncharging state: discharging\nremaining capacity: 2500 mAh\n", "design capacity: 0 mAh\n");
	adapter("state: off-line\n");
	expect_status(OS::POWERSTATE_ON_BATTERY, -1, -1);
}

TEST_F(PowerX11AcpiTest, NoBatteryPresent) {
	battery("present: no\n", "design capacity: 5000 mAh\n");
	adapter("state: on-line\n");
	expect_status(OS::POWERSTATE_NO_BATTERY, -1, -1);
}

TEST_F(PowerX11AcpiTest, MissingAdapterFolderFailsTheSource) {
	battery("present: yes\ncharging state: discharging\nremaining capacity: 2500 mAh\n", "design capacity: 5000 mAh\n");
	expect_status(OS::POWERSTATE_UNKNOWN, -1, -1);
}

// --- APM ---

TEST_F(PowerX11Test, ApmFlagsAndNumbers) {
	struct Case {
		const char *text;
		OS::PowerState state;
		int seconds;
		int percent;
	};
	const Case cases[] = {
		{ "1.16 1.2 0x03 0x00 0x03 0x08 57% 90 min\n", OS::POWERSTATE_CHARGING, 5400, 57 },
		{ "1.16 1.2 0x03 0x01 0x00 0x01 99% 3600 sec\n", OS::POWERSTATE_CHARGED, 3600, 99 },
		{ "1.16 1.2 0x03 0x00 0x01 0x02 150% -1 ?\n", OS::POWERSTATE_ON_BATTERY, -1, 100 },
		{ "1.16 1.2 0x03 0x00 0x01 0x02 -1% 10 min\n", OS::POWERSTATE_ON_BATTERY, 600, -1 },
		{ "1.16 1.2 0x03 0x01 0xff 0xff -1% -1 ?\n", OS::POWERSTATE_UNKNOWN, -1, -1 },
		{ "1.16 1.2 0x03 0x01 0x80 0x80 -1% -1 ?\n", OS::POWERSTATE_NO_BATTERY, -1, -1 },
		// A missing word fails the source.
		{ "1.16 1.2 0x03 0x00 0x03 0x08 57% 90\n", OS::POWERSTATE_UNKNOWN, -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		write("/proc/apm", c.text);
		expect_status(c.state, c.seconds, c.percent);
	}
}
