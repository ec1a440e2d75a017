#include "core/os/file_access.h"

#include "core/io/file_access_pack.h"
#include "core/md5.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/sha256.h"

#include <cstring>

FileAccess::CreateFunc FileAccess::create_func[ACCESS_MAX] = { nullptr, nullptr, nullptr };
FileAccess::FileCloseFailNotify FileAccess::close_fail_notify = nullptr;
bool FileAccess::backup_save = false;

// --- Creation and opening ---

FileAccess *FileAccess::create(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	// The platform fills every slot before the first file is opened; an empty
	// one yields no handle so that open fails instead of calling through null.
	if (!create_func[p_access]) {
		return nullptr;
	}
	FileAccess *ret = create_func[p_access]();
	if (ret) {
		ret->_set_access_type(p_access);
	}
	return ret;
}

FileAccess *FileAccess::create_for_path(const String &p_path) {
	if (p_path.begins_with("res://")) {
		return create(ACCESS_RESOURCES);
	}
	if (p_path.begins_with("user://")) {
		return create(ACCESS_USERDATA);
	}
	return create(ACCESS_FILESYSTEM);
}

FileAccess::CreateFunc FileAccess::get_create_func(AccessType p_access) {
	ERR_FAIL_INDEX_V(p_access, ACCESS_MAX, nullptr);
	return create_func[p_access];
}

FileAccess *FileAccess::open(const String &p_path, int p_mode_flags, Error *r_error) {
	// Reads look in the loaded packs first, by the path exactly as given, so
	// a packed file hides a host file of the same path; writes go to the host.
	PackedData *packs = PackedData::get_singleton();
	if (!(p_mode_flags & WRITE) && packs && !packs->is_disabled()) {
		FileAccess *packed = packs->open_entry(p_path);
		if (packed) {
			if (r_error) {
				*r_error = OK;
			}
			return packed;
		}
	}

	FileAccess *ret = create_for_path(p_path);
	if (!ret) {
		if (r_error) {
			*r_error = ERR_UNAVAILABLE;
		}
		return nullptr;
	}
	Error err = ret->_open(p_path, p_mode_flags);
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		memdelete(ret);
		return nullptr;
	}
	return ret;
}

bool FileAccess::exists(const String &p_name) {
	// Erased entries and a disabled table still count: the name is known.
	PackedData *packs = PackedData::get_singleton();
	if (packs && packs->has_entry(p_name)) {
		return true;
	}
	FileAccess *f = open(p_name, READ);
	if (!f) {
		return false;
	}
	memdelete(f);
	return true;
}

uint64_t FileAccess::get_modified_time(const String &p_file) {
	PackedData *packs = PackedData::get_singleton();
	if (packs && !packs->is_disabled() && packs->has_entry(p_file)) {
		return 0;
	}
	FileAccess *fa = create_for_path(p_file);
	ERR_FAIL_COND_V(!fa, 0);
	uint64_t mt = fa->_get_modified_time(p_file);
	memdelete(fa);
	return mt;
}

void FileAccess::_set_access_type(AccessType p_access) {
	access_type = p_access;
}

Error FileAccess::reopen(const String &p_path, int p_mode_flags) {
	return _open(p_path, p_mode_flags);
}

String FileAccess::fix_path(const String &p_path) const {
	String r_path = p_path.replace("\\", "/");
	switch (access_type) {
		case ACCESS_RESOURCES: {
			ProjectSettings *ps = ProjectSettings::get_singleton();
			if (!ps || !r_path.begins_with("res://")) {
				break;
			}
			String resource_path = ps->get_resource_path();
			// "res:/" keeps the second slash as the separator after the root.
			if (resource_path != "") {
				return r_path.replace("res:/", resource_path);
			}
			return r_path.replace("res://", "");
		}
		case ACCESS_USERDATA: {
			if (!r_path.begins_with("user://")) {
				break;
			}
			String data_dir = OS::get_singleton()->get_user_data_dir();
			if (data_dir != "") {
				return r_path.replace("user:/", data_dir);
			}
			return r_path.replace("user://", "");
		}
		default:
			break;
	}
	return r_path;
}

// --- Typed reading ---

// Each wider value is two halves of the next smaller width, the first half
// read first; endian_swap makes the first half the high one at every level.

uint16_t FileAccess::get_16() const {
	uint8_t a = get_8();
	uint8_t b = get_8();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint16_t(b) << 8) | a;
}

uint32_t FileAccess::get_32() const {
	uint16_t a = get_16();
	uint16_t b = get_16();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint32_t(b) << 16) | a;
}

