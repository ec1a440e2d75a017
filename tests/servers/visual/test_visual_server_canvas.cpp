#include "servers/visual/visual_fixture.h"
#include "support/error_capture.h"

#include <functional>

// The canvas operations of the raster server: records, their defaults and
// the rules of each operation, read back from the canvas part's records and
// from the recording back end.

typedef RasterizerCanvas::Item RItem;

static Vector<Point2> points(std::initializer_list<Point2> p_points) {
	Vector<Point2> out;
	for (const Point2 &p : p_points) {
		out.push_back(p);
	}
	return out;
}

static Vector<Color> colors(int p_count) {
	Vector<Color> out;
	for (int i = 0; i < p_count; i++) {
		out.push_back(Color(0.1f * (i + 1), 0, 0, 1));
	}
	return out;
}

static std::vector<Point2> std_points(const Vector<Point2> &p_points) {
	std::vector<Point2> out;
	for (int i = 0; i < p_points.size(); i++) {
		out.push_back(p_points[i]);
	}
	return out;
}

// --- Records ---

TEST_F(RasterServer, NewRecordsHaveTheirDefaults) {
	VisualServerCanvas::Item *ci = item(vs->canvas_item_create());
	EXPECT_EQ(ci->light_mask, 1);
	EXPECT_TRUE(ci->z_relative);
	EXPECT_TRUE(ci->children_order_dirty);
	EXPECT_EQ(ci->modulate, Color(1, 1, 1, 1));
	EXPECT_EQ(ci->self_modulate, Color(1, 1, 1, 1));
	EXPECT_TRUE(ci->visible);
	EXPECT_TRUE(ci->rect_dirty);
	EXPECT_FALSE(ci->parent.is_valid());

	fake->calls().clear();
	RID light_rid = vs->canvas_light_create();
	RasterizerCanvas::Light *cl = light(light_rid);
	EXPECT_EQ(cl->z_min, -1024);
	EXPECT_EQ(cl->z_max, 1024);
	EXPECT_EQ(cl->item_cull_mask, 1);
	EXPECT_EQ(cl->item_shadow_cull_mask, -1);
	EXPECT_EQ(cl->shadow_color, Color(0, 0, 0, 0));
	EXPECT_EQ(cl->shadow_buffer_size, 256);
	EXPECT_FALSE(cl->shadow_buffer.is_valid());
	EXPECT_EQ(cl->radius_cache, 0);
	EXPECT_EQ(cl->shadows_next, nullptr);
	EXPECT_TRUE(fake->canvas->get_record(cl->light_internal, "light_internal"));
	EXPECT_EQ(names(), std::vector<std::string>{ "light_internal_create" });

	RasterizerCanvas::LightOccluderInstance *occ = occluder(vs->canvas_light_occluder_create());
	EXPECT_EQ(occ->light_mask, 1);
	EXPECT_EQ(occ->cull_cache, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED);
	VisualServerCanvas::LightOccluderPolygon *poly = polygon(vs->canvas_occluder_polygon_create());
	EXPECT_TRUE(storage()->get_record(poly->occluder, "canvas_light_occluder"));

	EXPECT_EQ(canvas(vs->canvas_create())->modulate, Color(1, 1, 1, 1));
}

// --- Lookups and their messages ---

