#include "script_fixture.h"

#include "core/object.h"
#include "modules/zvscript/zvscript_tokenizer.h"
#include "support/utf8_string.h"

#include <algorithm>

// The chain S3 -> S2 -> S1 and an unrelated S4. Exported members are the
// state a reload carries across; "tag" is not stored, so it shows whether
// an object got a fresh instance (back to 0) or kept its own.
class ZVScriptReloadTest : public ZVScriptClassTest {
protected:
	Ref<ZVScript> s1, s2, s3, s4;
	Variant o1, o2, o3, o4;

	void SetUp() override {
		ZVScriptClassTest::SetUp();
		write_file("res://s1.zv", "extends Reference\nexport var a = 1\nvar tag = 0\n");
		write_file("res://s2.zv", "extends \"res://s1.zv\"\nexport var b = 2\n");
		write_file("res://s3.zv", "extends \"res://s2.zv\"\nexport var c = 3\n");
		write_file("res://s4.zv", "extends Reference\nexport var d = 4\nvar tag = 0\n");
		s3 = load("res://s3.zv");
		s2 = load("res://s2.zv");
		s1 = load("res://s1.zv");
		s4 = load("res://s4.zv");
		ASSERT_TRUE(s3.is_valid() && s4.is_valid() && s3->valid && s4->valid);
		o1 = make(s1);
		o2 = make(s2);
		o3 = make(s3);
		o4 = make(s4);
		for (Variant *o : { &o1, &o2, &o3, &o4 }) {
			obj(*o)->set("tag", 9);
		}
		obj(o2)->set("a", 21);
		obj(o2)->set("b", 22);
		obj(o3)->set("b", 32);
		obj(o3)->set("c", 33);
	}

	void TearDown() override {
		for (Variant *o : { &o1, &o2, &o3, &o4 }) {
			*o = Variant();
		}
		for (Ref<ZVScript> *s : { &s1, &s2, &s3, &s4 }) {
			s->unref();
		}
		ZVScriptClassTest::TearDown();
	}

	static Object *obj(const Variant &p_value) { return p_value; }
	static int tag(const Variant &p_value) { return obj(p_value)->get("tag"); }
};

TEST_F(ZVScriptReloadTest, HardToolReloadRecreatesTheScriptAndItsDependants) {
	// S2 gains a member that S3 now uses: S3 compiles only if S2 went first.
	s2->set_source_code("extends \"res://s1.zv\"\nexport var b = 2\nvar e = 5\n");
	s3->set_source_code("extends \"res://s2.zv\"\nexport var c = 3\nfunc sum():\n\treturn b + c + e\n");

	language->reload_tool_script(s2, false);

	EXPECT_TRUE(s2->valid);
	EXPECT_TRUE(s3->valid);
	// Marked: fresh instances with the stored values set again.
	EXPECT_EQ(tag(o2), 0);
	EXPECT_EQ(tag(o3), 0);
	EXPECT_EQ(int(obj(o2)->get("a")), 21);
	EXPECT_EQ(int(obj(o2)->get("b")), 22);
	EXPECT_EQ(int(obj(o3)->get("b")), 32);
	EXPECT_EQ(int(call(o3, "sum")), 32 + 33 + 5);
	// Not marked: the base and the unrelated script keep their instances.
	EXPECT_EQ(tag(o1), 9);
	EXPECT_EQ(tag(o4), 9);
	EXPECT_TRUE(s2->pending_reload_state.empty());
	EXPECT_TRUE(s3->pending_reload_state.empty());
}

TEST_F(ZVScriptReloadTest, SoftToolReloadKeepsTheInstances) {
	s2->set_source_code("extends \"res://s1.zv\"\nexport var b = 2\nvar e = 5\nfunc twice():\n\treturn b * 2\n");

	language->reload_tool_script(s2, true);

	EXPECT_EQ(tag(o2), 9);
	EXPECT_EQ(tag(o3), 9);
	EXPECT_EQ(int(obj(o3)->get("c")), 33);
	EXPECT_EQ(int(call(o2, "twice")), 44);
	EXPECT_TRUE(s2->pending_reload_state.empty());
}

TEST_F(ZVScriptReloadTest, ToolReloadOfAnotherScriptMarksNothing) {
	language->reload_tool_script(Ref<Script>(), false);
	for (const Variant *o : { &o1, &o2, &o3, &o4 }) {
		EXPECT_EQ(tag(*o), 9);
	}
}

// An object left without an instance parks its values in the script; the
// next hard reload that can instance restores them and clears the entry.
TEST_F(ZVScriptReloadTest, ValuesOfAnObjectWithoutInstanceWaitForTheNextReload) {
	obj(o4)->set("d", 44);
	const ObjectID id = obj(o4)->get_instance_id();
	{
		ErrorCapture capture;
		s4->set_source_code("extends Reference\nexport var d = 4\nfunc broken(:\n");
		language->reload_tool_script(s4, false);
	}
	EXPECT_EQ(obj(o4)->get_script_instance(), nullptr);
	ASSERT_TRUE(s4->pending_reload_state.has(id));
	ASSERT_EQ(s4->pending_reload_state[id].size(), 1);
	EXPECT_EQ(str(s4->pending_reload_state[id].front()->get().first), "d");

	s4->set_source_code("extends Reference\nexport var d = 4\nvar tag = 0\n");
	language->reload_tool_script(s4, false);

	ASSERT_NE(obj(o4)->get_script_instance(), nullptr);
	EXPECT_EQ(int(obj(o4)->get("d")), 44);
	EXPECT_TRUE(s4->pending_reload_state.empty());
}

