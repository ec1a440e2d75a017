// The text scene format against the binary one: loading and saving the same
// generated scene (about a thousand nodes with properties, groups and
// connections, and some sub-resources) in each form, side by side, with the
// resource cache out of the way (the format plug-ins are called directly).

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/message_queue.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/os_unix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "scene/main/node.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/scene_format_text.h"
#include "scene/scene_string_names.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

const int NODE_COUNT = 1000;
// One node in this many holds a sub-resource of its own.
const int SUB_RESOURCE_EVERY = 10;

// Stored properties of the kinds a scene commonly holds.
class BenchNode : public Node {
	ZVCLASS(BenchNode, Node);

	float speed = 0;
	int level = 0;
	Array path;
	Ref<Resource> data;

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_speed", "speed"), &BenchNode::set_speed);
		ClassDB::bind_method(D_METHOD("get_speed"), &BenchNode::get_speed);
		ClassDB::bind_method(D_METHOD("set_level", "level"), &BenchNode::set_level);
		ClassDB::bind_method(D_METHOD("get_level"), &BenchNode::get_level);
		ClassDB::bind_method(D_METHOD("set_path", "path"), &BenchNode::set_path);
		ClassDB::bind_method(D_METHOD("get_path_points"), &BenchNode::get_path_points);
		ClassDB::bind_method(D_METHOD("set_data", "data"), &BenchNode::set_data);
		ClassDB::bind_method(D_METHOD("get_data"), &BenchNode::get_data);
		ClassDB::bind_method(D_METHOD("on_event"), &BenchNode::on_event);
		ADD_PROPERTY(PropertyInfo(Variant::REAL, "speed"), "set_speed", "get_speed");
		ADD_PROPERTY(PropertyInfo(Variant::INT, "level"), "set_level", "get_level");
		ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "path"), "set_path", "get_path_points");
		ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "data", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_data", "get_data");
		ADD_SIGNAL(MethodInfo("event"));
	}

public:
	void set_speed(float p_speed) { speed = p_speed; }
	float get_speed() const { return speed; }
	void set_level(int p_level) { level = p_level; }
	int get_level() const { return level; }
	void set_path(const Array &p_path) { path = p_path; }
	Array get_path_points() const { return path; }
	void set_data(const Ref<Resource> &p_data) { data = p_data; }
	Ref<Resource> get_data() const { return data; }
	void on_event() {}
};

// The loaders ask the OS for its verbosity; nothing else of it is used.
class BenchOS : public OS_Unix {
public:
	int get_video_driver_count() const override { return 1; }
	const char *get_video_driver_name(int p_driver) const override { return "None"; }
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	Size2 get_window_size() const override { return Size2(); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
};

// "res://" stands for a private temporary folder.
class BenchProject : public ProjectSettings {
public:
	explicit BenchProject(const String &p_path) { resource_path = p_path; }
};

// Rows of ten nodes under one root; each node connects its signal to the
// root and belongs to a group.
Ref<PackedScene> make_scene() {
	BenchNode *root = memnew(BenchNode);
	root->set_name("Root");
	Node *row = nullptr;
	for (int i = 0; i < NODE_COUNT; i++) {
		BenchNode *n = memnew(BenchNode);
		n->set_name("N" + itos(i));
		if (i % 10 == 0) {
			root->add_child(n);
			row = n;
		} else {
			row->add_child(n);
		}
		n->set_owner(root);
		n->set_speed(i * 0.25f);
		n->set_level(i);
		Array path;
		path.push_back(Vector2(i, -i));
		path.push_back(Vector2(i * 2, i * 3));
		n->set_path(path);
		if (i % SUB_RESOURCE_EVERY == 0) {
			Ref<Resource> data;
			data.instance();
			data->set_name("data " + itos(i));
			n->set_data(data);
		}
		n->add_to_group(i % 2 ? "odd" : "even", true);
		n->connect("event", root, "on_event", Vector<Variant>(), Object::CONNECT_PERSIST);
	}
	Ref<PackedScene> scene;
	scene.instance();
	Error err = scene->pack(root);
	memdelete(root);
	CRASH_COND(err != OK);
	return scene;
}

struct SceneFiles {
	std::string dir;
	ResourceFormatLoaderText text_loader;
	ResourceFormatSaverText text_saver;
	ResourceFormatLoaderBinary binary_loader;
	ResourceFormatSaverBinary binary_saver;
	Ref<PackedScene> scene;

