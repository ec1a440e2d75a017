#include "modules/openssl/stream_peer_openssl.h"

#include "core/os/file_access.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "modules/openssl/cert_hostcheck.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdio.h>
#include <string.h>

Vector<X509 *> StreamPeerOpenSSL::certs;
std::mutex StreamPeerOpenSSL::certs_mutex;
BIO_METHOD *StreamPeerOpenSSL::_bio_method = nullptr;

// --- The BIO between OpenSSL and the base stream ---

int StreamPeerOpenSSL::_bio_create(BIO *p_bio) {
	BIO_set_init(p_bio, 1);
	BIO_set_data(p_bio, nullptr);
	BIO_clear_flags(p_bio, INT_MAX);
	return 1;
}

int StreamPeerOpenSSL::_bio_destroy(BIO *p_bio) {
	if (p_bio == nullptr) {
		return 0;
	}
	BIO_set_data(p_bio, nullptr);
	BIO_set_init(p_bio, 0);
	BIO_clear_flags(p_bio, INT_MAX);
	return 1;
}

int StreamPeerOpenSSL::_bio_read(BIO *p_bio, char *r_buf, int p_count) {
	if (r_buf == nullptr || p_count <= 0) {
		return 0;
	}
	StreamPeerOpenSSL *sp = (StreamPeerOpenSSL *)BIO_get_data(p_bio);
	ERR_FAIL_COND_V(sp == NULL, 0);
	BIO_clear_flags(p_bio, BIO_FLAGS_READ | BIO_FLAGS_WRITE | BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
	// Exactly what OpenSSL asks for: it never reads ahead here.
	Error err = sp->base_stream->get_data((uint8_t *)r_buf, p_count);
	if (err != OK) {
		return -1;
	}
	return p_count;
}

int StreamPeerOpenSSL::_bio_write(BIO *p_bio, const char *p_buf, int p_count) {
	if (p_buf == nullptr || p_count <= 0) {
		return 0;
	}
	StreamPeerOpenSSL *sp = (StreamPeerOpenSSL *)BIO_get_data(p_bio);
	ERR_FAIL_COND_V(sp == NULL, 0);
	BIO_clear_flags(p_bio, BIO_FLAGS_READ | BIO_FLAGS_WRITE | BIO_FLAGS_IO_SPECIAL | BIO_FLAGS_SHOULD_RETRY);
	Error err = sp->base_stream->put_data((const uint8_t *)p_buf, p_count);
	if (err != OK) {
		return -1;
	}
	return p_count;
}

int StreamPeerOpenSSL::_bio_puts(BIO *p_bio, const char *p_text) {
	return _bio_write(p_bio, p_text, (int)strlen(p_text));
}

int StreamPeerOpenSSL::_bio_gets(BIO *p_bio, char *r_buf, int p_size) {
	return -1;
}

long StreamPeerOpenSSL::_bio_ctrl(BIO *p_bio, int p_command, long p_num, void *p_ptr) {
	return p_command == BIO_CTRL_FLUSH ? 1 : 0;
}

// --- Certificates ---

bool StreamPeerOpenSSL::_match_host_name(const char *p_name, const char *p_hostname) {
	return Tool_Curl_cert_hostcheck(p_name, p_hostname) == 1;
}

Error StreamPeerOpenSSL::_match_subject_alternative_name(const char *p_hostname, const X509 *p_cert) {
	STACK_OF(GENERAL_NAME) *names = (STACK_OF(GENERAL_NAME) *)X509_get_ext_d2i(p_cert, NID_subject_alt_name, nullptr, nullptr);
	if (names == nullptr) {
		return ERR_FILE_NOT_FOUND;
	}
	// Once a certificate names its hosts here, its common name no longer
	// counts: no DNS entry is a mismatch.
	Error result = FAILED;
	int count = sk_GENERAL_NAME_num(names);
	for (int i = 0; i < count; i++) {
		const GENERAL_NAME *name = sk_GENERAL_NAME_value(names, i);
		if (name->type != GEN_DNS) {
			continue;
		}
		const char *dns = (const char *)ASN1_STRING_get0_data(name->d.dNSName);
		int len = ASN1_STRING_length(name->d.dNSName);
		// An embedded zero would hide the rest of the name from the check.
		if ((size_t)len != strlen(dns)) {
			result = ERR_INVALID_PARAMETER;
			break;
		}
		if (_match_host_name(dns, p_hostname)) {
			result = OK;
			break;
		}
	}
	sk_GENERAL_NAME_pop_free(names, GENERAL_NAME_free);
	return result;
}

Error StreamPeerOpenSSL::_match_common_name(const char *p_hostname, const X509 *p_cert) {
	int common_name_loc = X509_NAME_get_index_by_NID(X509_get_subject_name(p_cert), NID_commonName, -1);
	ERR_FAIL_COND_V(common_name_loc < 0, ERR_INVALID_PARAMETER);

	X509_NAME_ENTRY *common_name_entry = X509_NAME_get_entry(X509_get_subject_name(p_cert), common_name_loc);
	ERR_FAIL_COND_V(common_name_entry == NULL, ERR_INVALID_PARAMETER);

	ASN1_STRING *common_name_asn1 = X509_NAME_ENTRY_get_data(common_name_entry);
	ERR_FAIL_COND_V(common_name_asn1 == NULL, ERR_INVALID_PARAMETER);

	const char *common_name_str = (const char *)ASN1_STRING_get0_data(common_name_asn1);
	bool malformed_certificate = (size_t)ASN1_STRING_length(common_name_asn1) != strlen(common_name_str);
	ERR_FAIL_COND_V(malformed_certificate, ERR_INVALID_PARAMETER);

	return _match_host_name(common_name_str, p_hostname) ? OK : FAILED;
}

int StreamPeerOpenSSL::_cert_verify_callback(X509_STORE_CTX *p_store_ctx, void *p_arg) {
	int chain_ok = X509_verify_cert(p_store_ctx);
	if (chain_ok <= 0) {
		print_line("Cause: " + String(X509_verify_cert_error_string(X509_STORE_CTX_get_error(p_store_ctx))));
		ERR_print_errors_fp(stdout);
	}
	// The leaf, whatever certificate the chain check stopped at.
	X509 *server_cert = X509_STORE_CTX_get0_cert(p_store_ctx);
	ERR_FAIL_COND_V(!server_cert, 0);
	if (chain_ok <= 0) {
		return 0;
	}

	StreamPeerOpenSSL *ssl = (StreamPeerOpenSSL *)p_arg;
	if (!ssl->check_hostname) {
		return 1;
	}
	CharString host = ssl->for_hostname.utf8();
	Error err = _match_subject_alternative_name(host.get_data(), server_cert);
	if (err == ERR_FILE_NOT_FOUND) {
		err = _match_common_name(host.get_data(), server_cert);
	}
	if (err != OK) {
		ssl->status = STATUS_ERROR_HOSTNAME_MISMATCH;
		return 0;
	}
	return 1;
}

void StreamPeerOpenSSL::_load_certs(const PoolVector<uint8_t> &p_array) {
	int len = p_array.size();
	if (len == 0) {
		return;
	}
	PoolVector<uint8_t>::Read r = p_array.read();
	// The text ends at the first zero byte, or with the array.
	const uint8_t *end = (const uint8_t *)memchr(r.ptr(), 0, len);
	if (end) {
		len = end - r.ptr();
	}
	BIO *mem = BIO_new_mem_buf(r.ptr(), len);
	ERR_FAIL_COND(mem == NULL);
	std::lock_guard<std::mutex> guard(certs_mutex);
	while (true) {
		X509 *cert = PEM_read_bio_X509(mem, nullptr, nullptr, nullptr);
		if (!cert) {
			break;
		}
		certs.push_back(cert);
	}
	BIO_free(mem);
	// What stopped the reading is no error of the caller's.
	ERR_clear_error();
}

int StreamPeerOpenSSL::get_cert_count() {
	std::lock_guard<std::mutex> guard(certs_mutex);
	return certs.size();
}

// --- Connections ---

StreamPeerSSL *StreamPeerOpenSSL::_create_func() {
	return memnew(StreamPeerOpenSSL);
}

Error StreamPeerOpenSSL::accept_stream(Ref<StreamPeer> p_base) {
	return ERR_UNAVAILABLE;
}

void StreamPeerOpenSSL::_release() {
	if (tls_connection) {
		// Frees glue with it.
		SSL_free(tls_connection);
		tls_connection = nullptr;
		glue = nullptr;
	}
	if (tls_context) {
		SSL_CTX_free(tls_context);
		tls_context = nullptr;
	}
	base_stream.unref();
}

void StreamPeerOpenSSL::_set_up_verification() {
	X509_STORE *store = SSL_CTX_get_cert_store(tls_context);
	bool have_project_certs = false;
	{
		// Another thread may be loading certificates meanwhile.
		std::lock_guard<std::mutex> guard(certs_mutex);
		for (int i = 0; i < certs.size(); i++) {
			X509_STORE_add_cert(store, certs[i]);
		}
		have_project_certs = !certs.empty();
	}
	// Without a list of the project's own, the system's trusted set
	// decides, as for any other program on the machine.
	if (!have_project_certs) {
		SSL_CTX_set_default_verify_paths(tls_context);
	}
	SSL_CTX_set_verify(tls_context, SSL_VERIFY_PEER, nullptr);
	SSL_CTX_set_cert_verify_callback(tls_context, _cert_verify_callback, this);
	SSL_CTX_set_verify_depth(tls_context, chain_depth_limit + 1);
}

Error StreamPeerOpenSSL::connect_to_stream(Ref<StreamPeer> p_base, bool p_validate_certs, const String &p_for_hostname) {
	if (connected) {
		disconnect_from_stream();
	}
	ERR_FAIL_COND_V(p_base.is_null(), ERR_INVALID_PARAMETER);

	for_hostname = p_for_hostname;
	status = STATUS_DISCONNECTED;

	tls_context = SSL_CTX_new(TLS_client_method());
	ERR_FAIL_COND_V(tls_context == NULL, ERR_CANT_CREATE);
	base_stream = p_base;
	validate_certs = p_validate_certs;
	check_hostname = !for_hostname.empty();

	if (validate_certs) {
		_set_up_verification();
	}

	tls_connection = SSL_new(tls_context);
	if (!tls_connection) {
		_release();
		ERR_FAIL_V(ERR_CANT_CREATE);
	}
	glue = BIO_new(_bio_method);
	if (!glue) {
		_release();
		ERR_FAIL_V(ERR_CANT_CREATE);
	}
	BIO_set_data(glue, this);
	SSL_set_bio(tls_connection, glue, glue);

	if (check_hostname) {
		CharString host = for_hostname.utf8();
		SSL_set_tlsext_host_name(tls_connection, host.get_data());
	}
	SSL_set_mode(tls_connection, SSL_MODE_AUTO_RETRY);

	int result = SSL_connect(tls_connection);
	if (result <= 0) {
		ERR_print_errors_fp(stdout);
		_print_error(result);
		_release();
		return ERR_CANT_CONNECT;
	}

	connected = true;
	status = STATUS_CONNECTED;
	return OK;
}

StreamPeerSSL::Status StreamPeerOpenSSL::get_status() const {
	return status;
}

void StreamPeerOpenSSL::disconnect_from_stream() {
	if (!connected) {
		return;
	}
	SSL_shutdown(tls_connection);
	_release();
	connected = false;
	validate_certs = false;
	check_hostname = false;
	status = STATUS_DISCONNECTED;
}

Error StreamPeerOpenSSL::put_data(const uint8_t *p_data, int p_bytes) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int ret = SSL_write(tls_connection, p_data, p_bytes);
		if (ret <= 0) {
			_print_error(ret);
			disconnect_from_stream();
			return ERR_CONNECTION_ERROR;
		}
		p_data += ret;
		p_bytes -= ret;
	}
	return OK;
}

