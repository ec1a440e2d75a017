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
