#include "scene/resources/world_2d.h"

#include "core/class_db.h"
#include "core/project_settings.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "servers/physics_2d_server.h"
#include "servers/visual_server.h"

Physics2DDirectSpaceState *World2D::get_direct_space_state() {
	Physics2DServer *physics = Physics2DServer::get_singleton();
	if (!physics || !space.is_valid()) {
		return nullptr;
	}
	return physics->space_get_direct_state(space);
}

// --- Visibility indexer ---

// A uniform grid of 100-unit cells: each notifier is entered, counted, into
// every cell its rectangle touches, and a viewport sees the notifiers of the
// cells under its rectangle. The test is by cell, not by rectangle.
struct SpatialIndexer2D {
	// Ordered as one unsigned word: y in the high half, x in the low.
	struct CellKey {
		int32_t x = 0;
		int32_t y = 0;
		uint64_t key() const { return uint64_t(uint32_t(x)) | (uint64_t(uint32_t(y)) << 32); }
		bool operator<(const CellKey &p_other) const { return key() < p_other.key(); }
	};

	struct CellRef {
		int ref = 0;
		int inc() { return ++ref; }
		int dec() { return --ref; }
	};

	struct CellData {
		Map<VisibilityNotifier2D *, CellRef> notifiers;
	};

	struct ViewportData {
		Map<VisibilityNotifier2D *, uint64_t> notifiers; // with the pass last seen
		Rect2 rect;
	};

	Map<CellKey, CellData> cells;
	int cell_size = 100;
	Map<VisibilityNotifier2D *, Rect2> notifiers;
	Map<Viewport *, ViewportData> viewports;
	bool changed = false;
	uint64_t pass = 0;

	// Both steps truncate toward zero, so cell 0 spans (-100, 100).
	void _cell_range(const Rect2 &p_rect, Point2i &r_begin, Point2i &r_end) const {
		r_begin = Point2i(int(p_rect.position.x) / cell_size, int(p_rect.position.y) / cell_size);
		Point2 end = p_rect.position + p_rect.size;
		r_end = Point2i(int(end.x) / cell_size, int(end.y) / cell_size);
	}

	void _notifier_update_cells(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect, bool p_add) {
		Point2i begin, end;
		_cell_range(p_rect, begin, end);
		for (int i = begin.x; i <= end.x; i++) {
			for (int j = begin.y; j <= end.y; j++) {
				CellKey ck;
				ck.x = i;
				ck.y = j;
				Map<CellKey, CellData>::Element *E = cells.find(ck);
				if (p_add) {
					if (!E) {
						E = cells.insert(ck, CellData());
					}
					E->get().notifiers[p_notifier].inc();
					continue;
				}
				ERR_CONTINUE(!E);
				if (E->get().notifiers[p_notifier].dec() == 0) {
					E->get().notifiers.erase(p_notifier);
					if (E->get().notifiers.empty()) {
						cells.erase(E);
					}
				}
			}
		}
	}

	void _notifier_add(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
		ERR_FAIL_COND(notifiers.has(p_notifier));
		notifiers[p_notifier] = p_rect;
		_notifier_update_cells(p_notifier, p_rect, true);
		changed = true;
	}

	void _notifier_update(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
		Map<VisibilityNotifier2D *, Rect2>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		if (E->get() == p_rect) {
			return;
		}
		// Add first, so cells common to both never empty in between.
		_notifier_update_cells(p_notifier, p_rect, true);
		_notifier_update_cells(p_notifier, E->get(), false);
		E->get() = p_rect;
		changed = true;
	}

	void _notifier_remove(VisibilityNotifier2D *p_notifier) {
		Map<VisibilityNotifier2D *, Rect2>::Element *E = notifiers.find(p_notifier);
		ERR_FAIL_COND(!E);
		_notifier_update_cells(p_notifier, E->get(), false);
		notifiers.erase(p_notifier);

		List<Viewport *> removed;
		for (Map<Viewport *, ViewportData>::Element *F = viewports.front(); F; F = F->next()) {
			Map<VisibilityNotifier2D *, uint64_t>::Element *G = F->get().notifiers.find(p_notifier);
			if (G) {
				F->get().notifiers.erase(G);
				removed.push_back(F->key());
			}
		}
		// The calls may run scripts: the maps are settled before them.
		for (List<Viewport *>::Element *F = removed.front(); F; F = F->next()) {
			p_notifier->_exit_viewport(F->get());
		}
		changed = true;
	}