Error StreamPeerOpenSSL::put_partial_data(const uint8_t *p_data, int p_bytes, int &r_sent) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	if (p_bytes == 0) {
		r_sent = 0;
		return OK;
	}
	Error err = put_data(p_data, p_bytes);
	if (err != OK) {
		return err;
	}
	r_sent = p_bytes;
	return OK;
}

Error StreamPeerOpenSSL::get_data(uint8_t *p_buffer, int p_bytes) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	while (p_bytes > 0) {
		int ret = SSL_read(tls_connection, p_buffer, p_bytes);
		if (ret <= 0) {
			_print_error(ret);
			disconnect_from_stream();
			return ERR_CONNECTION_ERROR;
		}
		p_buffer += ret;
		p_bytes -= ret;
	}
	return OK;
}

Error StreamPeerOpenSSL::get_partial_data(uint8_t *p_buffer, int p_bytes, int &r_received) {
	ERR_FAIL_COND_V(!connected, ERR_UNCONFIGURED);
	if (p_bytes == 0) {
		r_received = 0;
		return OK;
	}
	Error err = get_data(p_buffer, p_bytes);
	if (err != OK) {
		return err;
	}
	r_received = p_bytes;
	return OK;
}

int StreamPeerOpenSSL::get_available_bytes() const {
	ERR_FAIL_COND_V(!connected, 0);
	return SSL_pending(tls_connection);
}

