#include "script_fixture.h"

#include "../../core/os/mem_file_system.h"

#include "core/io/resource_saver.h"
#include "core/os/file_access.h"
#include "modules/zvscript/zvscript_tokenizer.h"
#include "support/utf8_string.h"

// The saves go to absolute paths: the in-memory directories see "res://"
// files at other keys than the in-memory files do, so a rename between the
// two would miss.

namespace {

const char *const SOURCE = "extends Reference\nvar hp = 3\nfunc hit():\n\treturn hp\n";

// Every write is reported as failed, as on a full disk.
class FailingWriteFile : public MemFile {
public:
	Error get_error() const override { return ERR_FILE_CANT_WRITE; }
};

std::string file_bytes(const char *p_key) {
	return MemFS::files.count(p_key) ? MemFS::files[p_key] : std::string("<missing>");
}

std::string token_buffer(const char *p_source) {
	Vector<uint8_t> bytes = ZVScriptTokenizerBuffer::parse_code_string(String::utf8(p_source));
	return std::string(reinterpret_cast<const char *>(bytes.ptr()), bytes.size());
}

} // namespace

TEST_F(ZVScriptClassTest, LoaderNamesItsExtensionsTypesAndResourceType) {
	List<String> extensions;
	loader->get_recognized_extensions(&extensions);
	std::vector<std::string> names;
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		names.push_back(str(E->get()));
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "zv", "zvc", "zve" }));

	EXPECT_TRUE(loader->handles_type("Script"));
	EXPECT_TRUE(loader->handles_type("ZVScript"));
	EXPECT_FALSE(loader->handles_type("Resource"));

	struct Case {
		const char *path;
		const char *type;
	};
	const Case cases[] = {
		{ "res://a.zv", "ZVScript" }, { "res://a.ZVC", "ZVScript" }, { "res://a.Zve", "ZVScript" },
		{ "res://a.zvx", "" }, { "res://a.txt", "" }, { "res://zv", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(str(loader->get_resource_type(c.path)), c.type);
	}
}

