#include "modules/openssl/stream_peer_openssl.h"

#include "core/class_db.h"
#include "core/core_fixture.h"
#include "core/project_settings.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "modules/openssl/register_types.h"
#include "support/error_capture.h"
#include "support/polling.h"
#include "support/tls_test_server.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

// One CA and its leaves for the whole program; servers per test.
class TlsTest : public testing::Test {
protected:
	static TlsTestCA *ca;
	static TlsTestCA *other_ca;
	static TlsTestCA::Leaf wildcard; // SAN *.example.test
	static std::string empty_store;

	static void SetUpTestSuite() {
		ca = new TlsTestCA();
		other_ca = new TlsTestCA("Zelvo Other CA");
		wildcard = ca->make_leaf("wildcard", "leaf", "DNS:*.example.test");
		// The machine's trusted set never decides a result here.
		empty_store = ca->write_file("empty.pem", "");
		register_openssl_types();
	}
	static void TearDownTestSuite() {
		unregister_openssl_types();
		delete other_ca;
		delete ca;
	}

	void SetUp() override {
		ASSERT_TRUE(ca->ok && other_ca->ok) << "openssl could not make the test certificates";
		setenv("SSL_CERT_FILE", empty_store.c_str(), 1);
		setenv("SSL_CERT_DIR", ca->dir.c_str(), 1);
		StreamPeerOpenSSL::finalize_ssl();
	}
	void TearDown() override {
		StreamPeerOpenSSL::finalize_ssl();
		unsetenv("SSL_CERT_FILE");
		unsetenv("SSL_CERT_DIR");
	}

	static void trust(const std::string &p_pem_file) {
		std::string pem = TlsTestCA::read_file(p_pem_file);
		PoolVector<uint8_t> bytes;
		for (char c : pem) {
			bytes.push_back((uint8_t)c);
		}
		StreamPeerSSL::load_certs_from_memory(bytes);
	}

	static Ref<StreamPeerTCP> tcp_to(int p_port) {
		Ref<StreamPeerTCP> tcp = memnew(StreamPeerTCPPosix);
		EXPECT_EQ(tcp->connect_to_host(IP_Address("127.0.0.1"), p_port), OK);
		EXPECT_TRUE(wait_for([&]() { return tcp->get_status() == StreamPeerTCP::STATUS_CONNECTED; }, 5000, 1));
		return tcp;
	}

	static Ref<StreamPeerSSL> new_ssl() {
		return Ref<StreamPeerSSL>(StreamPeerSSL::create());
	}

	// A handshake with p_host on a fresh connection; the stream's status.
	static int status_after(int p_port, bool p_validate, const String &p_host, Error *r_err = nullptr) {
		Ref<StreamPeerSSL> ssl = new_ssl();
		ErrorCapture capture;
		Error err = ssl->connect_to_stream(tcp_to(p_port), p_validate, p_host);
		if (r_err) {
			*r_err = err;
		}
		EXPECT_EQ(err == OK, ssl->get_status() == StreamPeerSSL::STATUS_CONNECTED);
		return ssl->get_status();
	}
};

TlsTestCA *TlsTest::ca = nullptr;
TlsTestCA *TlsTest::other_ca = nullptr;
TlsTestCA::Leaf TlsTest::wildcard;
std::string TlsTest::empty_store;

std::string as_string(const uint8_t *p_bytes, int p_count) {
	return std::string((const char *)p_bytes, p_count);
}

} // namespace