void StreamPeerOpenSSL::_print_error(int p_result) {
	int kind = SSL_get_error(tls_connection, p_result);
	switch (kind) {
		case SSL_ERROR_NONE:
			ERR_PRINT("NO ERROR: The TLS/SSL I/O operation completed");
			break;
		case SSL_ERROR_SSL:
			ERR_PRINT("A failure in the SSL library occurred, usually a protocol error.");
			break;
		case SSL_ERROR_WANT_READ:
		case SSL_ERROR_WANT_WRITE:
			ERR_PRINT("The operation did not complete.");
			break;
		case SSL_ERROR_WANT_X509_LOOKUP:
			ERR_PRINT("The operation did not complete because an application callback set by SSL_CTX_set_client_cert_cb() has asked to be called again.");
			break;
		case SSL_ERROR_SYSCALL:
			ERR_PRINT("Some I/O error occurred. The OpenSSL error queue may contain more information on the error.");
			break;
		case SSL_ERROR_ZERO_RETURN:
			ERR_PRINT("The TLS/SSL connection has been closed.");
			break;
		case SSL_ERROR_WANT_CONNECT:
		case SSL_ERROR_WANT_ACCEPT:
			ERR_PRINT("The connect/accept operation did not complete");
			break;
		default:
			break;
	}
}

