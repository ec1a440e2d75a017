// ViewportTexture: the texture that shows a viewport's render target.

#include "scene/main/viewport.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

void ViewportTexture::_unbind() {
	if (viewport) {
		viewport->attached_textures.erase(this);
		viewport = nullptr;
	}
	// Never leave the proxy on a render target that may go away.
	VisualServer::get_singleton()->texture_set_proxy(proxy_rid, RID());
}

void ViewportTexture::setup_local_to_scene() {
	bool was_bound = viewport != nullptr;
	if (viewport) {
		viewport->attached_textures.erase(this);
		viewport = nullptr;
	}
	Node *local_scene = get_local_scene();
	if (!local_scene) {
		if (was_bound) {
			_unbind();
		}
		return;
	}
	Node *n = local_scene->get_node(viewport_path);
	if (!n) {
		_unbind();
		ERR_PRINT("ViewportTexture: Path to node is invalid");
		return;
	}
	Viewport *vp = Object::cast_to<Viewport>(n);
	if (!vp) {
		_unbind();
		ERR_PRINT("ViewportTexture: Path to node does not point to a viewport");
		return;
	}
	viewport = vp;
	viewport->attached_textures.insert(this);
	VisualServer::get_singleton()->texture_set_proxy(proxy_rid, viewport->render_texture_rid);
}

void ViewportTexture::set_viewport_path_in_scene(const NodePath &p_path) {
	if (viewport_path == p_path) {
		return;
	}
	viewport_path = p_path;
	if (get_local_scene()) {
		setup_local_to_scene();
	}
}

int ViewportTexture::get_width() const {
	ERR_FAIL_COND_V(!viewport, 0);
	return int(viewport->size.x);
}

int ViewportTexture::get_height() const {
	ERR_FAIL_COND_V(!viewport, 0);
	return int(viewport->size.y);
}

Size2 ViewportTexture::get_size() const {
	ERR_FAIL_COND_V(!viewport, Size2());
	return viewport->size;
}

void ViewportTexture::set_flags(uint32_t p_flags) {
	if (!viewport) {
		return;
	}
	viewport->render_texture_flags = p_flags;
	VisualServer::get_singleton()->texture_set_flags(viewport->render_texture_rid, p_flags);
}

uint32_t ViewportTexture::get_flags() const {
	if (!viewport) {
		return 0;
	}
	return viewport->render_texture_flags;
}

Ref<Image> ViewportTexture::get_data() const {
	ERR_FAIL_COND_V(!viewport, Ref<Image>());
	return VisualServer::get_singleton()->texture_get_data(viewport->render_texture_rid, VisualServer::CubeMapSide(0));
}

void ViewportTexture::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_viewport_path_in_scene", "path"), &ViewportTexture::set_viewport_path_in_scene);
	ClassDB::bind_method(D_METHOD("get_viewport_path_in_scene"), &ViewportTexture::get_viewport_path_in_scene);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "viewport_path"), "set_viewport_path_in_scene", "get_viewport_path_in_scene");
}

ViewportTexture::ViewportTexture() {
	set_local_to_scene(true);
	proxy_rid = VisualServer::get_singleton()->texture_create();
}

ViewportTexture::~ViewportTexture() {
	if (viewport) {
		viewport->attached_textures.erase(this);
	}
	VisualServer::get_singleton()->free(proxy_rid);
}
