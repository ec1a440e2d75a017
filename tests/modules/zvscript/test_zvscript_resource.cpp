#include "script_fixture.h"

#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_tokenizer.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

// Records the language's error text at each debugger entry.
class ParseBreakDebugger : public ScriptDebugger {
public:
	std::vector<std::string> entries;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override { entries.push_back(str(p_script->debug_get_error())); }
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

Vector<uint8_t> test_key() {
	Vector<uint8_t> key;
	for (int i = 0; i < 32; i++) {
		key.push_back(uint8_t(i * 7 + 1));
	}
	return key;
}

void write_encrypted(const String &p_path, const Vector<uint8_t> &p_data, const Vector<uint8_t> &p_key) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	ASSERT_NE(f, nullptr);
	FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
	ASSERT_EQ(fae->open_and_parse(f, p_key, FileAccessEncrypted::MODE_ENCRYPT_AES256), OK);
	fae->store_buffer(p_data.ptr(), p_data.size());
	memdelete(fae);
}

std::string as_string(const Vector<uint8_t> &p_bytes) {
	return std::string(reinterpret_cast<const char *>(p_bytes.ptr()), p_bytes.size());
}

} // namespace

TEST_F(ZVScriptClassTest, TemplateSourceIsNotCompiled) {
	Ref<ZVScript> script;
	script.instance();
	script->set_source_code("extends %BASE%\nfunc f():\n\tpass\n");
	EXPECT_EQ(script->reload(), OK);
	EXPECT_FALSE(script->valid);
	EXPECT_TRUE(script->member_functions.empty());
}

TEST_F(ZVScriptClassTest, ReloadReportsParseAndCompileErrors) {
	struct Case {
		std::string source;
		String path;
		std::string file;
		int line;
		std::string text;
		std::string failure;
		Error code;
	};
	const Case cases[] = {
		{ "var a = \n", "", "built-in", 2, "Parse Error: Error parsing expression, misplaced:", "Method/Function Failed, returning: ERR_PARSE_ERROR", ERR_PARSE_ERROR },
		{ "extends Foo\n", "res://x.zv", "res://x.zv", 1, "Compile Error: Unknown class: 'Foo'", "Method/Function Failed, returning: ERR_COMPILATION_FAILED", ERR_COMPILATION_FAILED },
	};
	for (const Case &c : cases) {
		ParseBreakDebugger debugger;
		Ref<ZVScript> script;
		script.instance();
		script->path = c.path;
		script->set_source_code(String::utf8(c.source.c_str()));
		ErrorCapture capture;
		EXPECT_EQ(script->reload(), c.code);
		EXPECT_FALSE(script->valid);
		ASSERT_EQ(capture.errors.size(), 2u) << c.source;
		const CapturedError &report = capture.errors[0];
		EXPECT_EQ(report.type, ERR_HANDLER_SCRIPT);
		EXPECT_EQ(report.function, "ZVScript::reload");
		EXPECT_EQ(report.file, c.file);
		EXPECT_EQ(report.line, c.line);
		EXPECT_EQ(report.text.substr(0, c.text.size()), c.text);
		EXPECT_EQ(capture.errors[1].text, c.failure);
		ASSERT_EQ(debugger.entries.size(), 1u);
		EXPECT_EQ(debugger.entries[0], "Parser Error: " + report.text.substr(report.text.find(": ") + 2));
	}
}

TEST_F(ZVScriptClassTest, ScriptingDisabledCompileErrorIsSilentInReloadOnly) {
	ScriptServer::set_scripting_enabled(false);
	Ref<ZVScript> script;
	script.instance();
	script->set_source_code("extends Foo\n");
	{
		ErrorCapture capture;
		EXPECT_EQ(script->reload(), ERR_FILE_NOT_FOUND);
		EXPECT_TRUE(capture.errors.empty());
	}
	// A tool script still reports.
	script->set_source_code("tool\nextends Foo\n");
	{
		ErrorCapture capture;
		EXPECT_EQ(script->reload(), ERR_COMPILATION_FAILED);
		EXPECT_FALSE(capture.errors.empty());
	}
	write_file("res://bad.zvc", as_string(ZVScriptTokenizerBuffer::parse_code_string("extends Foo\n")));
	ErrorCapture capture;
	EXPECT_EQ(script->load_byte_code("res://bad.zvc"), ERR_COMPILATION_FAILED);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].function, "ZVScript::load_byte_code");
	EXPECT_EQ(capture.errors[0].file, "res://bad.zvc");
	EXPECT_EQ(capture.errors[0].text, "Compile Error: Unknown class: 'Foo'");
}

