#include "texture_fixture.h"

#include "scene/resources/texture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

// Image, atlas, large and proxy textures: what each sends to the visual
// server and which texture-rectangle commands its drawing leaves.

// --- ImageTexture ---

TEST_F(TextureTest, ImageTextureSendsItsImageAndKeepsItsFields) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	RID rid = tex->get_rid();
	EXPECT_EQ(texture_calls(), std::vector<std::string>{ "texture_create" });

	calls().clear();
	Ref<Image> img = image(8, 4, Image::FORMAT_RGB8);
	tex->create_from_image(img, 3);
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_allocate", "texture_set_data" }));
	Array alloc = args_of("texture_allocate")[0];
	EXPECT_EQ(RID(alloc[0]), rid);
	EXPECT_EQ(int(alloc[1]), 8);
	EXPECT_EQ(int(alloc[2]), 4);
	EXPECT_EQ(int(alloc[3]), Image::FORMAT_RGB8);
	EXPECT_EQ(int(alloc[4]), 3);
	Array data = args_of("texture_set_data")[0];
	EXPECT_EQ(Ref<Image>(data[1]), img);
	EXPECT_EQ(int(data[2]), 0);
	EXPECT_EQ(tex->get_size(), Size2(8, 4));
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(tex->get_flags(), 3u);

	// set_data uploads only; create allocates only.
	calls().clear();
	tex->set_data(image(2, 2));
	tex->set_flags(5);
	EXPECT_EQ(texture_calls(), (std::vector<std::string>{ "texture_set_data", "texture_set_flags" }));
	EXPECT_EQ(tex->get_size(), Size2(8, 4));
	EXPECT_EQ(tex->get_format(), Image::FORMAT_RGB8);

	calls().clear();
	tex->create(16, 2, Image::FORMAT_LA8);
	EXPECT_EQ(texture_calls(), std::vector<std::string>{ "texture_allocate" });
	EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	EXPECT_EQ(tex->get_size(), Size2(16, 2));

	calls().clear();
	tex.unref();
	EXPECT_EQ(calls().count("free"), 1);
}

TEST_F(TextureTest, ImageTextureRefusesANullImage) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create(4, 4, Image::FORMAT_RGBA8);
	calls().clear();
	ErrorCapture capture;
	tex->create_from_image(Ref<Image>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_image.is_null() ' is true." });
	EXPECT_EQ(tex->get_size(), Size2(4, 4));
	EXPECT_TRUE(texture_calls().empty());
}

TEST_F(TextureTest, SizeOverrideReplacesOnlyNonZeroSidesAndAlwaysCallsTheServer) {
	struct Row {
		Size2 size;
		Size2 expected;
	};
	const Row rows[] = {
		{ Size2(0, 64), Size2(128, 64) },
		{ Size2(32.9f, 0), Size2(32, 128) },
		{ Size2(0, 0), Size2(128, 128) },
	};
	for (const Row &row : rows) {
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create(128, 128, Image::FORMAT_RGBA8);
		calls().clear();
		tex->set_size_override(row.size);
		EXPECT_EQ(tex->get_size(), row.expected);
		ASSERT_EQ(args_of("texture_set_size_override").size(), 1u);
		Array a = args_of("texture_set_size_override")[0];
		EXPECT_EQ(Size2(int(a[1]), int(a[2])), row.expected);
	}
}

TEST_F(TextureTest, HasAlphaOnlyForLA8AndRGBA8) {
	Ref<ImageTexture> fresh = memnew(ImageTexture);
	EXPECT_FALSE(fresh->has_alpha());
	struct Row {
		Image::Format format;
		bool alpha;
	};
	const Row rows[] = {
		{ Image::FORMAT_L8, false },
		{ Image::FORMAT_LA8, true },
		{ Image::FORMAT_RGB8, false },
		{ Image::FORMAT_RGBA8, true },
		{ Image::FORMAT_RGBA4444, false },
		{ Image::FORMAT_RGBAF, false },
		{ Image::FORMAT_DXT5, false },
	};
	for (const Row &row : rows) {
		Ref<ImageTexture> tex = memnew(ImageTexture);
		tex->create(4, 4, row.format);
		EXPECT_EQ(tex->has_alpha(), row.alpha) << Image::get_format_name(row.format).utf8().get_data();
	}
}

