#ifndef DEFAULT_CONTROLLER_MAPPINGS_H
#define DEFAULT_CONTROLLER_MAPPINGS_H

// The built-in joypad mapping lines, parsed after those of the environment
// at start-up. Only lines known exactly are listed: a wrong line would turn
// a working unmapped pad into a mismapped one.

class DefaultControllerMappings {
public:
	// In database order, ended by a null pointer.
	static const char *mappings[];
};

#endif // DEFAULT_CONTROLLER_MAPPINGS_H
