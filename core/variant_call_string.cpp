// The String and NodePath rows of the built-in method tables.

#include "core/variant_call.h"

VCALL_R1(String, casecmp_to, String)
VCALL_R1(String, nocasecmp_to, String)
VCALL_R2(String, substr, int, int)
VCALL_R2(String, find, String, int)
VCALL_R1(String, find_last, String)
VCALL_R2(String, findn, String, int)
VCALL_R2(String, rfind, String, int)
VCALL_R2(String, rfindn, String, int)
VCALL_R1(String, match, String)
VCALL_R1(String, matchn, String)
VCALL_R1(String, begins_with, String)
VCALL_R1(String, ends_with, String)
VCALL_R1(String, is_subsequence_of, String)
VCALL_R1(String, is_subsequence_ofi, String)
VCALL_R0(String, bigrams)
VCALL_R1(String, similarity, String)
VCALL_R2(String, format, VARG, String)
VCALL_R2(String, replace, String, String)
VCALL_R2(String, replacen, String, String)
VCALL_R2(String, insert, int, String)
VCALL_R0(String, capitalize)
VCALL_R3(String, split, String, bool, int)
VCALL_R2(String, split_floats, String, bool)
VCALL_R0(String, to_upper)
VCALL_R0(String, to_lower)
VCALL_R1(String, left, int)
VCALL_R1(String, right, int)
VCALL_R2(String, strip_edges, bool, bool)
VCALL_R0(String, get_extension)
VCALL_R0(String, get_basename)
VCALL_R1(String, plus_file, String)
VCALL_R1(String, ord_at, int)
VCALL_R0(String, dedent)
VCALL_R0(String, hash)
VCALL_R0(String, md5_text)
VCALL_R0(String, sha256_text)
VCALL_R0(String, md5_buffer)
VCALL_R0(String, sha256_buffer)
VCALL_R0(String, is_abs_path)
VCALL_R0(String, is_rel_path)
VCALL_R0(String, get_base_dir)
VCALL_R0(String, get_file)
VCALL_R0(String, xml_unescape)
VCALL_R0(String, c_escape)
VCALL_R0(String, c_unescape)
VCALL_R0(String, json_escape)
VCALL_R0(String, percent_encode)
VCALL_R0(String, percent_decode)
VCALL_R0(String, is_valid_identifier)
VCALL_R0(String, is_valid_integer)
VCALL_R0(String, is_valid_float)
VCALL_R0(String, is_valid_html_color)
VCALL_R0(String, is_valid_ip_address)
VCALL_R0(String, to_int)
VCALL_R1(String, pad_decimals, int)
VCALL_R1(String, pad_zeros, int)

// Storage size minus the terminator, not a scan for a zero.
static void _call_String_length(Variant &r_ret, Variant &p_self, const Variant **) {
	int size = VC_SELF(String).size();
	r_ret = size ? size - 1 : 0;
}

static void _call_String_empty(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = VC_SELF(String).size() < 2;
}

static void _call_String_erase(Variant &, Variant &p_self, const Variant **p_args) {
	VC_SELF(String).erase(*p_args[0], *p_args[1]);
}

// Scripts must write the "0x" prefix.
static void _call_String_hex_to_int(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = VC_SELF(String).hex_to_int(true);
}

// Quotes stay: the script method escapes markup only.
static void _call_String_xml_escape(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = VC_SELF(String).xml_escape(false);
}

static void _call_String_to_float(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = float(VC_SELF(String).to_float());
}

static PoolVector<uint8_t> _char_string_bytes(const CharString &p_chars) {
	PoolVector<uint8_t> bytes;
	int count = p_chars.size() ? p_chars.size() - 1 : 0;
	bytes.resize(count);
	if (count > 0) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), p_chars.get_data(), count);
	}
	return bytes;
}

static void _call_String_to_ascii(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = _char_string_bytes(VC_SELF(String).ascii(false));
}

