#include "servers/visual/visual_fixture.h"

// Canvas rendering: one small canvas per rule, drawn through
// render_canvas, read back from the lists the fake canvas renderer got and
// from the items' per-frame fields.

namespace {

class CanvasRender : public RasterServer {
protected:
	RID cv;

	void SetUp() override {
		RasterServer::SetUp();
		cv = vs->canvas_create();
	}

	// An item under p_parent (the canvas when null) drawing p_rect.
	RID add(RID p_parent, const Rect2 &p_rect = Rect2(0, 0, 10, 10)) {
		RID ci = vs->canvas_item_create();
		vs->canvas_item_set_parent(ci, p_parent.is_valid() ? p_parent : cv);
		if (p_rect.size != Size2()) {
			vs->canvas_item_add_rect(ci, p_rect, Color(1, 1, 1));
		}
		return ci;
	}

	void render(const Rect2 &p_clip = Rect2(0, 0, 100, 100), RasterizerCanvas::Light *p_masks = nullptr) {
		fake->calls().clear();
		VisualServerGlobals::canvas->render_canvas(canvas(cv), Transform2D(), nullptr, p_masks, p_clip);
	}

	struct DrawnList {
		int z;
		std::vector<uint64_t> items;
	};

	std::vector<DrawnList> lists() {
		std::vector<DrawnList> out;
		for (const FakeCall &c : fake->calls().named("canvas_render_items")) {
			DrawnList list;
			list.z = c.args[1];
			Array items = c.args[4];
			for (int i = 0; i < items.size(); i++) {
				list.items.push_back(items[i]);
			}
			out.push_back(list);
		}
		return out;
	}

	uint64_t ptr(RID p_item) { return logged_pointer(static_cast<RasterizerCanvas::Item *>(item(p_item))); }

	// Every item drawn, in the order drawn.
	std::vector<uint64_t> drawn() {
		std::vector<uint64_t> out;
		for (const DrawnList &l : lists()) {
			out.insert(out.end(), l.items.begin(), l.items.end());
		}
		return out;
	}
};

} // namespace

TEST_F(CanvasRender, ListsGoByZInAscendingOrderBetweenOneBeginAndEnd) {
	RID a = add(RID());
	vs->canvas_item_set_z_index(a, 4000);
	RID a_rel = add(a);
	vs->canvas_item_set_z_index(a_rel, 500);
	RID a_abs = add(a);
	vs->canvas_item_set_z_index(a_abs, 3);
	vs->canvas_item_set_z_as_relative_to_parent(a_abs, false);
	RID b = add(RID());
	vs->canvas_item_set_z_index(b, -10);
	RID b_rel = add(b);
	vs->canvas_item_set_z_index(b_rel, -4096);

	render();
	EXPECT_EQ(names(), (std::vector<std::string>{ "canvas_begin", "canvas_render_items", "canvas_render_items", "canvas_render_items", "canvas_render_items", "canvas_render_items", "canvas_end" }));
	std::vector<DrawnList> got = lists();
	ASSERT_EQ(got.size(), 5u);
	const int zs[] = { -4096, -10, 3, 4000, 4096 };
	const RID who[] = { b_rel, b, a_abs, a, a_rel };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(got[i].z, zs[i]);
		EXPECT_EQ(got[i].items, std::vector<uint64_t>{ ptr(who[i]) });
	}

	// An empty canvas still begins and ends.
	cv = vs->canvas_create();
	render();
	EXPECT_EQ(names(), (std::vector<std::string>{ "canvas_begin", "canvas_end" }));
}

TEST_F(CanvasRender, OneListDrawsBehindChildrenThenTheItemThenTheRest) {
	RID parent = add(RID());
	RID front = add(parent);
	RID behind = add(parent);
	vs->canvas_item_set_draw_behind_parent(behind, true);
	RID later = add(RID());
	RID earlier = add(RID());
	vs->canvas_item_set_draw_index(later, 2);
	vs->canvas_item_set_draw_index(earlier, 1);
	vs->canvas_item_set_draw_index(parent, 0);

	render();
	EXPECT_EQ(drawn(), (std::vector<uint64_t>{ ptr(behind), ptr(parent), ptr(front), ptr(earlier), ptr(later) }));
	EXPECT_FALSE(canvas(cv)->children_order_dirty);
}

TEST_F(CanvasRender, YSortedChildrenGoByYThenByXForNearTies) {
	RID parent = add(RID(), Rect2());
	vs->canvas_item_set_sort_children_by_y(parent, true);
	RID low = add(parent);
	vs->canvas_item_set_transform(low, Transform2D(0, Vector2(0, 5.1f)));
	RID right = add(parent);
	vs->canvas_item_set_transform(right, Transform2D(0, Vector2(3, 5.000001f)));
	RID left = add(parent);
	vs->canvas_item_set_transform(left, Transform2D(0, Vector2(1, 5.000005f)));

	render();
	EXPECT_EQ(drawn(), (std::vector<uint64_t>{ ptr(left), ptr(right), ptr(low) }));
	// Only the drawing order is sorted; the stored one stays.
	EXPECT_EQ(item(parent)->child_items[0], item(low));
}