TEST_F(TextureTest, ImageTextureDrawsUnlessBothSidesAreZero) {
	RID ci = visual_server->canvas_item_create();
	Ref<ImageTexture> normal = memnew(ImageTexture);
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->draw(ci, Point2(1, 2));
	tex->draw_rect(ci, Rect2(0, 0, 4, 4));
	tex->draw_rect_region(ci, Rect2(0, 0, 4, 4), Rect2(0, 0, 1, 1));
	EXPECT_TRUE(rects(ci).empty());

	tex->create(0, 5, Image::FORMAT_RGBA8);
	tex->draw(ci, Point2(1, 2), Color(1, 0, 0), false, normal);
	tex->draw_rect(ci, Rect2(0, 0, 4, 4), true);
	tex->draw_rect_region(ci, Rect2(0, 0, 4, 4), Rect2(1, 1, 2, 2), Color(1, 1, 1), false, Ref<Texture>(), false);
	std::vector<TextureRectCommand *> r = rects(ci);
	ASSERT_EQ(r.size(), 3u);
	EXPECT_EQ(r[0]->rect, Rect2(1, 2, 0, 5));
	EXPECT_EQ(r[0]->texture, tex->get_rid());
	EXPECT_EQ(r[0]->normal_map, normal->get_rid());
	EXPECT_EQ(r[0]->modulate, Color(1, 0, 0));
	EXPECT_EQ(r[1]->flags, RasterizerCanvas::RECT_FLAG_TILE | RasterizerCanvas::RECT_FLAG_REGION);
	EXPECT_EQ(r[2]->flags, RasterizerCanvas::RECT_FLAG_REGION);
	EXPECT_EQ(r[2]->source, Rect2(1, 1, 2, 2));
	visual_server->free(ci);
}

// The property protocol as loaders reach it after the registered setters.
class ProtocolImageTexture : public ImageTexture {
public:
	using ImageTexture::_get;
	using ImageTexture::_set;
};

TEST_F(TextureTest, ImageTexturePropertiesFollowTheSavedOrder) {
	Ref<ProtocolImageTexture> tex = memnew(ProtocolImageTexture);
	List<PropertyInfo> props;
	tex->get_property_list(&props);
	std::vector<std::string> saved;
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		std::string name = str(E->get().name);
		if (name == "flags" || name == "storage" || name == "lossy_quality" || name == "image" || name == "size") {
			saved.push_back(name);
		}
	}
	EXPECT_EQ(saved, (std::vector<std::string>{ "flags", "storage", "lossy_quality", "flags", "image", "size" }));

	bool valid = false;
	Variant v = tex->get("image_data", &valid);
	EXPECT_TRUE(valid);
	EXPECT_EQ(v.get_type(), Variant::NIL);

	// Without a size "flags" is only stored; with one it reaches the server.
	calls().clear();
	EXPECT_TRUE(tex->_set("flags", 1));
	EXPECT_EQ(tex->get_flags(), 1u);
	EXPECT_EQ(calls().count("texture_set_flags"), 0);
	tex->set("image", image(2, 3));
	EXPECT_EQ(int(args_of("texture_allocate").back()[4]), 1);
	EXPECT_TRUE(tex->_set("flags", 6));
	EXPECT_EQ(calls().count("texture_set_flags"), 1);

	tex->set("size", Size2(10.7f, 20));
	EXPECT_EQ(tex->get("size"), Variant(Size2(10, 20)));
	EXPECT_EQ(calls().count("texture_set_size_override"), 1);
	EXPECT_EQ(tex->get("flags"), Variant(6));
}