// Each operation's lookup is strict (a null RID is reported by the owner)
// or lenient (a null RID is only the operation's own failure); an RID the
// owner does not know is reported by the owner first either way.
TEST_F(RasterServer, EveryOperationReportsAnUnknownRecord) {
	const std::string null_rid = "Condition ' !p_rid.is_valid() ' is true. returned: __null";
	const std::string not_owned = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	RID foreign = vs->viewport_create(); // owned, but by no canvas owner
	struct Row {
		const char *what;
		std::function<void(RID)> call;
		bool strict;
		const char *message;
	};
	const Row rows[] = {
		{ "canvas_set_modulate", [&](RID r) { vs->canvas_set_modulate(r, Color()); }, true, "Condition ' !canvas ' is true." },
		{ "canvas_set_item_mirroring", [&](RID r) { vs->canvas_set_item_mirroring(r, RID(), Vector2()); }, false, "Condition ' !canvas ' is true." },
		{ "canvas_item_set_visible", [&](RID r) { vs->canvas_item_set_visible(r, false); }, false, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_set_parent", [&](RID r) { vs->canvas_item_set_parent(r, RID()); }, false, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_set_draw_index", [&](RID r) { vs->canvas_item_set_draw_index(r, 1); }, false, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_set_material", [&](RID r) { vs->canvas_item_set_material(r, RID()); }, true, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_set_use_parent_material", [&](RID r) { vs->canvas_item_set_use_parent_material(r, true); }, true, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_add_rect", [&](RID r) { vs->canvas_item_add_rect(r, Rect2(), Color()); }, false, "Condition ' !canvas_item ' is true." },
		{ "canvas_item_add_polygon", [&](RID r) { vs->canvas_item_add_polygon(r, Vector<Point2>(), Vector<Color>()); }, false, "Condition ' !canvas_item ' is true." },
		{ "canvas_light_set_enabled", [&](RID r) { vs->canvas_light_set_enabled(r, false); }, true, "Condition ' !clight ' is true." },
		{ "canvas_light_attach_to_canvas", [&](RID r) { vs->canvas_light_attach_to_canvas(r, RID()); }, true, "Condition ' !clight ' is true." },
		{ "canvas_light_occluder_set_enabled", [&](RID r) { vs->canvas_light_occluder_set_enabled(r, false); }, true, "Condition ' !occluder ' is true." },
		{ "canvas_occluder_polygon_set_cull_mode", [&](RID r) { vs->canvas_occluder_polygon_set_cull_mode(r, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE); }, true, "Condition ' !occluder_poly ' is true." },
		{ "viewport_set_active", [&](RID r) { vs->viewport_set_active(r, true); }, false, "Condition ' !viewport ' is true." },
		{ "viewport_attach_canvas", [&](RID r) { vs->viewport_attach_canvas(r, RID()); }, false, "Condition ' !viewport ' is true." },
		{ "viewport_get_texture", [&](RID r) { vs->viewport_get_texture(r); }, false, "Condition ' !viewport ' is true. returned: RID()" },
	};
	RID stranger = vs->canvas_light_occluder_create(); // foreign to every owner above but the occluders'
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		{
			ErrorCapture capture;
			row.call(RID());
			std::vector<std::string> expected;
			if (row.strict) {
				expected.push_back(null_rid);
			}
			expected.push_back(row.message);
			EXPECT_EQ(capture.texts(), expected);
		}
		{
			ErrorCapture capture;
			RID other = std::string(row.what).find("viewport") == 0 ? stranger : foreign;
			if (std::string(row.what).find("canvas_light_occluder") == 0) {
				other = foreign;
			}
			row.call(other);
			EXPECT_EQ(capture.texts(), (std::vector<std::string>{ not_owned, row.message }));
		}
	}
}

// Some checks come before the lookup, so only they are reported.
TEST_F(RasterServer, ArgumentChecksComeBeforeTheLookup) {
	RID unknown = vs->viewport_create();
	struct Row {
		const char *what;
		std::function<void()> call;
		const char *message;
	};
	const Row rows[] = {
		{ "z index", [&] { vs->canvas_item_set_z_index(unknown, 4097); }, "Condition ' p_z < VisualServer::CANVAS_ITEM_Z_MIN || p_z > VisualServer::CANVAS_ITEM_Z_MAX ' is true." },
		{ "polyline", [&] { vs->canvas_item_add_polyline(unknown, points({ Point2() }), Vector<Color>()); }, "Condition ' p_points.size() < 2 ' is true." },
		{ "multiline", [&] { vs->canvas_item_add_multiline(unknown, points({ Point2() }), Vector<Color>(), 1, false); }, "Condition ' p_points.size() < 2 ' is true." },
		{ "shadow size high", [&] { vs->canvas_light_set_shadow_buffer_size(unknown, 16385); }, "Condition ' p_size < 32 || p_size > 16384 ' is true." },
		{ "shadow size low", [&] { vs->canvas_light_set_shadow_buffer_size(unknown, 31); }, "Condition ' p_size < 32 || p_size > 16384 ' is true." },
		{ "gradient", [&] { vs->canvas_light_set_shadow_gradient_length(unknown, -1); }, "Condition ' p_length < 0 ' is true." },
		{ "viewport size", [&] { vs->viewport_set_size(RID(), -1, -1); }, "Condition ' p_width < 0 && p_height < 0 ' is true." },
		{ "render info", [&] { EXPECT_EQ(vs->viewport_get_render_info(unknown, VisualServer::ViewportRenderInfo(6)), -1); }, "Index p_info=6 out of size (VisualServer::VIEWPORT_RENDER_INFO_MAX=6)" },
		{ "render info negative", [&] { EXPECT_EQ(vs->viewport_get_render_info(unknown, VisualServer::ViewportRenderInfo(-1)), -1); }, "Index p_info=4294967295 out of size (VisualServer::VIEWPORT_RENDER_INFO_MAX=6)" },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		ErrorCapture capture;
		row.call();
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.message });
	}
}

