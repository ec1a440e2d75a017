#ifndef MODULES_OPENSSL_STREAM_PEER_OPENSSL_H
#define MODULES_OPENSSL_STREAM_PEER_OPENSSL_H

#include "core/io/stream_peer_ssl.h"
#include "core/vector.h"

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <mutex>

// The TLS client over OpenSSL. Every byte OpenSSL moves goes through a BIO
// of our own to the base stream's blocking calls, so handshakes and
// transfers block. It declares no class of its own: scripts see it as
// "StreamPeerSSL".
class StreamPeerOpenSSL : public StreamPeerSSL {
	// The trusted list: start-up and load_certs_from_memory write it, every
	// validating connect reads it, possibly from another thread.
	static Vector<X509 *> certs;
	static std::mutex certs_mutex;
	static BIO_METHOD *_bio_method;

	Status status = STATUS_DISCONNECTED;
	String for_hostname;
	int chain_depth_limit = 9;

	SSL_CTX *tls_context = nullptr;
	SSL *tls_connection = nullptr;
	BIO *glue = nullptr;
	bool connected = false;
	bool validate_certs = false;
	bool check_hostname = false;
	Ref<StreamPeer> base_stream;

	static int _bio_create(BIO *p_bio);
	static int _bio_destroy(BIO *p_bio);
	static int _bio_read(BIO *p_bio, char *r_buf, int p_count);
	static int _bio_write(BIO *p_bio, const char *p_buf, int p_count);
	static int _bio_puts(BIO *p_bio, const char *p_text);
	static int _bio_gets(BIO *p_bio, char *r_buf, int p_size);
	static long _bio_ctrl(BIO *p_bio, int p_command, long p_num, void *p_ptr);

	static int _cert_verify_callback(X509_STORE_CTX *p_store_ctx, void *p_arg);
	static StreamPeerSSL *_create_func();
	static void _load_certs(const PoolVector<uint8_t> &p_array);
	static void _load_certs_file(const String &p_path, bool p_whole_file);

	void _print_error(int p_result);
	// The trusted set, the chain check and the name check of a connect.
	void _set_up_verification();
	void _release();

public:
	// Which of the certificate's names are checked, and how; OK on a match.
	static Error _match_subject_alternative_name(const char *p_hostname, const X509 *p_cert);
	static Error _match_common_name(const char *p_hostname, const X509 *p_cert);
	static bool _match_host_name(const char *p_name, const char *p_hostname);

	Error accept_stream(Ref<StreamPeer> p_base) override;
	// With validation, the chain is checked against the project's trusted
	// list, or the system's store while that list is empty.
	Error connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs = false, const String &p_for_hostname = String()) override;
	Status get_status() const override;
	void disconnect_from_stream() override;

	// Both block until the whole count has moved.
	Error put_data(const uint8_t *p_data, int p_bytes) override;
	Error put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) override;
	Error get_data(uint8_t *p_buffer, int p_bytes) override;
	Error get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) override;
	// What OpenSSL holds decrypted; may be 0 while more is on its way.
	int get_available_bytes() const override;

	// Library set-up, the core's hooks and the trusted list from the
	// project's certificate files.
	static void initialize_ssl();
	static void finalize_ssl();
	// Size of the trusted list, for the start-up line and tests.
	static int get_cert_count();

	StreamPeerOpenSSL() {}
	~StreamPeerOpenSSL();
};

#endif // MODULES_OPENSSL_STREAM_PEER_OPENSSL_H
