#ifndef PROJECT_SETTINGS_H
#define PROJECT_SETTINGS_H

#include "core/ustring.h"

// The process-wide store of the project's configuration. For now it holds
// only what the file layer and the OS need: the singleton and the resource
// path behind "res://".
class ProjectSettings {
	static ProjectSettings *singleton;

protected:
	// The project directory in file-system form, "/" separators, no trailing
	// "/"; empty until the project is set up.
	String resource_path;

public:
	// Null before the store is created.
	static ProjectSettings *get_singleton();

	String get_resource_path() const;

	ProjectSettings();
	~ProjectSettings();
};

#endif // PROJECT_SETTINGS_H
