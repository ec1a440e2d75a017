#include "core/io/file_access_network.h"

#include "drivers/unix/stream_peer_tcp_posix.h"

#include "drivers/unix/net_test_helpers.h"
#include "core/project_settings.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace net_test;

namespace {

std::string le32(uint32_t p_v) {
	std::string s(4, '\0');
	for (int i = 0; i < 4; i++) {
		s[i] = char((p_v >> (8 * i)) & 0xFF);
	}
	return s;
}

std::string le64(uint64_t p_v) {
	return le32(uint32_t(p_v)) + le32(uint32_t(p_v >> 32));
}

uint32_t u32(const std::string &p_s, size_t p_at = 0) {
	uint32_t v = 0;
	for (int i = 3; i >= 0; i--) {
		v = (v << 8) | uint8_t(p_s[p_at + i]);
	}
	return v;
}

std::string content(size_t p_size) {
	std::string s(p_size, '\0');
	for (size_t i = 0; i < p_size; i++) {
		s[i] = char((i * 31 + i / 65536 + 7) & 0xFF);
	}
	return s;
}

struct Request {
	uint32_t id = 0;
	uint32_t command = 0;
	std::string path;
	uint64_t offset = 0;
	uint32_t size = 0;
	std::string raw;
};

// The file server, on a thread: answers from a table of files, records
// every request, and misbehaves for a few special paths.
class FakeFileServer {
	RawSocket listener{ SOCK_STREAM };
	int conn = -1;
	std::thread thread;
	std::mutex lock;
	std::vector<Request> requests;
	std::string handshake;
	std::map<uint32_t, std::string> opened; // id -> path
	std::vector<std::string> held;
	std::atomic<bool> quit{ false };

	bool read(std::string &r_out, size_t p_count) {
		r_out.assign(p_count, '\0');
		if (p_count == 0) {
			return true;
		}
		while (!quit) {
			pollfd pfd = { conn, POLLIN, 0 };
			int ret = poll(&pfd, 1, 10);
			if (ret < 0) {
				return false;
			}
			if (ret > 0) {
				return read_exact(conn, &r_out[0], p_count);
			}
			release_held();
		}
		return false;
	}

	void send(const std::string &p_bytes) { write_all(conn, p_bytes.data(), p_bytes.size()); }

	void release_held() {
		if (!release) {
			return;
		}
		std::lock_guard<std::mutex> guard(lock);
		for (const std::string &r : held) {
			send(r);
		}
		held.clear();
	}

	bool read_request(Request &r) {
		std::string head;
		if (!read(head, 8)) {
			return false;
		}
		r.id = u32(head);
		r.command = u32(head, 4);
		r.raw = head;
		std::string rest;
		if (r.command == FileAccessNetwork::REQUEST_READ_BLOCK) {
			if (!read(rest, 12)) {
				return false;
			}
			r.offset = uint64_t(u32(rest)) | (uint64_t(u32(rest, 4)) << 32);
			r.size = u32(rest, 8);
			r.raw += rest;
		} else if (r.command != FileAccessNetwork::REQUEST_CLOSE) {
			if (!read(rest, 4) || !read(r.path, u32(rest))) {
				return false;
			}
			r.raw += rest + r.path;
		}
		return true;
	}

	std::string reply_open(const Request &r) {
		if (r.path == "res://badcode") {
			return le32(r.id) + le32(9);
		}
		if (r.path == "res://wrongid") {
			return le32(r.id + 100) + le32(0) + le32(0) + le64(5);
		}
		if (r.path == "res://bigcount") {
			opened[r.id] = r.path;
			return le32(r.id) + le32(0) + le32(0) + le64(100);
		}
		auto it = files.find(r.path);
		if (it == files.end()) {
			return le32(r.id) + le32(0) + le32(ERR_FILE_NOT_FOUND);
		}
		opened[r.id] = r.path;
		return le32(r.id) + le32(0) + le32(0) + le64(it->second.size());
	}

