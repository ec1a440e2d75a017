#ifndef MODULES_BULLET_REGISTER_TYPES_H
#define MODULES_BULLET_REGISTER_TYPES_H

// The bullet module: the Bullet 3D physics server.
void register_bullet_types();
void unregister_bullet_types();

#endif // MODULES_BULLET_REGISTER_TYPES_H
