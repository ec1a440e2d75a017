#include "core/io/ip_address.h"

#include <string.h>

// An IPv6 text's groups, "::" gaps and the start of an embedded dotted tail.
// Eight groups fill the address; more entries than that are refused.
enum {
	IPV6_GROUPS = 8,
	IPV6_MAX_ENTRIES = 16,
	IPV6_GAP = -1, // entry marking a "::"
};

// Reads four dotted numbers from p_start to the end into r_dst. Each part
// keeps the low 8 bits of its number and is otherwise not checked (300 reads
// as 44), as stored project texts rely on.
static void _parse_ipv4(const String &p_string, int p_start, uint8_t *r_dst, bool *r_ok) {
	String ip = p_string.substr(p_start, p_string.length() - p_start);
	*r_ok = false;
	if (ip.get_slice_count(".") != 4) {
		ERR_EXPLAIN("Invalid IP Address String: " + ip);
		ERR_FAIL();
	}
	for (int i = 0; i < 4; i++) {
		r_dst[i] = uint8_t(ip.get_slicec('.', i).to_int());
	}
	*r_ok = true;
}

static int _hex_digit(CharType p_c) {
	if (p_c >= '0' && p_c <= '9') {
		return p_c - '0';
	}
	if (p_c >= 'a' && p_c <= 'f') {
		return 10 + p_c - 'a';
	}
	if (p_c >= 'A' && p_c <= 'F') {
		return 10 + p_c - 'A';
	}
	return -1;
}

// Reads one group of at most four hexadecimal digits (more are ignored)
// into two big-endian bytes.
static void _parse_hex(const String &p_string, int p_start, uint8_t *r_dst, bool *r_ok) {
	*r_ok = false;
	uint16_t value = 0;
	int end = MIN(p_start + 4, p_string.length());
	for (int i = p_start; i < end; i++) {
		CharType c = p_string[i];
		if (c == ':') {
			break;
		}
		int n = _hex_digit(c);
		if (n < 0) {
			ERR_EXPLAIN("Invalid character in ipv6 address: " + p_string);
			ERR_FAIL();
		}
		value = uint16_t((value << 4) | n);
	}
	r_dst[0] = uint8_t(value >> 8);
	r_dst[1] = uint8_t(value & 0xFF);
	*r_ok = true;
}

// Refuses IPv6 text that would need more than eight groups or a second
// "::": writing it would run past the address.
static void _report_too_long(const String &p_string) {
	ERR_EXPLAIN("Invalid IPv6 address: " + p_string);
	ERR_FAIL();
}

// First pass: where each group starts, where the "::" is, and whether a
// dotted tail follows. r_count is the number of entries, or -1 after a
// report.
static void _scan_ipv6(const String &p_string, int *r_entries, int *r_count, int *r_groups, bool *r_gap, bool *r_ipv4) {
	*r_count = -1;
	int count = 0;
	bool in_group = false;
	for (int i = 0; i < p_string.length(); i++) {
		CharType c = p_string[i];
		bool starts_group = !in_group && _hex_digit(c) >= 0;
		if ((starts_group || (c == ':' && i > 0 && !in_group)) && count == IPV6_MAX_ENTRIES) {
			_report_too_long(p_string);
			return;
		}
		if (c == ':') {
			if (i == 0) {
				continue;
			}
			if (in_group) {
				in_group = false;
				continue;
			}
			if (*r_gap) {
				_report_too_long(p_string);
				return;
			}
			r_entries[count++] = IPV6_GAP;
			*r_gap = true;
		} else if (c == '.') {
			*r_ipv4 = true;
		} else if (starts_group) {
			r_entries[count++] = i;
			(*r_groups)++;
			in_group = true;
		} else if (_hex_digit(c) < 0) {
			ERR_EXPLAIN("Invalid character in IPv6 address: " + p_string);
			ERR_FAIL();
		}
	}
	*r_count = count;
}

