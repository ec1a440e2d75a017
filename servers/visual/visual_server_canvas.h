#ifndef VISUAL_SERVER_CANVAS_H
#define VISUAL_SERVER_CANVAS_H

// The canvas part of the visual server: canvases, canvas items with their
// draw commands, canvas lights, light occluders and occluder polygons, and
// the turning of a canvas into z-ordered draw lists for the canvas renderer
// each frame. The records refer to each other by pointer and by RID; free
// is what keeps both from dangling.

#include "core/rid.h"
#include "core/set.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_viewport.h"

class VisualServerCanvas {
public:
	struct Item : public RasterizerCanvas::Item {
		RID parent; // a canvas or a canvas item; null while detached
		int z_index = 0;
		bool z_relative = true;
		bool sort_children_by_y = false;
		Color modulate = Color(1, 1, 1, 1); // inherited by the children
		Color self_modulate = Color(1, 1, 1, 1);
		bool use_parent_material = false;
		int draw_index = 0;
		bool children_order_dirty = true;
		Vector<Item *> child_items; // in attach order, not owned
	};

	// Children by draw index.
	struct ItemIndexSort {
		bool operator()(const Item *p_left, const Item *p_right) const {
			return p_left->draw_index < p_right->draw_index;
		}
	};

	// Y order of the positions in the parent; x decides near-equal ys.
	struct ItemPtrSort {
		bool operator()(const Item *p_left, const Item *p_right) const {
			const Vector2 &l = p_left->transform.get_origin();
			const Vector2 &r = p_right->transform.get_origin();
			if (Math::abs(l.y - r.y) < 0.00001f) {
				return l.x < r.x;
			}
			return l.y < r.y;
		}
	};

	struct LightOccluderPolygon : public RID_Data {
		Rect2 aabb;
		VisualServer::CanvasOccluderPolygonCullMode cull_mode = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;
		RID occluder; // the storage's line buffer; owned
		Set<RasterizerCanvas::LightOccluderInstance *> owners;
	};

	struct Canvas : public VisualServerViewport::CanvasBase {
		// A top-level item; a non-zero mirror draws its subtree again
		// shifted along that axis (and once more along both).
		struct ChildItem {
			Point2 mirror;
			Item *item = nullptr;
			bool operator<(const ChildItem &p_item) const {
				return item->draw_index < p_item.item->draw_index;
			}
		};

		Set<RID> viewports; // kept by the viewport part
		Set<RasterizerCanvas::Light *> lights;
		Set<RasterizerCanvas::LightOccluderInstance *> occluders;
		bool children_order_dirty = true;
		Vector<ChildItem> child_items;
		Color modulate = Color(1, 1, 1, 1);

		// The index of p_item's entry, or -1.
		int find_item(Item *p_item) const;
		void erase_item(Item *p_item);
	};

	RID_Owner<LightOccluderPolygon> occluder_polygon_owner;
	RID_Owner<RasterizerCanvas::LightOccluderInstance> occluder_owner;
	RID_Owner<Canvas> canvas_owner;
	RID_Owner<Item> canvas_item_owner;
	RID_Owner<RasterizerCanvas::Light> canvas_light_owner;

	// --- Canvases ---

