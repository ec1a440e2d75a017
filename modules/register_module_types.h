#ifndef MODULES_REGISTER_MODULE_TYPES_H
#define MODULES_REGISTER_MODULE_TYPES_H

// The modules built into the program, in the order they register. Shutdown
// unregisters them in the same order, not reversed.

struct ModuleRegistration {
	const char *name;
	void (*register_func)();
	void (*unregister_func)();
};

// The table both functions below walk; ends with a null name.
extern const ModuleRegistration module_registrations[];

void register_module_types();
void unregister_module_types();

#endif // MODULES_REGISTER_MODULE_TYPES_H
