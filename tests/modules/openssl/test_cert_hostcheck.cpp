#include "modules/openssl/cert_hostcheck.h"
#include "modules/openssl/stream_peer_openssl.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <openssl/x509v3.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

TEST(CertHostcheck, WildcardsCoverOneLabelOfThreeOrMore) {
	struct Case {
		const char *pattern;
		const char *host;
		int match;
	};
	const Case cases[] = {
		{ "www.example.test", "www.example.test", 1 },
		{ "WWW.Example.TEST", "www.example.test", 1 },
		{ "*.example.test", "www.example.test", 1 },
		{ "*.example.test", "WWW.EXAMPLE.TEST", 1 },
		{ "*.example.test", "example.test", 0 },
		{ "*.example.test", "a.b.example.test", 0 },
		{ "*.example.test", ".example.test", 0 },
		{ "*.example.test", "www.example.tester", 0 },
		{ "w*.example.test", "www.example.test", 1 },
		{ "w*.example.test", "w.example.test", 0 },
		{ "w*.example.test", "aww.example.test", 0 },
		{ "*w.example.test", "www.example.test", 1 },
		{ "w*w.example.test", "ww.example.test", 0 },
		{ "w*w.example.test", "wxw.example.test", 1 },
		// Fewer than three labels: plain text.
		{ "*.test", "a.test", 0 },
		{ "*.test", "*.test", 1 },
		// The first "*" after the first ".": plain text.
		{ "www.*.test", "www.a.test", 0 },
		// International names never wildcard.
		{ "xn--*.example.test", "xn--abc.example.test", 0 },
		{ "XN--*.example.test", "xn--abc.example.test", 0 },
		{ "xn--*.example.test", "xn--*.example.test", 1 },
		// Only the first "*" is a wildcard.
		{ "a*b*.example.test", "axb*.example.test", 1 },
		{ "a*b*.example.test", "axbc.example.test", 0 },
		// Only a-z fold.
		{ "\xc9.example.test", "\xe9.example.test", 0 },
		{ "[.example.test", "{.example.test", 0 },
		{ "", "www.example.test", 0 },
		{ "www.example.test", "", 0 },
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Tool_Curl_cert_hostcheck(c.pattern, c.host), c.match) << c.pattern << " / " << c.host;
	}
	EXPECT_EQ(Tool_Curl_cert_hostcheck(nullptr, "a.b.c"), 0);
	EXPECT_EQ(Tool_Curl_cert_hostcheck("a.b.c", nullptr), 0);

	EXPECT_EQ(Curl_raw_nequal("abcd", "ABCX", 3), 1);
	EXPECT_EQ(Curl_raw_nequal("ab", "AB", 5), 1);
	EXPECT_EQ(Curl_raw_nequal("ab", "ABC", 5), 0);
}

namespace {

struct SanEntry {
	int type; // GEN_DNS or GEN_IPADD
	std::string value; // may hold zero bytes
};

// An unsigned certificate with the given common name (none when null) and
// subject-alternative names (no extension when p_has_san is false): the
// matchers read names only.
X509 *make_cert(const std::string *p_common_name, bool p_has_san, const std::vector<SanEntry> &p_sans = {}) {
	X509 *cert = X509_new();
	X509_NAME *name = X509_get_subject_name(cert);
	if (p_common_name) {
		X509_NAME_add_entry_by_NID(name, NID_commonName, V_ASN1_UTF8STRING, (const unsigned char *)p_common_name->data(), p_common_name->size(), -1, 0);
	}
	if (p_has_san) {
		GENERAL_NAMES *names = sk_GENERAL_NAME_new_null();
		for (const SanEntry &e : p_sans) {
			GENERAL_NAME *gn = GENERAL_NAME_new();
			ASN1_STRING *s = ASN1_STRING_type_new(e.type == GEN_DNS ? V_ASN1_IA5STRING : V_ASN1_OCTET_STRING);
			ASN1_STRING_set(s, e.value.data(), e.value.size());
			GENERAL_NAME_set0_value(gn, e.type, s);
			sk_GENERAL_NAME_push(names, gn);
		}
		X509_add1_ext_i2d(cert, NID_subject_alt_name, names, 0, 0);
		sk_GENERAL_NAME_pop_free(names, GENERAL_NAME_free);
	}
	return cert;
}

} // namespace

TEST(CertHostcheck, CertificateNamesAreMatchedByTheirKind) {
	std::string host = "www.example.test";
	std::string nul_name("www.example.test\0.evil.test", 27);
	std::string ip("\x7f\x00\x00\x01", 4);

	// Subject-alternative names: DNS entries only, in order.
	X509 *cert = make_cert(nullptr, true, { { GEN_IPADD, ip }, { GEN_DNS, "other.test" }, { GEN_DNS, "*.example.test" } });
	EXPECT_EQ(StreamPeerOpenSSL::_match_subject_alternative_name(host.c_str(), cert), OK);
	EXPECT_EQ(StreamPeerOpenSSL::_match_subject_alternative_name("else.test", cert), FAILED);
	X509_free(cert);

	// An extension without a DNS entry is a mismatch, whatever the common
	// name says; without the extension the common name counts.
	cert = make_cert(&host, true, { { GEN_IPADD, ip } });
	EXPECT_EQ(StreamPeerOpenSSL::_match_subject_alternative_name(host.c_str(), cert), FAILED);
	X509_free(cert);
	cert = make_cert(&host, false);
	EXPECT_EQ(StreamPeerOpenSSL::_match_subject_alternative_name(host.c_str(), cert), ERR_FILE_NOT_FOUND);
	EXPECT_EQ(StreamPeerOpenSSL::_match_common_name(host.c_str(), cert), OK);
	EXPECT_EQ(StreamPeerOpenSSL::_match_common_name("other.test", cert), FAILED);
	X509_free(cert);

	// An embedded zero byte never matches.
	cert = make_cert(nullptr, true, { { GEN_DNS, nul_name }, { GEN_DNS, host } });
	EXPECT_EQ(StreamPeerOpenSSL::_match_subject_alternative_name(host.c_str(), cert), ERR_INVALID_PARAMETER);
	X509_free(cert);

	ErrorCapture capture;
	cert = make_cert(&nul_name, false);
	EXPECT_EQ(StreamPeerOpenSSL::_match_common_name(host.c_str(), cert), ERR_INVALID_PARAMETER);
	X509_free(cert);
	cert = make_cert(nullptr, false);
	EXPECT_EQ(StreamPeerOpenSSL::_match_common_name(host.c_str(), cert), ERR_INVALID_PARAMETER);
	X509_free(cert);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' malformed_certificate ' is true. returned: ERR_INVALID_PARAMETER",
									   "Condition ' common_name_loc < 0 ' is true. returned: ERR_INVALID_PARAMETER",
							   }));
}
