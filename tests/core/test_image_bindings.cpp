#include "core/image.h"

#include "core/class_db.h"
#include "core/io/resource_format_binary.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "image_helpers.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

std::string text(const String &p_string) {
	return p_string.utf8().get_data();
}

const MethodInfo *find(const List<MethodInfo> &p_methods, const char *p_name) {
	for (const List<MethodInfo>::Element *E = p_methods.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return &E->get();
		}
	}
	return nullptr;
}

} // namespace

TEST(ImageBindings, MethodsComeInRegistrationOrderWithTheirArguments) {
	const char *names[] = {
		"get_width", "get_height", "get_size", "has_mipmaps", "get_format", "get_data", "convert",
		"get_mipmap_offset", "resize_to_po2", "resize", "shrink_x2", "expand_x2_hq2x", "crop", "flip_x",
		"flip_y", "generate_mipmaps", "clear_mipmaps", "create", "create_from_data", "is_empty", "load",
		"save_png", "detect_alpha", "is_invisible", "compress", "decompress", "is_compressed",
		"fix_alpha_edges", "premultiply_alpha", "srgb_to_linear", "normalmap_to_xy", "blit_rect",
		"blit_rect_mask", "blend_rect", "blend_rect_mask", "fill", "get_used_rect", "get_rect",
		"copy_from", "_set_data", "_get_data", "lock", "unlock", "set_pixel", "get_pixel",
		"load_png_from_buffer", "load_jpg_from_buffer"
	};
	List<MethodInfo> methods;
	ClassDB::get_method_list("Image", &methods, true);
	ASSERT_EQ(methods.size(), 47);
	int i = 0;
	for (const List<MethodInfo>::Element *E = methods.front(); E; E = E->next(), i++) {
		EXPECT_EQ(text(E->get().name), names[i]);
	}

	struct Case {
		const char *method;
		std::vector<std::string> args;
		int defaults;
	};
	const Case cases[] = {
		{ "resize", { "width", "height", "interpolation" }, 1 },
		{ "resize_to_po2", { "square" }, 1 },
		{ "create_from_data", { "width", "height", "use_mipmaps", "format", "data" }, 0 },
		{ "compress", { "mode", "source", "lossy_quality" }, 0 },
		{ "blit_rect_mask", { "src", "mask", "src_rect", "dst" }, 0 },
		{ "load_jpg_from_buffer", { "buffer" }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		const MethodInfo *m = find(methods, c.method);
		ASSERT_NE(m, nullptr);
		std::vector<std::string> args;
		for (const List<PropertyInfo>::Element *E = m->arguments.front(); E; E = E->next()) {
			args.push_back(text(E->get().name));
		}
		EXPECT_EQ(args, c.args);
		EXPECT_EQ(m->default_arguments.size(), c.defaults);
	}
	EXPECT_EQ(int(find(methods, "resize")->default_arguments[0]), int(Image::INTERPOLATE_BILINEAR));
	EXPECT_EQ(bool(find(methods, "resize_to_po2")->default_arguments[0]), false);
	EXPECT_EQ(text(find(methods, "get_format")->return_info.class_name), "Image.Format");
	EXPECT_EQ(text(find(methods, "convert")->arguments.front()->get().class_name), "Image.Format");

	// Called by name: "resize" filters bilinearly unless told otherwise.
	Ref<Image> image = make_image(2, 2, false, Image::FORMAT_L8);
	Variant::CallError ce;
	Variant w = 4, h = 3;
	const Variant *args[] = { &w, &h };
	image->call("resize", args, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(image->get_width(), 4);
	Variant fmt = int(Image::FORMAT_RGBA8), mip = true;
	const Variant *create_args[] = { &w, &w, &mip, &fmt };
	image->call("create", create_args, 4, ce);
	EXPECT_EQ(image->get_data().size(), Image::get_image_data_size(4, 4, Image::FORMAT_RGBA8, -1));
}

TEST(ImageBindings, DataIsTheOneStoredPropertyAndTheEnumsAreBound) {
	List<PropertyInfo> properties;
	ClassDB::get_property_list("Image", &properties, true);
	ASSERT_EQ(properties.size(), 1);
	const PropertyInfo &data = properties.front()->get();
	EXPECT_EQ(text(data.name), "data");
	EXPECT_EQ(data.type, Variant::DICTIONARY);
	EXPECT_EQ(data.usage, uint32_t(PROPERTY_USAGE_STORAGE));
	EXPECT_EQ(text(ClassDB::get_property_setter("Image", "data")), "_set_data");
	EXPECT_EQ(text(ClassDB::get_property_getter("Image", "data")), "_get_data");

	List<StringName> enums;
	ClassDB::get_enum_list("Image", &enums, true);
	std::vector<std::string> names;
	for (const List<StringName>::Element *E = enums.front(); E; E = E->next()) {
		names.push_back(text(E->get()));
	}
	std::sort(names.begin(), names.end());
	EXPECT_EQ(names, (std::vector<std::string>{ "AlphaMode", "CompressMode", "CompressSource", "Format", "Interpolation" }));
	List<StringName> formats;
	ClassDB::get_enum_constants("Image", "Format", &formats, true);
	EXPECT_EQ(formats.size(), 38);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_ETC2_RGB8A1"), 36);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "FORMAT_MAX"), 37);
	EXPECT_EQ(ClassDB::get_integer_constant("Image", "COMPRESS_SOURCE_NORMAL"), 2);
	bool found = true;
	ClassDB::get_integer_constant("Image", "DETECTED_RGBA", &found);
	EXPECT_FALSE(found);
}

TEST(ImageBindings, BinaryResourceStoresOnlyTheDataAndLoadsBackEqual) {
	char dir[] = "/tmp/zelvo_image_res_XXXXXX";
	ASSERT_NE(mkdtemp(dir), nullptr);
	const std::string path = std::string(dir) + "/image.res";
	ScopedUnixFileClasses unix_files;
	// Saving localizes paths through the project settings.
	ProjectSettings *settings = memnew(ProjectSettings);
	Ref<Image> image = image_of(2, 1, Image::FORMAT_LA8, { 1, 2, 3, 4 });
	ResourceFormatSaverBinary saver;
	ASSERT_EQ(saver.save(String::utf8(path.c_str()), image), OK);

	std::ifstream in(path, std::ios::binary);
	std::stringstream s;
	s << in.rdbuf();
	const std::string bytes = s.str();
	// The dictionary form, with its format by name.
	EXPECT_NE(bytes.find("data"), std::string::npos);
	EXPECT_NE(bytes.find("LumAlpha8"), std::string::npos);

	ResourceFormatLoaderBinary loader;
	Error err;
	Ref<Image> back = loader.load(String::utf8(path.c_str()), String::utf8(path.c_str()), &err);
	unlink(path.c_str());
	rmdir(dir);
	memdelete(settings);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_format(), Image::FORMAT_LA8);
	EXPECT_EQ(back->get_width(), 2);
	EXPECT_EQ(bytes_of(**back), (std::vector<int>{ 1, 2, 3, 4 }));
}