TEST_F(CanvasRender, ModulateBelowTheAlphaLimitSkipsTheSubtree) {
	RID half = add(RID());
	vs->canvas_item_set_modulate(half, Color(1, 1, 1, 0.5));
	RID faint = add(half);
	vs->canvas_item_set_modulate(faint, Color(1, 1, 1, 0.01f));
	RID below = add(faint);
	RID unseen = add(RID());
	vs->canvas_item_set_self_modulate(unseen, Color(1, 0, 0, 0));
	RID limit = add(RID());
	vs->canvas_item_set_modulate(limit, Color(1, 1, 1, 0.007f));

	render();
	EXPECT_EQ(drawn(), (std::vector<uint64_t>{ ptr(half), ptr(unseen), ptr(limit) }));
	EXPECT_EQ(item(unseen)->final_modulate, Color(1, 0, 0, 0));
	EXPECT_EQ(item(half)->final_modulate, Color(1, 1, 1, 0.5));
	(void)below;
}

TEST_F(CanvasRender, HiddenItemsHideTheirWholeSubtree) {
	RID hidden = add(RID());
	vs->canvas_item_set_visible(hidden, false);
	RID absolute = add(hidden);
	vs->canvas_item_set_z_as_relative_to_parent(absolute, false);
	render();
	EXPECT_TRUE(lists().empty());
}

// Culling: an item only touching the clip edge is not drawn, its children
// still are; a back-buffer copy is drawn without any command.
TEST_F(CanvasRender, CullingKeepsVisitingChildren) {
	RID edge = add(RID(), Rect2(100, 0, 10, 10));
	RID inside = add(edge, Rect2(10, 10, 5, 5));
	RID copy = add(RID(), Rect2());
	vs->canvas_item_set_copy_to_backbuffer(copy, true, Rect2(-10, -10, 400, 20));
	RID empty = add(RID(), Rect2());

	render();
	EXPECT_EQ(drawn(), (std::vector<uint64_t>{ ptr(inside), ptr(copy) }));
	EXPECT_EQ(item(copy)->copy_back_buffer->screen_rect, Rect2(0, 0, 100, 10));
	(void)empty;
}

TEST_F(CanvasRender, FinalFieldsComposeDownTheTree) {
	RID top = add(RID(), Rect2(0, 0, 20, 20));
	vs->canvas_item_set_transform(top, Transform2D(0, Vector2(10, 0)));
	vs->canvas_item_set_clip(top, true);
	RID mid = add(top, Rect2(5, 5, 30, 5));
	vs->canvas_item_set_transform(mid, Transform2D(0, Vector2(0, 10)));
	vs->canvas_item_set_use_parent_material(mid, true);
	vs->canvas_item_set_clip(mid, true);
	RID leaf = add(mid);
	vs->canvas_item_set_use_parent_material(leaf, true);

	render();
	EXPECT_EQ(item(leaf)->final_transform, Transform2D(0, Vector2(10, 10)));
	EXPECT_EQ(item(leaf)->global_rect_cache, Rect2(10, 10, 10, 10));
	EXPECT_EQ(item(top)->final_clip_owner, item(top));
	EXPECT_EQ(item(mid)->final_clip_owner, item(mid));
	EXPECT_EQ(item(leaf)->final_clip_owner, item(mid));
	EXPECT_EQ(item(mid)->final_clip_rect, Rect2(15, 15, 15, 5)); // cut to the top's (10,0,20,20)
	EXPECT_EQ(item(top)->material_owner, nullptr);
	EXPECT_EQ(item(mid)->material_owner, item(top));
	EXPECT_EQ(item(leaf)->material_owner, item(top));
}

TEST_F(CanvasRender, MirroredEntriesDrawTheirSubtreeOncePerCopy) {
	RID ci = add(RID());
	add(ci);
	vs->canvas_set_item_mirroring(cv, ci, Vector2(100, 50));
	render(Rect2(0, 0, 1000, 1000));
	EXPECT_EQ(fake->calls().count("canvas_begin"), 1);
	EXPECT_EQ(fake->calls().count("canvas_end"), 1);
	ASSERT_EQ(lists().size(), 4u);
	EXPECT_EQ(item(ci)->final_transform, Transform2D(0, Vector2(100, 50))); // the last copy

	vs->canvas_set_item_mirroring(cv, ci, Vector2(100, 0));
	render(Rect2(0, 0, 1000, 1000));
	EXPECT_EQ(lists().size(), 2u);
}

// A masking light marks the items of its z range whose mask it shares and
// whose bounds it reaches.
TEST_F(CanvasRender, MaskingLightsMarkTheItemsTheyReach) {
	RID near = add(RID(), Rect2(0, 0, 10, 10));
	RID far = add(RID(), Rect2(50, 50, 10, 10));
	RID other_mask = add(RID(), Rect2(0, 0, 10, 10));
	vs->canvas_item_set_light_mask(other_mask, 2);
	RID high = add(RID(), Rect2(0, 0, 10, 10));
	vs->canvas_item_set_z_index(high, 2000);

	RasterizerCanvas::Light *mask = light(vs->canvas_light_create());
	mask->rect_cache = Rect2(-10, -10, 20, 20);
	mask->xform_cache = Transform2D();
	render(Rect2(0, 0, 100, 100), mask);
	EXPECT_TRUE(item(near)->light_masked);
	EXPECT_FALSE(item(far)->light_masked);
	EXPECT_FALSE(item(other_mask)->light_masked);
	EXPECT_FALSE(item(high)->light_masked);
}
