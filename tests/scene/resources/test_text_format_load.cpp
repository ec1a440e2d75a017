// The text reader: steps, the scene tables it fills, references between
// resources, and the reports of damaged files.

#include "scene/resources/text_format_fixture.h"

#include "core/io/resource_loader.h"
#include "core/resource.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class TextLoad : public TextFormatTest {};

const char *const RESOURCE_A = "[zv_resource type=\"Resource\" format=2]\n\n[resource]\nresource_name = \"a\"\n";

} // namespace

TEST_F(TextLoad, ASceneStepsThroughItsResourcesThenItsNodes) {
	write("a.tres", RESOURCE_A);
	write("sub/b.tres", RESOURCE_A);
	write("main.tscn",
			"[zv_scene load_steps=4 format=2]\n\n"
			"[ext_resource path=\"res://a.tres\" type=\"Resource\" id=1]\n"
			"[ext_resource path=\"sub/b.tres\" type=\"Resource\" id=2]\n\n"
			"[sub_resource type=\"Resource\" id=1]\nresource_name = \"inner\"\n\n"
			"[node name=\"Root\" type=\"PropsNode\"]\nres = SubResource( 1 )\n\n"
			"[node name=\"A\" type=\"PropsNode\" parent=\".\"]\nres = ExtResource( 2 )\n");
	Error err;
	Ref<ResourceInteractiveLoader> ria = loader.load_interactive("res://main.tscn", "", &err);
	ASSERT_TRUE(ria.is_valid());
	EXPECT_EQ(err, OK);
	EXPECT_EQ(ria->get_stage_count(), 4);
	EXPECT_EQ(ria->poll(), OK);
	EXPECT_EQ(ria->poll(), OK);
	EXPECT_EQ(ria->poll(), OK);
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ria->get_stage(), 3);
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ria->get_stage(), 3);

	Ref<PackedScene> scene = ria->get_resource();
	ASSERT_TRUE(scene.is_valid());
	EXPECT_EQ(str(scene->get_path()), "res://main.tscn");
	EXPECT_EQ(str(scene->get_state()->get_path()), "res://main.tscn");
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	Ref<Resource> inner = Object::cast_to<PropsNode>(copy)->get_res();
	ASSERT_TRUE(inner.is_valid());
	EXPECT_EQ(str(inner->get_name()), "inner");
	EXPECT_EQ(str(inner->get_path()), "res://main.tscn::1");
	// The relative path resolves against the scene's folder.
	Ref<Resource> b = Object::cast_to<PropsNode>(at(copy, "A"))->get_res();
	ASSERT_TRUE(b.is_valid());
	EXPECT_EQ(str(b->get_path()), "res://sub/b.tres");
	memdelete(copy);

	// Released, the file leaves nothing of its own in the cache.
	inner = Ref<Resource>();
	scene = Ref<PackedScene>();
	ria = Ref<ResourceInteractiveLoader>();
	EXPECT_FALSE(ResourceCache::has("res://main.tscn::1"));
	EXPECT_FALSE(ResourceCache::has("res://main.tscn"));
}

TEST_F(TextLoad, AResourceFileCountsEachSectionAndGetsItsPath) {
	write("r.tres",
			"[zv_resource type=\"Resource\" load_steps=2 format=2]\n\n"
			"[sub_resource type=\"Resource\" id=3]\n\n"
			"[resource]\nresource_name = \"main\"\nresource_local_to_scene = true\n");
	Ref<ResourceInteractiveLoader> ria = reader("r.tres");
	ria->set_translation_remapped(true);
	EXPECT_EQ(ria->poll(), OK);
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ria->get_stage(), 2);
	Ref<Resource> res = ria->get_resource();
	ASSERT_TRUE(res.is_valid());
	EXPECT_EQ(str(res->get_name()), "main");
	EXPECT_TRUE(res->is_local_to_scene());
	EXPECT_EQ(str(res->get_path()), "res://r.tres");
	EXPECT_EQ(ria->poll(), ERR_FILE_EOF);

	// With another resource cached under the path, the new one stays
	// without a path.
	Ref<ResourceInteractiveLoader> again = reader("r.tres");
	while (again->poll() == OK) {
	}
	EXPECT_TRUE(again->get_resource().is_valid());
	EXPECT_EQ(str(again->get_resource()->get_path()), "");
}

