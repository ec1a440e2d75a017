#ifndef TESTS_DEBUGGER_FRONT_END_H
#define TESTS_DEBUGGER_FRONT_END_H

// FrontEnd: the editor's side of the remote debugger for tests. It listens
// on the loopback interface, sends commands as length-prefixed packets and
// reads the debugger's messages back as one line each.

#include "core/io/marshalls.h"
#include "drivers/unix/net_test_helpers.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

typedef std::vector<std::string> Lines;

// The text of a value as the message lines show it: strings bare, objects
// sent by id as "#id", containers with their elements.
inline std::string describe(const Variant &p_value) {
	switch (p_value.get_type()) {
		case Variant::NIL:
			return "nil";
		case Variant::BOOL:
			return (bool)p_value ? "true" : "false";
		case Variant::OBJECT: {
			Object *obj = p_value;
			EncodedObjectAsID *id = Object::cast_to<EncodedObjectAsID>(obj);
			return id ? "#" + std::to_string(id->get_object_id()) : obj ? "object" : "null";
		}
		case Variant::ARRAY: {
			Array a = p_value;
			std::string out = "[";
			for (int i = 0; i < a.size(); i++) {
				out += (i ? ", " : "") + describe(a[i]);
			}
			return out + "]";
		}
		case Variant::DICTIONARY: {
			Dictionary d = p_value;
			Array keys = d.keys();
			std::string out = "{";
			for (int i = 0; i < keys.size(); i++) {
				out += (i ? ", " : "") + describe(keys[i]) + "=" + describe(d[keys[i]]);
			}
			return out + "}";
		}
		default:
			return str(p_value);
	}
}

// The front end: listens on the loopback interface and speaks in packets.
class FrontEnd {
	net_test::RawSocket listener{ SOCK_STREAM };
	int conn = -1;

public:
	FrontEnd() { listener.listen_tcp(); }
	~FrontEnd() { close_connection(); }

	int port() const { return listener.port(); }
	bool accept() {
		conn = listener.accept_one();
		return conn != -1;
	}
	void close_connection() {
		if (conn != -1) {
			::close(conn);
			conn = -1;
		}
	}

	void send(const Array &p_cmd) {
		int len = 0;
		ASSERT_EQ(encode_variant(p_cmd, nullptr, len, true), OK);
		std::vector<uint8_t> buf(len + 4);
		encode_uint32(len, buf.data());
		encode_variant(p_cmd, buf.data() + 4, len, true);
		ASSERT_TRUE(net_test::write_all(conn, buf.data(), buf.size()));
	}
	void send(std::initializer_list<Variant> p_cmd) {
		Array a;
		for (const Variant &v : p_cmd) {
			a.push_back(v);
		}
		send(a);
	}

	// The raw bytes that arrive within p_ms milliseconds of silence.
	std::string raw(int p_ms = 100) {
		std::string bytes;
		char c;
		while (net_test::read_exact(conn, &c, 1, p_ms)) {
			bytes += c;
		}
		return bytes;
	}

	// Every packet that arrives before p_ms milliseconds of silence.
	std::vector<Variant> packets(int p_ms = 100) {
		std::vector<Variant> out;
		uint8_t lbuf[4];
		while (net_test::read_exact(conn, lbuf, 4, p_ms)) {
			std::vector<uint8_t> payload(decode_uint32(lbuf));
			EXPECT_TRUE(net_test::read_exact(conn, payload.data(), payload.size()));
			Variant v;
			EXPECT_EQ(decode_variant(v, payload.data(), payload.size(), nullptr, false), OK);
			out.push_back(v);
		}
		return out;
	}

	// The messages that arrive, one line each: name(payload...). Errors
	// show their text, description, warning flag and stack, not the time
	// and place.
	Lines messages(int p_ms = 100) {
		std::vector<Variant> p = packets(p_ms);
		Lines out;
		size_t i = 0;
		while (i + 1 < p.size()) {
			std::string name = str(p[i]);
			int count = p[i + 1];
			std::string line = name + "(";
			for (int k = 0; k < count && i + 2 + k < p.size(); k++) {
				Variant v = p[i + 2 + k];
				if (name == "error" && k == 0) {
					Array d = v;
					line += str(d[7]) + "|" + str(d[8]) + "|" + describe(d[9]);
					continue;
				}
				line += (k ? ", " : "") + describe(v);
			}
			out.push_back(line + ")");
			i += 2 + count;
		}
		EXPECT_EQ(i, p.size()) << "a message was cut short";
		return out;
	}
};

// The game's side: settings, Engine, the TCP factory, a language and a
// debugger connected to a front end.

#endif // TESTS_DEBUGGER_FRONT_END_H
