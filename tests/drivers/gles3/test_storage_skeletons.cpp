#include "tests/drivers/gles3/recording_instance.h"
#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <string>
#include <vector>

namespace {

class SkeletonTest : public StorageTest {
protected:
	RID skeleton;

	void SetUp() override {
		StorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
		skeleton = storage->skeleton_create();
	}

	void TearDown() override {
		if (storage && skeleton.is_valid()) {
			storage->free(skeleton);
		}
		StorageTest::TearDown();
	}

	// Width, height and texels of the skeleton's GL texture.
	std::vector<float> texture_texels(int &r_width, int &r_height) {
		GLuint texture = storage->skeleton_owner.get(skeleton)->texture;
		glBindTexture(GL_TEXTURE_2D, texture);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &r_width);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &r_height);
		std::vector<float> texels(size_t(r_width) * r_height * 4);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, texels.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		return texels;
	}
};

} // namespace

TEST_F(SkeletonTest, TextureHeightGrowsByGroupsOf256Bones) {
	struct Case {
		int bones;
		bool is_2d;
		int height;
	};
	const Case cases[] = {
		{ 1, false, 3 },
		{ 256, false, 3 },
		{ 257, false, 6 },
		{ 256, true, 2 },
		{ 300, true, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bones);
		storage->skeleton_allocate(skeleton, c.bones, c.is_2d);
		EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), c.bones);
		int width = 0, height = 0;
		std::vector<float> texels = texture_texels(width, height);
		EXPECT_EQ(width, 256);
		EXPECT_EQ(height, c.height);
		EXPECT_EQ(storage->skeleton_owner.get(skeleton)->bone_data.size(), 256 * c.height * 4);
	}

	ErrorCapture capture;
	storage->skeleton_allocate(skeleton, -1, false);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_bones < 0 ' is true." });
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton), 300);
}

TEST_F(SkeletonTest, BonesLandInTheirColumnAndRowsAtTheFrameUpload) {
	storage->skeleton_allocate(skeleton, 301, false);
	Transform xf(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12));
	storage->skeleton_bone_set_transform(skeleton, 300, xf);
	// Readable at once, before any upload.
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 300), xf);

	storage->update_dirty_resources();
	int width = 0, height = 0;
	std::vector<float> texels = texture_texels(width, height);
	ASSERT_EQ(height, 6);
	const float expected[3][4] = { { 1, 2, 3, 10 }, { 4, 5, 6, 11 }, { 7, 8, 9, 12 } };
	float sum = 0;
	for (float f : texels) {
		sum += f;
	}
	for (int row = 0; row < 3; row++) {
		const float *texel = &texels[((3 + row) * 256 + 44) * 4];
		EXPECT_EQ(std::vector<float>(texel, texel + 4), std::vector<float>(expected[row], expected[row] + 4)) << row;
	}
	// Every other texel was zeroed when allocated.
	EXPECT_EQ(sum, 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12);

	// The same count and kind keep the data; another kind starts again.
	storage->skeleton_allocate(skeleton, 301, false);
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton, 300), xf);
	storage->skeleton_allocate(skeleton, 301, true);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, 300), Transform2D(0, 0, 0, 0, 0, 0));
}

TEST_F(SkeletonTest, TwoDimensionalBonesKeepTheirAxesAndOrigin) {
	storage->skeleton_allocate(skeleton, 2, true);
	Transform2D xf(1, 2, 3, 4, 5, 6);
	storage->skeleton_bone_set_transform_2d(skeleton, 1, xf);
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, 1), xf);

	storage->update_dirty_resources();
	int width = 0, height = 0;
	std::vector<float> texels = texture_texels(width, height);
	ASSERT_EQ(height, 2);
	// Each row dotted with (x, y, 0, 1) is one transformed coordinate.
	EXPECT_EQ(std::vector<float>(&texels[4], &texels[8]), (std::vector<float>{ 1, 3, 0, 5 }));
	EXPECT_EQ(std::vector<float>(&texels[(256 + 1) * 4], &texels[(256 + 1) * 4 + 4]), (std::vector<float>{ 2, 4, 0, 6 }));
}

TEST_F(SkeletonTest, WrongKindAndIndexAreRefused) {
	storage->skeleton_allocate(skeleton, 2, false);
	RID skeleton_2d = storage->skeleton_create();
	storage->skeleton_allocate(skeleton_2d, 2, true);
	ErrorCapture capture;

	storage->skeleton_bone_set_transform_2d(skeleton, 0, Transform2D());
	EXPECT_EQ(capture.last().text, "Condition ' !skeleton->use_2d ' is true.");
	EXPECT_EQ(storage->skeleton_bone_get_transform_2d(skeleton, 0), Transform2D());
	EXPECT_EQ(capture.last().text, "Condition ' !skeleton->use_2d ' is true. returned: Transform2D()");
	storage->skeleton_bone_set_transform(skeleton_2d, 0, Transform());
	EXPECT_EQ(capture.last().text, "Condition ' skeleton->use_2d ' is true.");
	EXPECT_EQ(storage->skeleton_bone_get_transform(skeleton_2d, 0), Transform());
	EXPECT_EQ(capture.last().text, "Condition ' skeleton->use_2d ' is true. returned: Transform()");
	// The index is checked before the kind.
	storage->skeleton_bone_set_transform(skeleton_2d, 2, Transform());
	EXPECT_EQ(capture.last().text, "Index p_bone=2 out of size (skeleton->size=2)");
	EXPECT_EQ(capture.errors.size(), 5u);

	storage->free(skeleton_2d);
	capture.clear();
	EXPECT_EQ(storage->skeleton_get_bone_count(skeleton_2d), 0);
	EXPECT_EQ(capture.last().text, "Condition ' !skeleton ' is true. returned: 0");
}

TEST_F(SkeletonTest, InstancesHearOfUploadsAndLoseAFreedSkeleton) {
	RecordingInstance a, b;
	a.skeleton = skeleton;
	b.skeleton = skeleton;
	storage->instance_add_skeleton(skeleton, &a);
	storage->instance_add_skeleton(skeleton, &a);
	storage->instance_add_skeleton(skeleton, &b);
	storage->instance_remove_skeleton(skeleton, &b);

	// Even without bones, processing the skeleton tells its instances.
	storage->skeleton_allocate(skeleton, 0, true);
	storage->update_dirty_resources();
	EXPECT_EQ(a.changed, 1);
	EXPECT_EQ(b.changed, 0);
	storage->update_dirty_resources();
	EXPECT_EQ(a.changed, 1);

	storage->free(skeleton);
	EXPECT_EQ(a.skeleton, RID());
	EXPECT_EQ(b.skeleton, skeleton);
	EXPECT_TRUE(storage->skeleton_update_list.first() == nullptr);
	skeleton = RID();
}