// Second pass: writes the groups, filling the gap with zero groups. A text
// that would need more than eight groups is refused rather than written
// past the address.
bool IP_Address::_parse_ipv6(const String &p_string) {
	int entries[IPV6_MAX_ENTRIES];
	int groups = 0;
	bool gap = false;
	bool ipv4 = false;
	int count = -1;
	_scan_ipv6(p_string, entries, &count, &groups, &gap, &ipv4);
	if (count < 0) {
		return false;
	}
	// The dotted tail fills two groups.
	int used = groups + (ipv4 ? 1 : 0);
	if (used > IPV6_GROUPS) {
		_report_too_long(p_string);
		return false;
	}
	int gap_len = gap ? IPV6_GROUPS - used : 0;

	int group = 0;
	for (int i = 0; i < count; i++) {
		bool ok = true;
		if (entries[i] == IPV6_GAP) {
			group += gap_len; // the cleared address already holds the zeros
		} else if (ipv4 && i == count - 1) {
			_parse_ipv4(p_string, entries[i], &field8[group * 2], &ok);
			group += 2;
		} else {
			_parse_hex(p_string, entries[i], &field8[group * 2], &ok);
			group++;
		}
		if (!ok) {
			return false;
		}
	}
	return true;
}

IP_Address::IP_Address(const String &p_string) {
	clear();
	if (p_string == "*") {
		wildcard = true;
		return;
	}
	if (p_string.find(":") >= 0) {
		if (!_parse_ipv6(p_string)) {
			clear(); // a refused text leaves no half-written groups behind
			return;
		}
		valid = true;
		return;
	}
	if (p_string.get_slice_count(".") != 4) {
		ERR_PRINT("Invalid IP address");
		return;
	}
	bool ok = false;
	_parse_ipv4(p_string, 0, &field8[12], &ok);
	field8[10] = 0xFF;
	field8[11] = 0xFF;
	valid = ok;
}

IP_Address::IP_Address(uint32_t p_a, uint32_t p_b, uint32_t p_c, uint32_t p_d, bool p_is_v6) {
	clear();
	valid = true;
	if (p_is_v6) {
		field32[0] = BSWAP32(p_a);
		field32[1] = BSWAP32(p_b);
		field32[2] = BSWAP32(p_c);
		field32[3] = BSWAP32(p_d);
		return;
	}
	field8[10] = 0xFF;
	field8[11] = 0xFF;
	field8[12] = uint8_t(p_a & 0xFF);
	field8[13] = uint8_t(p_b & 0xFF);
	field8[14] = uint8_t(p_c & 0xFF);
	field8[15] = uint8_t(p_d & 0xFF);
}

void IP_Address::clear() {
	memset(field8, 0, sizeof(field8));
	valid = false;
	wildcard = false;
}

bool IP_Address::is_ipv4() const {
	return field32[0] == 0 && field32[1] == 0 && field16[4] == 0 && field16[5] == 0xFFFF;
}

const uint8_t *IP_Address::get_ipv4() const {
	ERR_FAIL_COND_V(!is_ipv4(), 0);
	return &field8[12];
}

void IP_Address::set_ipv4(const uint8_t *p_ip) {
	clear();
	valid = true;
	field8[10] = 0xFF;
	field8[11] = 0xFF;
	memcpy(&field8[12], p_ip, 4);
}

void IP_Address::set_ipv6(const uint8_t *p_buf) {
	clear();
	valid = true;
	memcpy(field8, p_buf, 16);
}

IP_Address::operator String() const {
	if (!valid) {
		return String();
	}
	if (is_ipv4()) {
		return itos(field8[12]) + "." + itos(field8[13]) + "." + itos(field8[14]) + "." + itos(field8[15]);
	}
	String ret;
	for (int i = 0; i < IPV6_GROUPS; i++) {
		if (i > 0) {
			ret += ":";
		}
		uint16_t group = uint16_t((field8[i * 2] << 8) | field8[i * 2 + 1]);
		ret += String::num_int64(group, 16);
	}
	return ret;
}
