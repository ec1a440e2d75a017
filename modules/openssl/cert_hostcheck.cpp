#include "modules/openssl/cert_hostcheck.h"

#include <string.h>

// Locale-independent: only a-z fold.
static char _raw_toupper(char p_in) {
	if (p_in >= 'a' && p_in <= 'z') {
		return p_in - 'a' + 'A';
	}
	return p_in;
}

int Curl_raw_equal(const char *p_first, const char *p_second) {
	while (*p_first && *p_second) {
		if (_raw_toupper(*p_first) != _raw_toupper(*p_second)) {
			break;
		}
		p_first++;
		p_second++;
	}
	return _raw_toupper(*p_first) == _raw_toupper(*p_second);
}

int Curl_raw_nequal(const char *p_first, const char *p_second, size_t p_max) {
	while (*p_first && *p_second && p_max) {
		if (_raw_toupper(*p_first) != _raw_toupper(*p_second)) {
			break;
		}
		p_max--;
		p_first++;
		p_second++;
	}
	if (p_max == 0) {
		return 1;
	}
	return _raw_toupper(*p_first) == _raw_toupper(*p_second);
}

static bool _host_matches_wildcard(const char *p_hostname, const char *p_pattern) {
	const char *wildcard = strchr(p_pattern, '*');
	if (!wildcard) {
		return Curl_raw_equal(p_pattern, p_hostname);
	}
	// A wildcard needs at least three labels, must lie in the first one, and
	// never applies to an international name.
	const char *pattern_label_end = strchr(p_pattern, '.');
	if (!pattern_label_end || !strchr(pattern_label_end + 1, '.') || wildcard > pattern_label_end || Curl_raw_nequal(p_pattern, "xn--", 4)) {
		return Curl_raw_equal(p_pattern, p_hostname);
	}
	const char *host_label_end = strchr(p_hostname, '.');
	if (!host_label_end || !Curl_raw_equal(pattern_label_end, host_label_end)) {
		return false;
	}
	// The "*" stands for one character at least.
	if (host_label_end - p_hostname < pattern_label_end - p_pattern) {
		return false;
	}
	size_t prefix_len = wildcard - p_pattern;
	size_t suffix_len = pattern_label_end - (wildcard + 1);
	return Curl_raw_nequal(p_pattern, p_hostname, prefix_len) && Curl_raw_nequal(wildcard + 1, host_label_end - suffix_len, suffix_len);
}

int Tool_Curl_cert_hostcheck(const char *p_pattern, const char *p_hostname) {
	if (!p_pattern || !*p_pattern || !p_hostname || !*p_hostname) {
		return 0;
	}
	if (Curl_raw_equal(p_hostname, p_pattern)) {
		return 1;
	}
	return _host_matches_wildcard(p_hostname, p_pattern) ? 1 : 0;
}