TEST_F(TlsTest, TheModuleFillsTheCoreHooks) {
	EXPECT_TRUE(StreamPeerSSL::is_available());
	Ref<StreamPeerSSL> a = new_ssl();
	Ref<StreamPeerSSL> b = new_ssl();
	ASSERT_TRUE(a.is_valid() && b.is_valid());
	EXPECT_NE(a.ptr(), b.ptr());
	EXPECT_EQ(a->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	// Scripts that make a "StreamPeerSSL" get the module's class.
	Object *made = ClassDB::instance("StreamPeerSSL");
	EXPECT_NE(dynamic_cast<StreamPeerOpenSSL *>(made), nullptr);
	Ref<Reference> owner(Object::cast_to<Reference>(made));

	// Without the module the hooks are empty and do nothing.
	auto saved_create = StreamPeerSSL::_create;
	auto saved_load = StreamPeerSSL::load_certs_func;
	StreamPeerSSL::_create = nullptr;
	StreamPeerSSL::load_certs_func = nullptr;
	StreamPeerSSL::available = false;
	EXPECT_EQ(StreamPeerSSL::create(), nullptr);
	EXPECT_FALSE(StreamPeerSSL::is_available());
	StreamPeerSSL::load_certs_from_memory(PoolVector<uint8_t>());
	StreamPeerSSL::_create = saved_create;
	StreamPeerSSL::load_certs_func = saved_load;
	StreamPeerSSL::available = true;
}

TEST_F(TlsTest, WithoutValidationAnyServerIsAcceptedAndBytesFlow) {
	TlsTestServer server;
	ASSERT_TRUE(server.start(wildcard));
	Ref<StreamPeerSSL> ssl = new_ssl();
	ASSERT_EQ(ssl->connect_to_stream(tcp_to(server.port), false, "www.example.test"), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
	EXPECT_EQ(ssl->accept_stream(tcp_to(server.port)), ERR_UNAVAILABLE);

	// The server sends each line back reversed.
	ASSERT_EQ(ssl->put_data((const uint8_t *)"hello\n", 6), OK);
	uint8_t buf[6];
	ASSERT_EQ(ssl->get_data(buf, 6), OK);
	EXPECT_EQ(as_string(buf, 6), "olleh\n");
	int count = -1;
	EXPECT_EQ(ssl->put_partial_data(buf, 0, count), OK);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(ssl->get_partial_data(buf, 0, count), OK);
	EXPECT_EQ(count, 0);
	EXPECT_EQ(ssl->put_partial_data((const uint8_t *)"ab\n", 3, count), OK);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(ssl->get_partial_data(buf, 3, count), OK);
	EXPECT_EQ(count, 3);
	EXPECT_EQ(as_string(buf, 3), "ba\n");

	ssl->disconnect_from_stream();
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
	ErrorCapture capture;
	EXPECT_EQ(ssl->put_data(buf, 1), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->get_data(buf, 1), ERR_UNCONFIGURED);
	EXPECT_EQ(ssl->get_available_bytes(), 0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !connected ' is true. returned: ERR_UNCONFIGURED",
									   "Condition ' !connected ' is true. returned: ERR_UNCONFIGURED",
									   "Condition ' !connected ' is true. returned: 0",
							   }));
}

TEST_F(TlsTest, TheProjectListDecidesTrustAndTheNameIsChecked) {
	TlsTestServer server;
	ASSERT_TRUE(server.start(wildcard));

	// Nothing trusted at all: the chain fails, with its cause printed.
	{
		Ref<StreamPeerSSL> ssl = new_ssl();
		ErrorCapture capture;
		EXPECT_NE(ssl->connect_to_stream(tcp_to(server.port), true, "www.example.test"), OK);
		EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_DISCONNECTED);
		bool cause = false;
		for (const CapturedLine &line : capture.prints) {
			cause = cause || line.text == "Cause: unable to get local issuer certificate";
		}
		EXPECT_TRUE(cause);
		// The queue is printed, and so emptied, before the failure is
		// classified: it reads as an I/O error.
		EXPECT_EQ(capture.last().text, "Some I/O error occurred. The OpenSSL error queue may contain more information on the error.");
	}

	trust(ca->cert);
	EXPECT_EQ(StreamPeerOpenSSL::get_cert_count(), 1);
	EXPECT_EQ(status_after(server.port, true, "www.example.test"), StreamPeerSSL::STATUS_CONNECTED);

	// A name the certificate does not cover, until the next connect.
	Ref<StreamPeerSSL> ssl = new_ssl();
	{
		ErrorCapture capture;
		EXPECT_NE(ssl->connect_to_stream(tcp_to(server.port), true, "other.test"), OK);
	}
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
	EXPECT_EQ(ssl->connect_to_stream(tcp_to(server.port), true, "www.example.test"), OK);
	EXPECT_EQ(ssl->get_status(), StreamPeerSSL::STATUS_CONNECTED);
	ssl->disconnect_from_stream();

	// An empty host name is neither checked nor announced.
	EXPECT_EQ(status_after(server.port, true, ""), StreamPeerSSL::STATUS_CONNECTED);
}