TEST_F(TextLoad, ACachedSubResourceIsKeptAndReferenced) {
	Ref<Resource> cached;
	cached.instance();
	cached->set_name("kept");
	cached->set_path("res://s.tscn::3");
	write("s.tscn",
			"[zv_scene format=2]\n\n"
			"[sub_resource type=\"Resource\" id=3]\nresource_name = \"changed\"\n\n"
			"[node name=\"Root\" type=\"PropsNode\"]\nres = SubResource( 3 )\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://s.tscn", "", true);
	ASSERT_TRUE(scene.is_valid());
	EXPECT_EQ(str(cached->get_name()), "kept");
	Node *copy = scene->instance();
	ASSERT_TRUE(copy);
	EXPECT_EQ(Object::cast_to<PropsNode>(copy)->get_res(), cached);
	memdelete(copy);
}

// Table indices follow the reading order, and the node and connection
// attributes take their defaults.
TEST_F(TextLoad, TheNodeSectionFillsTheSceneState) {
	write("base.tscn", "[zv_scene format=2]\n\n[node name=\"Base\" type=\"Node\"]\n");
	write("n.tscn",
			"[zv_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"res://base.tscn\" type=\"PackedScene\" id=1]\n\n"
			"[node name=\"Root\" instance=ExtResource( 1 )]\n\n"
			"[node name=\"Child\" type=\"PropsNode\" parent=\".\" index=\"0\" groups=[\n\"g1\",\n\"g2\",\n]]\ni = 7\n\n"
			"[node name=\"Bare\" parent=\"Child\"]\n\n"
			"[node name=\"Sub\" parent=\".\" instance=ExtResource( 1 )]\n\n"
			"[connection signal=\"renamed\" from=\"Child\" to=\".\" method=\"queue_free\" binds=[ 5 ]]\n"
			"[editable path=\"Sub/../Sub\"]\n");
	Ref<PackedScene> scene = ResourceLoader::load("res://n.tscn", "", true);
	ASSERT_TRUE(scene.is_valid());
	Ref<SceneState> state = scene->get_state();
	ASSERT_EQ(state->get_node_count(), 4);
	EXPECT_TRUE(state->_get_base_scene_state().is_valid());
	EXPECT_EQ(state->get_node_index(1), 0);
	EXPECT_EQ(state->get_node_groups(1).size(), 2);
	EXPECT_EQ(str(state->get_node_property_name(1, 0)), "i");
	EXPECT_EQ(int(state->get_node_property_value(1, 0)), 7);
	EXPECT_TRUE(state->get_node_instance(3).is_valid());
	EXPECT_EQ(state->get_connection_flags(0), int(Object::CONNECT_PERSIST));
	EXPECT_EQ(state->get_connection_binds(0).size(), 1);
	ASSERT_EQ(state->get_editable_instances().size(), 1);
	EXPECT_EQ(str(String(state->get_editable_instances()[0])), "Sub");

	// nodes: parent, owner, type, name word, instance, properties, groups.
	// Owner defaults to the root only with a parent and a class or scene.
	Dictionary bundle = state->get_bundled_scene();
	PoolVector<int> nodes = bundle["nodes"];
	ASSERT_GE(nodes.size(), 7);
	EXPECT_EQ(nodes[0], -1); // root: no parent
	EXPECT_EQ(nodes[1], -1); // and no owner
	EXPECT_EQ(nodes[2], int(SceneState::TYPE_FROM_SCENE));
	EXPECT_EQ(nodes[4], -1); // the scene is inherited, not instanced
	EXPECT_EQ(state->get_node_owner_path(1), NodePath("."));
	EXPECT_EQ(state->get_node_owner_path(2), NodePath());
	EXPECT_EQ(state->get_node_owner_path(3), NodePath("."));
	PoolVector<String> names = bundle["names"];
	ASSERT_GE(names.size(), 4);
	// Reading order: name, type, then property names, then groups.
	EXPECT_EQ(str(names[0]), "Root");
	EXPECT_EQ(str(names[1]), "Child");
	EXPECT_EQ(str(names[2]), "PropsNode");
	EXPECT_EQ(str(names[3]), "g1");
}

