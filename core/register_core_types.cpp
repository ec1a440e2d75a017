#include "core/register_core_types.h"

#include "core/class_db.h"
#include "core/compressed_translation.h"
#include "core/core_string_names.h"
#include "core/dvector.h"
#include "core/engine.h"
#include "core/func_ref.h"
#include "core/global_constants.h"
#include "core/image.h"
#include "core/input_map.h"
#include "core/io/config_file.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/io/packet_peer.h"
#include "core/io/packet_peer_udp.h"
#include "core/io/pck_packer.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_import.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/io/stream_peer.h"
#include "core/io/stream_peer_ssl.h"
#include "core/io/stream_peer_tcp.h"
#include "core/io/tcp_server.h"
#include "core/io/translation_loader_po.h"
#include "core/io/xml_parser.h"
#include "core/math/a_star.h"
#include "core/math/triangle_mesh.h"
#include "core/object.h"
#include "core/os/input.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/packed_data_container.h"
#include "core/project_settings.h"
#include "core/reference.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/string_db.h"
#include "core/translation.h"
#include "core/undo_redo.h"
#include "core/variant.h"

// Made by register_core_types, freed by unregister_core_types.
static TranslationLoaderPO *resource_format_po = nullptr;
static ResourceFormatSaverBinary *resource_saver_binary = nullptr;
static ResourceFormatLoaderBinary *resource_loader_binary = nullptr;
static ResourceFormatImporter *resource_format_importer = nullptr;
// Null when the platform installed no resolver.
static IP *ip = nullptr;

// The core classes in their fixed registration order; a class joins with one
// line at its place.
static void _register_core_classes() {
	ClassDB::register_class<Object>();
	ClassDB::register_virtual_class<Script>();
	ClassDB::register_class<Reference>();
	ClassDB::register_class<WeakRef>();
	ClassDB::register_class<Resource>();
	ClassDB::register_class<Image>();
	ClassDB::register_virtual_class<InputEvent>();
	ClassDB::register_virtual_class<InputEventWithModifiers>();
	ClassDB::register_class<InputEventKey>();
	ClassDB::register_virtual_class<InputEventMouse>();
	ClassDB::register_class<InputEventMouseButton>();
	ClassDB::register_class<InputEventMouseMotion>();
	ClassDB::register_class<InputEventJoypadButton>();
	ClassDB::register_class<InputEventJoypadMotion>();
	ClassDB::register_class<InputEventScreenDrag>();
	ClassDB::register_class<InputEventScreenTouch>();
	ClassDB::register_class<InputEventAction>();
	ClassDB::register_virtual_class<InputEventGesture>();
	ClassDB::register_class<InputEventMagnifyGesture>();
	ClassDB::register_class<InputEventPanGesture>();
	ClassDB::register_class<FuncRef>();
	ClassDB::register_virtual_class<StreamPeer>();
	ClassDB::register_class<StreamPeerBuffer>();
	ClassDB::register_custom_instance_class<StreamPeerTCP>();
	ClassDB::register_custom_instance_class<TCP_Server>();
	ClassDB::register_custom_instance_class<PacketPeerUDP>();
	ClassDB::register_custom_instance_class<StreamPeerSSL>();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_virtual_class<PacketPeer>();
	ClassDB::register_class<PacketPeerStream>();
	ClassDB::register_virtual_class<NetworkedMultiplayerPeer>();
	ClassDB::register_class<MainLoop>();
	ClassDB::register_class<Translation>();
	ClassDB::register_class<PHashTranslation>();
	ClassDB::register_class<UndoRedo>();
	ClassDB::register_class<TriangleMesh>();
	ClassDB::register_virtual_class<ResourceInteractiveLoader>();
	ClassDB::register_class<XMLParser>();
	ClassDB::register_class<ConfigFile>();
	ClassDB::register_class<PCKPacker>();
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
	ClassDB::register_class<AStar>();
	ClassDB::register_class<EncodedObjectAsID>();
}

// Appended at the back: the loader table reads translation, binary,
// importer, in that order; the saver table holds the binary saver.
static void _add_format_plugins() {
	resource_format_po = memnew(TranslationLoaderPO);
	ResourceLoader::add_resource_format_loader(resource_format_po);
	resource_saver_binary = memnew(ResourceFormatSaverBinary);
	ResourceSaver::add_resource_format_saver(resource_saver_binary);
	resource_loader_binary = memnew(ResourceFormatLoaderBinary);
	ResourceLoader::add_resource_format_loader(resource_loader_binary);
	resource_format_importer = memnew(ResourceFormatImporter);
	ResourceLoader::add_resource_format_loader(resource_format_importer);
}

// The tables keep plain pointers: each plug-in leaves its table before it
// is freed, so a late load or save fails instead of reaching freed memory.
template <class T>
static void _free_loader(T *&r_loader) {
	if (!r_loader) {
		return;
	}
	ResourceLoader::remove_resource_format_loader(r_loader);
	memdelete(r_loader);
	r_loader = nullptr;
}

static void _remove_format_plugins() {
	if (resource_saver_binary) {
		ResourceSaver::remove_resource_format_saver(resource_saver_binary);
		// Renaming re-saves old files through it: never leave it dangling.
		if (ResourceFormatSaverBinary::singleton == resource_saver_binary) {
			ResourceFormatSaverBinary::singleton = nullptr;
		}
		memdelete(resource_saver_binary);
		resource_saver_binary = nullptr;
	}
	_free_loader(resource_loader_binary);
	_free_loader(resource_format_importer);
	_free_loader(resource_format_po);
}

void register_core_types() {
	ObjectDB::setup();
	ResourceCache::setup();
	MemoryPool::setup(65536);
	// Recursive: a class registration may register its parents under it.
	_global_mutex = Mutex::create(true);
	StringName::setup();
	register_global_constants();
	register_variant_methods();
	CoreStringNames::create();

	_add_format_plugins();
	_register_core_classes();

	// Without a factory there is no resolver, and that is not an error.
	ip = IP::create();
}

void register_core_settings() {
	// PacketPeerStream sizes its ring buffer to 2^value bytes.
	_GLOBAL_DEF("network/limits/packet_peer_stream/max_buffer_po2", 16);
}

void register_core_singletons() {
	ClassDB::register_class<ProjectSettings>();
	ClassDB::register_virtual_class<IP>();
	ClassDB::register_class<TranslationServer>();
	ClassDB::register_virtual_class<Input>();
	ClassDB::register_class<InputMap>();

	Engine *engine = Engine::get_singleton();
	ERR_FAIL_NULL(engine);
	engine->add_singleton(Engine::Singleton("ProjectSettings", ProjectSettings::get_singleton()));
	engine->add_singleton(Engine::Singleton("IP", IP::get_singleton()));
	engine->add_singleton(Engine::Singleton("TranslationServer", TranslationServer::get_singleton()));
	engine->add_singleton(Engine::Singleton("Input", Input::get_singleton()));
	engine->add_singleton(Engine::Singleton("InputMap", InputMap::get_singleton()));
}

void unregister_core_types() {
	_remove_format_plugins();
	if (ip) {
		memdelete(ip);
		ip = nullptr;
	}

	ObjectDB::cleanup();
	unregister_variant_methods();
	unregister_global_constants();
	ClassDB::cleanup();
	// After ClassDB: freeing the method binds may still release resources.
	ResourceCache::clear();

	CoreStringNames::free();
	StringName::cleanup();
	if (_global_mutex) {
		memdelete(_global_mutex);
		_global_mutex = nullptr;
	}
	MemoryPool::cleanup();
}