TEST_F(TlsTest, TheSystemStoreCountsOnlyWithoutAProjectList) {
	TlsTestServer server;
	ASSERT_TRUE(server.start(wildcard));
	setenv("SSL_CERT_FILE", ca->cert.c_str(), 1);
	EXPECT_EQ(status_after(server.port, true, "www.example.test"), StreamPeerSSL::STATUS_CONNECTED);

	// A project list that lacks the server's CA rejects it, whatever the
	// system trusts.
	trust(other_ca->cert);
	EXPECT_EQ(status_after(server.port, true, "www.example.test"), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_EQ(status_after(server.port, false, "www.example.test"), StreamPeerSSL::STATUS_CONNECTED);
}

TEST_F(TlsTest, ServerNameIndicationPicksTheCertificate) {
	TlsTestCA::Leaf fallback = ca->make_leaf("fallback", "fallback", "DNS:fallback.test");
	TlsTestCA::Leaf named = ca->make_leaf("named", "named", "DNS:sni.example.test");
	ASSERT_TRUE(ca->ok);
	TlsTestServer server;
	ASSERT_TRUE(server.start(fallback, { "-servername", "sni.example.test", "-cert2", named.cert, "-key2", named.key }));
	trust(ca->cert);
	// The name is announced: the server answers with the second certificate.
	EXPECT_EQ(status_after(server.port, true, "sni.example.test"), StreamPeerSSL::STATUS_CONNECTED);
	EXPECT_EQ(status_after(server.port, true, "fallback.test"), StreamPeerSSL::STATUS_CONNECTED);
	EXPECT_EQ(status_after(server.port, true, ""), StreamPeerSSL::STATUS_CONNECTED);
}

TEST_F(TlsTest, CommonNameCountsOnlyWithoutAlternativeNames) {
	TlsTestCA::Leaf cn_only = ca->make_leaf("cn_only", "cn.example.test", "");
	TlsTestCA::Leaf ip_only = ca->make_leaf("ip_only", "www.example.test", "IP:127.0.0.1");
	ASSERT_TRUE(ca->ok);
	trust(ca->cert);
	TlsTestServer a;
	ASSERT_TRUE(a.start(cn_only));
	EXPECT_EQ(status_after(a.port, true, "cn.example.test"), StreamPeerSSL::STATUS_CONNECTED);
	EXPECT_EQ(status_after(a.port, true, "www.example.test"), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
	TlsTestServer b;
	ASSERT_TRUE(b.start(ip_only));
	EXPECT_EQ(status_after(b.port, true, "www.example.test"), StreamPeerSSL::STATUS_ERROR_HOSTNAME_MISMATCH);
}

TEST_F(TlsTest, ScriptConnectionsValidateByDefault) {
	TlsTestServer server;
	ASSERT_TRUE(server.start(wildcard));
	Ref<StreamPeerSSL> ssl = new_ssl();
	Ref<StreamPeerTCP> tcp = tcp_to(server.port);
	{
		ErrorCapture capture;
		EXPECT_NE(int(ssl->call("connect_to_stream", tcp)), OK);
	}
	EXPECT_EQ(int(ssl->call("get_status")), StreamPeerSSL::STATUS_DISCONNECTED);
	EXPECT_EQ(int(ssl->call("connect_to_stream", tcp_to(server.port), false)), OK);
	EXPECT_EQ(int(ssl->call("get_status")), StreamPeerSSL::STATUS_CONNECTED);
	ssl->call("disconnect_from_stream");
	EXPECT_EQ(int(ssl->call("get_status")), StreamPeerSSL::STATUS_DISCONNECTED);
}

TEST_F(TlsTest, StartUpLoadsTheProjectsCertificateFiles) {
	ScopedUnixFileClasses files;
	ProjectSettings *settings = memnew(ProjectSettings);
	std::string bundle = ca->write_file("bundle.crt", TlsTestCA::read_file(ca->cert) + TlsTestCA::read_file(other_ca->cert));

	settings->set_setting("network/ssl/certificates", String(bundle.c_str()));
	{
		ErrorCapture capture;
		StreamPeerOpenSSL::initialize_ssl();
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, "Loaded certs from '" + bundle + "':  2");
	}
	StreamPeerOpenSSL::finalize_ssl();

	settings->set_setting("network/ssl/certificates", "");
	settings->set_setting("network/ssl/config", String(ca->cert.c_str()));
	{
		ErrorCapture capture;
		StreamPeerOpenSSL::initialize_ssl();
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, "Loaded certs from '" + ca->cert + "':  1");
	}
	memdelete(settings);
}