TEST_F(TextureTest, ImageTextureOldDictionaryForm) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	{
		ErrorCapture capture;
		Dictionary d;
		d["flags"] = 2;
		tex->set("_data", d);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !img.is_valid() ' is true." });
		EXPECT_EQ(tex->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	}
	Dictionary d;
	d["image"] = image(4, 2);
	d["flags"] = 2;
	d["storage"] = int(ImageTexture::STORAGE_COMPRESS_LOSSLESS);
	d["lossy_quality"] = 0.25;
	tex->set("_data", d);
	EXPECT_EQ(tex->get_flags(), 2u);
	EXPECT_EQ(tex->get_storage(), ImageTexture::STORAGE_COMPRESS_LOSSLESS);
	EXPECT_FLOAT_EQ(tex->get_lossy_storage_quality(), 0.25f);
	// A missing size leaves the image's.
	EXPECT_EQ(tex->get_size(), Size2(4, 2));
}

TEST_F(TextureTest, FailedLoadKeepsTheTexture) {
	Ref<ImageTexture> tex = memnew(ImageTexture);
	tex->create(4, 4, Image::FORMAT_RGBA8, 1);
	calls().clear();
	ErrorCapture capture;
	tex->load("res://does_not_exist.png");
	EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true.");
	EXPECT_EQ(tex->get_size(), Size2(4, 4));
	EXPECT_EQ(tex->get_flags(), 1u);
	EXPECT_TRUE(texture_calls().empty());
}

// --- AtlasTexture ---

struct AtlasFixture {
	Ref<ImageTexture> atlas = memnew(ImageTexture);
	Ref<AtlasTexture> tex = memnew(AtlasTexture);
	AtlasFixture(int p_width, int p_height, const Rect2 &p_region, const Rect2 &p_margin = Rect2()) {
		atlas->create(p_width, p_height, Image::FORMAT_RGBA8);
		tex->set_atlas(atlas);
		tex->set_region(p_region);
		tex->set_margin(p_margin);
	}
};

TEST_F(TextureTest, AtlasTextureDrawsItsRegion) {
	RID ci = visual_server->canvas_item_create();
	AtlasFixture a(100, 100, Rect2(10, 20, 30, 40));
	EXPECT_EQ(a.tex->get_size(), Size2(30, 40));
	a.tex->set_filter_clip(true);
	a.tex->draw(ci, Point2(5, 5));
	std::vector<TextureRectCommand *> r = rects(ci);
	ASSERT_EQ(r.size(), 1u);
	EXPECT_EQ(r[0]->rect, Rect2(5, 5, 30, 40));
	EXPECT_EQ(r[0]->source, Rect2(10, 20, 30, 40));
	EXPECT_EQ(r[0]->texture, a.atlas->get_rid());
	EXPECT_EQ(r[0]->flags, RasterizerCanvas::RECT_FLAG_REGION | RasterizerCanvas::RECT_FLAG_CLIP_UV);

	// A zero region stands for the whole atlas; tile is ignored.
	AtlasFixture whole(64, 32, Rect2());
	EXPECT_EQ(whole.tex->get_size(), Size2(64, 32));
	whole.tex->draw_rect(ci, Rect2(0, 0, 128, 64), true);
	r = rects(ci);
	ASSERT_EQ(r.size(), 2u);
	EXPECT_EQ(r[1]->rect, Rect2(0, 0, 128, 64));
	EXPECT_EQ(r[1]->source, Rect2(0, 0, 64, 32));
	EXPECT_EQ(r[1]->flags, RasterizerCanvas::RECT_FLAG_REGION);

	// The margin offsets the region and scales with the rect.
	AtlasFixture margin(64, 64, Rect2(0, 0, 8, 8), Rect2(2, 2, 4, 4));
	EXPECT_EQ(margin.tex->get_size(), Size2(12, 12));
	margin.tex->draw_rect(ci, Rect2(0, 0, 24, 24));
	r = rects(ci);
	EXPECT_EQ(r.back()->rect, Rect2(4, 4, 16, 16));
	visual_server->free(ci);
}