TEST_F(ZVScriptClassTest, LoadSourceCode) {
	write_file("res://ok.zv", "var \xc3\xa9t\xc3\xa9 = 1\n");
	Ref<ZVScript> script;
	script.instance();
	ASSERT_EQ(script->load_source_code("res://ok.zv"), OK);
	EXPECT_EQ(str(script->path), "res://ok.zv");
	EXPECT_EQ(str(script->get_source_code()), "var \xc3\xa9t\xc3\xa9 = 1\n");
	EXPECT_FALSE(script->valid);

	write_file("res://x.zv", "var a = \"\xff\xfe\"\n");
	ErrorCapture capture;
	EXPECT_EQ(script->load_source_code("res://x.zv"), ERR_INVALID_DATA);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: ERR_INVALID_DATA");
	EXPECT_EQ(capture.last().explanation, "Script 'res://x.zv' contains invalid unicode (utf-8), so it was not loaded. Please ensure that scripts are saved in valid utf-8 unicode.");
	EXPECT_EQ(str(script->path), "res://ok.zv");
	EXPECT_EQ(str(script->get_source_code()), "var \xc3\xa9t\xc3\xa9 = 1\n");

	capture.clear();
	// The open error itself comes back.
	Error open_err;
	FileAccess *none = FileAccess::open("res://none.zv", FileAccess::READ, &open_err);
	EXPECT_EQ(none, nullptr);
	EXPECT_EQ(script->load_source_code("res://none.zv"), open_err);
	EXPECT_EQ(capture.last().text, "Condition ' err ' is true. returned: err");
}

TEST_F(ZVScriptClassTest, ByteCodeRoundTripHasNoSource) {
	Ref<ZVScript> source = compile(data("setget_signals.zv"));
	Vector<uint8_t> bytes = source->get_as_byte_code();
	ASSERT_GE(bytes.size(), 4);
	EXPECT_EQ(as_string(bytes).substr(0, 4), "ZVSC");
	// Bound for scripts too.
	Variant bound = call(Variant(static_cast<Object *>(source.ptr())), "get_as_byte_code");
	EXPECT_EQ(bound.get_type(), Variant::POOL_BYTE_ARRAY);

	write_file("res://sg.zvc", as_string(bytes));
	Ref<ZVScript> compiled;
	compiled.instance();
	ASSERT_EQ(compiled->load_byte_code("res://sg.zvc"), OK);
	EXPECT_TRUE(compiled->valid);
	EXPECT_FALSE(compiled->has_source_code());
	EXPECT_EQ(str(compiled->path), "res://sg.zvc");
	EXPECT_EQ(compiled->member_indices.size(), source->member_indices.size());
	Variant obj = make(compiled);
	EXPECT_EQ(int(call(obj, "get_health")), 10);
}

TEST_F(ZVScriptClassTest, EmptyOrMissingTokenFileIsAParseError) {
	write_file("res://empty.zvc", "");
	Ref<ZVScript> script;
	script.instance();
	for (const char *path : { "res://empty.zvc", "res://missing.zvc" }) {
		ErrorCapture capture;
		EXPECT_EQ(script->load_byte_code(path), ERR_PARSE_ERROR) << path;
		EXPECT_EQ(capture.last().text, "Condition ' bytecode.size() == 0 ' is true. returned: ERR_PARSE_ERROR");
	}
	write_file("res://junk.zvc", "not a token buffer");
	ErrorCapture capture;
	EXPECT_EQ(script->load_byte_code("res://junk.zvc"), ERR_PARSE_ERROR);
	bool reported = false;
	for (const CapturedError &e : capture.errors) {
		if (e.function == "ZVScript::load_byte_code" && e.type == ERR_HANDLER_SCRIPT && e.text.substr(0, 13) == "Parse Error: ") {
			reported = true;
		}
	}
	EXPECT_TRUE(reported);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: ERR_PARSE_ERROR");
}

