#include "servers/visual/rasterizer.h"

Rasterizer *(*Rasterizer::_create_func)() = nullptr;

RasterizerStorage *RasterizerStorage::base_singleton = nullptr;

Rasterizer *Rasterizer::create() {
	ERR_FAIL_COND_V(!_create_func, NULL);
	return _create_func();
}

RasterizerStorage::RasterizerStorage() {
	base_singleton = this;
}

// Cleared only when it still names this storage, so it never dangles.
RasterizerStorage::~RasterizerStorage() {
	if (base_singleton == this) {
		base_singleton = nullptr;
	}
}

// --- Canvas items ---

static Rect2 _rect_of_points(const Vector<Point2> &p_points) {
	// No points bound nothing: the origin, as for an empty polyline.
	if (p_points.empty()) {
		return Rect2();
	}
	Rect2 r(p_points[0], Size2());
	for (int i = 1; i < p_points.size(); i++) {
		r.expand_to(p_points[i]);
	}
	return r;
}

static Rect2 _rect_of_aabb(const AABB &p_aabb) {
	return Rect2(p_aabb.position.x, p_aabb.position.y, p_aabb.size.x, p_aabb.size.y);
}

// The local bounds of one command other than a transform command.
static void _command_rect(const RasterizerCanvas::Item::Command *p_command, Rect2 &r_rect) {
	typedef RasterizerCanvas::Item I;
	RasterizerStorage *storage = RasterizerStorage::base_singleton;
	r_rect = Rect2();
	switch (p_command->type) {
		case I::Command::TYPE_LINE: {
			const I::CommandLine *line = static_cast<const I::CommandLine *>(p_command);
			r_rect = Rect2(line->from, Size2());
			r_rect.expand_to(line->to);
		} break;
		case I::Command::TYPE_POLYLINE: {
			const I::CommandPolyLine *pline = static_cast<const I::CommandPolyLine *>(p_command);
			r_rect = _rect_of_points(pline->triangles.empty() ? pline->lines : pline->triangles);
		} break;
		case I::Command::TYPE_RECT: {
			r_rect = static_cast<const I::CommandRect *>(p_command)->rect;
		} break;
		case I::Command::TYPE_NINEPATCH: {
			r_rect = static_cast<const I::CommandNinePatch *>(p_command)->rect;
		} break;
		case I::Command::TYPE_PRIMITIVE: {
			r_rect = _rect_of_points(static_cast<const I::CommandPrimitive *>(p_command)->points);
		} break;
		case I::Command::TYPE_POLYGON: {
			r_rect = _rect_of_points(static_cast<const I::CommandPolygon *>(p_command)->points);
		} break;
		case I::Command::TYPE_MESH: {
			const I::CommandMesh *mesh = static_cast<const I::CommandMesh *>(p_command);
			r_rect = _rect_of_aabb(storage->mesh_get_aabb(mesh->mesh, mesh->skeleton));
		} break;
		case I::Command::TYPE_MULTIMESH: {
			r_rect = _rect_of_aabb(storage->multimesh_get_aabb(static_cast<const I::CommandMultiMesh *>(p_command)->multimesh));
		} break;
		case I::Command::TYPE_PARTICLES: {
			const I::CommandParticles *particles = static_cast<const I::CommandParticles *>(p_command);
			if (particles->particles.is_valid()) {
				r_rect = _rect_of_aabb(storage->particles_get_aabb(particles->particles));
			}
		} break;
		case I::Command::TYPE_CIRCLE: {
			const I::CommandCircle *circle = static_cast<const I::CommandCircle *>(p_command);
			r_rect = Rect2(circle->pos - Vector2(circle->radius, circle->radius), Size2(circle->radius * 2, circle->radius * 2));
		} break;
		case I::Command::TYPE_TRANSFORM:
		case I::Command::TYPE_CLIP_IGNORE: {
			// A clip-ignore is merged as (0,0,0,0): the origin belongs to the
			// bounds.
		} break;
	}
}

const Rect2 &RasterizerCanvas::Item::get_rect() const {
	if (use_custom_rect || !rect_dirty) {
		return rect;
	}
	// A transform command holds for every later command up to the next
	// one, as the renderer draws them, so the bounds cover what is drawn.
	rect = Rect2();
	Transform2D xf;
	bool transformed = false;
	bool first = true;
	for (int i = 0; i < commands.size(); i++) {
		const Command *c = commands[i];
		if (c->type == Command::TYPE_TRANSFORM) {
			xf = static_cast<const CommandTransform *>(c)->transform;
			transformed = true;
			continue;
		}
		Rect2 r;
		_command_rect(c, r);
		if (transformed) {
			r = xf.xform(r);
		}
		rect = first ? r : rect.merge(r);
		first = false;
	}
	rect_dirty = false;
	return rect;
}

void RasterizerCanvas::Item::clear() {
	for (int i = 0; i < commands.size(); i++) {
		memdelete(commands[i]);
	}
	commands.clear();
	clip = false;
	rect_dirty = true;
	final_clip_owner = nullptr;
	material_owner = nullptr;
	light_masked = false;
}

RasterizerCanvas::Item::~Item() {
	clear();
	if (copy_back_buffer) {
		memdelete(copy_back_buffer);
	}
}