// --- The item tree ---

TEST_F(RasterServer, ParentsKeepBothSidesOfTheLink) {
	RID cv = vs->canvas_create();
	RID a = vs->canvas_item_create();
	RID b = vs->canvas_item_create();
	vs->canvas_item_set_parent(a, cv);
	vs->canvas_item_set_parent(b, cv);
	canvas(cv)->children_order_dirty = false;
	vs->canvas_item_set_parent(a, cv); // again: to the end of the list
	ASSERT_EQ(canvas(cv)->child_items.size(), 2);
	EXPECT_EQ(canvas(cv)->child_items[0].item, item(b));
	EXPECT_EQ(canvas(cv)->child_items[1].item, item(a));
	EXPECT_TRUE(canvas(cv)->children_order_dirty);

	vs->canvas_item_set_parent(b, a);
	EXPECT_EQ(canvas(cv)->find_item(item(b)), -1);
	{
		// Only top-level items mirror.
		ErrorCapture capture;
		vs->canvas_set_item_mirroring(cv, b, Vector2(1, 0));
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' idx == -1 ' is true." });
		vs->canvas_set_item_mirroring(cv, a, Vector2(1, 0));
		EXPECT_EQ(canvas(cv)->child_items[0].mirror, Vector2(1, 0));
	}
	ASSERT_EQ(item(a)->child_items.size(), 1);
	EXPECT_EQ(item(a)->child_items[0], item(b));

	// Draw index: the parent's children go dirty; a detached item has none.
	item(a)->children_order_dirty = false;
	canvas(cv)->children_order_dirty = false;
	vs->canvas_item_set_draw_index(b, 3);
	EXPECT_TRUE(item(a)->children_order_dirty);
	vs->canvas_item_set_draw_index(a, 3);
	EXPECT_TRUE(canvas(cv)->children_order_dirty);
	vs->canvas_item_set_parent(b, RID());
	EXPECT_TRUE(item(a)->child_items.empty());
	EXPECT_FALSE(item(b)->parent.is_valid());
}

// Any parent that is neither a canvas nor an item, or that would put the
// item inside its own subtree, leaves the item detached.
TEST_F(RasterServer, InvalidParentLeavesTheItemDetached) {
	enum Who {
		TOP,
		MID,
		LEAF,
		LIGHT
	};
	struct Row {
		const char *what;
		Who item;
		Who parent;
	};
	const Row rows[] = {
		{ "a light", LEAF, LIGHT },
		{ "itself", LEAF, LEAF },
		{ "its child", MID, LEAF },
		{ "its grandchild", TOP, LEAF },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID cv = vs->canvas_create();
		RID rids[] = { vs->canvas_item_create(), vs->canvas_item_create(), vs->canvas_item_create(), vs->canvas_light_create() };
		vs->canvas_item_set_parent(rids[TOP], cv);
		vs->canvas_item_set_parent(rids[MID], rids[TOP]);
		vs->canvas_item_set_parent(rids[LEAF], rids[MID]);

		ErrorCapture capture;
		vs->canvas_item_set_parent(rids[row.item], rids[row.parent]);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].explanation, "Invalid parent");
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
		EXPECT_FALSE(item(rids[row.item])->parent.is_valid());
		// Its old parent no longer lists it.
		if (row.item == TOP) {
			EXPECT_TRUE(canvas(cv)->child_items.empty());
		} else {
			EXPECT_TRUE(item(rids[row.item - 1])->child_items.empty());
		}
	}
}

TEST_F(RasterServer, ItemStateSetters) {
	RID ci = vs->canvas_item_create();
	vs->canvas_item_set_clip(ci, true);
	vs->canvas_item_add_rect(ci, Rect2(0, 0, 1, 1), Color());
	vs->canvas_item_clear(ci);
	EXPECT_FALSE(item(ci)->clip);
	EXPECT_TRUE(item(ci)->commands.empty());

	// The custom rect is stored even while the flag is off.
	vs->canvas_item_set_custom_rect(ci, false, Rect2(1, 2, 3, 4));
	EXPECT_FALSE(item(ci)->use_custom_rect);
	EXPECT_EQ(item(ci)->rect, Rect2(1, 2, 3, 4));

	vs->canvas_item_set_copy_to_backbuffer(ci, true, Rect2());
	RItem::CopyBackBuffer *cbb = item(ci)->copy_back_buffer;
	ASSERT_TRUE(cbb);
	EXPECT_TRUE(cbb->full);
	vs->canvas_item_set_copy_to_backbuffer(ci, true, Rect2(0, 0, 5, 5));
	EXPECT_EQ(item(ci)->copy_back_buffer, cbb);
	EXPECT_FALSE(cbb->full);
	EXPECT_EQ(cbb->rect, Rect2(0, 0, 5, 5));
	vs->canvas_item_set_copy_to_backbuffer(ci, false, Rect2(0, 0, 5, 5));
	EXPECT_EQ(item(ci)->copy_back_buffer, nullptr);

	vs->canvas_item_set_z_index(ci, -4096);
	EXPECT_EQ(item(ci)->z_index, -4096);
}

