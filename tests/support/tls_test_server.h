#ifndef TESTS_TLS_TEST_SERVER_H
#define TESTS_TLS_TEST_SERVER_H

// Certificates made at test time and `openssl s_server` runs on the
// loopback interface, for the TLS and HTTPS tests. Nothing is committed:
// every key is made afresh in a temporary folder that goes with the object.
//
//   TlsTestCA ca;
//   TlsTestCA::Leaf leaf = ca.make_leaf("leaf", "www.example.test", "DNS:*.example.test");
//   TlsTestServer server;
//   ASSERT_TRUE(server.start(leaf, { "-rev" }));
//   ... connect to 127.0.0.1:server.port ...
//
// Every server runs under `timeout`, so a client that blocks in a handshake
// is freed when the server is killed.

#include <string>
#include <vector>

class TlsTestCA {
public:
	struct Leaf {
		std::string cert; // PEM file
		std::string key; // PEM file
	};

	std::string dir;
	std::string cert; // the CA's PEM file
	bool ok = false; // false when openssl failed

	// A certificate signed by this CA. p_san is the subjectAltName value
	// ("DNS:a.test,IP:127.0.0.1"), or empty for no extension.
	Leaf make_leaf(const std::string &p_name, const std::string &p_common_name, const std::string &p_san);
	// A file of p_text in the folder.
	std::string write_file(const std::string &p_name, const std::string &p_text);
	static std::string read_file(const std::string &p_path);

	// p_name names the CA in its subject; two CAs may share no name.
	explicit TlsTestCA(const std::string &p_name = "Zelvo Test CA");
	~TlsTestCA();
	TlsTestCA(const TlsTestCA &) = delete;
	TlsTestCA &operator=(const TlsTestCA &) = delete;
};

class TlsTestServer {
	int pid = -1;
	int out_fd = -1;

public:
	int port = 0;

	// Starts `openssl s_server` on 127.0.0.1 with the leaf and the extra
	// arguments (in "-rev" mode, each line sent back reversed, unless they
	// name "-www", "-WWW" or "-HTTP"), and waits (at most five seconds) for its ACCEPT line. It is
	// killed after p_lifetime_seconds whatever happens.
	bool start(const TlsTestCA::Leaf &p_leaf, const std::vector<std::string> &p_args = {}, int p_lifetime_seconds = 30);
	void stop();

	TlsTestServer() {}
	~TlsTestServer() { stop(); }
	TlsTestServer(const TlsTestServer &) = delete;
	TlsTestServer &operator=(const TlsTestServer &) = delete;
};

#endif // TESTS_TLS_TEST_SERVER_H