	void _add_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
		ERR_FAIL_COND(viewports.has(p_viewport));
		ViewportData vd;
		vd.rect = p_rect;
		viewports[p_viewport] = vd;
		changed = true;
	}

	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
		Map<Viewport *, ViewportData>::Element *E = viewports.find(p_viewport);
		ERR_FAIL_COND(!E);
		if (E->get().rect == p_rect) {
			return;
		}
		E->get().rect = p_rect;
		changed = true;
	}

	void _remove_viewport(Viewport *p_viewport) {
		ERR_FAIL_COND(!viewports.has(p_viewport));
		List<VisibilityNotifier2D *> seen;
		for (Map<VisibilityNotifier2D *, uint64_t>::Element *E = viewports[p_viewport].notifiers.front(); E; E = E->next()) {
			seen.push_back(E->key());
		}
		for (List<VisibilityNotifier2D *>::Element *E = seen.front(); E; E = E->next()) {
			E->get()->_exit_viewport(p_viewport);
		}
		viewports.erase(p_viewport);
	}

	// Stamps the notifiers of one cell with the current pass.
	void _visit_cell(ViewportData &r_vd, const CellData &p_cell, List<VisibilityNotifier2D *> &r_added) {
		for (const Map<VisibilityNotifier2D *, CellRef>::Element *E = p_cell.notifiers.front(); E; E = E->next()) {
			Map<VisibilityNotifier2D *, uint64_t>::Element *F = r_vd.notifiers.find(E->key());
			if (F) {
				F->get() = pass;
			} else {
				r_vd.notifiers.insert(E->key(), pass);
				r_added.push_back(E->key());
			}
		}
	}

	void _update_viewport_pass(Viewport *p_viewport, ViewportData &r_vd) {
		Point2i begin, end;
		_cell_range(r_vd.rect, begin, end);
		pass++;

		List<VisibilityNotifier2D *> added;
		List<VisibilityNotifier2D *> removed;
		int visible_cells = (end.x - begin.x) * (end.y - begin.y);
		if (visible_cells > 10000) {
			// Past this, walking the existing cells beats looking up keys.
			for (Map<CellKey, CellData>::Element *E = cells.front(); E; E = E->next()) {
				const CellKey &ck = E->key();
				if (ck.x < begin.x || ck.x > end.x || ck.y < begin.y || ck.y > end.y) {
					continue;
				}
				_visit_cell(r_vd, E->get(), added);
			}
		} else {
			for (int i = begin.x; i <= end.x; i++) {
				for (int j = begin.y; j <= end.y; j++) {
					CellKey ck;
					ck.x = i;
					ck.y = j;
					Map<CellKey, CellData>::Element *E = cells.find(ck);
					if (E) {
						_visit_cell(r_vd, E->get(), added);
					}
				}
			}
		}

		for (Map<VisibilityNotifier2D *, uint64_t>::Element *E = r_vd.notifiers.front(); E; E = E->next()) {
			if (E->get() != pass) {
				removed.push_back(E->key());
			}
		}
		for (List<VisibilityNotifier2D *>::Element *E = added.front(); E; E = E->next()) {
			E->get()->_enter_viewport(p_viewport);
		}
		for (List<VisibilityNotifier2D *>::Element *E = removed.front(); E; E = E->next()) {
			r_vd.notifiers.erase(E->get());
			E->get()->_exit_viewport(p_viewport);
		}
	}

	void _update() {
		if (!changed) {
			return;
		}
		for (Map<Viewport *, ViewportData>::Element *E = viewports.front(); E; E = E->next()) {
			_update_viewport_pass(E->key(), E->get());
		}
		changed = false;
	}
};

void World2D::_register_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->_add_viewport(p_viewport, p_rect);
}

void World2D::_update_viewport(Viewport *p_viewport, const Rect2 &p_rect) {
	indexer->_update_viewport(p_viewport, p_rect);
}

void World2D::_remove_viewport(Viewport *p_viewport) {
	indexer->_remove_viewport(p_viewport);
}

void World2D::_register_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
	indexer->_notifier_add(p_notifier, p_rect);
}

void World2D::_update_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect) {
	indexer->_notifier_update(p_notifier, p_rect);
}

void World2D::_remove_notifier(VisibilityNotifier2D *p_notifier) {
	indexer->_notifier_remove(p_notifier);
}

void World2D::_update() {
	indexer->_update();
}

void World2D::get_viewport_list(List<Viewport *> *r_viewports) {
	for (Map<Viewport *, SpatialIndexer2D::ViewportData>::Element *E = indexer->viewports.front(); E; E = E->next()) {
		r_viewports->push_back(E->key());
	}
}

void World2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_canvas"), &World2D::get_canvas);
	ClassDB::bind_method(D_METHOD("get_space"), &World2D::get_space);
	ClassDB::bind_method(D_METHOD("get_direct_space_state"), &World2D::get_direct_space_state);

	ADD_PROPERTY(PropertyInfo(Variant::_RID, "canvas", PROPERTY_HINT_NONE, "", 0), "", "get_canvas");
	ADD_PROPERTY(PropertyInfo(Variant::_RID, "space", PROPERTY_HINT_NONE, "", 0), "", "get_space");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "direct_space_state", PROPERTY_HINT_RESOURCE_TYPE, "Physics2DDirectSpaceState", 0), "", "get_direct_space_state");
}

World2D::World2D() {
	canvas = VisualServer::get_singleton()->canvas_create();
	indexer = memnew(SpatialIndexer2D);

	// Without a physics engine the world has no space; space queries skip.
	Physics2DServer *physics = Physics2DServer::get_singleton();
	Variant gravity = GLOBAL_DEF("physics/2d/default_gravity", 98);
	Variant gravity_vector = GLOBAL_DEF("physics/2d/default_gravity_vector", Vector2(0, 1));
	Variant linear_damp = GLOBAL_DEF("physics/2d/default_linear_damp", 0.1);
	Variant angular_damp = GLOBAL_DEF("physics/2d/default_angular_damp", 1);
	if (!physics) {
		return;
	}
	space = physics->space_create();
	physics->space_set_active(space, true);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY, gravity);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_GRAVITY_VECTOR, gravity_vector);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_LINEAR_DAMP, linear_damp);
	physics->area_set_param(space, Physics2DServer::AREA_PARAM_ANGULAR_DAMP, angular_damp);
}

World2D::~World2D() {
	VisualServer::get_singleton()->free(canvas);
	Physics2DServer *physics = Physics2DServer::get_singleton();
	if (physics && space.is_valid()) {
		physics->free(space);
	}
	// Notifiers still registered hear nothing: the world is going away.
	memdelete(indexer);
}
