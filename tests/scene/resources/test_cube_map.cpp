#include "texture_fixture.h"

#include "scene/resources/texture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

// CubeMap: the first side allocates the cube, the cube-map bit reaches only
// the server, and later sides must match the first.

TEST_F(TextureTest, CubeMapAddsTheCubeBitOnTheWayToTheServer) {
	Ref<CubeMap> cube = memnew(CubeMap);
	calls().clear();
	cube->set_flags(3);
	EXPECT_TRUE(texture_calls().empty());

	cube->set_side(CubeMap::SIDE_FRONT, image(8, 8));
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_allocate", "texture_set_data" }));
	Array alloc = args_of("texture_allocate")[0];
	EXPECT_EQ(RID(alloc[0]), cube->get_rid());
	EXPECT_EQ(int(alloc[4]), 2051);
	EXPECT_EQ(int(args_of("texture_set_data")[0][2]), int(CubeMap::SIDE_FRONT));
	EXPECT_EQ(cube->get_width(), 8);
	EXPECT_EQ(cube->get_format(), Image::FORMAT_RGBA8);

	calls().clear();
	cube->set_side(CubeMap::SIDE_LEFT, image(8, 8));
	cube->set_flags(7);
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_set_data", "texture_set_flags" }));
	EXPECT_EQ(int(args_of("texture_set_flags")[0][1]), 2055);
	EXPECT_EQ(cube->get_flags(), 7u);

	// A side never set is null without asking the server.
	calls().clear();
	EXPECT_TRUE(cube->get_side(CubeMap::SIDE_TOP).is_null());
	EXPECT_TRUE(texture_calls().empty());
	cube->get_side(CubeMap::SIDE_LEFT);
	EXPECT_EQ(int(args_of("texture_get_data")[0][1]), int(CubeMap::SIDE_LEFT));
}

TEST_F(TextureTest, CubeMapRefusesBadSides) {
	Ref<CubeMap> cube = memnew(CubeMap);
	Ref<Image> empty;
	empty.instance();
	struct Row {
		const char *what;
		int side;
		Ref<Image> image;
		const char *message;
	};
	const Row rows[] = {
		{ "empty", 0, empty, "Condition ' p_image->empty() ' is true." },
		{ "null", 0, Ref<Image>(), "Condition ' p_image.is_null() ' is true." },
		{ "side 6", 6, image(8, 8), "Index p_side=6 out of size (6=6)" },
		// Only the first side decides size and format.
		{ "smaller", 1, image(4, 4), "Condition ' p_image->get_width() != width || p_image->get_height() != height ' is true." },
		{ "other format", 1, image(8, 8, Image::FORMAT_RGB8), "Condition ' p_image->get_format() != format ' is true." },
	};
	cube->set_side(CubeMap::SIDE_BACK, image(8, 8));
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		calls().clear();
		ErrorCapture capture;
		cube->set_side(CubeMap::Side(row.side), row.image);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
		EXPECT_TRUE(texture_calls().empty());
		EXPECT_EQ(cube->get_width(), 8);
		EXPECT_TRUE(cube->get_side(CubeMap::SIDE_RIGHT).is_null());
	}
}

TEST_F(TextureTest, CubeMapProperties) {
	Ref<CubeMap> cube = memnew(CubeMap);
	cube->set("lossy_quality", 0.25);
	cube->set("storage", int(CubeMap::STORAGE_COMPRESS_LOSSY));
	EXPECT_FLOAT_EQ(cube->get_lossy_storage_quality(), 0.25f);
	EXPECT_EQ(cube->get_storage(), CubeMap::STORAGE_COMPRESS_LOSSY);
	EXPECT_EQ(cube->get("storage_mode"), Variant(int(CubeMap::STORAGE_COMPRESS_LOSSY)));

	// The sides follow the registered properties, flags first.
	List<PropertyInfo> props;
	cube->get_property_list(&props);
	std::vector<std::string> names;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		std::string name = str(E->get().name);
		if (name == "flags" || name.compare(0, 5, "side/") == 0 || name.find("storage") != std::string::npos || name.find("quality") != std::string::npos) {
			names.push_back(name);
		}
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "flags", "storage_mode", "lossy_storage_quality", "side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back" }));

	calls().clear();
	cube->set("side/bottom", image(2, 2));
	EXPECT_EQ(int(args_of("texture_set_data")[0][2]), int(CubeMap::SIDE_BOTTOM));
	EXPECT_TRUE(Ref<Image>(cube->get("side/top")).is_null());

	cube->set_path("res://sky.cubemap");
	EXPECT_EQ(str(String(args_of("texture_set_path")[0][1])), "res://sky.cubemap");
	calls().clear();
	cube.unref();
	EXPECT_EQ(calls().count("free"), 1);
}