uint64_t FileAccess::get_64() const {
	uint32_t a = get_32();
	uint32_t b = get_32();
	if (endian_swap) {
		SWAP(a, b);
	}
	return (uint64_t(b) << 32) | a;
}

float FileAccess::get_float() const {
	uint32_t bits = get_32();
	float f;
	memcpy(&f, &bits, sizeof(f));
	return f;
}

double FileAccess::get_double() const {
	uint64_t bits = get_64();
	double d;
	memcpy(&d, &bits, sizeof(d));
	return d;
}

real_t FileAccess::get_real() const {
	if (real_is_double) {
		return get_double();
	}
	return get_float();
}

int FileAccess::get_buffer(uint8_t *p_dst, int p_length) const {
	int i = 0;
	for (; i < p_length && !eof_reached(); i++) {
		p_dst[i] = get_8();
	}
	return i;
}

// --- Typed writing ---

void FileAccess::store_16(uint16_t p_dest) {
	uint8_t a = p_dest & 0xFF;
	uint8_t b = p_dest >> 8;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_8(a);
	store_8(b);
}

void FileAccess::store_32(uint32_t p_dest) {
	uint16_t a = p_dest & 0xFFFF;
	uint16_t b = p_dest >> 16;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_16(a);
	store_16(b);
}

void FileAccess::store_64(uint64_t p_dest) {
	uint32_t a = p_dest & 0xFFFFFFFF;
	uint32_t b = p_dest >> 32;
	if (endian_swap) {
		SWAP(a, b);
	}
	store_32(a);
	store_32(b);
}

void FileAccess::store_float(float p_dest) {
	uint32_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_32(bits);
}

void FileAccess::store_double(double p_dest) {
	uint64_t bits;
	memcpy(&bits, &p_dest, sizeof(bits));
	store_64(bits);
}

void FileAccess::store_real(real_t p_real) {
	store_float(p_real);
}

void FileAccess::store_buffer(const uint8_t *p_src, int p_length) {
	for (int i = 0; i < p_length; i++) {
		store_8(p_src[i]);
	}
}

