// Binary resources hold "PNG "-packed pictures (image value encoding 2):
// the reader unpacks them through the PNG loader's hook.

#include "png_fixtures.h"

#include "core/class_db.h"
#include "core/image_helpers.h"
#include "core/io/resource_format_binary.h"
#include "core/project_settings.h"
#include "core/version.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// A resource with one object property, "picture".
class PictureHolder : public Resource {
	ZVCLASS(PictureHolder, Resource);

public:
	Variant picture;

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name != StringName("picture")) {
			return false;
		}
		picture = p_value;
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name != StringName("picture")) {
			return false;
		}
		r_ret = picture;
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "picture"));
	}
};

void put32(std::string &r_out, uint32_t p_value) {
	for (int i = 0; i < 4; i++) {
		r_out += char(p_value >> (8 * i));
	}
}

std::string counted(const std::string &p_text) {
	std::string out;
	put32(out, uint32_t(p_text.size() + 1));
	return out + p_text + '\0';
}

// The smallest binary resource file: one PictureHolder whose "picture" is
// the packed bytes.
std::string resource_file(const std::string &p_packed) {
	std::string out = "RSRC";
	put32(out, 0);
	put32(out, 0);
	put32(out, VERSION_MAJOR);
	put32(out, VERSION_MINOR);
	put32(out, 3);
	out += counted("PictureHolder");
	out.append(8 + 56, '\0');
	put32(out, 1);
	out += counted("picture");
	put32(out, 0);
	put32(out, 1);
	out += counted("local://1");
	const uint64_t at = out.size() + 8;
	for (int i = 0; i < 8; i++) {
		out += char(at >> (8 * i));
	}
	out += counted("PictureHolder");
	put32(out, 1);
	put32(out, 0);
	put32(out, 21); // image
	put32(out, 2); // "PNG "-packed
	put32(out, uint32_t(p_packed.size()));
	out += p_packed;
	out.append((4 - p_packed.size() % 4) % 4, '\0');
	return out + "RSRC";
}

} // namespace

TEST(PackedResourcePNG, BinaryResourceLoadsItsPackedPicture) {
	if (!ClassDB::class_exists("PictureHolder")) {
		ClassDB::register_class<PictureHolder>();
	}
	Ref<Image> source = image_of(2, 1, Image::FORMAT_RGBA8, { 10, 20, 30, 40, 50, 60, 70, 80 });
	const std::string file = resource_file(string_of(Image::lossless_packer(source)));

	char path[] = "/tmp/zelvo_packed_XXXXXX";
	int fd = mkstemp(path);
	ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
	close(fd);
	ScopedUnixFileClasses unix_files;
	ProjectSettings *settings = memnew(ProjectSettings);
	ResourceFormatLoaderBinary loader;
	Error err;
	Ref<PictureHolder> holder = loader.load(path, path, &err);
	memdelete(settings);
	unlink(path);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(holder.is_valid());
	Ref<Image> picture = holder->picture;
	ASSERT_TRUE(picture.is_valid());
	EXPECT_EQ(picture->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(bytes_of(**picture), bytes_of(**source));
}