	std::string reply_data(const Request &r) {
		if (opened[r.id] == "res://bigcount") {
			return le32(r.id) + le32(1) + le64(r.offset) + le32(65537) + std::string(65537, 'x');
		}
		const std::string &file = files[opened[r.id]];
		std::string bytes = r.offset < file.size() ? file.substr(r.offset, r.size) : "";
		return le32(r.id) + le32(1) + le64(r.offset) + le32(bytes.size()) + bytes;
	}

	void serve() {
		std::string len;
		if (!read(len, 4) || !read(handshake, u32(len))) {
			return;
		}
		handshake = len + handshake;
		send(le32(handshake_answer));

		Request r;
		while (read_request(r)) {
			std::lock_guard<std::mutex> guard(lock);
			requests.push_back(r);
			std::string reply;
			switch (r.command) {
				case FileAccessNetwork::REQUEST_OPEN:
					if (r.path == "res://drop") {
						return;
					}
					reply = reply_open(r);
					break;
				case FileAccessNetwork::REQUEST_READ_BLOCK:
					reply = reply_data(r);
					if (hold_data && r.offset != 0) {
						held.push_back(reply);
						reply.clear();
					}
					break;
				case FileAccessNetwork::REQUEST_FILE_EXISTS:
					reply = le32(r.id) + le32(2) + le32(files.count(r.path) ? 1 : 0);
					break;
				case FileAccessNetwork::REQUEST_MODIFIED_TIME:
					reply = le32(r.id) + le32(3) + le64(1234567);
					break;
				default:
					break;
			}
			send(reply);
		}
	}

	void run() {
		for (int i = 0; i < 500 && conn == -1 && !quit; i++) {
			conn = listener.accept_one(10);
		}
		if (conn == -1) {
			return;
		}
		serve();
		::close(conn);
	}

public:
	std::map<std::string, std::string> files;
	uint32_t handshake_answer = 0;
	// Data replies beyond the first page wait until released.
	std::atomic<bool> hold_data{ false };
	std::atomic<bool> release{ false };

	int port() const { return listener.port(); }
	void start() {
		listener.listen_tcp();
		thread = std::thread([this]() { run(); });
	}

	std::vector<Request> get_requests() {
		std::lock_guard<std::mutex> guard(lock);
		return requests;
	}
	std::vector<Request> block_requests() {
		std::vector<Request> out;
		for (const Request &r : get_requests()) {
			if (r.command == FileAccessNetwork::REQUEST_READ_BLOCK) {
				out.push_back(r);
			}
		}
		return out;
	}
	std::string get_handshake() {
		std::lock_guard<std::mutex> guard(lock);
		return handshake;
	}

	~FakeFileServer() {
		quit = true;
		if (thread.joinable()) {
			thread.join();
		}
	}
};

class FileAccessNetworkTest : public testing::Test {
protected:
	FakeFileServer server;
	FileAccessNetworkClient *client = nullptr;

	void SetUp() override {
		StreamPeerTCPPosix::make_default();
		server.files["res://a"] = "hello";
		server.files["res://b"] = "second file";
		server.files["res://big"] = content(1 << 20);
		server.files["res://two_pages"] = content(2 * 65536);
		server.files["res://empty"] = "";
		server.start();
		client = memnew(FileAccessNetworkClient);
	}
	void TearDown() override {
		if (client) {
			memdelete(client);
		}
	}

	Error connect(const String &p_password = "") { return client->connect("127.0.0.1", server.port(), p_password); }

	// A handle opened for reading; the test deletes it.
	FileAccessNetwork *open(const String &p_path, Error *r_err = nullptr) {
		FileAccessNetwork *f = memnew(FileAccessNetwork);
		Error err = f->_open(p_path, FileAccess::READ);
		if (r_err) {
			*r_err = err;
		}
		return f;
	}
};

} // namespace

