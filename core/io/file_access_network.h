#ifndef FILE_ACCESS_NETWORK_H
#define FILE_ACCESS_NETWORK_H

// Reading a game's resources from a file server over TCP. One client per
// process owns the connection, a reader thread and the table of remote
// handles; each FileAccessNetwork fetches its file in fixed-size pages that
// the reader fills, requesting several pages ahead.
//
// Wire: little-endian integers; a string is a u32 byte count and UTF-8
// bytes. Requests start with the handle id and a command, replies with the
// id and a reply code. The password crosses the wire in clear because the
// server expects it so; it is never printed or kept.

#include "core/list.h"
#include "core/map.h"
#include "core/os/file_access.h"
#include "core/reference.h"

#include <atomic>

class FileAccessNetwork;
class Mutex;
class Semaphore;
class StreamPeerTCP;
class Thread;

class FileAccessNetworkClient {
	struct BlockRequest {
		int32_t id;
		uint64_t offset;
		int32_t size;
	};

	List<BlockRequest> block_requests;

	// Posted once for every request that expects a reply.
	Semaphore *sem = nullptr;
	Thread *thread = nullptr;
	std::atomic<bool> quit{ false };
	// Held while a request is sent and while a reply is read and handled;
	// also guards the table and the failure flag.
	Mutex *mutex = nullptr;
	Mutex *blockrequest_mutex = nullptr;
	Map<int, FileAccessNetwork *> accesses;
	Ref<StreamPeerTCP> client;
	int last_id = 0;
	// Set on the first send or receive error or protocol violation; every
	// request fails from then on.
	bool failed = false;
	// Set by the wire helpers when the stream fails.
	bool stream_error = false;

	Vector<uint8_t> block;

	static FileAccessNetworkClient *singleton;

	friend class FileAccessNetwork;

	static void _thread_func(void *p_user);
	void _thread_func();
	// Reads and handles one reply, mutex held; false when the connection
	// must be dropped.
	bool _read_reply();
	// The body of a data reply, handed to its handle when it still exists.
	bool _read_data_reply(int p_id);
	// Waits for the first bytes of a reply, giving up when told to quit.
	bool _wait_reply_start(uint8_t *r_bytes, int p_count);
	// Marks every handle failed, wakes every waiter and stops the reader.
	// Mutex held.
	void _fail_connection();
	// Reports a reply for no known handle.
	void _check_known_id(int id, bool &r_known) const;

	void put_32(uint32_t p_32);
	void put_64(uint64_t p_64);
	void put_string(const String &p_string);
	uint32_t get_32();
	uint64_t get_64();

	void lock_mutex();
	void unlock_mutex();

public:
	static FileAccessNetworkClient *get_singleton() { return singleton; }

	// Connects, sends the password and starts the reader. ERR_CANT_CONNECT
	// when the server cannot be reached, ERR_INVALID_PARAMETER when it
	// refuses the password.
	Error connect(const String &p_host, int p_port, const String &p_password = "");

	FileAccessNetworkClient();
	~FileAccessNetworkClient();
};

// A read-only remote file. Pages stay cached until the handle is closed.
class FileAccessNetwork : public FileAccess {
	struct Page {
		int activity = 0;
		bool queued = false;
		Vector<uint8_t> buffer;
	};

	int id;
	Semaphore *sem = nullptr;
	Semaphore *page_sem = nullptr;
	Mutex *buffer_mutex = nullptr;
	bool opened = false;
	uint64_t total_size = 0;
	mutable uint64_t pos = 0;
	mutable bool eof_flag = false;
	mutable int last_page = -1;
	mutable const uint8_t *last_page_buff = nullptr;

	int page_size;
	int read_ahead;
	int max_pages;

	mutable int waiting_on_page = -1;
	mutable Vector<Page> pages;
	// Set by the client when the connection is lost; guarded by buffer_mutex.
	bool failed = false;

	Error response = OK;
	uint64_t exists_modtime = 0;

	friend class FileAccessNetworkClient;

	void _queue_page(int p_page) const;
	// Makes p_page the last page, waiting for its bytes; false when the
	// connection was lost before they came.
	bool _load_page(int p_page) const;
	void _respond(uint64_t p_len, Error p_status);
	void _set_block(uint64_t p_offset, const Vector<uint8_t> &p_block);
	void _fail();
	// Sends a request with a path; false when the connection is gone.
	bool _send_request(uint32_t p_command, const String &p_path);
	// Wakes the reader and waits for this handle's reply; false when the
	// connection was lost instead.
	bool _wait_response();

public:
	// Requests, client to server.
	enum Request {
		REQUEST_OPEN = 0,
		REQUEST_READ_BLOCK = 1,
		REQUEST_CLOSE = 2,
		REQUEST_FILE_EXISTS = 3,
		REQUEST_MODIFIED_TIME = 4,
	};

	// Replies, server to client.
	enum Reply {
		REPLY_OPEN = 0,
		REPLY_DATA = 1,
		REPLY_FILE_EXISTS = 2,
		REPLY_MODIFIED_TIME = 3,
	};

	// Only READ: ERR_UNAVAILABLE for any other mode.
	virtual Error _open(const String &p_path, int p_mode_flags) override;
	virtual void close() override;
	virtual bool is_open() const override;

	virtual void seek(uint64_t p_position) override;
	virtual void seek_end(int64_t p_position = 0) override;
	virtual uint64_t get_position() const override;
	virtual uint64_t get_len() const override;
	virtual bool eof_reached() const override;

	// 0 when no byte is left.
	virtual uint8_t get_8() const override;
	virtual int get_buffer(uint8_t *p_dst, int p_length) const override;

	// ERR_FILE_EOF when the position is at the end.
	virtual Error get_error() const override;

	// Writing is not supported: both report and do nothing.
	virtual void flush() override;
	virtual void store_8(uint8_t p_dest) override;

	virtual bool file_exists(const String &p_path) override;
	virtual uint64_t _get_modified_time(const String &p_file) override;

	// Registers the network/remote_fs/ settings.
	static void configure();

	FileAccessNetwork();
	~FileAccessNetwork();
};

#endif // FILE_ACCESS_NETWORK_H