TEST_F(TextureTest, AtlasTextureRegionOfARegion) {
	RID ci = visual_server->canvas_item_create();
	AtlasFixture a(100, 100, Rect2(10, 10, 20, 20));
	struct Row {
		const char *what;
		Rect2 rect, src;
		bool drawn;
		Rect2 out_rect, out_src;
	};
	const Row rows[] = {
		{ "inside", Rect2(0, 0, 10, 10), Rect2(5, 5, 10, 10), true, Rect2(0, 0, 10, 10), Rect2(15, 15, 10, 10) },
		{ "clipped and scaled", Rect2(0, 0, 40, 40), Rect2(10, 10, 20, 20), true, Rect2(0, 0, 20, 20), Rect2(20, 20, 10, 10) },
		{ "outside", Rect2(0, 0, 10, 10), Rect2(40, 0, 10, 10), false, Rect2(), Rect2() },
		{ "touching edge", Rect2(0, 0, 10, 10), Rect2(20, 0, 10, 10), false, Rect2(), Rect2() },
		{ "mirrored x", Rect2(0, 0, -20, 20), Rect2(-5, 0, 20, 20), true, Rect2(-5 * -1, 0, -15, 20), Rect2(10, 10, 15, 20) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		Rect2 out_rect, out_src;
		EXPECT_EQ(a.tex->get_rect_region(row.rect, row.src, out_rect, out_src), row.drawn);
		size_t before = rects(ci).size();
		a.tex->draw_rect_region(ci, row.rect, row.src, Color(1, 1, 1), false, Ref<Texture>(), true);
		ASSERT_EQ(rects(ci).size(), before + (row.drawn ? 1 : 0));
		if (row.drawn) {
			EXPECT_EQ(out_rect, row.out_rect);
			EXPECT_EQ(out_src, row.out_src);
			// The atlas's own filter_clip (off), not the caller's clip flag.
			EXPECT_FALSE(rects(ci).back()->flags & RasterizerCanvas::RECT_FLAG_CLIP_UV);
			EXPECT_EQ(rects(ci).back()->source, row.out_src);
		}
	}
	visual_server->free(ci);
}

TEST_F(TextureTest, AtlasTextureMirrorsTheOffsetAroundTheMargin) {
	AtlasFixture a(100, 100, Rect2(10, 10, 20, 20), Rect2(3, 0, 6, 0));
	Rect2 out_rect, out_src;
	// src moves by (region - margin) = (7, 10): (0, 0, 20, 20) -> (7, 10, 20, 20).
	ASSERT_TRUE(a.tex->get_rect_region(Rect2(0, 0, -20, 20), Rect2(0, 0, 20, 20), out_rect, out_src));
	EXPECT_EQ(out_src, Rect2(10, 10, 17, 20));
	// ofs.x = 3, mirrored: -(3 + 6 - 6) = -3, times scale -1.
	EXPECT_EQ(out_rect, Rect2(3, 0, -17, 20));
}

TEST_F(TextureTest, AtlasTextureChangedSignals) {
	AtlasFixture a(100, 100, Rect2(10, 20, 30, 40));
	watch(a.tex.ptr(), "changed", "changed");
	a.tex->set_region(Rect2(10, 20, 30, 40));
	a.tex->set_margin(Rect2());
	a.tex->set_atlas(a.atlas);
	EXPECT_TRUE(log.empty());
	a.tex->set_filter_clip(false);
	a.tex->set_region(Rect2(0, 0, 1, 1));
	EXPECT_EQ(log, (EventLog{ "changed", "changed" }));
}

TEST_F(TextureTest, AtlasTextureWithoutAtlas) {
	RID ci = visual_server->canvas_item_create();
	Ref<AtlasTexture> tex = memnew(AtlasTexture);
	EXPECT_EQ(tex->get_size(), Size2(1, 1));
	EXPECT_FALSE(tex->get_rid().is_valid());
	EXPECT_EQ(tex->get_flags(), 0u);
	tex->set_flags(7);
	tex->draw(ci, Point2());
	tex->draw_rect(ci, Rect2(0, 0, 4, 4));
	tex->draw_rect_region(ci, Rect2(0, 0, 4, 4), Rect2(0, 0, 4, 4));
	Rect2 r, s;
	EXPECT_FALSE(tex->get_rect_region(Rect2(0, 0, 4, 4), Rect2(0, 0, 4, 4), r, s));
	EXPECT_TRUE(rects(ci).empty());
	visual_server->free(ci);
}

// --- LargeTexture ---

static Ref<ImageTexture> sized(int p_width, int p_height) {
	Ref<ImageTexture> t = memnew(ImageTexture);
	t->create(p_width, p_height, Image::FORMAT_RGBA8);
	return t;
}

TEST_F(TextureTest, LargeTextureDataArray) {
	Ref<LargeTexture> tex = memnew(LargeTexture);
	Ref<ImageTexture> t = sized(256, 256);
	Ref<ImageTexture> u = sized(256, 256);
	Array data;
	data.push_back(Vector2(0, 0));
	data.push_back(t);
	data.push_back(Vector2(256, 0));
	data.push_back(u);
	data.push_back(Vector2(512, 256));
	tex->set("_data", data);
	EXPECT_EQ(tex->get_piece_count(), 2);
	EXPECT_EQ(tex->get_size(), Size2(512, 256));
	Array back = tex->get("_data");
	ASSERT_EQ(back.size(), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(back[i], data[i]) << i;
	}

	struct Row {
		int length;
		const char *message;
	};
	const Row rows[] = {
		{ 0, "Condition ' p_array.size() < 1 ' is true." },
		{ 4, "Condition ' !(p_array.size() & 1) ' is true." },
	};
	for (const Row &row : rows) {
		ErrorCapture capture;
		Array bad = data.duplicate();
		bad.resize(row.length);
		tex->_set_data(bad);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
		EXPECT_EQ(tex->get_piece_count(), 2);
		EXPECT_EQ(tex->get_size(), Size2(512, 256));
	}

	// A null texture in the array skips its pair.
	ErrorCapture capture;
	data[1] = Variant();
	tex->_set_data(data);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_texture.is_null() ' is true. returned: -1" });
	EXPECT_EQ(tex->get_piece_count(), 1);
	EXPECT_EQ(tex->get_piece_texture(0), Ref<Texture>(u));
}

TEST_F(TextureTest, LargeTexturePiecesAndTheirErrors) {
	Ref<LargeTexture> tex = memnew(LargeTexture);
	EXPECT_EQ(tex->add_piece(Point2(), sized(4, 4)), 0);
	EXPECT_EQ(tex->add_piece(Point2(4, 0), sized(4, 4)), 1);
	EXPECT_EQ(tex->get_size(), Size2());
	Ref<ImageTexture> first = Ref<ImageTexture>(tex->get_piece_texture(0));

	ErrorCapture capture;
	EXPECT_EQ(tex->add_piece(Point2(), Ref<Texture>()), -1);
	tex->set_piece_texture(0, Ref<Texture>());
	tex->set_piece_offset(2, Point2(1, 1));
	EXPECT_EQ(tex->get_piece_offset(-1), Vector2());
	EXPECT_TRUE(tex->get_piece_texture(2).is_null());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_texture.is_null() ' is true. returned: -1",
									   "Condition ' p_texture.is_null() ' is true.",
									   "Index p_idx=2 out of size (pieces.size()=2)",
									   "Index p_idx=-1 out of size (pieces.size()=2)",
									   "Index p_idx=2 out of size (pieces.size()=2)",
							   }));
	EXPECT_EQ(tex->get_piece_count(), 2);
	EXPECT_EQ(tex->get_piece_texture(0), Ref<Texture>(first));

	// Flags go to every piece and come from the first.
	tex->set_flags(2);
	EXPECT_EQ(tex->get_flags(), 2u);
	EXPECT_EQ(tex->get_piece_texture(1)->get_flags(), 2u);
	EXPECT_TRUE(tex->has_alpha());
	tex->clear();
	EXPECT_EQ(tex->get_flags(), 0u);
	EXPECT_FALSE(tex->has_alpha());
}

