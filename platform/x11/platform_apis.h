#ifndef PLATFORM_X11_PLATFORM_APIS_H
#define PLATFORM_X11_PLATFORM_APIS_H

// The platform's script APIs, registered in the second start-up stage.
void register_platform_apis();
void unregister_platform_apis();

#endif // PLATFORM_X11_PLATFORM_APIS_H