TEST_F(FileAccessNetworkTest, HandshakeSendsPasswordAsString) {
	ASSERT_EQ(connect("pw"), OK);
	EXPECT_EQ(server.get_handshake(), std::string("\x02\x00\x00\x00pw", 6));
}

TEST_F(FileAccessNetworkTest, RefusedPasswordIsInvalidParameter) {
	server.handshake_answer = 1;
	EXPECT_EQ(connect("wrong"), ERR_INVALID_PARAMETER);
}

TEST_F(FileAccessNetworkTest, RefusedPortIsCantConnect) {
	EXPECT_EQ(client->connect("127.0.0.1", free_port(SOCK_STREAM), ""), ERR_CANT_CONNECT);
}

TEST_F(FileAccessNetworkTest, OpenSendsIdCommandAndPathThenReads) {
	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://a", &err);
	ASSERT_EQ(err, OK);
	std::vector<Request> requests = server.get_requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].raw, le32(requests[0].id) + le32(0) + le32(7) + "res://a");

	EXPECT_TRUE(f->is_open());
	EXPECT_EQ(f->get_len(), 5u);
	EXPECT_EQ(f->get_error(), OK);
	uint8_t buf[16];
	EXPECT_EQ(f->get_buffer(buf, 16), 5);
	EXPECT_EQ(std::string((const char *)buf, 5), "hello");
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, OpenForWritingSendsNothing) {
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = memnew(FileAccessNetwork);
	{
		ErrorCapture capture;
		EXPECT_EQ(f->_open("res://a", FileAccess::WRITE), ERR_UNAVAILABLE);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_mode_flags != READ ' is true. returned: ERR_UNAVAILABLE" }));
	}
	EXPECT_TRUE(f->file_exists("res://a"));
	std::vector<Request> requests = server.get_requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0].command, (uint32_t)FileAccessNetwork::REQUEST_FILE_EXISTS);
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, ServerStatusFailsTheOpen) {
	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://missing", &err);
	EXPECT_EQ(err, ERR_FILE_NOT_FOUND);
	EXPECT_FALSE(f->is_open());
	ErrorCapture capture;
	EXPECT_EQ(f->get_len(), 0u);
	EXPECT_EQ(f->get_position(), 0u);
	EXPECT_FALSE(f->eof_reached());
	f->seek(1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !opened ' is true. returned: 0",
									   "Condition ' !opened ' is true. returned: 0",
									   "Condition ' !opened ' is true. returned: false",
									   "Condition ' !opened ' is true.",
							   }));
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, ReadAheadRequestsFourPagesThenOneMore) {
	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://big", &err);
	ASSERT_EQ(err, OK);
	const std::string expected = content(1 << 20);
	EXPECT_EQ(f->get_8(), uint8_t(expected[0]));

	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() >= 4; }));
	std::vector<Request> blocks = server.block_requests();
	ASSERT_EQ(blocks.size(), 4u);
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(blocks[i].offset, uint64_t(i) * 65536);
		EXPECT_EQ(blocks[i].size, 65536u);
		EXPECT_EQ(blocks[i].id, server.get_requests()[0].id);
	}

	f->seek(65536);
	EXPECT_EQ(f->get_8(), uint8_t(expected[65536]));
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() >= 5; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	blocks = server.block_requests();
	ASSERT_EQ(blocks.size(), 5u);
	EXPECT_EQ(blocks[4].offset, 262144u);

	// The whole file, read across every page.
	std::string all(expected.size(), '\0');
	f->seek(0);
	EXPECT_EQ(f->get_buffer((uint8_t *)&all[0], all.size()), (int)all.size());
	EXPECT_TRUE(all == expected);
	EXPECT_EQ(server.block_requests().size(), 16u);
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, PagingComesFromTheSettings) {
	ProjectSettings *settings = memnew(ProjectSettings);
	FileAccessNetwork::configure();
	EXPECT_EQ(int(settings->get("network/remote_fs/page_size")), 65536);
	EXPECT_EQ(int(settings->get("network/remote_fs/page_read_ahead")), 4);
	EXPECT_EQ(int(settings->get("network/remote_fs/max_pages")), 20);
	settings->set_setting("network/remote_fs/page_size", 16384);
	settings->set_setting("network/remote_fs/page_read_ahead", 2);

	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://big", &err);
	ASSERT_EQ(err, OK);
	f->get_8();
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() >= 2; }));
	std::this_thread::sleep_for(std::chrono::milliseconds(20));
	std::vector<Request> blocks = server.block_requests();
	ASSERT_EQ(blocks.size(), 2u);
	EXPECT_EQ(blocks[1].offset, 16384u);
	EXPECT_EQ(blocks[1].size, 16384u);
	memdelete(f);

	// A page size of 0 would divide by zero: the default stands instead.
	settings->set_setting("network/remote_fs/page_size", 0);
	f = open("res://big", &err);
	ASSERT_EQ(err, OK);
	f->get_8();
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() >= 4; }));
	EXPECT_EQ(server.block_requests()[2].size, 65536u);
	memdelete(f);
	memdelete(settings);
}