TEST_F(TextLoad, AMissingExternalResourceWarnsOrFails) {
	struct Notes {
		int count = 0;
		std::string which;
	} notes;
	ResourceLoader::set_dependency_error_notify_func(&notes, [](void *p_ud, const String &, const String &p_which, const String &) {
		Notes *n = static_cast<Notes *>(p_ud);
		n->count++;
		n->which = str(p_which);
	});
	write("m.tscn",
			"[zv_scene load_steps=2 format=2]\n\n"
			"[ext_resource path=\"gone.tres\" type=\"Resource\" id=1]\n\n"
			"[node name=\"Root\" type=\"PropsNode\"]\nres = ExtResource( 1 )\n\n"
			"[node name=\"A\" type=\"PropsNode\" parent=\".\"]\nres = ExtResource( 1 )\n");

	ResourceLoader::set_abort_on_missing_resources(false);
	{
		ErrorCapture capture;
		Ref<ResourceInteractiveLoader> ria = reader("m.tscn");
		EXPECT_EQ(ria->poll(), OK);
		EXPECT_EQ(notes.count, 1);
		EXPECT_EQ(notes.which, "res://gone.tres");
		EXPECT_EQ(ria->poll(), ERR_FILE_EOF);
		int warnings = 0;
		for (const CapturedError &e : capture.errors) {
			if (e.text == "Couldn't load external resource: res://gone.tres") {
				EXPECT_EQ(e.type, ERR_HANDLER_WARNING);
				warnings++;
			}
		}
		EXPECT_EQ(warnings, 2);
		Ref<PackedScene> scene = ria->get_resource();
		ASSERT_TRUE(scene.is_valid());
		EXPECT_TRUE(Ref<Resource>(scene->get_state()->get_node_property_value(0, 0)).is_null());
	}

	ResourceLoader::set_abort_on_missing_resources(true);
	ErrorCapture capture;
	Ref<ResourceInteractiveLoader> ria = reader("m.tscn");
	EXPECT_EQ(ria->poll(), ERR_FILE_CORRUPT);
	EXPECT_EQ(capture.last().text, "res://m.tscn:3 - Parse Error: [ext_resource] referenced nonexistent resource at: res://gone.tres");
	EXPECT_EQ(ria->poll(), ERR_FILE_CORRUPT);
}

