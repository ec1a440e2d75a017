#include "core/variant_call.h"

void _VariantCall::register_pool_methods() {
}