TEST_F(FileAccessNetworkTest, FileOfWholePagesReadsCompletely) {
	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://two_pages", &err);
	ASSERT_EQ(err, OK);
	std::string all(2 * 65536, '\0');
	EXPECT_EQ(f->get_buffer((uint8_t *)&all[0], all.size()), (int)all.size());
	EXPECT_TRUE(all == content(2 * 65536));
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 0);
	EXPECT_TRUE(f->eof_reached());
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, EmptyFileGivesNoBytesAndEof) {
	ASSERT_EQ(connect(), OK);
	Error err;
	FileAccessNetwork *f = open("res://empty", &err);
	ASSERT_EQ(err, OK);
	EXPECT_EQ(f->get_len(), 0u);
	uint8_t buf[8];
	EXPECT_EQ(f->get_buffer(buf, 8), 0);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(f->get_error(), ERR_FILE_EOF);
	EXPECT_TRUE(server.block_requests().empty());
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, SeekStopsAtTheEnd) {
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = open("res://b");
	f->seek(100);
	EXPECT_EQ(f->get_position(), 11u);
	EXPECT_TRUE(f->eof_reached());
	f->seek(1);
	EXPECT_FALSE(f->eof_reached());
	EXPECT_EQ(f->get_8(), 'e');
	f->seek_end(-4);
	EXPECT_EQ(f->get_8(), 'f');
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, ReopenKeepsTheIdAndLiveHandlesNeverShareOne) {
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = open("res://a");
	FileAccessNetwork *g = open("res://b");
	uint8_t buf[16];
	EXPECT_EQ(f->get_buffer(buf, 5), 5);
	f->close();
	EXPECT_FALSE(f->is_open());
	EXPECT_EQ(f->_open("res://b", FileAccess::READ), OK);
	EXPECT_EQ(f->get_buffer(buf, 16), 11);
	EXPECT_EQ(std::string((const char *)buf, 11), "second file");

	std::vector<Request> r = server.get_requests();
	ASSERT_EQ(r.size(), 6u);
	EXPECT_EQ(r[0].path, "res://a");
	EXPECT_EQ(r[1].path, "res://b");
	EXPECT_NE(r[0].id, r[1].id);
	EXPECT_EQ(r[2].command, (uint32_t)FileAccessNetwork::REQUEST_READ_BLOCK);
	EXPECT_EQ(r[3].command, (uint32_t)FileAccessNetwork::REQUEST_CLOSE);
	EXPECT_EQ(r[3].raw, le32(r[0].id) + le32(2));
	EXPECT_EQ(r[4].path, "res://b");
	EXPECT_EQ(r[4].id, r[0].id);
	EXPECT_EQ(r[5].id, r[0].id);
	memdelete(f);
	memdelete(g);
}

