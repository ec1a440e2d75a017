// The text saver: its exact layout, the numbering of what a file refers
// to, quoting, and saving through a temporary file.

#include "scene/resources/text_format_fixture.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <sys/stat.h>

namespace {

// A resource with a stored property whose name marks it as editor-only.
class EditorStateHolder : public Resource {
	ZVCLASS(EditorStateHolder, Resource);

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == StringName("__editor_state")) {
			r_ret = 1;
			return true;
		}
		if (p_name == StringName("kept")) {
			r_ret = 2;
			return true;
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "__editor_state"));
		p_list->push_back(PropertyInfo(Variant::INT, "kept"));
	}
};

class TextSave : public TextFormatTest {
protected:
	ResourceFormatSaverText saver;

	static void SetUpTestSuite() {
		TextFormatTest::SetUpTestSuite();
		ClassDB::register_class<EditorStateHolder>();
	}

	std::string save(const char *p_name, const Ref<Resource> &p_resource, uint32_t p_flags = 0) {
		EXPECT_EQ(saver.save(String("res://") + p_name, p_resource, p_flags), OK);
		return read(p_name);
	}
};

} // namespace

TEST_F(TextSave, ALoadedSceneIsWrittenBackByteForByte) {
	const std::string text =
			"[zv_scene format=2]\n\n"
			"[node name=\"Root\" type=\"Node\"]\n\n"
			"[node name=\"Child\" type=\"Node\" parent=\".\"]\n\n"
			"[connection signal=\"renamed\" from=\"Child\" to=\".\" method=\"queue_free\" flags=3]\n";
	write("in.tscn", text);
	Ref<PackedScene> scene = ResourceLoader::load("res://in.tscn", "", true);
	ASSERT_TRUE(scene.is_valid());
	EXPECT_EQ(save("out.tscn", scene), text + "\n\n");
	EXPECT_FALSE(exists("out.tscn.tmp"));
}

TEST_F(TextSave, APlainResourceHasItsSectionAndNoSteps) {
	Ref<Resource> res;
	res.instance();
	res->set_name("x");
	EXPECT_EQ(save("plain.tres", res), "[zv_resource type=\"Resource\" format=2]\n\n[resource]\n\nresource_name = \"x\"\n\n");
}

// Externals are numbered from 1 as discovery meets them; inline resources
// come before what refers to them; a resource used only as a dictionary
// key is written too.
TEST_F(TextSave, ReferencesAreNumberedAndWrittenBeforeTheirUsers) {
	Ref<Resource> ext;
	ext.instance();
	ext->set_name("ext");
	ASSERT_EQ(saver.save("res://ext.tres", ext), OK);
	ext->set_path("res://ext.tres");
	Ref<Resource> key;
	key.instance();
	key->set_name("key");

	PropsNode *root = props(nullptr, "Root");
	Dictionary dict;
	dict[key] = 1;
	root->set_dict(dict);
	root->set_res(ext);
	PropsNode *child = props(root, "Child", root);
	child->add_to_group("g\"1", true);
	Vector<Variant> binds;
	binds.push_back(4);
	child->connect("fired", root, "on_signal", binds, Object::CONNECT_PERSIST);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	ErrorCapture capture;
	std::string out = save("refs.tscn", scene);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_EQ(out,
			"[zv_scene load_steps=3 format=2]\n\n"
			"[ext_resource path=\"res://ext.tres\" type=\"Resource\" id=1]\n\n"
			"[sub_resource type=\"Resource\" id=1]\n\n"
			"resource_name = \"key\"\n\n"
			"[node name=\"Root\" type=\"PropsNode\"]\n\n"
			"f = 0.0\ni = 0\narr = [  ]\n"
			"dict = {\nSubResource( 1 ): 1\n}\n"
			"res = ExtResource( 1 )\n\n"
			"[node name=\"Child\" type=\"PropsNode\" parent=\".\" index=\"0\" groups=[\n\"g\\\"1\",\n]]\n\n"
			"f = 0.0\ni = 0\narr = [  ]\ndict = {\n\n}\nres = null\n\n"
			"[connection signal=\"fired\" from=\"Child\" to=\".\" method=\"on_signal\" binds= [ 4 ]]\n\n\n");

	Ref<PackedScene> loaded = ResourceLoader::load("res://refs.tscn", "", true);
	ASSERT_TRUE(loaded.is_valid());
	Node *copy = loaded->instance();
	ASSERT_TRUE(copy);
	EXPECT_EQ(Object::cast_to<PropsNode>(copy)->get_res(), ext);
	EXPECT_TRUE(at(copy, "Child")->is_in_group("g\"1"));
	memdelete(copy);
}

TEST_F(TextSave, NamesThatNeedItAreQuotedAndEscaped) {
	struct Case {
		const char *name, *written;
	};
	const Case cases[] = {
		{ "plain_name/sub", "plain_name/sub" },
		{ "", "" },
		{ "a b", "\"a b\"" },
		{ "a=b", "\"a=b\"" },
		{ "say \"hi\"", "\"say \\\"hi\\\"\"" },
		// c_escape_multiline leaves tabs as they are; the reader takes them.
		{ "tab\there", "\"tab\there\"" },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(str(_valprop(String::utf8(c.name))), c.written) << c.name;
	}
	EXPECT_EQ(str(_valprop(String::utf8("\xc3\xa9"))), "\"\xc3\xa9\"");
}

