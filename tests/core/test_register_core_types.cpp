#include "core/register_core_types.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/input_map.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_import.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/translation_loader_po.h"
#include "core/os/mutex.h"
#include "core/packed_data_container.h"
#include "core/project_settings.h"
#include "core/translation.h"

#include "drivers/unix/unix_fixtures.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::vector<std::string> strings(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get().utf8().get_data());
	}
	return out;
}

// Makes the importer's place in the loader table visible.
class ExtImporter : public ResourceImporter {
public:
	String get_importer_name() const override { return "ext"; }
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("ext"); }
	String get_resource_type() const override { return "Resource"; }
};

} // namespace

TEST(RegisterCoreTypes, PlugInTablesHoldTheCoreFormatsInOrder) {
	Ref<ExtImporter> importer;
	importer.instance();
	ResourceFormatImporter::get_singleton()->add_importer(importer);

	List<String> expected;
	TranslationLoaderPO().get_recognized_extensions(&expected);
	ResourceFormatLoaderBinary().get_recognized_extensions(&expected);
	expected.push_back("ext");
	List<String> extensions;
	ResourceLoader::get_recognized_extensions_for_type("", &extensions);
	EXPECT_EQ(strings(extensions), strings(expected));

	Ref<Resource> resource;
	resource.instance();
	ASSERT_NE(ResourceFormatSaverBinary::singleton, nullptr);
	List<String> saver_expected;
	ResourceFormatSaverBinary::singleton->get_recognized_extensions(resource, &saver_expected);
	List<String> saver_extensions;
	ResourceSaver::get_recognized_extensions(resource, &saver_extensions);
	EXPECT_EQ(strings(saver_extensions), strings(saver_expected));
}

// Every core class in the tree, with the template it is registered by: a
// dropped line or a wrong template shows here.
TEST(RegisterCoreTypes, ClassesKeepTheirRegistrationForm) {
	enum Form {
		PLAIN,
		VIRTUAL,
		CUSTOM, // made by a platform factory, absent here
	};
	struct Case {
		const char *name;
		Form form;
	};
	const Case cases[] = {
		{ "Object", PLAIN },
		{ "Script", VIRTUAL },
		{ "Reference", PLAIN },
		{ "WeakRef", PLAIN },
		{ "Resource", PLAIN },
		{ "Image", PLAIN },
		{ "InputEvent", VIRTUAL },
		{ "InputEventWithModifiers", VIRTUAL },
		{ "InputEventKey", PLAIN },
		{ "InputEventMouse", VIRTUAL },
		{ "InputEventMouseButton", PLAIN },
		{ "InputEventMouseMotion", PLAIN },
		{ "InputEventJoypadButton", PLAIN },
		{ "InputEventJoypadMotion", PLAIN },
		{ "InputEventScreenDrag", PLAIN },
		{ "InputEventScreenTouch", PLAIN },
		{ "InputEventAction", PLAIN },
		{ "InputEventGesture", VIRTUAL },
		{ "InputEventMagnifyGesture", PLAIN },
		{ "InputEventPanGesture", PLAIN },
		{ "FuncRef", PLAIN },
		{ "StreamPeer", VIRTUAL },
		{ "StreamPeerBuffer", PLAIN },
		{ "StreamPeerTCP", CUSTOM },
		{ "TCP_Server", CUSTOM },
		{ "PacketPeerUDP", CUSTOM },
		{ "StreamPeerSSL", CUSTOM },
		{ "IP", VIRTUAL },
		{ "PacketPeer", VIRTUAL },
		{ "PacketPeerStream", PLAIN },
		{ "NetworkedMultiplayerPeer", VIRTUAL },
		{ "MainLoop", PLAIN },
		{ "Translation", PLAIN },
		{ "PHashTranslation", PLAIN },
		{ "UndoRedo", PLAIN },
		{ "TriangleMesh", PLAIN },
		{ "ResourceInteractiveLoader", VIRTUAL },
		{ "XMLParser", PLAIN },
		{ "ConfigFile", PLAIN },
		{ "PCKPacker", PLAIN },
		{ "PackedDataContainer", PLAIN },
		{ "PackedDataContainerRef", VIRTUAL },
		{ "AStar", PLAIN },
		{ "EncodedObjectAsID", PLAIN },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_TRUE(ClassDB::is_class_exposed(c.name));
		EXPECT_EQ(ClassDB::can_instance(c.name), c.form != VIRTUAL);
		if (c.form == CUSTOM) {
			EXPECT_EQ(ClassDB::instance(c.name), nullptr);
		}
	}
}

