#include "core/io/file_access_network.h"

#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/io/stream_peer_tcp.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/project_settings.h"

#include <climits>
#include <cstring>

// Defaults of the "network/remote_fs/page_size", "page_read_ahead" and
// "max_pages" settings.
static const int DEFAULT_PAGE_SIZE = 65536;
static const int DEFAULT_PAGE_READ_AHEAD = 4;
static const int DEFAULT_MAX_PAGES = 20;

// --- Client ---

FileAccessNetworkClient *FileAccessNetworkClient::singleton = nullptr;

void FileAccessNetworkClient::lock_mutex() {
	mutex->lock();
}

void FileAccessNetworkClient::unlock_mutex() {
	mutex->unlock();
}

void FileAccessNetworkClient::put_32(uint32_t p_32) {
	uint8_t buf[4];
	encode_uint32(p_32, buf);
	if (client->put_data(buf, 4) != OK) {
		stream_error = true;
	}
}

void FileAccessNetworkClient::put_64(uint64_t p_64) {
	uint8_t buf[8];
	encode_uint64(p_64, buf);
	if (client->put_data(buf, 8) != OK) {
		stream_error = true;
	}
}

void FileAccessNetworkClient::put_string(const String &p_string) {
	CharString cs = p_string.utf8();
	put_32(cs.length());
	if (cs.length() > 0 && client->put_data((const uint8_t *)cs.get_data(), cs.length()) != OK) {
		stream_error = true;
	}
}

uint32_t FileAccessNetworkClient::get_32() {
	uint8_t buf[4] = {};
	if (client->get_data(buf, 4) != OK) {
		stream_error = true;
		return 0;
	}
	return decode_uint32(buf);
}

uint64_t FileAccessNetworkClient::get_64() {
	uint8_t buf[8] = {};
	if (client->get_data(buf, 8) != OK) {
		stream_error = true;
		return 0;
	}
	return decode_uint64(buf);
}

Error FileAccessNetworkClient::connect(const String &p_host, int p_port, const String &p_password) {
	ERR_FAIL_COND_V(client.is_null(), ERR_UNCONFIGURED);

	IP_Address ip;
	if (p_host.is_valid_ip_address()) {
		ip = IP_Address(p_host);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_host, IP::TYPE_ANY);
	}

	Error err = client->connect_to_host(ip, p_port);
	ERR_FAIL_COND_V(err, err);
	while (client->get_status() == StreamPeerTCP::STATUS_CONNECTING) {
		OS::get_singleton()->delay_usec(1000);
	}
	if (client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		return ERR_CANT_CONNECT;
	}

	put_string(p_password);
	uint32_t answer = get_32();
	if (stream_error) {
		client->disconnect_from_host();
		return ERR_CONNECTION_ERROR;
	}
	if (answer != 0) {
		return ERR_INVALID_PARAMETER;
	}

	thread = Thread::create(_thread_func, this);
	return OK;
}

void FileAccessNetworkClient::_thread_func(void *p_user) {
	static_cast<FileAccessNetworkClient *>(p_user)->_thread_func();
}

void FileAccessNetworkClient::_thread_func() {
	lock_mutex();
	client->set_no_delay(true);
	unlock_mutex();

	while (!quit) {
		if (sem->wait() != OK) {
			ERR_PRINT("sem->wait() failed");
		}
		if (quit) {
			break;
		}

		lock_mutex();
		if (failed) {
			unlock_mutex();
			break;
		}
		// Every pending block goes out before one reply is read.
		blockrequest_mutex->lock();
		while (block_requests.size()) {
			const BlockRequest &br = block_requests.front()->get();
			put_32(br.id);
			put_32(FileAccessNetwork::REQUEST_READ_BLOCK);
			put_64(br.offset);
			put_32(br.size);
			block_requests.erase(block_requests.front());
		}
		blockrequest_mutex->unlock();

		bool ok = !stream_error && _read_reply();
		if (!ok) {
			_fail_connection();
		}
		unlock_mutex();
		if (!ok) {
			break;
		}
	}
}

bool FileAccessNetworkClient::_wait_reply_start(uint8_t *r_bytes, int p_count) {
	// The stream blocks without a time limit, so wait for the first bytes in
	// short sleeps: shutdown must not hang on a server that says nothing.
	int got = 0;
	uint32_t delay = 50;
	while (got < p_count) {
		if (quit) {
			return false;
		}
		int received = 0;
		if (client->get_partial_data(r_bytes + got, p_count - got, received) != OK) {
			stream_error = true;
			return false;
		}
		got += received;
		if (received == 0) {
			OS::get_singleton()->delay_usec(delay);
			delay = MIN(delay * 2, 1000u);
		}
	}
	return true;
}

