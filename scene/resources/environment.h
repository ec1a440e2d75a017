#ifndef SCENE_RESOURCES_ENVIRONMENT_H
#define SCENE_RESOURCES_ENVIRONMENT_H

// Environment: how a 3D scene looks around its objects (background, ambient
// light, fog, tone mapping and the screen-space effects). It owns one
// environment record of the visual server that worlds and cameras hand to
// their scenarios through get_rid.

#include "core/resource.h"

class Environment : public Resource {
	ZVCLASS(Environment, Resource);

	RID environment;

public:
	RID get_rid() const override { return environment; }

	Environment();
	~Environment();
};

#endif // SCENE_RESOURCES_ENVIRONMENT_H