// --- Draw commands ---

TEST_F(RasterServer, WidePolylineBecomesAStripAndAnOutline) {
	RID ci = vs->canvas_item_create();
	vs->canvas_item_add_polyline(ci, points({ Point2(0, 0), Point2(10, 0) }), Vector<Color>(), 3, true);
	RItem::CommandPolyLine *pl = last_command<RItem::CommandPolyLine>(ci);
	ASSERT_TRUE(pl);
	EXPECT_EQ(std_points(pl->triangles), (std::vector<Point2>{ Point2(0, -1.5), Point2(0, 1.5), Point2(10, -1.5), Point2(10, 1.5) }));
	EXPECT_EQ(std_points(pl->lines), (std::vector<Point2>{ Point2(0, -1.5), Point2(10, -1.5), Point2(10, 1.5), Point2(0, 1.5) }));
	EXPECT_EQ(pl->triangle_colors.size(), 1);
	EXPECT_EQ(pl->line_colors.size(), 1);

	// One colour per point: every vertex gets its point's colour.
	vs->canvas_item_add_polyline(ci, points({ Point2(0, 0), Point2(10, 0) }), colors(2), 3, true);
	pl = last_command<RItem::CommandPolyLine>(ci);
	ASSERT_EQ(pl->triangle_colors.size(), 4);
	EXPECT_EQ(pl->triangle_colors[3], colors(2)[1]);
	EXPECT_EQ(pl->line_colors[3], colors(2)[0]);
}

TEST_F(RasterServer, ThinLinesKeepOneColourOrOnePerPoint) {
	RID ci = vs->canvas_item_create();
	vs->canvas_item_add_polyline(ci, points({ Point2(0, 0), Point2(10, 0) }), colors(3), 1, false);
	RItem::CommandPolyLine *pl = last_command<RItem::CommandPolyLine>(ci);
	EXPECT_TRUE(pl->triangles.empty());
	ASSERT_EQ(pl->line_colors.size(), 1);
	EXPECT_EQ(pl->line_colors[0], colors(3)[0]);

	vs->canvas_item_add_polyline(ci, points({ Point2(0, 0), Point2(10, 0) }), Vector<Color>(), 1, false);
	pl = last_command<RItem::CommandPolyLine>(ci);
	ASSERT_EQ(pl->line_colors.size(), 1);
	EXPECT_EQ(pl->line_colors[0], Color(1, 1, 1, 1));

	vs->canvas_item_add_multiline(ci, points({ Point2(0, 0), Point2(1, 0), Point2(2, 0), Point2(3, 0) }), colors(4), 5, true);
	pl = last_command<RItem::CommandPolyLine>(ci);
	EXPECT_TRUE(pl->multiline);
	EXPECT_FALSE(pl->antialiased);
	EXPECT_EQ(pl->lines.size(), 4);
	EXPECT_EQ(pl->line_colors.size(), 4);
	EXPECT_TRUE(pl->triangles.empty());
}

