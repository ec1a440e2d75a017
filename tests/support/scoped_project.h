#ifndef TESTS_SCOPED_PROJECT_H
#define TESTS_SCOPED_PROJECT_H

#include "core/project_settings.h"

// A project whose "res://" stands for p_path, for one scope.
class ScopedProject : public ProjectSettings {
public:
	explicit ScopedProject(const String &p_path) { resource_path = p_path; }
};

#endif // TESTS_SCOPED_PROJECT_H