TEST_F(TextSave, AFailedSaveKeepsThePreviousFile) {
	Ref<Resource> res;
	res.instance();
	write("kept.tres", "old");
	ASSERT_EQ(mkdir((dir + "/kept.tres.tmp").c_str(), 0700), 0);
	ErrorCapture capture;
	EXPECT_EQ(saver.save("res://kept.tres", res), ERR_CANT_OPEN);
	EXPECT_EQ(read("kept.tres"), "old");
	EXPECT_EQ(saver.save("res://x.sct", res), ERR_FILE_UNRECOGNIZED);
	EXPECT_FALSE(exists("x.sct"));
}

// Repeated sub-indices are replaced on the later resource, missing ones get
// the largest taken plus 1; the bundle flag writes a resource with its own
// file inline.
TEST_F(TextSave, SubResourceIdsStayUniqueAndFlagsChangeTheForms) {
	Ref<Resource> a, b, c;
	a.instance();
	b.instance();
	c.instance();
	a->set_subindex(4);
	b->set_subindex(4); // repeated: the second one gets a new id
	PropsNode *root = props(nullptr, "Root");
	Array arr;
	arr.push_back(a);
	arr.push_back(b);
	arr.push_back(c);
	root->set_arr(arr);
	Ref<PackedScene> scene = pack(root);
	memdelete(root);

	std::string out = save("ids.tscn", scene, ResourceSaver::FLAG_TAKE_OVER_SUBRESOURCE_PATHS);
	EXPECT_NE(out.find("arr = [ SubResource( 4 ), SubResource( 5 ), SubResource( 6 ) ]"), std::string::npos) << out;
	EXPECT_EQ(a->get_subindex(), 4);
	EXPECT_EQ(b->get_subindex(), 5);
	EXPECT_EQ(str(c->get_path()), "res://ids.tscn::6");

	// A resource with a file of its own: external by default, inline when
	// bundled.
	Ref<Resource> own;
	own.instance();
	own->set_path("res://sub/own.tres");
	Ref<Resource> holder;
	holder.instance();
	holder->set_meta("m", own);
	EXPECT_NE(save("h.tres", holder).find("[ext_resource path=\"res://sub/own.tres\" type=\"Resource\" id=1]"), std::string::npos);
	std::string bundled = save("h.tres", holder, ResourceSaver::FLAG_BUNDLE_RESOURCES);
	EXPECT_EQ(bundled.find("ext_resource"), std::string::npos);
	EXPECT_NE(bundled.find("[sub_resource type=\"Resource\""), std::string::npos);

	ResourceFormatSaverTextInstance instance;
	EXPECT_EQ(str(instance._write_resource(own)), "Resource( \"res://sub/own.tres\" )");
	ErrorCapture capture;
	EXPECT_EQ(str(instance._write_resource(Ref<Resource>(memnew(Resource)))), "null");
	EXPECT_EQ(capture.last().text, "Resource was not pre cached for the resource section, bug?");
}

// Only the by-path form turns relative; ext_resource lines keep the
// resource's own path.
TEST_F(TextSave, RelativePathsChangeOnlyTheByPathForm) {
	Ref<Resource> own;
	own.instance();
	own->set_path("res://sub/own.tres");
	Ref<Resource> holder;
	holder.instance();
	holder->set_meta("m", own);
	write("levels/.keep", "");
	const std::string expected =
			"[zv_resource type=\"Resource\" load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://sub/own.tres\" type=\"Resource\" id=1]\n\n"
			"[resource]\n\n"
			"__meta__ = {\n\"m\": ExtResource( 1 )\n}\n\n";
	EXPECT_EQ(save("levels/h.tres", holder, ResourceSaver::FLAG_RELATIVE_PATHS), expected);

	struct Case {
		const char *path, *written;
	};
	const Case cases[] = {
		{ "res://levels/x.tres", "Resource( \"./x.tres\" )" },
		{ "res://levels/deep/y.tres", "Resource( \"deep/y.tres\" )" },
		{ "res://sub/z.tres", "Resource( \"../sub/z.tres\" )" },
		{ "res://top.tres", "Resource( \"../top.tres\" )" },
	};
	for (const Case &c : cases) {
		Ref<Resource> other;
		other.instance();
		other->set_path(c.path);
		ResourceFormatSaverTextInstance relative, plain;
		ASSERT_EQ(relative.save("res://levels/h.tres", holder, ResourceSaver::FLAG_RELATIVE_PATHS), OK);
		ASSERT_EQ(plain.save("res://levels/h.tres", holder), OK);
		EXPECT_EQ(str(relative._write_resource(other)), c.written) << c.path;
		EXPECT_EQ(str(plain._write_resource(other)), std::string("Resource( \"") + c.path + "\" )");
	}
}

TEST_F(TextSave, OmittingEditorPropertiesDropsOnlyThoseNames) {
	Ref<EditorStateHolder> res;
	res.instance();
	const std::string head = "[zv_resource type=\"EditorStateHolder\" format=2]\n\n[resource]\n\n";
	EXPECT_EQ(save("e.tres", res), head + "__editor_state = 1\nkept = 2\n\n");
	EXPECT_EQ(save("e.tres", res, ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), head + "kept = 2\n\n");
}