TEST_F(TextureTest, LargeTextureDrawsEachPiece) {
	RID ci = visual_server->canvas_item_create();
	Ref<LargeTexture> tex = memnew(LargeTexture);
	Ref<ImageTexture> left = sized(100, 100);
	Ref<ImageTexture> right = sized(100, 100);
	tex->add_piece(Point2(0, 0), left);
	tex->add_piece(Point2(100, 0), right);

	tex->draw_rect_region(ci, Rect2(0, 0, 100, 100), Rect2(50, 0, 100, 100), Color(1, 1, 1), false, Ref<Texture>(), true);
	std::vector<TextureRectCommand *> r = rects(ci);
	ASSERT_EQ(r.size(), 2u);
	EXPECT_EQ(r[0]->texture, left->get_rid());
	EXPECT_EQ(r[0]->rect, Rect2(0, 0, 50, 100));
	EXPECT_EQ(r[0]->source, Rect2(50, 0, 50, 100));
	EXPECT_EQ(r[1]->texture, right->get_rid());
	EXPECT_EQ(r[1]->rect, Rect2(50, 0, 50, 100));
	EXPECT_EQ(r[1]->source, Rect2(0, 0, 50, 100));
	// Pieces are drawn without clipping UVs.
	EXPECT_EQ(r[1]->flags, RasterizerCanvas::RECT_FLAG_REGION);

	// Without a size draw_rect draws nothing; with one it scales pieces.
	tex->draw_rect(ci, Rect2(0, 0, 100, 50), true);
	EXPECT_EQ(rects(ci).size(), 2u);
	tex->set_size(Size2(200, 100));
	tex->draw_rect(ci, Rect2(10, 0, 100, 50), true);
	r = rects(ci);
	ASSERT_EQ(r.size(), 4u);
	EXPECT_EQ(r[3]->rect, Rect2(60, 0, 50, 50));
	EXPECT_EQ(r[3]->flags, 0);

	tex->draw(ci, Point2(1, 1));
	r = rects(ci);
	ASSERT_EQ(r.size(), 6u);
	EXPECT_EQ(r[5]->rect, Rect2(101, 1, 100, 100));
	visual_server->free(ci);
}