StreamPeerOpenSSL::~StreamPeerOpenSSL() {
	disconnect_from_stream();
	_release();
}

// --- Start-up and shutdown ---

void StreamPeerOpenSSL::_load_certs_file(const String &p_path, bool p_whole_file) {
	if (p_whole_file) {
		// An unreadable file reports through the file layer and adds nothing.
		Vector<uint8_t> bytes = FileAccess::get_file_as_array(p_path);
		if (bytes.size()) {
			PoolVector<uint8_t> text;
			text.resize(bytes.size() + 1);
			{
				PoolVector<uint8_t>::Write w = text.write();
				memcpy(w.ptr(), bytes.ptr(), bytes.size());
				w[bytes.size()] = 0;
			}
			_load_certs(text);
		}
	} else {
		FileAccess *f = FileAccess::open(p_path, FileAccess::READ);
		if (!f) {
			return;
		}
		int len = f->get_len();
		PoolVector<uint8_t> text;
		text.resize(len + 1);
		{
			PoolVector<uint8_t>::Write w = text.write();
			f->get_buffer(w.ptr(), len);
			w[len] = 0;
		}
		f->close();
		memdelete(f);
		_load_certs(text);
	}
	print_line("Loaded certs from '" + p_path + "':  " + itos(get_cert_count()));
}

void StreamPeerOpenSSL::initialize_ssl() {
	available = true;
	load_certs_func = _load_certs;
	_create = _create_func;

	// OpenSSL keeps the system allocator: its allocation hooks can no longer
	// be set once libcrypto has allocated, which the core's digests do.
	OPENSSL_init_ssl(0, nullptr);

	if (!_bio_method) {
		_bio_method = BIO_meth_new(0x464, "streampeer glue");
		BIO_meth_set_write(_bio_method, _bio_write);
		BIO_meth_set_read(_bio_method, _bio_read);
		BIO_meth_set_puts(_bio_method, _bio_puts);
		BIO_meth_set_gets(_bio_method, _bio_gets);
		BIO_meth_set_ctrl(_bio_method, _bio_ctrl);
		BIO_meth_set_create(_bio_method, _bio_create);
		BIO_meth_set_destroy(_bio_method, _bio_destroy);
	}

	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return;
	}
	String certs_path = _GLOBAL_DEF("network/ssl/certificates", "");
	settings->set_custom_property_info("network/ssl/certificates", PropertyInfo(Variant::STRING, "network/ssl/certificates", PROPERTY_HINT_FILE, "*.crt"));
	if (!certs_path.empty()) {
		_load_certs_file(certs_path, false);
	}
	String config_path = _GLOBAL_DEF("network/ssl/config", "");
	settings->set_custom_property_info("network/ssl/config", PropertyInfo(Variant::STRING, "network/ssl/config", PROPERTY_HINT_FILE, "*.cnf"));
	if (!config_path.empty()) {
		_load_certs_file(config_path, true);
	}
}

void StreamPeerOpenSSL::finalize_ssl() {
	std::lock_guard<std::mutex> guard(certs_mutex);
	for (int i = 0; i < certs.size(); i++) {
		X509_free(certs[i]);
	}
	certs.clear();
}
