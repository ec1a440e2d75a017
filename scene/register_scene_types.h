#ifndef SCENE_REGISTER_SCENE_TYPES_H
#define SCENE_REGISTER_SCENE_TYPES_H

// Registration of the scene classes (second start-up stage) and its mirror
// for shutdown.
void register_scene_types();
void unregister_scene_types();

#endif // SCENE_REGISTER_SCENE_TYPES_H