TEST_F(FileAccessNetworkTest, ExistsAndModifiedTime) {
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = memnew(FileAccessNetwork);
	EXPECT_TRUE(f->file_exists("res://a"));
	EXPECT_FALSE(f->file_exists("res://nothing"));
	EXPECT_EQ(f->_get_modified_time("res://a"), 1234567u);
	ErrorCapture capture;
	f->store_8(1);
	f->flush();
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Method/Function Failed.", "Method/Function Failed." }));
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, DataReplyForDestroyedHandleIsDropped) {
	server.hold_data = true;
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = open("res://big");
	f->get_8();
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() == 4; }));
	ErrorCapture capture;
	// The reader holds the lock while it waits for a reply, so the handle
	// goes away between two of the held replies.
	std::thread destroy([&]() { memdelete(f); });
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	server.release = true;
	destroy.join();

	// Every reply was read: the next request gets its own answer.
	FileAccessNetwork *g = memnew(FileAccessNetwork);
	EXPECT_TRUE(g->file_exists("res://a"));
	EXPECT_TRUE(capture.empty());
	memdelete(g);
}

TEST_F(FileAccessNetworkTest, ShutdownDoesNotWaitForAMissingReply) {
	server.hold_data = true;
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = open("res://big");
	f->get_8();
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() == 4; }));
	// The reader now waits for a reply that never comes.
	auto start = std::chrono::steady_clock::now();
	memdelete(client);
	client = nullptr;
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
	memdelete(f);
}

TEST_F(FileAccessNetworkTest, LostConnectionFailsRequestsAndEndsReadsAtTheCache) {
	ASSERT_EQ(connect(), OK);
	FileAccessNetwork *f = open("res://big");
	f->get_8();
	ASSERT_TRUE(wait_until([&]() { return server.block_requests().size() == 4; }));

	Error err;
	FileAccessNetwork *g = open("res://drop", &err);
	EXPECT_EQ(err, ERR_CONNECTION_ERROR);
	EXPECT_FALSE(g->file_exists("res://a"));
	EXPECT_EQ(g->_open("res://a", FileAccess::READ), ERR_CONNECTION_ERROR);

	// Pages 0-3 came before the server went away; page 4 never will.
	f->seek(4 * 65536 - 6);
	uint8_t buf[100];
	EXPECT_EQ(f->get_buffer(buf, 100), 6);
	EXPECT_TRUE(f->eof_reached());
	EXPECT_EQ(std::string((const char *)buf, 6), content(1 << 20).substr(4 * 65536 - 6, 6));
	memdelete(g);
	memdelete(f);
}

TEST(FileAccessNetwork, ProtocolViolationsDropTheConnection) {
	struct Case {
		const char *path;
		bool opens;
		std::vector<std::string> errors;
	};
	const Case cases[] = {
		{ "res://badcode", false, {} },
		{ "res://wrongid", false, { "Condition ' !accesses.has(id) ' is true." } },
		{ "res://bigcount", true, {} },
	};
	StreamPeerTCPPosix::make_default();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		FakeFileServer server;
		server.files["res://a"] = "a";
		server.start();
		FileAccessNetworkClient *client = memnew(FileAccessNetworkClient);
		ASSERT_EQ(client->connect("127.0.0.1", server.port(), ""), OK);
		FileAccessNetwork *f = memnew(FileAccessNetwork);
		{
			ErrorCapture capture;
			Error err = f->_open(c.path, FileAccess::READ);
			EXPECT_EQ(err, c.opens ? OK : ERR_CONNECTION_ERROR);
			if (c.opens) {
				// A data block larger than a page: the read ends at once.
				EXPECT_EQ(f->get_8(), 0);
				EXPECT_TRUE(f->eof_reached());
			}
			EXPECT_EQ(capture.texts(), c.errors);
		}
		EXPECT_FALSE(f->file_exists("res://a"));
		memdelete(f);
		memdelete(client);
	}
}
