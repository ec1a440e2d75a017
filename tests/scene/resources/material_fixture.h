#ifndef TESTS_SCENE_RESOURCES_MATERIAL_FIXTURE_H
#define TESTS_SCENE_RESOURCES_MATERIAL_FIXTURE_H

// The set-up of the material and shader tests: the raster server over the
// recording back end, the material, shader and texture classes registered,
// the spatial materials' shared state made and released around each test,
// real files, and readers for what reached the back end.

#include "core/project_settings.h"
#include "scene/resources/material.h"
#include "scene/resources/shader.h"
#include "scene/resources/texture.h"
#include "servers/visual/visual_server_raster.h"
#include "support/fake_rasterizer.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Counts the "changed" signals of the resources it watches.
class MaterialChanges : public Object {
	ZVCLASS(MaterialChanges, Object);

protected:
	static void _bind_methods();

public:
	int count = 0;

	void _changed() { count++; }
	void watch(Object *p_resource);
};

class MaterialTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	VisualServerRaster *vs = nullptr;
	MaterialChanges *changes = nullptr;
	ScopedUnixFileClasses *files = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	FakeLog &calls() { return FakeRasterizer::get_last()->calls(); }
	FakeStorage *storage() { return FakeRasterizer::get_last()->storage; }
	// The calls of one operation whose first argument is p_rid.
	std::vector<FakeCall> calls_for(const std::string &p_name, RID p_rid);
	// A shader whose back-end record lists these uniforms.
	Ref<Shader> make_shader(const String &p_code, const List<PropertyInfo> &p_uniforms);
	// An RGBA texture of 2x2 pixels.
	static Ref<ImageTexture> make_texture();
};

#endif // TESTS_SCENE_RESOURCES_MATERIAL_FIXTURE_H
