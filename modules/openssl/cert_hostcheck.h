#ifndef MODULES_OPENSSL_CERT_HOSTCHECK_H
#define MODULES_OPENSSL_CERT_HOSTCHECK_H

#include <stddef.h>

// Host-name matching for server certificates. Only the ASCII letters a-z
// compare without case; other bytes compare exactly.

// 1 when the two texts are equal, up to and including their ends.
int Curl_raw_equal(const char *p_first, const char *p_second);
// 1 when the first p_max characters are equal, or both texts end together
// before that.
int Curl_raw_nequal(const char *p_first, const char *p_second, size_t p_max);
// 1 when p_hostname matches the certificate's name p_pattern. A "*" in the
// first label of a pattern of three labels or more stands for at least one
// character of one label; international ("xn--") patterns never wildcard.
int Tool_Curl_cert_hostcheck(const char *p_pattern, const char *p_hostname);

#endif // MODULES_OPENSSL_CERT_HOSTCHECK_H
