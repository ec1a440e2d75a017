#ifndef TESTS_DRIVERS_GLES3_RECORDING_INSTANCE_H
#define TESTS_DRIVERS_GLES3_RECORDING_INSTANCE_H

// A scene instance that counts the storage's notifications. Like the scene
// server's instances, it drops its dependency when its base is removed.

#include "servers/visual/rasterizer.h"

struct RecordingInstance : public RasterizerScene::InstanceBase {
	RasterizerStorage *storage = nullptr;
	int removed = 0;
	int changed = 0;
	int material_changed = 0;

	// Makes p_base this instance's base and registers with the storage.
	void attach(RasterizerStorage *p_storage, VisualServer::InstanceType p_type, RID p_base) {
		storage = p_storage;
		base_type = p_type;
		base = p_base;
		storage->instance_add_dependency(base, this);
	}

	void base_removed() override {
		removed++;
		storage->instance_remove_dependency(base, this);
		base = RID();
		base_type = VisualServer::INSTANCE_NONE;
	}
	void base_changed() override { changed++; }
	void base_material_changed() override { material_changed++; }
};

#endif // TESTS_DRIVERS_GLES3_RECORDING_INSTANCE_H