TEST_F(ZVScriptClassTest, EncryptedTokenFiles) {
	Vector<uint8_t> saved_key = ZVScript::get_encryption_key();
	Vector<uint8_t> bytes = ZVScriptTokenizerBuffer::parse_code_string("var a = 5\nfunc f():\n\treturn a\n");
	write_encrypted("res://s.zve", bytes, test_key());
	// The suffix is tested without a dot.
	write_encrypted("res://szve", bytes, test_key());

	ZVScript::set_encryption_key(Vector<uint8_t>());
	{
		Ref<ZVScript> script;
		script.instance();
		ErrorCapture capture;
		EXPECT_EQ(script->load_byte_code("res://s.zve"), ERR_UNCONFIGURED);
		EXPECT_EQ(capture.last().explanation, "Script encryption key is not configured; can't load encrypted script: res://s.zve");
	}

	ZVScript::set_encryption_key(test_key());
	for (const char *path : { "res://s.zve", "res://szve" }) {
		Ref<ZVScript> script;
		script.instance();
		ASSERT_EQ(script->load_byte_code(path), OK) << path;
		EXPECT_TRUE(script->member_functions.has("f"));
	}
	{
		Ref<ZVScript> script;
		script.instance();
		ErrorCapture capture;
		EXPECT_EQ(script->load_byte_code("res://none.zve"), ERR_CANT_OPEN);
		EXPECT_EQ(capture.last().text, "Condition ' !fa ' is true. returned: ERR_CANT_OPEN");
	}
	// A wrong key fails the checksum; the key is never in a message.
	Vector<uint8_t> wrong = test_key();
	wrong[0] ^= 1;
	ZVScript::set_encryption_key(wrong);
	{
		Ref<ZVScript> script;
		script.instance();
		ErrorCapture capture;
		EXPECT_NE(script->load_byte_code("res://s.zve"), OK);
		EXPECT_EQ(capture.last().text, "Condition ' err ' is true. returned: err");
	}
	ZVScript::set_encryption_key(saved_key);
}

TEST_F(ZVScriptClassTest, DependencySortPutsBasesFirst) {
	write_file("res://s1.zv", "var a\n");
	write_file("res://s2.zv", "extends \"s1.zv\"\n");
	write_file("res://s3.zv", "extends \"s2.zv\"\n");
	write_file("res://x.zv", "var x\n");
	write_file("res://y.zv", "extends \"x.zv\"\n");
	Ref<ZVScript> s1 = load("res://s1.zv");
	Ref<ZVScript> s2 = load("res://s2.zv");
	Ref<ZVScript> s3 = load("res://s3.zv");
	ZVScriptDepSort less;
	EXPECT_FALSE(less(s1, s1));
	EXPECT_TRUE(less(s1, s2));
	EXPECT_TRUE(less(s2, s3));
	EXPECT_TRUE(less(s1, s3));
	EXPECT_FALSE(less(s3, s1));

	// Unrelated scripts must not leave a derived one before its base.
	Ref<ZVScript> y = load("res://y.zv");
	Ref<ZVScript> x = y->base;
	List<Ref<ZVScript>> list;
	list.push_back(y);
	list.push_back(s3);
	list.push_back(s2);
	list.push_back(x);
	list.push_back(s1);
	list.sort_custom<ZVScriptDepSort>();
	std::vector<ZVScript *> order;
	for (List<Ref<ZVScript>>::Element *E = list.front(); E; E = E->next()) {
		order.push_back(E->get().ptr());
	}
	auto pos = [&](const Ref<ZVScript> &p_s) { return std::find(order.begin(), order.end(), p_s.ptr()) - order.begin(); };
	EXPECT_LT(pos(x), pos(y));
	EXPECT_LT(pos(s1), pos(s2));
	EXPECT_LT(pos(s2), pos(s3));
}

TEST_F(ZVScriptClassTest, DestroyingAnOuterScriptDetachesItsInnerClasses) {
	Ref<ZVScript> inner;
	{
		Ref<ZVScript> outer = compile("class I:\n\tvar i\n");
		inner = outer->subclasses["I"];
		EXPECT_EQ(inner->owner_script, outer.ptr());
	}
	EXPECT_EQ(inner->owner_script, nullptr);
	EXPECT_TRUE(inner->valid);
}