// Damaged files: the first poll's error (every later poll repeats it) and
// the last report ("" for none).
TEST_F(TextLoad, DamagedFilesFailWithTheirReport) {
	struct Case {
		Error error;
		const char *report;
	};
	const std::string scene = "[zv_scene format=2]\n\n";
	const std::string node = "[node name=\"Root\" type=\"Node\"]\n";
	const std::string resource = "[zv_resource type=\"Resource\" format=2]\n\n";
	const std::vector<std::pair<std::string, Case>> cases = {
		{ "[zv_scene format=3]\n\n" + node, { ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Saved with newer format version" } },
		{ "[zv_resource format=2]\n\n[resource]\n", { ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Missing 'type' field in 'zv_resource' tag" } },
		{ "[foo]\n", { ERR_PARSE_ERROR, "res://bad.tscn:1 - Parse Error: Unrecognized file type: foo" } },
		{ scene, { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Unexpected end of file" } },
		{ scene + node + "[connection signal=\"s\" from=\".\" to=\".\"]\n", { ERR_FILE_CORRUPT, "" } },
		{ scene + node + "[connection signal=\"s\" to=\".\" method=\"m\"]\n", { ERR_FILE_CORRUPT, "" } },
		{ scene + node + "[editable]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:4 - Parse Error: missing 'path' field fron connection tag" } },
		{ scene + node + "[resource]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:4 - Parse Error: " } },
		{ scene + "[resource]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: found the 'resource' tag on a scene file!" } },
		{ resource + node, { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: found the 'node' tag on a resource file!" } },
		{ scene + "[bogus]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Unknown tag in file: bogus" } },
		{ scene + "[node name=\"R\" instance_placeholder=\"res://x.tscn\"]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Instance Placeholder can't be used for inheritance." } },
		{ scene + "[ext_resource type=\"Resource\" id=1]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'path' in external resource tag" } },
		{ scene + "[ext_resource path=\"x.tres\" id=1]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'type' in external resource tag" } },
		{ scene + "[ext_resource path=\"x.tres\" type=\"Resource\"]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'id' in external resource tag" } },
		{ scene + "[sub_resource id=1]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'type' in external resource tag" } },
		{ scene + "[sub_resource type=\"Resource\"]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Missing 'index' in external resource tag" } },
		{ scene + "[sub_resource type=\"NoSuchClass\" id=1]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Can't create sub resource of type: NoSuchClass" } },
		{ scene + "[sub_resource type=\"NotANode\" id=1]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Can't create sub resource of type, because not a resource: NotANode" } },
		{ "[zv_resource type=\"NotANode\" format=2]\n\n[resource]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:3 - Parse Error: Can't create sub resource of type, because not a resource: NotANode" } },
		{ resource + "[resource]\n[node]\n", { ERR_FILE_CORRUPT, "res://bad.tscn:4 - Parse Error: Extra tag found when parsing main resource file" } },
		// Ends after its sub-resources: no main resource, so no success.
		{ resource + "[sub_resource type=\"Resource\" id=1]\nresource_name = \"x\"\n", { ERR_FILE_CORRUPT, "res://bad.tscn:5 - Parse Error: Unexpected end of file" } },
		{ resource + "[resource]\nresource_name = SubResource( x )\n", { ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Expected number (sub-resource index)" } },
		{ resource + "[resource]\nresource_name = SubResource( 1 x\n", { ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Can't load cached sub-resource: res://bad.tscn::1" } },
		{ resource + "[resource]\nresource_name = ExtResource( 7 )\n", { ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Can't load cached ext-resource #7" } },
		{ resource + "[sub_resource type=\"Resource\" id=1]\n[resource]\nresource_name = SubResource( 1 x\n", { ERR_PARSE_ERROR, "res://bad.tscn:5 - Parse Error: Expected ')'" } },
		{ scene + "[ext_resource path=\"res://a.tres\" type=\"Resource\" id=1]\nkey = 1\n", { ERR_PARSE_ERROR, "res://bad.tscn:4 - Parse Error: Expected '['" } },
	};
	write("a.tres", RESOURCE_A);
	int constructed = NotANode::constructed;
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		write("bad.tscn", c.first);
		ErrorCapture capture;
		Ref<ResourceInteractiveLoader> ria = reader("bad.tscn");
		Error first = ria->poll();
		while (first == OK) {
			first = ria->poll();
		}
		EXPECT_EQ(first, c.second.error);
		EXPECT_EQ(ria->poll(), first);
		if (std::string(c.second.report).empty()) {
			EXPECT_TRUE(capture.errors.empty());
		} else {
			ASSERT_FALSE(capture.errors.empty());
			EXPECT_EQ(capture.last().text, c.second.report);
		}
	}
	// A class that is no resource is never constructed for a file.
	EXPECT_EQ(NotANode::constructed, constructed);
}

TEST_F(TextLoad, TheLoaderAnswersForBothExtensions) {
	List<String> exts;
	loader.get_recognized_extensions(&exts);
	ASSERT_EQ(exts.size(), 2);
	EXPECT_EQ(str(exts.front()->get()), "tscn");
	EXPECT_EQ(str(exts.back()->get()), "tres");
	exts.clear();
	loader.get_recognized_extensions_for_type("PackedScene", &exts);
	EXPECT_EQ(exts.size(), 1);
	EXPECT_TRUE(loader.handles_type("Anything"));

	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(loader.load_interactive("res://none.tscn", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}