// --- ProxyTexture ---

TEST_F(TextureTest, ProxyTextureForwardsToItsBase) {
	RID ci = visual_server->canvas_item_create();
	Ref<ProxyTexture> proxy = memnew(ProxyTexture);
	EXPECT_EQ(proxy->get_size(), Size2(1, 1));
	EXPECT_EQ(proxy->get_flags(), 0u);
	EXPECT_FALSE(proxy->has_alpha());

	Ref<ImageTexture> base = sized(20, 10);
	calls().clear();
	proxy->set_base(base);
	proxy->set_flags(0);
	ASSERT_EQ(texture_calls(), std::vector<std::string>{ "texture_set_proxy" });
	Array a = args_of("texture_set_proxy")[0];
	EXPECT_EQ(RID(a[0]), proxy->get_rid());
	EXPECT_EQ(RID(a[1]), base->get_rid());
	EXPECT_EQ(proxy->get_size(), Size2(20, 10));
	EXPECT_EQ(proxy->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
	EXPECT_TRUE(proxy->has_alpha());

	// Drawn with its own RID at the base's size.
	proxy->draw(ci, Point2(1, 1));
	ASSERT_EQ(rects(ci).size(), 1u);
	EXPECT_EQ(rects(ci)[0]->texture, proxy->get_rid());
	EXPECT_EQ(rects(ci)[0]->rect, Rect2(1, 1, 20, 10));

	proxy->set_base(Ref<Texture>());
	EXPECT_FALSE(RID(args_of("texture_set_proxy").back()[1]).is_valid());
	visual_server->free(ci);
}
