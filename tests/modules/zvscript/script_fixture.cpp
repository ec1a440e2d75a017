#include "script_fixture.h"

#include "../../core/os/mem_file_system.h"

#include "core/class_db.h"
#include "scene/main/node.h"
#include "core/os/file_access.h"
#include "modules/zvscript/zvscript_function.h"
#include "support/utf8_string.h"

#include <fstream>
#include <sstream>

void ScriptTestHost::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_speed", "speed"), &ScriptTestHost::set_speed);
	ClassDB::bind_method(D_METHOD("get_speed"), &ScriptTestHost::get_speed);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
	ADD_SIGNAL(MethodInfo("hit"));
}

void ZVScriptClassTest::SetUpTestSuite() {
	static bool registered = false;
	if (registered) {
		return;
	}
	registered = true;
	ClassDB::register_class<Node>();
	ClassDB::register_class<ScriptTestHost>();
	ClassDB::register_virtual_class<ScriptTestAbstract>();
	ClassDB::register_virtual_class<ZVScriptNativeClass>();
	ClassDB::register_class<ZVScript>();
	ClassDB::register_virtual_class<ZVScriptFunctionState>();
}

void ZVScriptClassTest::SetUp() {
	settings = memnew(ProjectSettings);
	engine = memnew(Engine);
	language = memnew(ZVScriptLanguage);
	language->init();
	fs = new MemFileSystemScope;
	loader = memnew(ResourceFormatLoaderZVScript);
	ResourceLoader::add_resource_format_loader(loader);
	ScriptServer::set_scripting_enabled(true);
}

void ZVScriptClassTest::TearDown() {
	ScriptServer::set_scripting_enabled(true);
	ResourceLoader::remove_resource_format_loader(loader);
	memdelete(loader);
	delete fs;
	fs = nullptr;
	memdelete(language);
	memdelete(engine);
	memdelete(settings);
}

void ZVScriptClassTest::write_file(const String &p_path, const std::string &p_bytes) {
	// Without a resource path, "res://d/f" is the file "d/f": its folders
	// must exist in the in-memory tree.
	String dir = p_path.get_base_dir().replace("res://", "");
	while (!dir.empty() && dir != "res:") {
		MemFS::dirs.insert(MemFS::key(dir));
		dir = dir.get_base_dir();
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	ASSERT_NE(f, nullptr) << str(p_path);
	f->store_buffer(reinterpret_cast<const uint8_t *>(p_bytes.data()), int(p_bytes.size()));
	memdelete(f);
}

std::string ZVScriptClassTest::data(const char *p_name) {
	std::ifstream in(std::string(ZVSCRIPT_TEST_DATA) + "/" + p_name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	EXPECT_FALSE(text.str().empty()) << p_name;
	return text.str();
}

Ref<ZVScript> ZVScriptClassTest::compile(const std::string &p_source, Error *r_err, const String &p_path) {
	Ref<ZVScript> script;
	script.instance();
	if (!p_path.empty()) {
		script->path = p_path;
		script->set_path(p_path);
	}
	script->set_source_code(String::utf8(p_source.c_str()));
	Error err = script->reload();
	if (r_err) {
		*r_err = err;
	} else {
		EXPECT_EQ(err, OK) << p_source;
	}
	return script;
}

Ref<ZVScript> ZVScriptClassTest::load(const String &p_path) {
	return ResourceLoader::load(p_path);
}

Variant ZVScriptClassTest::make(const Ref<ZVScript> &p_script, const std::vector<Variant> &p_args, Variant::CallError *r_err) {
	std::vector<const Variant *> args;
	for (const Variant &v : p_args) {
		args.push_back(&v);
	}
	Variant::CallError err;
	Variant result = const_cast<ZVScript *>(p_script.ptr())->_new(args.data(), int(args.size()), err);
	if (r_err) {
		*r_err = err;
	}
	return result;
}

Variant ZVScriptClassTest::call(const Variant &p_object, const char *p_method, const std::vector<Variant> &p_args) {
	Object *obj = p_object;
	EXPECT_NE(obj, nullptr);
	if (!obj) {
		return Variant();
	}
	std::vector<const Variant *> args;
	for (const Variant &v : p_args) {
		args.push_back(&v);
	}
	Variant::CallError err;
	Variant result = obj->call(p_method, args.data(), int(args.size()), err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK) << p_method;
	return result;
}