	RID canvas_create();
	void canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring);
	void canvas_set_modulate(RID p_canvas, const Color &p_color);

	// --- Canvas items ---

	RID canvas_item_create();
	// A canvas, another item, or null to detach. An item cannot become its
	// own descendant.
	void canvas_item_set_parent(RID p_item, RID p_parent);
	void canvas_item_set_visible(RID p_item, bool p_visible);
	void canvas_item_set_light_mask(RID p_item, int p_mask);
	void canvas_item_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_set_clip(RID p_item, bool p_clip);
	void canvas_item_set_distance_field_mode(RID p_item, bool p_enable);
	void canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect);
	void canvas_item_set_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_self_modulate(RID p_item, const Color &p_color);
	void canvas_item_set_draw_behind_parent(RID p_item, bool p_enable);

	void canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased);
	void canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased);
	void canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color);
	void canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color);
	void canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map);
	void canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv);
	void canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, VisualServer::NinePatchAxisMode p_x_axis_mode, VisualServer::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map);
	// 1 to 4 points; colours none, one or one per point; UVs none or one
	// per point.
	void canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map);
	void canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased);
	// Indices must name points, and count triangles must fit the data.
	void canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, int p_count, RID p_normal_map);
	void canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_skeleton);
	void canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_skeleton);
	void canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map, int p_h_frames, int p_v_frames);
	void canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform);
	void canvas_item_add_clip_ignore(RID p_item, bool p_ignore);
	void canvas_item_set_sort_children_by_y(RID p_item, bool p_enable);
	void canvas_item_set_z_index(RID p_item, int p_z);
	void canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable);
	void canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect);
	void canvas_item_clear(RID p_item);
	void canvas_item_set_draw_index(RID p_item, int p_index);
	void canvas_item_set_material(RID p_item, RID p_material);
	void canvas_item_set_use_parent_material(RID p_item, bool p_enable);

	// --- Canvas lights ---

	RID canvas_light_create();
	// Any RID that is not a canvas detaches the light silently.
	void canvas_light_attach_to_canvas(RID p_light, RID p_canvas);
	void canvas_light_set_enabled(RID p_light, bool p_enabled);
	void canvas_light_set_scale(RID p_light, float p_scale);
	void canvas_light_set_transform(RID p_light, const Transform2D &p_transform);
	void canvas_light_set_texture(RID p_light, RID p_texture);
	void canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset);
	void canvas_light_set_color(RID p_light, const Color &p_color);
	void canvas_light_set_height(RID p_light, float p_height);
	void canvas_light_set_energy(RID p_light, float p_energy);
	void canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z);
	void canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer);
	void canvas_light_set_item_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask);
	void canvas_light_set_mode(RID p_light, VisualServer::CanvasLightMode p_mode);
	void canvas_light_set_shadow_enabled(RID p_light, bool p_enabled);
	// 32..16384, rounded up to a power of two.
	void canvas_light_set_shadow_buffer_size(RID p_light, int p_size);
	void canvas_light_set_shadow_gradient_length(RID p_light, float p_length);
	void canvas_light_set_shadow_filter(RID p_light, VisualServer::CanvasLightShadowFilter p_filter);
	void canvas_light_set_shadow_color(RID p_light, const Color &p_color);
	void canvas_light_set_shadow_smooth(RID p_light, float p_smooth);

	// --- Light occluders ---

	RID canvas_light_occluder_create();
	void canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas);
	void canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled);
	void canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon);
	void canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform);
	void canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask);

	// --- Occluder polygons ---

	RID canvas_occluder_polygon_create();
	// An outline, closed or open, turned into two-point segments.
	void canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed);
	void canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape);
	void canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, VisualServer::CanvasOccluderPolygonCullMode p_mode);

	// --- Frame ---

	// Draws the canvas between one canvas_begin and one canvas_end: its
	// items culled against p_clip_rect, in ascending z. p_lights chains
	// through next, p_masked_lights through mask_next.
	void render_canvas(Canvas *p_canvas, const Transform2D &p_transform, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights, const Rect2 &p_clip_rect);

	// Frees a record of this part and answers true; false for any other RID.
	bool free(RID p_rid);

	VisualServerCanvas();
	~VisualServerCanvas();

private:
	enum {
		Z_RANGE = VisualServer::CANVAS_ITEM_Z_MAX - VisualServer::CANVAS_ITEM_Z_MIN + 1
	};

	// Scratch of the drawing, kept here so that a frame allocates nothing
	// and the render thread's stack stays small: the draw lists by z slot,
	// and a stack of child pointers, one run per level of the walk.
	RasterizerCanvas::Item *z_list[Z_RANGE];
	RasterizerCanvas::Item *z_last_list[Z_RANGE];
	Item **child_stack = nullptr;
	int child_stack_size = 0;
	int child_stack_capacity = 0;

	Item *_lookup_item(RID p_item);
	void _add_command(Item *p_item, RasterizerCanvas::Item::Command *p_command, bool p_dirties_rect);
	void _detach_from_parent(Item *p_item);
	bool _is_ancestor_or_self(Item *p_item, Item *p_of);
	void _push_children(Item *p_item);
	// An unknown p_canvas leaves p_what on none.
	template <class T>
	void _move_to_canvas(T *p_what, Set<T *> Canvas::*p_set, RID p_canvas);
	// Takes p_occluder off its polygon's list of owners.
	void _leave_polygon(RasterizerCanvas::LightOccluderInstance *p_occluder);

	void _clear_lists();
	void _render_lists(const Color &p_modulate, RasterizerCanvas::Light *p_lights, RasterizerCanvas::Light *p_masked_lights);
	void _render_canvas_item_tree(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, RasterizerCanvas::Light *p_lights);
	void _render_canvas_item(Item *p_item, const Transform2D &p_transform, const Rect2 &p_clip_rect, const Color &p_modulate, int p_z, Item *p_canvas_clip, Item *p_material_owner);
	void _light_mask_canvas_items(int p_z, RasterizerCanvas::Item *p_item, RasterizerCanvas::Light *p_masked_lights);
};

#endif // VISUAL_SERVER_CANVAS_H
