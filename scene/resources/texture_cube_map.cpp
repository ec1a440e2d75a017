#include "scene/resources/texture.h"

#include "core/class_db.h"

// CubeMap: six same-sized images in one server texture with the cube-map
// flag, which it adds only on the way to the server.

static const char *side_names[6] = { "side/left", "side/right", "side/bottom", "side/top", "side/front", "side/back" };

static int _side_of(const StringName &p_name) {
	for (int i = 0; i < 6; i++) {
		if (p_name == side_names[i]) {
			return i;
		}
	}
	return -1;
}

CubeMap::CubeMap() {
	texture = VisualServer::get_singleton()->texture_create();
}

CubeMap::~CubeMap() {
	VisualServer::get_singleton()->free(texture);
}

bool CubeMap::_is_valid() const {
	for (int i = 0; i < 6; i++) {
		if (side_set[i]) {
			return true;
		}
	}
	return false;
}

void CubeMap::set_flags(uint32_t p_flags) {
	flags = p_flags;
	if (_is_valid()) {
		VisualServer::get_singleton()->texture_set_flags(texture, flags | VisualServer::TEXTURE_FLAG_CUBEMAP);
	}
}

void CubeMap::set_side(Side p_side, const Ref<Image> &p_image) {
	ERR_FAIL_COND(p_image.is_null());
	ERR_FAIL_COND(p_image->empty());
	ERR_FAIL_INDEX(p_side, 6);

	if (!_is_valid()) {
		format = p_image->get_format();
		width = p_image->get_width();
		height = p_image->get_height();
		VisualServer::get_singleton()->texture_allocate(texture, width, height, format, flags | VisualServer::TEXTURE_FLAG_CUBEMAP);
	} else {
		// The cube was allocated for the first side: another size or format
		// would leave the cube incomplete on the GPU.
		ERR_FAIL_COND(p_image->get_width() != width || p_image->get_height() != height);
		ERR_FAIL_COND(p_image->get_format() != format);
	}

	VisualServer::get_singleton()->texture_set_data(texture, p_image, VisualServer::CubeMapSide(p_side));
	side_set[p_side] = true;
}

Ref<Image> CubeMap::get_side(Side p_side) const {
	if (p_side < 0 || p_side >= 6 || !side_set[p_side]) {
		return Ref<Image>();
	}
	return VisualServer::get_singleton()->texture_get_data(texture, VisualServer::CubeMapSide(p_side));
}

void CubeMap::set_path(const String &p_path, bool p_take_over) {
	if (texture.is_valid()) {
		VisualServer::get_singleton()->texture_set_path(texture, p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

bool CubeMap::_set(const StringName &p_name, const Variant &p_value) {
	int side = _side_of(p_name);
	if (side >= 0) {
		set_side(Side(side), p_value);
	} else if (p_name == "storage") {
		storage = Storage(int(p_value));
	} else if (p_name == "lossy_quality") {
		lossy_storage_quality = p_value;
	} else {
		return false;
	}
	return true;
}

bool CubeMap::_get(const StringName &p_name, Variant &r_ret) const {
	int side = _side_of(p_name);
	if (side >= 0) {
		r_ret = get_side(Side(side));
	} else if (p_name == "storage") {
		r_ret = int(storage);
	} else if (p_name == "lossy_quality") {
		r_ret = lossy_storage_quality;
	} else {
		return false;
	}
	return true;
}

void CubeMap::_get_property_list(List<PropertyInfo> *p_list) const {
	// After the registered properties, so flags are in place before the
	// first side allocates.
	for (int i = 0; i < 6; i++) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, side_names[i], PROPERTY_HINT_RESOURCE_TYPE, "Image"));
	}
}

void CubeMap::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_width"), &CubeMap::get_width);
	ClassDB::bind_method(D_METHOD("get_height"), &CubeMap::get_height);
	ClassDB::bind_method(D_METHOD("set_flags", "flags"), &CubeMap::set_flags);
	ClassDB::bind_method(D_METHOD("get_flags"), &CubeMap::get_flags);
	ClassDB::bind_method(D_METHOD("set_side", "side", "image"), &CubeMap::set_side);
	ClassDB::bind_method(D_METHOD("get_side", "side"), &CubeMap::get_side);
	ClassDB::bind_method(D_METHOD("set_storage", "mode"), &CubeMap::set_storage);
	ClassDB::bind_method(D_METHOD("get_storage"), &CubeMap::get_storage);
	ClassDB::bind_method(D_METHOD("set_lossy_storage_quality", "quality"), &CubeMap::set_lossy_storage_quality);
	ClassDB::bind_method(D_METHOD("get_lossy_storage_quality"), &CubeMap::get_lossy_storage_quality);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "flags", PROPERTY_HINT_FLAGS, "Mipmaps,Repeat,Filter"), "set_flags", "get_flags");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "storage_mode", PROPERTY_HINT_ENUM, "Raw,Lossy Compressed,Lossless Compressed"), "set_storage", "get_storage");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "lossy_storage_quality"), "set_lossy_storage_quality", "get_lossy_storage_quality");

	BIND_ENUM_CONSTANT(STORAGE_RAW);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSY);
	BIND_ENUM_CONSTANT(STORAGE_COMPRESS_LOSSLESS);

	BIND_ENUM_CONSTANT(SIDE_LEFT);
	BIND_ENUM_CONSTANT(SIDE_RIGHT);
	BIND_ENUM_CONSTANT(SIDE_BOTTOM);
	BIND_ENUM_CONSTANT(SIDE_TOP);
	BIND_ENUM_CONSTANT(SIDE_FRONT);
	BIND_ENUM_CONSTANT(SIDE_BACK);

	BIND_ENUM_CONSTANT(FLAG_MIPMAPS);
	BIND_ENUM_CONSTANT(FLAG_REPEAT);
	BIND_ENUM_CONSTANT(FLAG_FILTER);
	BIND_ENUM_CONSTANT(FLAGS_DEFAULT);
}