TEST_F(RasterServer, TextureRectsFlipTransposeAndTile) {
	RID ci = vs->canvas_item_create();
	RID tex = vs->texture_create();
	struct Row {
		const char *what;
		std::function<void()> call;
		int flags;
		Rect2 rect;
		Rect2 source;
	};
	const Row rows[] = {
		{ "tiled, flipped", [&] { vs->canvas_item_add_texture_rect(ci, Rect2(0, 0, -8, 4), tex, true); }, 7, Rect2(0, 0, 8, 4), Rect2(0, 0, -8, 4) },
		{ "plain", [&] { vs->canvas_item_add_texture_rect(ci, Rect2(1, 1, 8, 4), tex); }, 0, Rect2(1, 1, 8, 4), Rect2() },
		{ "region transposed", [&] { vs->canvas_item_add_texture_rect_region(ci, Rect2(0, 0, 4, -2), tex, Rect2(0, 0, 2, 2), Color(1, 1, 1), true, RID(), false); }, 25, Rect2(0, 0, 2, 4), Rect2(0, 0, 2, 2) },
		{ "region clipped", [&] { vs->canvas_item_add_texture_rect_region(ci, Rect2(0, 0, 4, -2), tex, Rect2(0, 0, 2, 2), Color(1, 1, 1), true); }, 57, Rect2(0, 0, 2, 4), Rect2(0, 0, 2, 2) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		row.call();
		RItem::CommandRect *r = last_command<RItem::CommandRect>(ci);
		EXPECT_EQ(r->flags, row.flags);
		EXPECT_EQ(r->rect, row.rect);
		EXPECT_EQ(r->source, row.source);
		EXPECT_EQ(r->texture, tex);
	}
}

TEST_F(RasterServer, NinePatchAndParticlesFillTheirCommands) {
	RID ci = vs->canvas_item_create();
	vs->canvas_item_add_nine_patch(ci, Rect2(0, 0, 10, 10), Rect2(0, 0, 4, 4), RID(), Vector2(1, 2), Vector2(3, 4), VisualServer::NINE_PATCH_TILE);
	RItem::CommandNinePatch *np = last_command<RItem::CommandNinePatch>(ci);
	EXPECT_EQ(np->margin[0], 1);
	EXPECT_EQ(np->margin[1], 2);
	EXPECT_EQ(np->margin[2], 3);
	EXPECT_EQ(np->margin[3], 4);
	EXPECT_EQ(np->axis_x, VisualServer::NINE_PATCH_TILE);
	EXPECT_EQ(np->axis_y, VisualServer::NINE_PATCH_STRETCH);
	EXPECT_TRUE(np->draw_center);

	RID particles = vs->particles_create();
	fake->calls().clear();
	vs->canvas_item_add_particles(ci, particles, RID(), RID(), 2, 3);
	EXPECT_EQ(names(), std::vector<std::string>{ "particles_request_process" });
	EXPECT_EQ(last_command<RItem::CommandParticles>(ci)->v_frames, 3);
}

// The renderer reads primitives and triangle arrays by their counts: data
// that does not fit them is refused and nothing is added.
TEST_F(RasterServer, PrimitiveAndTriangleDataMustFitTheirCounts) {
	RID ci = vs->canvas_item_create();
	RID tex = vs->texture_create();
	Vector<int> six;
	for (int i = 0; i < 6; i++) {
		six.push_back(i % 4);
	}
	Vector<int> bad_index;
	bad_index.push_back(0);
	bad_index.push_back(1);
	bad_index.push_back(4);
	Vector<Point2> quad = points({ Point2(0, 0), Point2(1, 0), Point2(1, 1), Point2(0, 1) });
	Vector<Point2> tri = points({ Point2(0, 0), Point2(1, 0), Point2(1, 1) });
	struct Row {
		const char *what;
		std::function<void()> call;
		const char *refusal; // null when accepted
	};
	const Row rows[] = {
		{ "triangle array, count -1", [&] { vs->canvas_item_add_triangle_array(ci, six, quad, Vector<Color>()); }, nullptr },
		{ "triangle array, count 1", [&] { vs->canvas_item_add_triangle_array(ci, six, quad, Vector<Color>(), Vector<Point2>(), RID(), 1); }, nullptr },
		{ "triangle array, no indices", [&] { vs->canvas_item_add_triangle_array(ci, Vector<int>(), quad, Vector<Color>()); }, "Condition ' ps % 3 != 0 ' is true." },
		{ "triangle array, index beyond the points", [&] { vs->canvas_item_add_triangle_array(ci, bad_index, quad, Vector<Color>()); }, "Condition ' index < 0 || index >= ps ' is true." },
		{ "triangle array, count beyond the indices", [&] { vs->canvas_item_add_triangle_array(ci, six, quad, Vector<Color>(), Vector<Point2>(), RID(), 3); }, "Condition ' count > available ' is true." },
		{ "triangle array, two colours", [&] { vs->canvas_item_add_triangle_array(ci, six, quad, colors(2)); }, "Condition ' !p_colors.empty() && p_colors.size() != ps && p_colors.size() != 1 ' is true." },
		{ "primitive of 3 points, 3 colours", [&] { vs->canvas_item_add_primitive(ci, tri, colors(3), Vector<Point2>(), RID()); }, nullptr },
		{ "primitive of 5 points", [&] { vs->canvas_item_add_primitive(ci, points({ Point2(), Point2(), Point2(), Point2(), Point2() }), Vector<Color>(), Vector<Point2>(), RID()); }, "Condition ' pointcount < 1 || pointcount > 4 ' is true." },
		{ "primitive of no points", [&] { vs->canvas_item_add_primitive(ci, Vector<Point2>(), Vector<Color>(), Vector<Point2>(), RID()); }, "Condition ' pointcount < 1 || pointcount > 4 ' is true." },
		{ "primitive, 2 colours", [&] { vs->canvas_item_add_primitive(ci, tri, colors(2), Vector<Point2>(), RID()); }, "Condition ' color_size != 0 && color_size != 1 && color_size != pointcount ' is true." },
		{ "primitive, 2 uvs", [&] { vs->canvas_item_add_primitive(ci, tri, Vector<Color>(), points({ Point2(), Point2() }), RID()); }, "Condition ' uv_size != 0 && uv_size != pointcount ' is true." },
		{ "polygon, 1 colour", [&] { vs->canvas_item_add_polygon(ci, quad, colors(1)); }, nullptr },
		{ "polygon, 2 colours", [&] { vs->canvas_item_add_polygon(ci, quad, colors(2)); }, "Condition ' color_size != 0 && color_size != 1 && color_size != pointcount ' is true." },
		{ "polygon, uvs without texture", [&] { vs->canvas_item_add_polygon(ci, tri, Vector<Color>(), tri); }, "Condition ' uv_size != 0 && (uv_size != pointcount || !p_texture.is_valid()) ' is true." },
		{ "polygon, uvs with texture", [&] { vs->canvas_item_add_polygon(ci, tri, Vector<Color>(), tri, tex); }, nullptr },
		{ "polygon, 2 points", [&] { vs->canvas_item_add_polygon(ci, points({ Point2(), Point2(1, 1) }), Vector<Color>()); }, "Condition ' pointcount < 3 ' is true." },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		int before = item(ci)->commands.size();
		ErrorCapture capture;
		row.call();
		if (row.refusal) {
			EXPECT_EQ(capture.texts(), std::vector<std::string>{ row.refusal });
			EXPECT_EQ(item(ci)->commands.size(), before);
		} else {
			EXPECT_TRUE(capture.errors.empty());
			EXPECT_EQ(item(ci)->commands.size(), before + 1);
		}
	}
	vs->canvas_item_add_triangle_array(ci, six, quad, Vector<Color>());
	EXPECT_EQ(last_command<RItem::CommandPolygon>(ci)->count, 6);
	vs->canvas_item_add_triangle_array(ci, six, quad, Vector<Color>(), Vector<Point2>(), RID(), 1);
	EXPECT_EQ(last_command<RItem::CommandPolygon>(ci)->count, 3);
	vs->canvas_item_add_polygon(ci, quad, colors(1));
	EXPECT_EQ(last_command<RItem::CommandPolygon>(ci)->count, 6);
}

TEST_F(RasterServer, PolygonThatCannotBeCutIsExplained) {
	RID ci = vs->canvas_item_create();
	ErrorCapture capture;
	vs->canvas_item_add_polygon(ci, points({ Point2(0, 0), Point2(2, 2), Point2(2, 0), Point2(0, 2) }), Vector<Color>());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Bad Polygon!");
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ");
	EXPECT_TRUE(item(ci)->commands.empty());
}

// --- Bounds ---

TEST_F(RasterServer, BoundsFollowTheCommandsAndTheirTransforms) {
	struct Row {
		const char *what;
		std::function<void(RID)> fill;
		Rect2 bounds;
	};
	Transform2D right(0, Vector2(100, 0));
	const Row rows[] = {
		{ "no commands", [&](RID) {}, Rect2() },
		{ "rect, transform, rect", [&](RID ci) {
			 vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color());
			 vs->canvas_item_add_set_transform(ci, right);
			 vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color());
		 },
				Rect2(0, 0, 110, 10) },
		{ "a transform holds until the next", [&](RID ci) {
			 vs->canvas_item_add_set_transform(ci, right);
			 vs->canvas_item_add_rect(ci, Rect2(0, 0, 10, 10), Color());
			 vs->canvas_item_add_rect(ci, Rect2(0, 20, 10, 10), Color());
		 },
				Rect2(100, 0, 10, 30) },
		{ "transforms only", [&](RID ci) { vs->canvas_item_add_set_transform(ci, right); }, Rect2() },
		{ "clip ignore takes in the origin", [&](RID ci) {
			 vs->canvas_item_add_rect(ci, Rect2(5, 5, 5, 5), Color());
			 vs->canvas_item_add_clip_ignore(ci, true);
		 },
				Rect2(0, 0, 10, 10) },
		{ "triangles without points", [&](RID ci) {
			 vs->canvas_item_add_triangle_array(ci, Vector<int>(), Vector<Point2>(), Vector<Color>());
			 vs->canvas_item_add_rect(ci, Rect2(10, 10, 5, 5), Color());
		 },
				Rect2(0, 0, 15, 15) },
		{ "line and circle", [&](RID ci) {
			 vs->canvas_item_add_line(ci, Point2(2, 8), Point2(6, 3), Color());
			 vs->canvas_item_add_circle(ci, Point2(20, 20), 2, Color());
		 },
				Rect2(2, 3, 20, 19) },
	};
	for (const Row &row : rows) {
		SCOPED_TRACE(row.what);
		RID ci = vs->canvas_item_create();
		row.fill(ci);
		EXPECT_EQ(item(ci)->get_rect(), row.bounds);
		EXPECT_FALSE(item(ci)->rect_dirty);
	}
}