// The parameter is named as the report names it.
void FileAccessNetworkClient::_check_known_id(int id, bool &r_known) const {
	r_known = false;
	ERR_FAIL_COND(!accesses.has(id));
	r_known = true;
}

bool FileAccessNetworkClient::_read_data_reply(int p_id) {
	uint64_t offset = get_64();
	uint32_t count = get_32();
	// The count comes from the server: never more than one page.
	if (stream_error || count > (uint32_t)DEFAULT_PAGE_SIZE) {
		return false;
	}
	block.resize(count);
	if (count > 0 && client->get_data(block.ptrw(), count) != OK) {
		stream_error = true;
		return false;
	}
	// A handle destroyed meanwhile: the bytes are dropped.
	Map<int, FileAccessNetwork *>::Element *E = accesses.find(p_id);
	if (E) {
		E->get()->_set_block(offset, block);
	}
	return true;
}

bool FileAccessNetworkClient::_read_reply() {
	uint8_t head[8];
	if (!_wait_reply_start(head, 8)) {
		return false;
	}
	int id = (int)decode_uint32(head);
	uint32_t reply = decode_uint32(head + 4);

	if (reply != FileAccessNetwork::REPLY_DATA) {
		bool known;
		_check_known_id(id, known);
		if (!known) {
			return false;
		}
	}

	switch (reply) {
		case FileAccessNetwork::REPLY_OPEN: {
			uint32_t status = get_32();
			uint64_t len = status == 0 ? get_64() : 0;
			if (stream_error) {
				return false;
			}
			// A code we do not know still fails the open.
			Error err = status == 0 ? OK : (status <= ERR_BUG ? (Error)status : FAILED);
			FileAccessNetwork *fa = accesses[id];
			fa->_respond(len, err);
			fa->sem->post();
		} break;
		case FileAccessNetwork::REPLY_DATA:
			return _read_data_reply(id);
		case FileAccessNetwork::REPLY_FILE_EXISTS: {
			uint32_t exists = get_32();
			if (stream_error) {
				return false;
			}
			FileAccessNetwork *fa = accesses[id];
			fa->exists_modtime = exists != 0 ? 1 : 0;
			fa->sem->post();
		} break;
		case FileAccessNetwork::REPLY_MODIFIED_TIME: {
			uint64_t time = get_64();
			if (stream_error) {
				return false;
			}
			FileAccessNetwork *fa = accesses[id];
			fa->exists_modtime = time;
			fa->sem->post();
		} break;
		default:
			return false;
	}
	return true;
}

void FileAccessNetworkClient::_fail_connection() {
	failed = true;
	for (Map<int, FileAccessNetwork *>::Element *E = accesses.front(); E; E = E->next()) {
		E->get()->_fail();
	}
	client->disconnect_from_host();
	// The reader may wait for a wake-up; it sees the flag and ends.
	sem->post();
}

FileAccessNetworkClient::FileAccessNetworkClient() {
	singleton = this;
	client = StreamPeerTCP::create_ref();
	sem = Semaphore::create();
	mutex = Mutex::create(true);
	blockrequest_mutex = Mutex::create(true);
}

FileAccessNetworkClient::~FileAccessNetworkClient() {
	if (thread) {
		quit = true;
		sem->post();
		Thread::wait_to_finish(thread);
		memdelete(thread);
	}
	memdelete(blockrequest_mutex);
	memdelete(mutex);
	memdelete(sem);
	if (singleton == this) {
		singleton = nullptr;
	}
}

// --- Remote file ---

void FileAccessNetwork::_fail() {
	buffer_mutex->lock();
	failed = true;
	if (waiting_on_page != -1) {
		waiting_on_page = -1;
		page_sem->post();
	}
	buffer_mutex->unlock();
	response = ERR_CONNECTION_ERROR;
	sem->post();
}

void FileAccessNetwork::_respond(uint64_t p_len, Error p_status) {
	if (p_status != OK) {
		response = p_status;
		return;
	}
	uint64_t page_count = p_len / page_size + (p_len % page_size ? 1 : 0);
	if (page_count > INT_MAX) {
		response = ERR_INVALID_DATA;
		return;
	}
	buffer_mutex->lock();
	Error err = pages.resize((int)page_count);
	if (err == OK) {
		opened = true;
		total_size = p_len;
	}
	buffer_mutex->unlock();
	response = err == OK ? OK : ERR_OUT_OF_MEMORY;
}

