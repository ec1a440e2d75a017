// Prints a Variant's text, then the file a core error report names, which
// must be the file's path in the checkout whatever folder builds it.

#include "core/error_macros.h"
#include "core/math/math_2d.h"
#include "core/os/memory.h"
#include "core/variant.h"

#include <cstdio>

static void print_file(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	printf("report from %s\n", p_file);
}

int main() {
	Variant value = Vector2(1.5, -2);
	printf("%s\n", String(value).utf8().get_data());

	ErrorHandlerList handler;
	handler.handler = print_file;
	add_error_handler(&handler);
	Memory::free_static(nullptr);
	remove_error_handler(&handler);
	return 0;
}