TEST_F(RasterServer, SomeCommandsLeaveCleanBoundsAlone) {
	RID ci = vs->canvas_item_create();
	vs->canvas_item_add_rect(ci, Rect2(0, 0, 1, 1), Color());
	item(ci)->get_rect();
	vs->canvas_item_add_circle(ci, Point2(50, 50), 1, Color());
	vs->canvas_item_add_mesh(ci, RID());
	vs->canvas_item_add_set_transform(ci, Transform2D());
	vs->canvas_item_add_clip_ignore(ci, false);
	EXPECT_FALSE(item(ci)->rect_dirty);
	EXPECT_EQ(item(ci)->get_rect(), Rect2(0, 0, 1, 1));
	vs->canvas_item_add_multimesh(ci, RID());
	EXPECT_TRUE(item(ci)->rect_dirty);
	vs->canvas_item_add_rect(ci, Rect2(0, 0, 2, 2), Color());
	EXPECT_EQ(item(ci)->get_rect(), Rect2(0, 0, 51, 51));

	// A custom rect wins; without the flag the stored one serves while clean.
	vs->canvas_item_set_custom_rect(ci, true, Rect2(7, 7, 1, 1));
	EXPECT_EQ(item(ci)->get_rect(), Rect2(7, 7, 1, 1));
	vs->canvas_item_set_custom_rect(ci, false, Rect2(8, 8, 1, 1));
	EXPECT_EQ(item(ci)->get_rect(), Rect2(8, 8, 1, 1));
}

