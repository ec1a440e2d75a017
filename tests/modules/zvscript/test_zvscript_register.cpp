#include "../../core/os/mem_file_system.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "core/script_language.h"
#include "modules/zvscript/register_types.h"
#include "modules/zvscript/zvscript.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

namespace {

class ZVScriptRegistrationTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	MemFileSystemScope *fs = nullptr;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		engine = memnew(Engine);
		fs = new MemFileSystemScope;
		MemFS::files["a.zv"] = "extends Reference\nfunc f():\n\treturn 7\n";
	}
	void TearDown() override {
		delete fs;
		memdelete(engine);
		memdelete(settings);
	}
};

} // namespace

TEST_F(ZVScriptRegistrationTest, UnregisteringWithoutRegisteringDoesNothing) {
	const int languages = ScriptServer::get_language_count();
	ErrorCapture capture;
	unregister_zvscript_types();
	EXPECT_EQ(ScriptServer::get_language_count(), languages);
	EXPECT_EQ(ZVScriptLanguage::get_singleton(), nullptr);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(ZVScriptRegistrationTest, RegistrationInstallsClassesLanguageLoaderAndSaver) {
	const int languages = ScriptServer::get_language_count();
	register_zvscript_types();

	EXPECT_TRUE(ClassDB::can_instance("ZVScript"));
	EXPECT_TRUE(ClassDB::is_parent_class("ZVScript", "Script"));
	EXPECT_TRUE(ClassDB::class_exists("ZVScriptFunctionState"));
	EXPECT_FALSE(ClassDB::can_instance("ZVScriptFunctionState"));
	ASSERT_EQ(ScriptServer::get_language_count(), languages + 1);
	ScriptLanguage *language = ScriptServer::get_language(languages);
	ASSERT_EQ(language, ZVScriptLanguage::get_singleton());
	language->init();

	EXPECT_EQ(str(ResourceLoader::get_resource_type("res://a.zv")), "ZVScript");
	{
		Ref<ZVScript> script = ResourceLoader::load("res://a.zv");
		ASSERT_TRUE(script.is_valid());
		EXPECT_TRUE(script->valid);
		EXPECT_EQ(ResourceSaver::save("/b.zv", script), OK);
		EXPECT_EQ(MemFS::files["/b.zv"], MemFS::files["a.zv"]);
	}

	unregister_zvscript_types();
	EXPECT_EQ(ScriptServer::get_language_count(), languages);
	EXPECT_EQ(ZVScriptLanguage::get_singleton(), nullptr);

	// The loader and saver left their tables: nothing reaches freed plug-ins.
	ErrorCapture capture;
	EXPECT_EQ(str(ResourceLoader::get_resource_type("res://a.zv")), "");
	Error err = OK;
	RES res = ResourceLoader::load("res://a.zv", "", false, &err);
	EXPECT_TRUE(res.is_null());
	EXPECT_NE(err, OK);
	Ref<Resource> plain;
	plain.instance();
	EXPECT_EQ(ResourceSaver::save("/c.zv", plain), ERR_FILE_UNRECOGNIZED);

	// A second unregistration finds nothing left to free.
	unregister_zvscript_types();
	EXPECT_EQ(ScriptServer::get_language_count(), languages);
}
