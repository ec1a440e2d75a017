#ifndef MODULES_OPENSSL_REGISTER_TYPES_H
#define MODULES_OPENSSL_REGISTER_TYPES_H

// The openssl module: the TLS stream over OpenSSL.
void register_openssl_types();
void unregister_openssl_types();

#endif // MODULES_OPENSSL_REGISTER_TYPES_H
