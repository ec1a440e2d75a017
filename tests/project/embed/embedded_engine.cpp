// Uses the engine as an outside program would: the platform's OS and the
// core brought up as start-up does, a Variant's text, the file a core error
// report names (its path in the checkout, whatever folder builds it), then a
// Node and its class.

#include "core/class_db.h"
#include "core/engine.h"
#include "core/error_macros.h"
#include "core/math/math_2d.h"
#include "core/os/memory.h"
#include "core/register_core_types.h"
#include "core/rid.h"
#include "core/variant.h"
#include "platform/x11/os_x11.h"
#include "scene/main/node.h"

#include <cstdio>

static void print_file(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	printf("report from %s\n", p_file);
}

int main() {
	OS_X11 os;
	printf("%s on %s\n", os.get_video_driver_name(0), os.get_name().utf8().get_data());
	RID_OwnerBase::init_rid();
	os.initialize_core();
	Engine *engine = memnew(Engine);
	ClassDB::init();
	register_core_types();

	Variant value = Vector2(1.5, -2);
	printf("%s\n", String(value).utf8().get_data());

	ErrorHandlerList handler;
	handler.handler = print_file;
	add_error_handler(&handler);
	Memory::free_static(nullptr);
	remove_error_handler(&handler);

	Node *node = memnew(Node);
	printf("%s\n", node->get_class().utf8().get_data());
	memdelete(node);

	memdelete(engine);
	unregister_core_types();
	os.finalize_core();
	return 0;
}