static void _call_String_to_utf8(Variant &r_ret, Variant &p_self, const Variant **) {
	r_ret = _char_string_bytes(VC_SELF(String).utf8());
}

VCALL_R0(NodePath, is_absolute)
VCALL_R0(NodePath, get_name_count)
VCALL_R1(NodePath, get_name, int)
VCALL_R0(NodePath, get_subname_count)
VCALL_R1(NodePath, get_subname, int)
VCALL_R0(NodePath, get_concatenated_subnames)
VCALL_R0(NodePath, get_as_property_path)
VCALL_R0(NodePath, is_empty)

// Every text row is const and returns a value, erase aside.
static void _register_string_rows() {
	const Vector<Variant> none;
	VC_ADDR(STRING, INT, String, casecmp_to, none, ARG(STRING, "to"));
	VC_ADDR(STRING, INT, String, nocasecmp_to, none, ARG(STRING, "to"));
	VC_ADDR(STRING, INT, String, length, none);
	VC_ADDR(STRING, STRING, String, substr, none, ARG(INT, "from"), ARG(INT, "len"));
	VC_ADDR(STRING, INT, String, find, varray(0), ARG(STRING, "what"), ARG(INT, "from"));
	VC_ADDR(STRING, INT, String, find_last, none, ARG(STRING, "what"));
	VC_ADDR(STRING, INT, String, findn, varray(0), ARG(STRING, "what"), ARG(INT, "from"));
	VC_ADDR(STRING, INT, String, rfind, varray(-1), ARG(STRING, "what"), ARG(INT, "from"));
	VC_ADDR(STRING, INT, String, rfindn, varray(-1), ARG(STRING, "what"), ARG(INT, "from"));
	VC_ADDR(STRING, BOOL, String, match, none, ARG(STRING, "expr"));
	VC_ADDR(STRING, BOOL, String, matchn, none, ARG(STRING, "expr"));
	VC_ADDR(STRING, BOOL, String, begins_with, none, ARG(STRING, "text"));
	VC_ADDR(STRING, BOOL, String, ends_with, none, ARG(STRING, "text"));
	VC_ADDR(STRING, BOOL, String, is_subsequence_of, none, ARG(STRING, "text"));
	VC_ADDR(STRING, BOOL, String, is_subsequence_ofi, none, ARG(STRING, "text"));
	VC_ADDR(STRING, POOL_STRING_ARRAY, String, bigrams, none);
	VC_ADDR(STRING, REAL, String, similarity, none, ARG(STRING, "text"));
	VC_ADDR(STRING, STRING, String, format, varray("{_}"), ARG(NIL, "values"), ARG(STRING, "placeholder"));
	VC_ADDR(STRING, STRING, String, replace, none, ARG(STRING, "what"), ARG(STRING, "forwhat"));
	VC_ADDR(STRING, STRING, String, replacen, none, ARG(STRING, "what"), ARG(STRING, "forwhat"));
	VC_ADDR(STRING, STRING, String, insert, none, ARG(INT, "position"), ARG(STRING, "what"));
	VC_ADDR(STRING, STRING, String, capitalize, none);
	VC_ADDR(STRING, POOL_STRING_ARRAY, String, split, varray(true, 0), ARG(STRING, "divisor"), ARG(BOOL, "allow_empty"), ARG(INT, "maxsplit"));
	VC_ADDR(STRING, POOL_REAL_ARRAY, String, split_floats, varray(true), ARG(STRING, "divisor"), ARG(BOOL, "allow_empty"));
	VC_ADDR(STRING, STRING, String, to_upper, none);
	VC_ADDR(STRING, STRING, String, to_lower, none);
	VC_ADDR(STRING, STRING, String, left, none, ARG(INT, "position"));
	VC_ADDR(STRING, STRING, String, right, none, ARG(INT, "position"));
	VC_ADDR(STRING, STRING, String, strip_edges, varray(true, true), ARG(BOOL, "left"), ARG(BOOL, "right"));
	VC_ADDR(STRING, STRING, String, get_extension, none);
	VC_ADDR(STRING, STRING, String, get_basename, none);
	VC_ADDR(STRING, STRING, String, plus_file, none, ARG(STRING, "file"));
	VC_ADDR(STRING, INT, String, ord_at, none, ARG(INT, "at"));
	VC_ADDR(STRING, STRING, String, dedent, none);
	_VariantCall::addfunc(true, Variant::STRING, Variant::NIL, false, "erase", _call_String_erase, none, ARG(INT, "position"), ARG(INT, "chars"));
	VC_ADDR(STRING, INT, String, hash, none);
	VC_ADDR(STRING, STRING, String, md5_text, none);
	VC_ADDR(STRING, STRING, String, sha256_text, none);
	VC_ADDR(STRING, POOL_BYTE_ARRAY, String, md5_buffer, none);
	VC_ADDR(STRING, POOL_BYTE_ARRAY, String, sha256_buffer, none);
	VC_ADDR(STRING, BOOL, String, empty, none);
	VC_ADDR(STRING, BOOL, String, is_abs_path, none);
	VC_ADDR(STRING, BOOL, String, is_rel_path, none);
	VC_ADDR(STRING, STRING, String, get_base_dir, none);
	VC_ADDR(STRING, STRING, String, get_file, none);
	VC_ADDR(STRING, STRING, String, xml_escape, none);
	VC_ADDR(STRING, STRING, String, xml_unescape, none);
	VC_ADDR(STRING, STRING, String, c_escape, none);
	VC_ADDR(STRING, STRING, String, c_unescape, none);
	VC_ADDR(STRING, STRING, String, json_escape, none);
	VC_ADDR(STRING, STRING, String, percent_encode, none);
	VC_ADDR(STRING, STRING, String, percent_decode, none);
	VC_ADDR(STRING, BOOL, String, is_valid_identifier, none);
	VC_ADDR(STRING, BOOL, String, is_valid_integer, none);
	VC_ADDR(STRING, BOOL, String, is_valid_float, none);
	VC_ADDR(STRING, BOOL, String, is_valid_html_color, none);
	VC_ADDR(STRING, BOOL, String, is_valid_ip_address, none);
	VC_ADDR(STRING, INT, String, to_int, none);
	VC_ADDR(STRING, REAL, String, to_float, none);
	VC_ADDR(STRING, INT, String, hex_to_int, none);
	VC_ADDR(STRING, STRING, String, pad_decimals, none, ARG(INT, "digits"));
	VC_ADDR(STRING, STRING, String, pad_zeros, none, ARG(INT, "digits"));
	VC_ADDR(STRING, POOL_BYTE_ARRAY, String, to_ascii, none);
	VC_ADDR(STRING, POOL_BYTE_ARRAY, String, to_utf8, none);
}

static void _register_node_path_rows() {
	const Vector<Variant> none;
	VC_ADDR(NODE_PATH, BOOL, NodePath, is_absolute, none);
	VC_ADDR(NODE_PATH, INT, NodePath, get_name_count, none);
	VC_ADDR(NODE_PATH, STRING, NodePath, get_name, none, ARG(INT, "idx"));
	VC_ADDR(NODE_PATH, INT, NodePath, get_subname_count, none);
	VC_ADDR(NODE_PATH, STRING, NodePath, get_subname, none, ARG(INT, "idx"));
	VC_ADDR(NODE_PATH, STRING, NodePath, get_concatenated_subnames, none);
	VC_ADDR(NODE_PATH, NODE_PATH, NodePath, get_as_property_path, none);
	VC_ADDR(NODE_PATH, BOOL, NodePath, is_empty, none);
}

void _VariantCall::register_string_methods() {
	_register_string_rows();
	_register_node_path_rows();
}
