// Binary resources hold "WEBP"-packed pictures (image value encoding 3):
// the reader unpacks them through the WebP loader's hook.

#include "modules/webp/image_loader_webp.h"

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
class LossyPictureHolder : public Resource {
	ZVCLASS(LossyPictureHolder, Resource);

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

// The smallest binary resource file: one holder whose "picture" is the
// packed bytes.
std::string resource_file(const std::string &p_packed) {
	std::string out = "RSRC";
	put32(out, 0);
	put32(out, 0);
	put32(out, VERSION_MAJOR);
	put32(out, VERSION_MINOR);
	put32(out, 3);
	out += counted("LossyPictureHolder");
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
	out += counted("LossyPictureHolder");
	put32(out, 1);
	put32(out, 0);
	put32(out, 21); // image
	put32(out, 3); // "WEBP"-packed
	put32(out, uint32_t(p_packed.size()));
	out += p_packed;
	out.append((4 - p_packed.size() % 4) % 4, '\0');
	return out + "RSRC";
}

} // namespace

TEST(PackedResourceWEBP, BinaryResourceLoadsItsLossyPicture) {
	ImageLoaderWEBP webp;
	if (!ClassDB::class_exists("LossyPictureHolder")) {
		ClassDB::register_class<LossyPictureHolder>();
	}
	Ref<Image> source = make_image(8, 4, false, Image::FORMAT_RGB8);
	source->fill(Color(0.8f, 0.4f, 0.2f));
	PoolVector<uint8_t> packed = Image::lossy_packer(source, 0.9f);
	ASSERT_GT(packed.size(), 4);
	PoolVector<uint8_t>::Read r = packed.read();
	const std::string file = resource_file(std::string(reinterpret_cast<const char *>(r.ptr()), packed.size()));

	char path[] = "/tmp/zelvo_lossy_XXXXXX";
	int fd = mkstemp(path);
	ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
	close(fd);
	ScopedUnixFileClasses unix_files;
	ProjectSettings *settings = memnew(ProjectSettings);
	ResourceFormatLoaderBinary loader;
	Error err;
	Ref<LossyPictureHolder> holder = loader.load(path, path, &err);
	memdelete(settings);
	unlink(path);
	ASSERT_EQ(err, OK);
	ASSERT_TRUE(holder.is_valid());
	Ref<Image> picture = holder->picture;
	ASSERT_TRUE(picture.is_valid());
	EXPECT_EQ(picture->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(picture->get_width(), 8);
	EXPECT_EQ(picture->get_height(), 4);
	const Color c = pixel_of(picture, 3, 2);
	EXPECT_NEAR(c.r, 0.8f, 0.03f);
	EXPECT_NEAR(c.g, 0.4f, 0.03f);
	EXPECT_NEAR(c.b, 0.2f, 0.03f);
}
