#ifndef REGISTER_CORE_TYPES_H
#define REGISTER_CORE_TYPES_H

// Bring-up and teardown of the core. Start-up calls them on the main thread,
// once each: after Engine and ClassDB::init, register_core_types; once
// ProjectSettings and InputMap exist, register_core_settings; once
// TranslationServer, Input and InputMap exist, register_core_singletons.
// Shutdown calls unregister_core_types after the engine singletons are gone.

// Starts the core services, adds the core format plug-ins to the loader and
// saver tables and registers the core classes with ClassDB.
void register_core_types();
// Defines the settings the core itself owns.
void register_core_settings();
// Registers the singleton classes and publishes the core singletons in
// Engine under their script names.
void register_core_singletons();
// Frees what register_core_types made and stops the core services. No
// resource may be loaded or saved afterwards.
void unregister_core_types();

#endif // REGISTER_CORE_TYPES_H
