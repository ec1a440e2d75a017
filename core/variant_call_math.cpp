#include "core/variant_call.h"

void _VariantCall::register_math_methods() {
}
