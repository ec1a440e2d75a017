#ifndef CONTEXT_GL_H
#define CONTEXT_GL_H

// ContextGL: the window's OpenGL context as the renderer sees it. The
// platform implements it; the first instance is the process-wide one.

#include "core/error_list.h"

class ContextGL {
	static ContextGL *singleton;

public:
	// The registered context, or null.
	static ContextGL *get_singleton();

	// Detaches the context from the calling thread.
	virtual void release_current() = 0;
	// Attaches the context to the calling thread.
	virtual void make_current() = 0;
	// Presents the window's back buffer.
	virtual void swap_buffers() = 0;
	// Creates the context for the window; OK on success.
	virtual Error initialize() = 0;
	// Turns vertical sync on or off.
	virtual void set_use_vsync(bool p_use) = 0;
	// The last vertical-sync state that took effect.
	virtual bool is_using_vsync() const = 0;

	// Registers this instance unless another one already is.
	ContextGL();

protected:
	// Not virtual: owners delete the platform's own type, never the base.
	~ContextGL();
};

#endif // CONTEXT_GL_H