void FileAccess::store_string(const String &p_string) {
	if (p_string.length() == 0) {
		return;
	}
	CharString cs = p_string.utf8();
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

void FileAccess::store_line(const String &p_line) {
	store_string(p_line);
	store_8('\n');
}

void FileAccess::store_pascal_string(const String &p_string) {
	CharString cs = p_string.utf8();
	store_32(cs.length());
	store_buffer((const uint8_t *)cs.get_data(), cs.length());
}

String FileAccess::get_pascal_string() {
	uint32_t count = get_32();
	// The count comes from the file: read and allocate no more than is left.
	uint64_t pos = get_position();
	uint64_t len = get_len();
	uint64_t left = pos < len ? len - pos : 0;
	uint64_t want = MIN(MIN(uint64_t(count), left), uint64_t(INT32_MAX - 1));
	if (want == 0) {
		return String();
	}
	Vector<uint8_t> buf;
	if (buf.resize(int(want)) != OK) {
		return String();
	}
	int got = get_buffer(buf.ptrw(), int(want));
	if (got <= 0) {
		return String();
	}
	// Decoding stops at a zero byte.
	int n = strnlen((const char *)buf.ptr(), got);
	String ret;
	ret.parse_utf8((const char *)buf.ptr(), n);
	return ret;
}

// --- Lines, tokens and CSV ---

namespace {

// Gathers the bytes of one line: on the stack while short, then on the heap,
// growing to the next power of two above the length whenever it fills.
class LineBuffer {
	char stack_buffer[256];
	char *heap = nullptr;
	char *buffer = stack_buffer;
	int capacity = sizeof(stack_buffer);
	int written = 0;

	bool grow() {
		unsigned int new_capacity = next_power_of_2(unsigned(written) + 1);
		if (new_capacity > unsigned(written) && new_capacity <= unsigned(INT32_MAX)) {
			char *grown = (char *)memrealloc(heap, new_capacity);
			if (grown) {
				if (!heap) {
					memcpy(grown, stack_buffer, written);
				}
				heap = grown;
				buffer = grown;
				capacity = int(new_capacity);
			}
		}
		ERR_FAIL_COND_V(written >= capacity, false);
		return true;
	}

public:
	void push_back(char p_byte) {
		if (written >= capacity) {
			ERR_FAIL_COND(!grow());
		}
		buffer[written++] = p_byte;
	}

	String decode_utf8() const {
		String s;
		if (written > 0) {
			s.parse_utf8(buffer, written);
		}
		return s;
	}

	LineBuffer() {}
	LineBuffer(const LineBuffer &) = delete;
	LineBuffer &operator=(const LineBuffer &) = delete;
	~LineBuffer() {
		if (heap) {
			memfree(heap);
		}
	}
};

} // namespace

String FileAccess::get_line() const {
	LineBuffer line;
	uint8_t c = get_8();
	while (!eof_reached()) {
		if (c == '\n' || c == '\0') {
			return line.decode_utf8();
		}
		if (c != '\r') {
			line.push_back(c);
		}
		c = get_8();
	}
	return line.decode_utf8();
}

String FileAccess::get_token() const {
	LineBuffer token;
	uint8_t c = get_8();
	while (!eof_reached() && c <= ' ') {
		c = get_8();
	}
	while (!eof_reached() && c > ' ') {
		token.push_back(c);
		c = get_8();
	}
	return token.decode_utf8();
}

static int _count_quotes(const String &p_text, int p_from) {
	int count = 0;
	for (int i = p_from; i < p_text.length(); i++) {
		if (p_text[i] == '"') {
			count++;
		}
	}
	return count;
}

Vector<String> FileAccess::get_csv_line(const String &p_delim) const {
	// Named for the report text, which callers and tests read.
	const String &delim = p_delim;
	ERR_FAIL_COND_V(delim.length() != 1, Vector<String>());

	// A quoted field may span lines: gather lines until the quotes pair up.
	String line;
	int quotes = 0;
	do {
		ERR_FAIL_COND_V(eof_reached(), Vector<String>());
		int from = line.length();
		line += get_line() + "\n";
		quotes += _count_quotes(line, from);
	} while (quotes % 2);
	line = line.substr(0, line.length() - 1);

	Vector<String> strings;
	String current;
	bool in_quote = false;
	const CharType d = delim[0];
	for (int i = 0; i < line.length(); i++) {
		CharType c = line[i];
		if (!in_quote && c == d) {
			strings.push_back(current);
			current = String();
		} else if (c == '"') {
			// A doubled quote is always a literal quote, in quotes or not.
			if (i + 1 < line.length() && line[i + 1] == '"') {
				current += CharType('"');
				i++;
			} else {
				in_quote = !in_quote;
			}
		} else {
			current += c;
		}
	}
	strings.push_back(current);
	return strings;
}

// --- Digests ---

// Feeds the file to p_feed in blocks; a short read means the end is near, so
// it stops after any read of fewer than 4096 bytes.
template <class F>
static void _read_in_blocks(FileAccess *p_file, F p_feed) {
	const int block_size = 32768;
	uint8_t data[block_size];
	while (true) {
		int r = p_file->get_buffer(data, block_size);
		if (r > 0) {
			p_feed(data, r);
		}
		if (r < 4096) {
			break;
		}
	}
}

String FileAccess::get_md5(const String &p_file) {
	FileAccess *f = open(p_file, READ);
	if (!f) {
		return String();
	}
	MD5Context md5;
	MD5Init(&md5);
	_read_in_blocks(f, [&md5](const uint8_t *p_data, int p_len) { MD5Update(&md5, p_data, p_len); });
	MD5Final(&md5);
	memdelete(f);
	return String::md5(md5.digest);
}

String FileAccess::get_multiple_md5(const Vector<String> &p_file) {
	MD5Context md5;
	MD5Init(&md5);
	for (int i = 0; i < p_file.size(); i++) {
		FileAccess *f = open(p_file[i], READ);
		ERR_CONTINUE(!f);
		_read_in_blocks(f, [&md5](const uint8_t *p_data, int p_len) { MD5Update(&md5, p_data, p_len); });
		memdelete(f);
	}
	MD5Final(&md5);
	return String::md5(md5.digest);
}

String FileAccess::get_sha256(const String &p_file) {
	FileAccess *f = open(p_file, READ);
	if (!f) {
		return String();
	}
	sha256_context sha256;
	sha256_init(&sha256);
	_read_in_blocks(f, [&sha256](const uint8_t *p_data, int p_len) { sha256_hash(&sha256, p_data, p_len); });
	uint8_t hash[32];
	sha256_done(&sha256, hash);
	memdelete(f);
	return String::hex_encode_buffer(hash, 32);
}

Vector<uint8_t> FileAccess::get_file_as_array(const String &p_path) {
	FileAccess *f = open(p_path, READ);
	ERR_FAIL_COND_V(!f, Vector<uint8_t>());
	Vector<uint8_t> data;
	data.resize(f->get_len());
	f->get_buffer(data.ptrw(), data.size());
	memdelete(f);
	return data;
}
