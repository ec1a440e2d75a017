#include "modules/zvscript/register_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_function.h"

// Owned here from registration to shutdown; null outside that span.
static ZVScriptLanguage *script_language_zv = nullptr;
static ResourceFormatLoaderZVScript *resource_loader_zv = nullptr;
static ResourceFormatSaverZVScript *resource_saver_zv = nullptr;

void register_zvscript_types() {
	ClassDB::register_class<ZVScript>();
	// Only yield makes function states; scripts can't create one.
	ClassDB::register_virtual_class<ZVScriptFunctionState>();

	script_language_zv = memnew(ZVScriptLanguage);
	ScriptServer::register_language(script_language_zv);

	resource_loader_zv = memnew(ResourceFormatLoaderZVScript);
	ResourceLoader::add_resource_format_loader(resource_loader_zv);
	resource_saver_zv = memnew(ResourceFormatSaverZVScript);
	ResourceSaver::add_resource_format_saver(resource_saver_zv);
}

void unregister_zvscript_types() {
	// Unknown (or null) languages are ignored by the server.
	ScriptServer::unregister_language(script_language_zv);
	if (script_language_zv) {
		memdelete(script_language_zv);
		script_language_zv = nullptr;
	}
	// Out of the tables before they are freed, so a late load or save finds
	// no plug-in instead of a dangling one.
	if (resource_loader_zv) {
		ResourceLoader::remove_resource_format_loader(resource_loader_zv);
		memdelete(resource_loader_zv);
		resource_loader_zv = nullptr;
	}
	if (resource_saver_zv) {
		ResourceSaver::remove_resource_format_saver(resource_saver_zv);
		memdelete(resource_saver_zv);
		resource_saver_zv = nullptr;
	}
}
