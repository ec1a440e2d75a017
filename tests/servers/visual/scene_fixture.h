#ifndef TESTS_SERVERS_VISUAL_SCENE_FIXTURE_H
#define TESTS_SERVERS_VISUAL_SCENE_FIXTURE_H

// The 3D scene server inside a raster server over the recording back end,
// with short ways to make bases and reach the records behind RIDs. The
// recording storage keeps the bounds, light types and mesh surfaces that
// the scene server asks for, so instances place and pair as with a real
// back end.

#include "servers/visual/visual_fixture.h"
#include "servers/visual/visual_server_scene.h"

class SceneServer : public RasterServer {
protected:
	typedef VisualServerScene VSS;

	VisualServerScene *scene() { return VisualServerGlobals::scene; }
	VSS::Instance *instance(RID p_instance) { return scene()->instance_owner.getornull(p_instance); }
	VSS::Scenario *scenario(RID p_scenario) { return scene()->scenario_owner.getornull(p_scenario); }

	template <class D>
	D *data(RID p_instance) { return static_cast<D *>(instance(p_instance)->kind_data); }
	VSS::InstanceGeometryData *geometry(RID p_instance) { return data<VSS::InstanceGeometryData>(p_instance); }
	VSS::InstanceLightData *light_data(RID p_instance) { return data<VSS::InstanceLightData>(p_instance); }

	// A mesh with one surface per box.
	RID mesh(std::initializer_list<AABB> p_surfaces) {
		RID m = vs->mesh_create();
		for (const AABB &box : p_surfaces) {
			vs->mesh_add_surface(m, 0, VisualServer::PRIMITIVE_TRIANGLES, PoolVector<uint8_t>(), 0, PoolVector<uint8_t>(), 0, box, Vector<PoolVector<uint8_t> >(), Vector<AABB>());
		}
		return m;
	}
	// A unit cube centred on the origin.
	RID cube() { return mesh({ AABB(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1)) }); }
	RID light(VisualServer::LightType p_type, float p_range = 5) {
		RID l = p_type == VisualServer::LIGHT_DIRECTIONAL ? vs->directional_light_create() : p_type == VisualServer::LIGHT_OMNI ? vs->omni_light_create() : vs->spot_light_create();
		vs->light_set_param(l, VisualServer::LIGHT_PARAM_RANGE, p_range);
		return l;
	}
	// An instance of p_base in p_scenario at p_origin.
	RID place(RID p_base, RID p_scenario, const Vector3 &p_origin = Vector3()) {
		RID i = vs->instance_create2(p_base, p_scenario);
		vs->instance_set_transform(i, Transform(Basis(), p_origin));
		return i;
	}
	void update() { scene()->update_dirty_instances(); }

	// The instances in a geometry's list of lights (or probes), in order.
	static std::vector<VSS::Instance *> listed(const List<VSS::Instance *> &p_list) {
		std::vector<VSS::Instance *> out;
		for (const List<VSS::Instance *>::Element *e = p_list.front(); e; e = e->next()) {
			out.push_back(e->get());
		}
		return out;
	}
};

#endif // TESTS_SERVERS_VISUAL_SCENE_FIXTURE_H