TEST(RegisterCoreTypes, ResourceRecordsItsExtension) {
	List<String> extensions;
	ClassDB::get_extensions_for_type("Resource", &extensions);
	std::vector<std::string> found = strings(extensions);
	EXPECT_NE(std::find(found.begin(), found.end(), "res"), found.end());
}

TEST(RegisterCoreTypes, CoreSettingDefaultsTo16) {
	ProjectSettings *settings = memnew(ProjectSettings);
	register_core_settings();
	EXPECT_EQ(int(GLOBAL_GET("network/limits/packet_peer_stream/max_buffer_po2")), 16);
	memdelete(settings);
}

TEST(RegisterCoreTypes, SingletonsArePublishedInOrder) {
	Engine engine;
	ProjectSettings *settings = memnew(ProjectSettings);
	TranslationServer *translations = memnew(TranslationServer);
	InputMap *input_map = memnew(InputMap);
	{
		ErrorCapture capture;
		register_core_singletons();
		EXPECT_TRUE(capture.empty());
	}

	List<Engine::Singleton> singletons;
	engine.get_singletons(&singletons);
	std::vector<std::string> names;
	for (List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		names.push_back(String(E->get().name).utf8().get_data());
	}
	EXPECT_EQ(names, std::vector<std::string>({ "ProjectSettings", "IP", "TranslationServer", "Input", "InputMap" }));
	EXPECT_EQ(engine.get_singleton_object("ProjectSettings"), settings);
	EXPECT_EQ(engine.get_singleton_object("TranslationServer"), translations);
	EXPECT_EQ(engine.get_singleton_object("InputMap"), input_map);
	for (const char *name : { "ProjectSettings", "TranslationServer", "InputMap" }) {
		EXPECT_TRUE(ClassDB::can_instance(name)) << name;
	}
	EXPECT_FALSE(ClassDB::can_instance("IP"));
	EXPECT_FALSE(ClassDB::can_instance("Input"));
	memdelete(input_map);
	memdelete(translations);
	memdelete(settings);
}

// Packed data keeps its bytes in "__data__", which the binary format stores.
class RegisterCoreFilesTest : public UnixFilesTest {};

TEST_F(RegisterCoreFilesTest, PackedDataRoundTripsThroughTheBinaryFormat) {
	ScopedProject *project = memnew(ScopedProject(String::utf8(tmp.c_str())));
	Dictionary value;
	value["name"] = "hero";
	Array list;
	list.push_back(1.5);
	value[3] = list;
	Ref<PackedDataContainer> packed;
	packed.instance();
	ASSERT_EQ(packed->pack(value), OK);
	ASSERT_EQ(ResourceSaver::save("res://packed.res", packed), OK);

	Ref<PackedDataContainer> back = ResourceLoader::load("res://packed.res", "", true);
	ASSERT_TRUE(back.is_valid());
	PoolVector<uint8_t> bytes = packed->get("__data__");
	PoolVector<uint8_t> back_bytes = back->get("__data__");
	EXPECT_EQ(Variant(back_bytes), Variant(bytes));
	EXPECT_EQ(back->getvar("name"), Variant("hero"));
	EXPECT_EQ(back->size(), 2);
	memdelete(project);
}

// Teardown cannot be undone within one process, so it runs in a child.
TEST(RegisterCoreTypesDeathTest, TeardownStopsTheCoreServices) {
	EXPECT_EXIT(
			{
				unregister_core_types();
				List<String> extensions;
				ResourceLoader::get_recognized_extensions_for_type("", &extensions);
				bool ok = CoreStringNames::get_singleton() == nullptr &&
						GlobalConstants::get_global_constant_count() == 0 &&
						_global_mutex == nullptr && extensions.empty() &&
						ResourceFormatSaverBinary::singleton == nullptr;
				_exit(ok ? 0 : 1);
			},
			testing::ExitedWithCode(0), "");
}