// --- Lights, occluders and polygons ---

TEST_F(RasterServer, ShadowBufferFollowsSizeAndSwitch) {
	RID cl = vs->canvas_light_create();
	vs->canvas_light_set_shadow_buffer_size(cl, 33);
	EXPECT_EQ(light(cl)->shadow_buffer_size, 64);
	fake->calls().clear();
	vs->canvas_light_set_shadow_buffer_size(cl, 40);
	vs->canvas_light_set_shadow_enabled(cl, false);
	EXPECT_TRUE(names().empty());

	vs->canvas_light_set_shadow_enabled(cl, true);
	vs->canvas_light_set_shadow_enabled(cl, true);
	EXPECT_EQ(fake->calls().count("canvas_light_shadow_buffer_create"), 1);
	EXPECT_EQ(fake->calls().named("canvas_light_shadow_buffer_create")[0].args[0], Variant(64));
	// By id: the freed buffer's record may be reused at the same address.
	uint32_t first = light(cl)->shadow_buffer.get_id();

	fake->calls().clear();
	vs->canvas_light_set_shadow_buffer_size(cl, 16384);
	EXPECT_EQ(names(), (std::vector<std::string>{ "free", "canvas_light_shadow_buffer_create" }));
	EXPECT_NE(light(cl)->shadow_buffer.get_id(), first);
	EXPECT_EQ(light(cl)->shadow_buffer_size, 16384);

	fake->calls().clear();
	vs->free(cl);
	EXPECT_EQ(names(), (std::vector<std::string>{ "free", "free", "light_internal_free" }));
}

TEST_F(RasterServer, LightsAndOccludersAttachToOneCanvas) {
	RID a = vs->canvas_create();
	RID b = vs->canvas_create();
	RID cl = vs->canvas_light_create();
	RID occ = vs->canvas_light_occluder_create();
	vs->canvas_light_attach_to_canvas(cl, a);
	vs->canvas_light_occluder_attach_to_canvas(occ, a);
	vs->canvas_light_attach_to_canvas(cl, b);
	vs->canvas_light_occluder_attach_to_canvas(occ, b);
	EXPECT_TRUE(canvas(a)->lights.empty());
	EXPECT_TRUE(canvas(a)->occluders.empty());
	EXPECT_TRUE(canvas(b)->lights.has(light(cl)));
	EXPECT_TRUE(canvas(b)->occluders.has(occluder(occ)));

	ErrorCapture capture;
	vs->canvas_light_attach_to_canvas(cl, vs->canvas_item_create());
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(light(cl)->canvas.is_valid());
	EXPECT_TRUE(canvas(b)->lights.empty());
}