TEST_F(ZVScriptReloadTest, ReloadAllRereadsEveryFileScriptBasesFirst) {
	// Neither an inner class nor a script built into a scene is reloaded.
	write_file("res://outer.zv", "extends Reference\nclass Inner:\n\tvar x = 1\n");
	Ref<ZVScript> outer = load("res://outer.zv");
	ASSERT_TRUE(outer.is_valid() && outer->subclasses.has("Inner"));
	Ref<ZVScript> builtin = compile("extends Reference\n", nullptr, "res://s.tscn::1");
	write_file("res://s1.zv", "extends Reference\nexport var a = 1\nvar tag = 0\nfunc version():\n\treturn 2\n");

	ErrorCapture capture;
	language->reload_all_scripts();

	// The compiler's own "RELOAD KEEP" lines are left out.
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		if (l.text.rfind("RELOAD KEEP ", 0) != 0) {
			lines.push_back(l.text);
		}
	}
	ASSERT_FALSE(lines.empty());
	EXPECT_EQ(lines[0], "RELOAD ALL SCRIPTS");
	std::vector<std::string> found, reloading;
	for (const std::string &l : lines) {
		if (l.rfind("FOUND: ", 0) == 0) {
			found.push_back(l.substr(7));
		} else if (l.rfind("RELOADING: ", 0) == 0) {
			reloading.push_back(l.substr(11));
		}
	}
	ASSERT_EQ(lines.size(), 1 + found.size() + reloading.size());
	std::vector<std::string> expected = { "res://outer.zv", "res://s1.zv", "res://s2.zv", "res://s3.zv", "res://s4.zv" };
	std::vector<std::string> sorted = found;
	std::sort(sorted.begin(), sorted.end());
	EXPECT_EQ(sorted, expected);
	ASSERT_EQ(reloading.size(), found.size());
	auto position = [&](const char *p_path) { return std::find(reloading.begin(), reloading.end(), p_path) - reloading.begin(); };
	EXPECT_LT(position("res://s1.zv"), position("res://s2.zv"));
	EXPECT_LT(position("res://s2.zv"), position("res://s3.zv"));

	// The new text is compiled and the instances keep their state.
	EXPECT_EQ(int(call(o1, "version")), 2);
	EXPECT_EQ(tag(o1), 9);
	EXPECT_EQ(int(obj(o3)->get("c")), 33);
}

// Saving with reload-on-save on reloads the saved script and what extends
// it, carrying the values; with it off nothing is reloaded.
TEST_F(ZVScriptReloadTest, SavingReloadsWhenReloadOnSaveIsOn) {
	ResourceFormatSaverZVScript saver;
	s2->set_source_code("extends \"res://s1.zv\"\nexport var b = 2\n# saved once\n");
	ASSERT_EQ(saver.save("/s2.zv", s2), OK);
	EXPECT_EQ(tag(o2), 9);

	ScriptServer::set_reload_scripts_on_save(true);
	s2->set_source_code("extends \"res://s1.zv\"\nexport var b = 2\nfunc twice():\n\treturn b * 2\n");
	Error err = saver.save("/s2.zv", s2);
	ScriptServer::set_reload_scripts_on_save(false);
	ASSERT_EQ(err, OK);

	EXPECT_EQ(tag(o2), 0);
	EXPECT_EQ(tag(o3), 0);
	EXPECT_EQ(tag(o1), 9);
	EXPECT_EQ(int(call(o2, "twice")), 44);
	EXPECT_EQ(int(obj(o3)->get("c")), 33);
}

// A compiled token buffer is found but not re-read as text, which would
// turn it into a parse error.
TEST_F(ZVScriptReloadTest, ReloadAllLeavesCompiledScriptsAlone) {
	Vector<uint8_t> bytes = ZVScriptTokenizerBuffer::parse_code_string("extends Reference\nfunc f():\n\treturn 1\n");
	write_file("res://c.zvc", std::string(reinterpret_cast<const char *>(bytes.ptr()), bytes.size()));
	Ref<ZVScript> compiled = load("res://c.zvc");
	ASSERT_TRUE(compiled.is_valid() && compiled->valid);

	ErrorCapture capture;
	language->reload_all_scripts();

	EXPECT_TRUE(compiled->valid);
	EXPECT_FALSE(compiled->has_source_code());
	EXPECT_TRUE(capture.errors.empty());
	std::vector<std::string> lines;
	for (const CapturedLine &l : capture.prints) {
		lines.push_back(l.text);
	}
	EXPECT_NE(std::find(lines.begin(), lines.end(), "FOUND: res://c.zvc"), lines.end());
	EXPECT_EQ(std::find(lines.begin(), lines.end(), "RELOADING: res://c.zvc"), lines.end());
}
