#ifndef TESTS_FUZZ_SCENE_H
#define TESTS_FUZZ_SCENE_H

// For the targets that build nodes: the core of fuzz_init, plus the scene
// names and the classes that scenes are made of, once per process.
void fuzz_init_scene();

#endif // TESTS_FUZZ_SCENE_H