TEST_F(RasterServer, OccluderPolygonsShareShapeAndCullMode) {
	RID pa = vs->canvas_occluder_polygon_create();
	RID pb = vs->canvas_occluder_polygon_create();
	RID occ = vs->canvas_light_occluder_create();
	PoolVector<Vector2> square;
	square.push_back(Vector2(0, 0));
	square.push_back(Vector2(4, 0));
	square.push_back(Vector2(4, 3));
	square.push_back(Vector2(0, 3));

	vs->canvas_light_occluder_set_polygon(occ, pa);
	fake->calls().clear();
	vs->canvas_occluder_polygon_set_shape(pa, square, true);
	std::vector<FakeCall> lines = fake->calls().named("canvas_light_occluder_set_polylines");
	ASSERT_EQ(lines.size(), 1u);
	EXPECT_EQ(PoolVector<Vector2>(lines[0].args[1]).size(), 8);
	vs->canvas_occluder_polygon_set_shape(pa, square, false);
	EXPECT_EQ(PoolVector<Vector2>(fake->calls().named("canvas_light_occluder_set_polylines")[1].args[1]).size(), 6);
	EXPECT_EQ(occluder(occ)->aabb_cache, Rect2(0, 0, 4, 3));
	EXPECT_EQ(occluder(occ)->polygon_buffer, polygon(pa)->occluder);

	{
		ErrorCapture capture;
		PoolVector<Vector2> three = square;
		three.resize(3);
		vs->canvas_occluder_polygon_set_shape_as_lines(pa, three);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_shape.size() & 1 ' is true." });
	}

	// Moved to B, it no longer follows A.
	vs->canvas_light_occluder_set_polygon(occ, pb);
	EXPECT_FALSE(polygon(pa)->owners.has(occluder(occ)));
	EXPECT_TRUE(polygon(pb)->owners.has(occluder(occ)));
	vs->canvas_occluder_polygon_set_cull_mode(pa, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE);
	vs->canvas_occluder_polygon_set_cull_mode(pb, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);
	EXPECT_EQ(occluder(occ)->cull_cache, VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE);
	EXPECT_EQ(occluder(occ)->aabb_cache, Rect2());

	RID buffer = polygon(pb)->occluder;
	fake->calls().clear();
	vs->free(pb);
	EXPECT_EQ(fake->calls().named("free")[1].args[0], Variant(buffer)); // after the storage declined pb itself
	EXPECT_FALSE(occluder(occ)->polygon.is_valid());
	EXPECT_FALSE(occluder(occ)->polygon_buffer.is_valid());

	ErrorCapture capture;
	vs->canvas_light_occluder_set_polygon(occ, pb);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !occluder_poly ' is true." }));
	EXPECT_FALSE(occluder(occ)->polygon.is_valid());
}

// --- Freeing ---

TEST_F(RasterServer, FreeingACanvasDetachesEverythingOnIt) {
	RID cv = vs->canvas_create();
	RID ci = vs->canvas_item_create();
	RID child = vs->canvas_item_create();
	RID cl = vs->canvas_light_create();
	RID occ = vs->canvas_light_occluder_create();
	RID vp = vs->viewport_create();
	vs->canvas_item_set_parent(ci, cv);
	vs->canvas_item_set_parent(child, ci);
	vs->canvas_light_attach_to_canvas(cl, cv);
	vs->canvas_light_occluder_attach_to_canvas(occ, cv);
	vs->viewport_attach_canvas(vp, cv);

	ErrorCapture capture;
	vs->free(cv);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(VisualServerGlobals::canvas->canvas_owner.owns_rid(cv));
	EXPECT_FALSE(item(ci)->parent.is_valid());
	EXPECT_FALSE(light(cl)->canvas.is_valid());
	EXPECT_FALSE(occluder(occ)->canvas.is_valid());
	EXPECT_TRUE(viewport(vp)->canvas_map.empty());

	// An item leaves its parent and orphans its children.
	vs->canvas_item_set_parent(ci, vs->canvas_item_create());
	RID parent = item(ci)->parent;
	vs->free(ci);
	EXPECT_TRUE(item(parent)->child_items.empty());
	EXPECT_FALSE(item(child)->parent.is_valid());
	EXPECT_FALSE(VisualServerGlobals::canvas->free(vs->texture_create()));
	EXPECT_TRUE(capture.errors.empty());
}
