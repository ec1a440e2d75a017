#include "core/variant_call.h"

void _VariantCall::register_container_methods() {
}