void FileAccessNetwork::_set_block(uint64_t p_offset, const Vector<uint8_t> &p_block) {
	int64_t page = p_offset / page_size;
	ERR_FAIL_INDEX(page, pages.size());
	if (page < pages.size() - 1) {
		ERR_FAIL_COND(p_block.size() != page_size);
	} else {
		uint64_t last_page_size = total_size - uint64_t(page) * page_size;
		ERR_FAIL_COND((uint64_t)p_block.size() != last_page_size);
	}

	buffer_mutex->lock();
	// A page already read from keeps its bytes: readers hold a pointer to them.
	if (pages[page].buffer.empty()) {
		pages[page].buffer = p_block;
	}
	pages[page].queued = false;
	if (waiting_on_page == page) {
		waiting_on_page = -1;
		page_sem->post();
	}
	buffer_mutex->unlock();
}

void FileAccessNetwork::_queue_page(int p_page) const {
	if (p_page >= pages.size()) {
		return;
	}
	if (!pages[p_page].buffer.empty() || pages[p_page].queued) {
		return;
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	nc->blockrequest_mutex->lock();
	FileAccessNetworkClient::BlockRequest br;
	br.id = id;
	br.offset = uint64_t(p_page) * page_size;
	br.size = page_size;
	nc->block_requests.push_back(br);
	pages[p_page].queued = true;
	nc->blockrequest_mutex->unlock();
	nc->sem->post();
}

bool FileAccessNetwork::_send_request(uint32_t p_command, const String &p_path) {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (!nc) {
		return false;
	}
	nc->lock_mutex();
	if (nc->failed) {
		nc->unlock_mutex();
		return false;
	}
	nc->put_32(id);
	nc->accesses[id] = this;
	nc->put_32(p_command);
	nc->put_string(p_path);
	bool sent = !nc->stream_error;
	if (!sent) {
		nc->_fail_connection();
	}
	nc->unlock_mutex();
	return sent;
}

bool FileAccessNetwork::_wait_response() {
	FileAccessNetworkClient::singleton->sem->post();
	sem->wait();
	buffer_mutex->lock();
	bool ok = !failed;
	buffer_mutex->unlock();
	return ok;
}

Error FileAccessNetwork::_open(const String &p_path, int p_mode_flags) {
	ERR_FAIL_COND_V(p_mode_flags != READ, ERR_UNAVAILABLE);
	if (opened) {
		close();
	}
	pos = 0;
	eof_flag = false;
	last_page = -1;
	last_page_buff = nullptr;
	if (!_send_request(REQUEST_OPEN, p_path) || !_wait_response()) {
		return ERR_CONNECTION_ERROR;
	}
	return response;
}

void FileAccessNetwork::close() {
	if (!opened) {
		return;
	}
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (nc) {
		nc->lock_mutex();
		if (!nc->failed) {
			nc->put_32(id);
			nc->put_32(REQUEST_CLOSE);
			if (nc->stream_error) {
				nc->_fail_connection();
			}
		}
		nc->unlock_mutex();
	}

	buffer_mutex->lock();
	pages.clear();
	opened = false;
	// Nothing of the old file stays readable through the handle.
	total_size = 0;
	pos = 0;
	last_page = -1;
	last_page_buff = nullptr;
	buffer_mutex->unlock();
}

bool FileAccessNetwork::is_open() const {
	return opened;
}

void FileAccessNetwork::seek(uint64_t p_position) {
	ERR_FAIL_COND(!opened);
	eof_flag = p_position > total_size;
	pos = MIN(p_position, total_size);
}

void FileAccessNetwork::seek_end(int64_t p_position) {
	seek(total_size + p_position);
}

uint64_t FileAccessNetwork::get_position() const {
	ERR_FAIL_COND_V(!opened, 0);
	return pos;
}

uint64_t FileAccessNetwork::get_len() const {
	ERR_FAIL_COND_V(!opened, 0);
	return total_size;
}

bool FileAccessNetwork::eof_reached() const {
	ERR_FAIL_COND_V(!opened, false);
	return eof_flag;
}

uint8_t FileAccessNetwork::get_8() const {
	uint8_t v = 0;
	if (get_buffer(&v, 1) != 1) {
		return 0;
	}
	return v;
}

bool FileAccessNetwork::_load_page(int p_page) const {
	buffer_mutex->lock();
	bool has_bytes = !pages[p_page].buffer.empty();
	if (!has_bytes && !failed) {
		waiting_on_page = p_page;
	}
	if (!failed) {
		for (int i = 0; i < read_ahead; i++) {
			_queue_page(p_page + i);
		}
	}
	if (!has_bytes && !failed) {
		buffer_mutex->unlock();
		page_sem->wait();
		buffer_mutex->lock();
		has_bytes = !pages[p_page].buffer.empty();
	}
	if (has_bytes) {
		last_page = p_page;
		last_page_buff = pages[p_page].buffer.ptr();
	}
	buffer_mutex->unlock();
	return has_bytes;
}

int FileAccessNetwork::get_buffer(uint8_t *p_dst, int p_length) const {
	if (p_length <= 0) {
		return 0;
	}
	if (pos + p_length > total_size) {
		eof_flag = true;
		p_length = total_size - pos;
	}

	int copied = 0;
	while (copied < p_length) {
		int page = pos / page_size;
		// Reads inside the last page used take no lock.
		if (page != last_page && !_load_page(page)) {
			// The connection is gone: what was cached is all there is.
			eof_flag = true;
			return copied;
		}
		uint64_t in_page = pos - uint64_t(page) * page_size;
		int chunk = (int)MIN((uint64_t)(p_length - copied), page_size - in_page);
		memcpy(p_dst + copied, last_page_buff + in_page, chunk);
		copied += chunk;
		pos += chunk;
	}
	return copied;
}

Error FileAccessNetwork::get_error() const {
	return pos == total_size ? ERR_FILE_EOF : OK;
}

void FileAccessNetwork::flush() {
	ERR_FAIL();
}

void FileAccessNetwork::store_8(uint8_t p_dest) {
	ERR_FAIL();
}

bool FileAccessNetwork::file_exists(const String &p_path) {
	if (!_send_request(REQUEST_FILE_EXISTS, p_path) || !_wait_response()) {
		return false;
	}
	return exists_modtime != 0;
}

uint64_t FileAccessNetwork::_get_modified_time(const String &p_file) {
	if (!_send_request(REQUEST_MODIFIED_TIME, p_file) || !_wait_response()) {
		return 0;
	}
	return exists_modtime;
}

void FileAccessNetwork::configure() {
	GLOBAL_DEF("network/remote_fs/page_size", DEFAULT_PAGE_SIZE);
	GLOBAL_DEF("network/remote_fs/page_read_ahead", DEFAULT_PAGE_READ_AHEAD);
	GLOBAL_DEF("network/remote_fs/max_pages", DEFAULT_MAX_PAGES);
}

// Reads one remote-fs setting; the default when no settings store or setting exists.
static int _remote_fs_setting(const char *p_name, int p_default) {
	ProjectSettings *ps = ProjectSettings::get_singleton();
	if (!ps || !ps->has_setting(p_name)) {
		return p_default;
	}
	// A page size of 0 would divide by zero on every read.
	int value = ps->get(p_name);
	return value > 0 ? value : p_default;
}

FileAccessNetwork::FileAccessNetwork() {
	sem = Semaphore::create();
	page_sem = Semaphore::create();
	buffer_mutex = Mutex::create(true);
	page_size = _remote_fs_setting("network/remote_fs/page_size", DEFAULT_PAGE_SIZE);
	read_ahead = _remote_fs_setting("network/remote_fs/page_read_ahead", DEFAULT_PAGE_READ_AHEAD);
	max_pages = _remote_fs_setting("network/remote_fs/max_pages", DEFAULT_MAX_PAGES);

	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (!nc) {
		id = -1;
		failed = true;
		return;
	}
	nc->lock_mutex();
	id = nc->last_id++;
	nc->accesses[id] = this;
	nc->unlock_mutex();
}

FileAccessNetwork::~FileAccessNetwork() {
	FileAccessNetworkClient *nc = FileAccessNetworkClient::singleton;
	if (!nc || id == -1) {
		close();
	} else {
		// One hold of the (recursive) lock: no reply reaches the handle
		// between its close and its removal.
		nc->lock_mutex();
		close();
		nc->accesses.erase(id);
		nc->unlock_mutex();
	}
	memdelete(sem);
	memdelete(page_sem);
	memdelete(buffer_mutex);
}
