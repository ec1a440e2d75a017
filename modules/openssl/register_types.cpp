#include "modules/openssl/register_types.h"

// Empty until the module's classes exist.

void register_openssl_types() {
}

void unregister_openssl_types() {
}
