#include "main/input_fixture.h"

// Pointers to the private counters, taken in explicit instantiations, where
// access is not checked.
template <class Tag, typename Tag::type M>
struct EngineFieldAccess {
	friend typename Tag::type engine_field(Tag) { return M; }
};
struct IdleFramesField {
	typedef uint64_t Engine::*type;
	friend type engine_field(IdleFramesField);
};
struct PhysicsFramesField {
	typedef uint64_t Engine::*type;
	friend type engine_field(PhysicsFramesField);
};
struct InPhysicsField {
	typedef bool Engine::*type;
	friend type engine_field(InPhysicsField);
};

template struct EngineFieldAccess<IdleFramesField, &Engine::idle_frames>;
template struct EngineFieldAccess<PhysicsFramesField, &Engine::physics_frames>;
template struct EngineFieldAccess<InPhysicsField, &Engine::in_physics_frame>;

void set_engine_idle_frames(Engine *p_engine, uint64_t p_frames) {
	p_engine->*engine_field(IdleFramesField()) = p_frames;
}

void set_engine_physics_frames(Engine *p_engine, uint64_t p_frames) {
	p_engine->*engine_field(PhysicsFramesField()) = p_frames;
}

void set_engine_in_physics_frame(Engine *p_engine, bool p_in) {
	p_engine->*engine_field(InPhysicsField()) = p_in;
}
