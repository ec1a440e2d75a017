#ifndef TESTS_SETTINGS_FIXTURE_H
#define TESTS_SETTINGS_FIXTURE_H

// A fresh settings store per test, and helpers shared by the store, file and
// discovery tests.

#include "core/os/memory.h"
#include "core/project_settings.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>

// Exposes the store's internals to the tests.
class TestSettings : public ProjectSettings {
public:
	using ProjectSettings::_load_resource_pack;
	using ProjectSettings::_load_settings_binary;
	using ProjectSettings::_load_settings_text;
	using ProjectSettings::_load_settings_text_or_binary;
	using ProjectSettings::custom_features;
	using ProjectSettings::next_builtin_order;
	using ProjectSettings::next_order;
	using ProjectSettings::resource_path;
};

class SettingsTest : public testing::Test {
protected:
	TestSettings *settings = nullptr;

	void SetUp() override { settings = memnew(TestSettings); }
	void TearDown() override { memdelete(settings); }
};

#endif // TESTS_SETTINGS_FIXTURE_H