// Source text and token buffers load as valid scripts with the asked path;
// an upper-case ".ZVC" is read as source text, since the suffix test is exact.
TEST_F(ZVScriptClassTest, LoaderReadsSourceAndTokenBuffers) {
	write_file("res://a.zv", SOURCE);
	write_file("res://b.zvc", token_buffer(SOURCE));
	write_file("res://c.ZVC", SOURCE);
	struct Case {
		const char *path;
		bool has_source;
	};
	const Case cases[] = { { "res://a.zv", true }, { "res://b.zvc", false }, { "res://c.ZVC", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		Error err = FAILED;
		Ref<ZVScript> script = loader->load(c.path, c.path, &err);
		ASSERT_TRUE(script.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_TRUE(script->valid);
		EXPECT_EQ(script->has_source_code(), c.has_source);
		EXPECT_EQ(str(script->get_path()), c.path);
		EXPECT_EQ(str(script->path), c.path);
		EXPECT_TRUE(script->has_method("hit"));
	}
}

TEST_F(ZVScriptClassTest, LoaderGivesSyntaxErrorsAnInvalidScript) {
	write_file("res://bad.zv", "extends Reference\nfunc f(:\n");
	ErrorCapture capture;
	Error err = FAILED;
	Ref<ZVScript> script = loader->load("res://bad.zv", "res://bad.zv", &err);
	ASSERT_TRUE(script.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_FALSE(script->valid);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_SCRIPT);
	EXPECT_EQ(capture.errors[0].file, "res://bad.zv");
	EXPECT_EQ(capture.errors[0].text.rfind("Parse Error: ", 0), 0u) << capture.errors[0].text;
}

// Whatever the cause, a file that can't be read gives null and
// ERR_FILE_CANT_OPEN, after the script's own report.
TEST_F(ZVScriptClassTest, LoaderFailuresGiveNullAndCantOpen) {
	write_file("res://empty.zvc", "");
	write_file("res://broken.zv", "extends Reference\n# \xff\xfe\n");
	write_file("res://garbage.zvc", "ZVSC not a token buffer");
	for (const char *path : { "res://empty.zvc", "res://missing.zv", "res://broken.zv", "res://garbage.zvc" }) {
		SCOPED_TRACE(path);
		ErrorCapture capture;
		Error err = OK;
		RES res = loader->load(path, path, &err);
		EXPECT_TRUE(res.is_null());
		EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
		EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true. returned: RES()");
		EXPECT_EQ(capture.last().file, "modules/zvscript/zvscript.cpp");
	}
}

TEST_F(ZVScriptClassTest, SaverTakesOnlyScripts) {
	ResourceFormatSaverZVScript saver;
	Ref<ZVScript> script = compile(SOURCE);
	Ref<Resource> plain;
	plain.instance();

	List<String> extensions;
	saver.get_recognized_extensions(script, &extensions);
	saver.get_recognized_extensions(plain, &extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(str(extensions.front()->get()), "zv");
	EXPECT_TRUE(saver.recognize(script));
	EXPECT_FALSE(saver.recognize(plain));
	EXPECT_FALSE(saver.recognize(RES()));

	for (const RES &res : { plain, RES() }) {
		ErrorCapture capture;
		EXPECT_EQ(saver.save("/x.zv", res), ERR_INVALID_PARAMETER);
		EXPECT_EQ(capture.last().text, "Condition ' sqscr.is_null() ' is true. returned: ERR_INVALID_PARAMETER");
	}
	EXPECT_EQ(file_bytes("/x.zv"), "<missing>");
}

// The text goes out as UTF-8 exactly as held: no terminator, no final line
// feed added, and no temporary file left behind.
TEST_F(ZVScriptClassTest, SaverWritesTheSourceByteForByte) {
	ResourceFormatSaverZVScript saver;
	MemFS::files["/s.zv"] = "old text that is longer than the new one";
	const char *text = "extends Reference\n# caf\xc3\xa9 \xe2\x9c\x93";
	Ref<ZVScript> script;
	script.instance();
	script->set_source_code(String::utf8(text));
	EXPECT_EQ(saver.save("/s.zv", script), OK);
	EXPECT_EQ(file_bytes("/s.zv"), text);
	EXPECT_EQ(file_bytes("/s.zv.tmp"), "<missing>");

	// Through the resource saver, which picks this saver by extension.
	ResourceSaver::add_resource_format_saver(&saver);
	script->set_source_code(SOURCE);
	EXPECT_EQ(ResourceSaver::save("/t.zv", script), OK);
	ResourceSaver::remove_resource_format_saver(&saver);
	EXPECT_EQ(file_bytes("/t.zv"), SOURCE);
}

// A script read from a token buffer has no text: saving it would replace
// the file with nothing, so it is refused and the file stays.
TEST_F(ZVScriptClassTest, SaverRefusesAScriptWithoutSource) {
	ResourceFormatSaverZVScript saver;
	write_file("res://b.zvc", token_buffer(SOURCE));
	MemFS::files["/b.zv"] = SOURCE;
	Ref<ZVScript> script = load("res://b.zvc");
	ASSERT_TRUE(script.is_valid());
	ASSERT_FALSE(script->has_source_code());
	EXPECT_EQ(saver.save("/b.zv", script), ERR_UNAVAILABLE);
	EXPECT_EQ(file_bytes("/b.zv"), SOURCE);
}

TEST_F(ZVScriptClassTest, SaverFailuresLeaveTheOldFile) {
	ResourceFormatSaverZVScript saver;
	Ref<ZVScript> script = compile(SOURCE);

	{
		ErrorCapture capture;
		EXPECT_EQ(saver.save("/nowhere/s.zv", script), ERR_FILE_CANT_OPEN);
		EXPECT_EQ(capture.last().text, "Condition ' err ' is true. returned: err");
	}

	MemFS::files["/s.zv"] = "previous";
	FileAccess::CreateFunc saved = FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM];
	FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM] = FileAccess::_create_builtin<FailingWriteFile>;
	Error err = saver.save("/s.zv", script);
	FileAccess::create_func[FileAccess::ACCESS_FILESYSTEM] = saved;
	EXPECT_EQ(err, ERR_CANT_CREATE);
	EXPECT_EQ(file_bytes("/s.zv"), "previous");
	EXPECT_EQ(file_bytes("/s.zv.tmp"), "<missing>");
}