	SceneFiles() {
		// register_core_types sets up the pool and the name table itself.
		MutexPosix::make_default();
		RWLockPosix::make_default();
		memnew(BenchOS);
		Thread::_main_thread_id = Thread::get_caller_id();
		RID_OwnerBase::init_rid();
		ClassDB::init();
		register_core_types();
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
		FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
		DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);
		char templ[] = "/tmp/zelvo-bench-XXXXXX";
		dir = mkdtemp(templ);
		memnew(BenchProject(String::utf8(dir.c_str())));
		GLOBAL_DEF("node/name_num_separator", 0);
		GLOBAL_DEF("node/name_casing", 0);
		memnew(MessageQueue);
		SceneStringNames::create();
		Node::init_node_hrcr();
		ClassDB::register_class<Node>();
		ClassDB::register_virtual_class<SceneState>();
		ClassDB::register_class<PackedScene>();
		ClassDB::register_class<BenchNode>();

		scene = make_scene();
		CRASH_COND(text_saver.save("res://scene.tscn", scene) != OK);
		CRASH_COND(binary_saver.save("res://scene.scn", scene) != OK);
		// Both forms must read back as the whole scene, or the times mean nothing.
		CRASH_COND(node_count(text_loader, "res://scene.tscn") != NODE_COUNT + 1);
		CRASH_COND(node_count(binary_loader, "res://scene.scn") != NODE_COUNT + 1);
	}
	static int node_count(ResourceFormatLoader &p_loader, const char *p_path) {
		Ref<PackedScene> loaded = p_loader.load(p_path, p_path);
		return loaded.is_valid() ? loaded->get_state()->get_node_count() : -1;
	}
	void remove_folder() const {
		std::string cmd = "rm -rf '" + dir + "'";
		(void)!system(cmd.c_str());
	}
};

// Made on first use so a filtered run that skips every case makes nothing;
// never destroyed, since the engine's tables it filled are never torn down.
SceneFiles *scene_files = nullptr;

SceneFiles &files() {
	if (!scene_files) {
		scene_files = new SceneFiles;
	}
	return *scene_files;
}

void load_scene(benchmark::State &p_state, ResourceFormatLoader &p_loader, const char *p_path) {
	for (auto _ : p_state) {
		Error err = OK;
		RES res = p_loader.load(p_path, p_path, &err);
		if (err != OK || res.is_null()) {
			p_state.SkipWithError("load failed");
			break;
		}
		benchmark::DoNotOptimize(res.ptr());
	}
}

void BM_LoadText(benchmark::State &p_state) {
	load_scene(p_state, files().text_loader, "res://scene.tscn");
}
BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond);

void BM_LoadBinary(benchmark::State &p_state) {
	load_scene(p_state, files().binary_loader, "res://scene.scn");
}
BENCHMARK(BM_LoadBinary)->Unit(benchmark::kMillisecond);

void save_scene(benchmark::State &p_state, ResourceFormatSaver &p_saver, const char *p_path) {
	Ref<PackedScene> scene = files().scene;
	for (auto _ : p_state) {
		if (p_saver.save(p_path, scene) != OK) {
			p_state.SkipWithError("save failed");
			break;
		}
	}
}

void BM_SaveText(benchmark::State &p_state) {
	save_scene(p_state, files().text_saver, "res://out.tscn");
}
BENCHMARK(BM_SaveText)->Unit(benchmark::kMillisecond);

void BM_SaveBinary(benchmark::State &p_state) {
	save_scene(p_state, files().binary_saver, "res://out.scn");
}
BENCHMARK(BM_SaveBinary)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	if (scene_files) {
		scene_files->remove_folder();
	}
	return 0;
}
