// Bytes from a TLS server and its certificates. The first byte picks:
//   0: the rest is what a server sends, read by a validating client (host
//      "www.example.test") over an in-memory stream whose reads fail once
//      the bytes run out;
//   1: the rest is a DER certificate, matched against "www.example.test"
//      by its alternative names and its common name;
//   2: the rest is two texts split at the first zero byte, a certificate
//      name and a host name for the matcher.

#include "fuzz_common.h"

#include "modules/openssl/cert_hostcheck.h"
#include "modules/openssl/stream_peer_openssl.h"

#include <openssl/x509.h>

#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

class ServerBytes : public StreamPeer {
public:
	const uint8_t *data = nullptr;
	int available = 0;

	Error put_data(const uint8_t *p_data, int p_bytes) override { return OK; }
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override {
		r_sent = p_bytes;
		return OK;
	}
	Error get_data(uint8_t *p_buffer, int p_bytes) override {
		if (p_bytes > available) {
			return ERR_FILE_EOF;
		}
		memcpy(p_buffer, data, p_bytes);
		data += p_bytes;
		available -= p_bytes;
		return OK;
	}
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override {
		r_received = std::min(p_bytes, available);
		return get_data(p_buffer, r_received);
	}
	int get_available_bytes() const override { return available; }
};

void handshake(const uint8_t *p_data, int p_size) {
	static bool started = false;
	if (!started) {
		// An empty trusted set, so each run does not parse the system's.
		setenv("SSL_CERT_FILE", "/dev/null", 1);
		setenv("SSL_CERT_DIR", "/nonexistent", 1);
		StreamPeerOpenSSL::initialize_ssl();
		started = true;
	}
	Ref<ServerBytes> server = memnew(ServerBytes);
	server->data = p_data;
	server->available = p_size;
	Ref<StreamPeerSSL> ssl = Ref<StreamPeerSSL>(StreamPeerSSL::create());
	if (ssl->connect_to_stream(server, true, "www.example.test") == OK) {
		uint8_t buf[64];
		int got;
		ssl->get_partial_data(buf, sizeof(buf), got);
	}
}

void match_certificate(const uint8_t *p_data, int p_size) {
	const unsigned char *p = p_data;
	X509 *cert = d2i_X509(nullptr, &p, p_size);
	if (!cert) {
		return;
	}
	Error err = StreamPeerOpenSSL::_match_subject_alternative_name("www.example.test", cert);
	if (err == ERR_FILE_NOT_FOUND) {
		StreamPeerOpenSSL::_match_common_name("www.example.test", cert);
	}
	X509_free(cert);
}

void match_texts(const uint8_t *p_data, int p_size) {
	std::string all((const char *)p_data, p_size);
	size_t zero = all.find('\0');
	std::string pattern = all.substr(0, zero);
	std::string host = zero == std::string::npos ? std::string() : all.substr(zero + 1);
	int match = Tool_Curl_cert_hostcheck(pattern.c_str(), host.c_str());
	// A match never needs more host than the pattern allows for: equal
	// texts, or a wildcard standing for one label.
	if (match && !Curl_raw_equal(pattern.c_str(), host.c_str()) && pattern.find('*') == std::string::npos) {
		__builtin_trap();
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < 1 || p_size > 1 << 16) {
		return 0;
	}
	const uint8_t *rest = p_data + 1;
	int size = int(p_size - 1);
	switch (p_data[0] % 3) {
		case 0:
			handshake(rest, size);
			break;
		case 1:
			match_certificate(rest, size);
			break;
		default:
			match_texts(rest, size);
			break;
	}
	return 0;
}
