#include "core/io/resource_format_binary.h"

#include "core/class_db.h"
#include "core/image.h"
#include "core/io/file_access_compressed.h"
#include "core/io/resource_fixture.h"
#include "core/version.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <unistd.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// A resource that stores whatever properties a test gives it, in order.
class BinProbe : public Resource {
	ZVCLASS(BinProbe, Resource);

	struct Prop {
		StringName name;
		Variant value;
		uint32_t usage;
	};
	std::vector<Prop> props;

	Prop *_find(const StringName &p_name) {
		for (Prop &p : props) {
			if (p.name == p_name) {
				return &p;
			}
		}
		return nullptr;
	}

protected:
	bool _set(const StringName &p_name, const Variant &p_value) {
		Prop *p = _find(p_name);
		if (p) {
			p->value = p_value;
		} else {
			props.push_back({ p_name, p_value, PROPERTY_USAGE_DEFAULT });
		}
		return true;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		for (const Prop &p : props) {
			if (p.name == p_name) {
				r_ret = p.value;
				return true;
			}
		}
		return false;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		for (const Prop &p : props) {
			p_list->push_back(PropertyInfo(p.value.get_type(), p.name, PROPERTY_HINT_NONE, "", p.usage));
		}
	}

public:
	void add(const String &p_name, const Variant &p_value, uint32_t p_usage = PROPERTY_USAGE_DEFAULT) {
		props.push_back({ p_name, p_value, p_usage });
	}
	Variant value(const String &p_name) const {
		Variant v;
		_get(p_name, v);
		return v;
	}
};

Ref<BinProbe> make_probe() {
	Ref<BinProbe> p;
	p.instance();
	return p;
}

std::string unhex(const char *p_hex) {
	std::string out;
	for (const char *c = p_hex; *c;) {
		if (*c == ' ') {
			c++;
			continue;
		}
		out.push_back(char(std::stoi(std::string(c, 2), nullptr, 16)));
		c += 2;
	}
	return out;
}

std::string counted(const std::string &p_text) {
	std::string out;
	put32(out, uint32_t(p_text.size() + 1));
	out += p_text;
	out.push_back('\0');
	return out;
}

std::string f32(float p_value) {
	uint32_t bits;
	memcpy(&bits, &p_value, 4);
	std::string out;
	put32(out, bits);
	return out;
}

std::string f64(double p_value) {
	uint64_t bits;
	memcpy(&bits, &p_value, 8);
	std::string out;
	put64(out, bits);
	return out;
}

std::string u32(uint32_t p_value) {
	std::string out;
	put32(out, p_value);
	return out;
}

// A hand-made file: one BinProbe holding a property "v" whose value bytes
// are given, after tables built from the fields.
struct HandFile {
	uint32_t format = 3;
	uint32_t major = VERSION_MAJOR;
	uint32_t minor = VERSION_MINOR;
	std::vector<std::string> strings = { "v" };
	std::vector<std::pair<std::string, std::string>> externals; // type, path
	std::string type = "BinProbe";
	std::string value = u32(1);
	uint32_t name_ref = 0;
	bool internal_entry = true;

	std::string bytes() const {
		std::string out = "RSRC";
		put32(out, 0);
		put32(out, 0);
		put32(out, major);
		put32(out, minor);
		put32(out, format);
		out += counted(type);
		put64(out, 0);
		out.append(56, '\0');
		put32(out, uint32_t(strings.size()));
		for (const std::string &s : strings) {
			out += counted(s);
		}
		put32(out, uint32_t(externals.size()));
		for (const auto &e : externals) {
			out += counted(e.first) + counted(e.second);
		}
		put32(out, internal_entry ? 1 : 0);
		if (internal_entry) {
			out += counted("local://1");
			put64(out, out.size() + 8);
		}
		out += counted(type);
		put32(out, 1);
		put32(out, name_ref);
		out += value;
		return out + "RSRC";
	}
};

bool has_error(const ErrorCapture &p_capture, const std::string &p_text, const std::string &p_explanation = "") {
	for (const CapturedError &e : p_capture.errors) {
		if (e.text == p_text && (p_explanation == "" || e.explanation == p_explanation)) {
			return true;
		}
	}
	return false;
}

// Binary files in a temporary project. The core may have registered the
// binary plug-ins already; otherwise the test adds its own.
class BinaryResourceTest : public ResourceFilesTest {
protected:
	ResourceFormatLoaderBinary loader;
	ResourceFormatLoaderBinary *own_loader = nullptr;
	ResourceFormatSaverBinary *own_saver = nullptr;

	void SetUp() override {
		ResourceFilesTest::SetUp();
		if (!ClassDB::class_exists("BinProbe")) {
			ClassDB::register_class<BinProbe>();
		}
		if (!ResourceFormatSaverBinary::singleton) {
			own_loader = memnew(ResourceFormatLoaderBinary);
			own_saver = memnew(ResourceFormatSaverBinary);
			ResourceLoader::add_resource_format_loader(own_loader);
			ResourceSaver::add_resource_format_saver(own_saver);
		}
	}
	void TearDown() override {
		if (own_saver) {
			ResourceLoader::remove_resource_format_loader(own_loader);
			ResourceSaver::remove_resource_format_saver(own_saver);
			memdelete(own_loader);
			memdelete(own_saver);
			ResourceFormatSaverBinary::singleton = nullptr;
		}
		ResourceFilesTest::TearDown();
	}

	Error save(const RES &p_res, const char *p_name, uint32_t p_flags = 0) {
		return ResourceFormatSaverBinary::singleton->save(res(p_name), p_res, p_flags);
	}

	// Loads through this test's own plug-in, as the resource loader would.
	RES load(const char *p_name, Error *r_error = nullptr) {
		return loader.load(res(p_name), res(p_name), r_error);
	}

	// One value as write_variant puts it in a file.
	std::string value_bytes(const Variant &p_value, const Map<StringName, int> &p_strings = Map<StringName, int>(), bool p_big_endian = false) {
		FileAccess *f = FileAccess::open(path("v.bin"), FileAccess::WRITE);
		f->set_endian_swap(p_big_endian);
		Set<Ref<Resource>> saved;
		Map<Ref<Resource>, int> external;
		ResourceFormatSaverBinaryInstance::write_variant(f, p_value, saved, external, p_strings);
		memdelete(f);
		return read_file("v.bin");
	}

	// Loads a hand-made file and gives back its "v" property.
	Error load_hand(const HandFile &p_file, Variant &r_value, const char *p_name = "h.res") {
		write_file(p_name, p_file.bytes());
		Error err;
		Ref<BinProbe> p = load(p_name, &err);
		if (p.is_valid()) {
			r_value = p->value("v");
		}
		return err;
	}

	// The content inside a compressed file, after its "RSCC".
	std::string decompressed(const char *p_name) {
		FileAccessCompressed fac;
		fac.configure("RSCC", Compression::MODE_ZSTD, 4096);
		if (fac._open(res(p_name), FileAccess::READ) != OK) {
			return "<unreadable>";
		}
		return read_all(&fac);
	}
};

// Where the internal table of a saved file starts, walking its tables.
size_t internal_table_at(const std::string &p_bytes, size_t p_start) {
	size_t at = p_start + 20;
	at += 4 + get32(p_bytes, at) + 8 + 56;
	uint32_t strings = get32(p_bytes, at);
	at += 4;
	for (uint32_t i = 0; i < strings; i++) {
		at += 4 + get32(p_bytes, at);
	}
	uint32_t externals = get32(p_bytes, at);
	at += 4;
	for (uint32_t i = 0; i < 2 * externals; i++) {
		at += 4 + get32(p_bytes, at);
	}
	return at;
}

// The internal table's entries: path and offset.
std::vector<std::pair<std::string, uint64_t>> internal_entries(const std::string &p_bytes, size_t p_start = 4) {
	std::vector<std::pair<std::string, uint64_t>> out;
	size_t at = internal_table_at(p_bytes, p_start);
	uint32_t count = get32(p_bytes, at);
	at += 4;
	for (uint32_t i = 0; i < count; i++) {
		uint32_t len = get32(p_bytes, at);
		std::string path = p_bytes.substr(at + 4, len - 1);
		at += 4 + len;
		out.push_back({ path, get64(p_bytes, at) });
		at += 8;
	}
	return out;
}

Vector<StringName> names(std::initializer_list<const char *> p_names) {
	Vector<StringName> out;
	for (const char *n : p_names) {
		out.push_back(StringName(n));
	}
	return out;
}

bool contains(const std::string &p_bytes, const std::string &p_part) {
	return p_bytes.find(p_part) != std::string::npos;
}

// Runs p_write while files may not grow past p_limit bytes, as on a full
// disk: the write that crosses it fails. What it reports is not kept.
template <class F>
Error under_size_limit(uint64_t p_limit, F p_write) {
	struct rlimit old_limit;
	if (getrlimit(RLIMIT_FSIZE, &old_limit) != 0) {
		return ERR_BUG;
	}
	struct rlimit limit = old_limit;
	limit.rlim_cur = p_limit;
	void (*old_handler)(int) = signal(SIGXFSZ, SIG_IGN);
	if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
		signal(SIGXFSZ, old_handler);
		return ERR_BUG;
	}
	Error err;
	{
		ErrorCapture capture;
		err = p_write();
	}
	setrlimit(RLIMIT_FSIZE, &old_limit);
	signal(SIGXFSZ, old_handler);
	return err;
}

} // namespace

// --- Value bytes ---

TEST_F(BinaryResourceTest, ValuesAreWrittenWithTheirTags) {
	PoolVector<uint8_t> five;
	for (int i = 1; i <= 5; i++) {
		five.push_back(uint8_t(i));
	}
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(1, 2, 3));
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(1, 2));
	Array arr;
	arr.push_back(true);
	struct Case {
		const char *label;
		Variant value;
		std::string bytes;
	};
	const Case cases[] = {
		{ "nil", Variant(), unhex("01000000") },
		{ "bool", true, unhex("02000000 01000000") },
		{ "int 0", 0, unhex("28000000 0000000000000000") },
		{ "int -2", -2, unhex("28000000 feffffffffffffff") },
		{ "float 0.5", 0.5, unhex("04000000 0000003f") },
		{ "float 0.1", 0.1, unhex("29000000") + f64(0.1) },
		{ "float nan", NAN, unhex("29000000") + f64(NAN) },
		{ "string", "abc", unhex("05000000 04000000 61626300") },
		{ "empty string", "", unhex("05000000 01000000 00") },
		{ "vector2", Vector2(1, 2), unhex("0a000000") + f32(1) + f32(2) },
		{ "color", Color(0.5, 0.25, 1, 0), unhex("14000000") + f32(0.5) + f32(0.25) + f32(1) + f32(0) },
		{ "five bytes", five, unhex("1f000000 05000000 0102030405 000000") },
		{ "no bytes", PoolVector<uint8_t>(), unhex("1f000000 00000000") },
		{ "vector3 array", v3, unhex("23000000 01000000") + f32(1) + f32(2) + f32(3) },
		{ "vector2 array", v2, unhex("25000000 01000000") + f32(1) + f32(2) },
		{ "array", arr, unhex("1e000000 01000000 02000000 01000000") },
		{ "non-resource object", Variant(static_cast<Object *>(nullptr)), unhex("18000000 00000000") },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(value_bytes(c.value), c.bytes);
	}
	EXPECT_EQ(value_bytes(five).size(), 16u);
	Object *plain = memnew(Object);
	EXPECT_EQ(value_bytes(Variant(plain)), unhex("18000000 00000000"));
	memdelete(plain);
}

TEST_F(BinaryResourceTest, BigEndianFilesSwapScalarsButNotByteRuns) {
	PoolVector<uint8_t> five;
	for (int i = 1; i <= 5; i++) {
		five.push_back(uint8_t(i));
	}
	struct Case {
		const char *label;
		Variant value;
		std::string bytes;
	};
	const Case cases[] = {
		{ "int 1", 1, unhex("00000028 0000000000000001") },
		{ "float 0.5", 0.5, unhex("00000004 3f000000") },
		{ "empty string", "", unhex("00000005 00000001 00") },
		{ "string", "abc", unhex("00000005 00000004 61626300") },
		{ "five bytes", five, unhex("0000001f 00000005 0102030405 000000") },
		{ "inline node name", NodePath("n"), unhex("00000016 0001 0000 80000002 6e00") },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		EXPECT_EQ(value_bytes(c.value, Map<StringName, int>(), true), c.bytes);
	}
}

TEST_F(BinaryResourceTest, NodePathNamesAreIndicesOrInline) {
	NodePath np = NodePath(names({ "a", "" }), names({ "x" }), true);
	Map<StringName, int> strings;
	strings["a"] = 0;
	strings[""] = 1;
	strings["x"] = 2;
	EXPECT_EQ(value_bytes(np, strings), unhex("16000000 0200 0180 00000000 01000000 02000000"));
	// Without a table every name goes inline; the empty one as 0x80000001.
	EXPECT_EQ(value_bytes(np), unhex("16000000 0200 0180 02000080 6100 01000080 00 02000080 7800"));
}

TEST_F(BinaryResourceTest, RidsAreWrittenAsTheirIdWithAWarning) {
	ErrorCapture capture;
	EXPECT_EQ(value_bytes(RID()), unhex("17000000 00000000"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Can't save RIDs");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
}

TEST_F(BinaryResourceTest, AnUnlistedInternalResourceIsWrittenAsNull) {
	ErrorCapture capture;
	EXPECT_EQ(value_bytes(make_probe()), unhex("18000000 00000000"));
	EXPECT_TRUE(has_error(capture, "Method/Function Failed.", "Resource was not pre cached for the resource section, bug?"));
}

// --- Values read back ---

TEST_F(BinaryResourceTest, EveryValueTypeReadsBackEqual) {
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(-2);
	PoolVector<float> reals;
	reals.push_back(0.25f);
	PoolVector<String> strings;
	strings.push_back("a");
	strings.push_back("");
	PoolVector<Color> colors;
	colors.push_back(Color(1, 0, 0.5, 1));
	PoolVector<Vector2> v2;
	v2.push_back(Vector2(3, 4));
	PoolVector<Vector3> v3;
	v3.push_back(Vector3(5, 6, 7));
	Dictionary d;
	d["z"] = 1;
	d["a"] = Array();
	const Variant values[] = {
		Variant(), true, int64_t(1) << 40, 0.1, 1.5, "text", Vector2(1, 2), Rect2(1, 2, 3, 4), Vector3(1, 2, 3),
		Plane(1, 2, 3, 4), Quat(1, 2, 3, 4), AABB(Vector3(1, 2, 3), Vector3(4, 5, 6)), Basis(1, 2, 3, 4, 5, 6, 7, 8, 9),
		Transform(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9), Vector3(10, 11, 12)), Transform2D(1, 2, 3, 4, 5, 6), Color(1, 2, 3, 4),
		NodePath("a/b:c"), NodePath("/root"), d, ints, reals, strings, colors, v2, v3
	};
	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_SAVE_BIG_ENDIAN), uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		Ref<BinProbe> p = make_probe();
		for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
			p->add("p" + itos(i), values[i]);
		}
		ASSERT_EQ(save(p, "all.res", flags), OK);
		Ref<BinProbe> back = load("all.res");
		ASSERT_TRUE(back.is_valid());
		for (size_t i = 0; i < sizeof(values) / sizeof(values[0]); i++) {
			SCOPED_TRACE(i);
			EXPECT_EQ(back->value("p" + itos(i)).get_type(), values[i].get_type());
			// Dictionaries compare by identity.
			if (values[i].get_type() != Variant::DICTIONARY) {
				EXPECT_TRUE(back->value("p" + itos(i)) == values[i]);
			}
		}
		Dictionary kept = back->value("p18");
		Array keys = kept.keys();
		ASSERT_EQ(keys.size(), 2);
		EXPECT_EQ(String(keys[0]), "z");
		EXPECT_EQ(int(kept["z"]), 1);
	}
}

TEST_F(BinaryResourceTest, HandMadeValuesReadAsTheTagsSay) {
	struct Case {
		const char *label;
		std::string value;
		Variant expected;
	};
	const Case cases[] = {
		{ "int32 all ones", unhex("03000000 ffffffff"), -1 },
		{ "rid id zero-extended", unhex("17000000 ffffffff"), int64_t(0xFFFFFFFF) },
		{ "bool any non-zero", unhex("02000000 07000000"), true },
		{ "string with N = 0", unhex("05000000 00000000"), "" },
		{ "string bytes after the NUL", unhex("05000000 04000000 61006263"), "a" },
		{ "string without a NUL is taken whole", unhex("05000000 02000000 6869"), "hi" },
		{ "dictionary count with bit 31", unhex("1a000000 01000080 01000000 02000000 01000000"), Dictionary() },
		{ "null object form", unhex("18000000 00000000"), Variant() },
		{ "inline names, the empty one in four bytes", unhex("16000000 0200 0000 00000080 02000080 6100"), NodePath(names({ "", "a" }), Vector<StringName>(), false) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		HandFile file;
		file.value = c.value;
		Variant v;
		ASSERT_EQ(load_hand(file, v), OK);
		if (c.expected.get_type() == Variant::DICTIONARY) {
			Dictionary d = v;
			EXPECT_EQ(d.size(), 1);
			EXPECT_EQ(bool(d[Variant()]), true);
		} else {
			EXPECT_TRUE(v == c.expected);
			EXPECT_EQ(v.get_type(), c.expected.get_type());
		}
	}
}

TEST_F(BinaryResourceTest, OldFormatsCountOneMoreSubName) {
	HandFile file;
	file.strings = { "v", "n", "s" };
	file.value = unhex("16000000 0100 0080 01000000 02000000");
	for (uint32_t format : { 2u, 3u }) {
		SCOPED_TRACE(format);
		file.format = format;
		if (format == 3) {
			file.value = unhex("16000000 0100 0180 01000000 02000000");
		}
		Variant v;
		ASSERT_EQ(load_hand(file, v), OK);
		NodePath np = v;
		EXPECT_TRUE(np.is_absolute());
		EXPECT_EQ(np.get_name_count(), 1);
		ASSERT_EQ(np.get_subname_count(), 1);
		EXPECT_EQ(String(np.get_subname(0)), "s");
	}
}

TEST_F(BinaryResourceTest, InvalidTagsAndFormsAreCorrupt) {
	const std::string bad[] = {
		unhex("06000000"), unhex("13000000"), unhex("19000000"), unhex("2a000000"), unhex("00000000"),
		unhex("18000000 04000000"),
	};
	for (const std::string &value : bad) {
		SCOPED_TRACE(get32(value, 0));
		HandFile file;
		file.value = value;
		ErrorCapture capture;
		Variant v;
		EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
		EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_FILE_CORRUPT"));
	}
}

TEST_F(BinaryResourceTest, AnEmptyPropertyNameIsCorrupt) {
	HandFile file;
	file.name_ref = 0x80000000;
	ErrorCapture capture;
	Variant v;
	EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_FILE_CORRUPT"));
}

TEST_F(BinaryResourceTest, AFailingElementFailsItsContainer) {
	HandFile file;
	file.value = unhex("1e000000 02000000 01000000 06000000");
	ErrorCapture capture;
	Variant v;
	EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
	EXPECT_TRUE(has_error(capture, "Condition ' err ' is true. returned: ERR_FILE_CORRUPT"));
}

TEST_F(BinaryResourceTest, BrokenReferencesWarnAndLoadingGoesOn) {
	struct Case {
		const char *label;
		std::string value;
		std::string warning;
		Variant::Type type;
	};
	const Case cases[] = {
		{ "external index = table size", unhex("18000000 03000000 00000000"), "Broken external resource! (index out of size", Variant::NIL },
		{ "negative external index", unhex("18000000 03000000 ffffffff"), "Broken external resource! (index out of size", Variant::NIL },
		{ "missing file by path", unhex("18000000 01000000") + counted("Resource") + counted("res://none.res"), "Couldn't load resource: res://none.res", Variant::OBJECT },
		{ "missing internal", unhex("18000000 02000000 09000000"), "Couldn't load resource: res://h.res::9", Variant::OBJECT },
		// Would hold itself: a cycle never freed.
		{ "itself by path", unhex("18000000 01000000") + counted("Resource") + counted("res://h.res"), "A resource can't refer to itself; the reference reads as null: res://h.res", Variant::OBJECT },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		HandFile file;
		file.value = c.value;
		ErrorCapture capture;
		Variant v;
		ASSERT_EQ(load_hand(file, v), OK);
		EXPECT_EQ(v.get_type(), c.type);
		EXPECT_EQ(v.operator Object *(), nullptr);
		bool warned = false;
		for (const CapturedError &e : capture.errors) {
			warned = warned || (e.text == c.warning && e.type == ERR_HANDLER_WARNING);
		}
		EXPECT_TRUE(warned);
	}
}

TEST_F(BinaryResourceTest, RelativePathsResolveFromTheFilesFolder) {
	make_dir("sub");
	write_file("sub/tex.tst", "42");
	HandFile file;
	file.value = unhex("18000000 01000000") + counted("TestResource") + counted("tex.tst");
	Variant v;
	ASSERT_EQ(load_hand(file, v, "sub/a.res"), OK);
	Ref<TestResource> t = v;
	ASSERT_TRUE(t.is_valid());
	EXPECT_EQ(t->get_value(), 42);
	EXPECT_EQ(tst.last_path, "res://sub/tex.tst");
}

TEST_F(BinaryResourceTest, ImagesDecodeByTheirEncoding) {
	HandFile raw;
	// 1x1, no mipmaps, format word 0x18 (masked to 0x10, RGBE9995), 4 bytes.
	raw.value = unhex("15000000 01000000 01000000 01000000 00000000 18000000 04000000 00000000");
	Variant v;
	ASSERT_EQ(load_hand(raw, v), OK);
	Ref<Image> image = v;
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBE9995);
	EXPECT_EQ(image->get_width(), 1);

	ErrorCapture capture;
	raw.value = unhex("15000000 01000000 01000000 01000000 00000000 00000001 00000000");
	EXPECT_EQ(load_hand(raw, v), ERR_PARSE_ERROR);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_PARSE_ERROR", "Format version for encoded binary image is too new"));

	// No lossy decoder: a null object, and the padding is skipped.
	HandFile lossy;
	lossy.value = unhex("1e000000 02000000 15000000 03000000 03000000 41424300 28000000 0700000000000000");
	ASSERT_EQ(load_hand(lossy, v), OK);
	Array a = v;
	ASSERT_EQ(a.size(), 2);
	EXPECT_EQ(a[0].get_type(), Variant::OBJECT);
	EXPECT_EQ(a[0].operator Object *(), nullptr);
	EXPECT_EQ(int(a[1]), 7);

	// An installed decoder gets the bytes; an unknown encoding is skipped.
	static std::string unpacked;
	Image::lossless_unpacker = [](const PoolVector<uint8_t> &p_data) {
		PoolVector<uint8_t>::Read r = p_data.read();
		unpacked.assign(reinterpret_cast<const char *>(r.ptr()), p_data.size());
		Ref<Image> made;
		made.instance();
		made->create(2, 1, false, Image::FORMAT_L8);
		return made;
	};
	lossy.value = unhex("1e000000 03000000 15000000 02000000 02000000 58590000 15000000 07000000 01000000 5a000000 28000000 0700000000000000");
	Error err = load_hand(lossy, v);
	Image::lossless_unpacker = nullptr;
	ASSERT_EQ(err, OK);
	a = v;
	ASSERT_EQ(a.size(), 3);
	EXPECT_EQ(unpacked, "XY");
	Ref<Image> from_hook = a[0];
	ASSERT_TRUE(from_hook.is_valid());
	EXPECT_EQ(from_hook->get_width(), 2);
	EXPECT_EQ(a[1].get_type(), Variant::OBJECT);
	EXPECT_EQ(a[1].operator Object *(), nullptr);
	EXPECT_EQ(int(a[2]), 7);

	// Data the image refuses still gives an image, left empty.
	raw.value = unhex("15000000 01000000 02000000 02000000 00000000 00000000 01000000 00000000");
	ASSERT_EQ(load_hand(raw, v), OK);
	image = v;
	ASSERT_TRUE(image.is_valid());
	EXPECT_TRUE(image->empty());
	EXPECT_TRUE(has_error(capture, "Condition ' p_data.size() != size ' is true.", "Expected data size of 4 in Image::create()"));
}

TEST_F(BinaryResourceTest, DamagedDataIsRefusedNamingTheFile) {
	struct Case {
		const char *label;
		std::string value;
		uint32_t name_ref;
	};
	const Case cases[] = {
		{ "string longer than the file", unhex("05000000 ffffff00 6162"), 0 },
		{ "array count beyond the data", unhex("1e000000 ffffff00"), 0 },
		{ "dictionary count beyond the data", unhex("1a000000 ffffff00"), 0 },
		{ "pooled count beyond the data", unhex("20000000 ffffff3f"), 0 },
		{ "byte array beyond the data", unhex("1f000000 00010000"), 0 },
		{ "string array beyond the data", unhex("22000000 00010000"), 0 },
		{ "image data beyond the data", unhex("15000000 02000000 00010000"), 0 },
		{ "node path names beyond the data", unhex("16000000 ff7f ff7f"), 0 },
		{ "node name index beyond the table", unhex("16000000 0100 0000 07000000"), 0 },
		{ "property name index beyond the table", unhex("01000000"), 5 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.label);
		HandFile file;
		file.value = c.value;
		file.name_ref = c.name_ref;
		ErrorCapture capture;
		Variant v;
		EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
		bool named = false;
		for (const CapturedError &e : capture.errors) {
			named = named || (e.explanation.find("Corrupt binary resource file") == 0 && e.explanation.find("res://h.res") != std::string::npos);
		}
		EXPECT_TRUE(named);
	}
}

TEST_F(BinaryResourceTest, TruncatedFilesEndPrematurely) {
	std::string bytes = HandFile().bytes();
	for (size_t cut : { size_t(30), size_t(100), size_t(130) }) {
		SCOPED_TRACE(cut);
		write_file("t.res", bytes.substr(0, cut));
		ErrorCapture capture;
		Error err;
		EXPECT_TRUE(load("t.res", &err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_TRUE(has_error(capture, "Method/Function Failed.", "Premature End Of File: res://t.res"));
	}
}

TEST_F(BinaryResourceTest, DeepNestingIsRefused) {
	HandFile file;
	file.value = "";
	for (int i = 0; i < 2000; i++) {
		file.value += unhex("1e000000 01000000");
	}
	file.value += unhex("01000000");
	ErrorCapture capture;
	Variant v;
	EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
}

TEST_F(BinaryResourceTest, BigEndianPooledArraysReadBackInOrder) {
	Ref<BinProbe> p = make_probe();
	PoolVector<int> ints;
	ints.push_back(1);
	ints.push_back(2);
	p->add("ints", ints);
	ASSERT_EQ(save(p, "be.res", ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	std::string bytes = read_file("be.res");
	EXPECT_TRUE(contains(bytes, unhex("00000020 00000002 00000001 00000002")));
	Ref<BinProbe> back = load("be.res");
	ASSERT_TRUE(back.is_valid());
	PoolVector<int> read = back->value("ints");
	ASSERT_EQ(read.size(), 2);
	EXPECT_EQ(read[0], 1);
	EXPECT_EQ(read[1], 2);
}

// --- The saved file ---

TEST_F(BinaryResourceTest, AFreshResourceHasTheDocumentedLayout) {
	Ref<Resource> r;
	r.instance();
	r->set_name("abc");
	ASSERT_EQ(save(r, "t.res"), OK);
	std::string b = read_file("t.res");
	EXPECT_EQ(b.substr(0, 4), "RSRC");
	EXPECT_EQ(b.substr(4, 8), std::string(8, '\0'));
	EXPECT_EQ(get32(b, 12), uint32_t(VERSION_MAJOR));
	EXPECT_EQ(get32(b, 16), uint32_t(VERSION_MINOR));
	EXPECT_EQ(get32(b, 20), 3u);
	EXPECT_EQ(b.substr(24, 13), counted("Resource"));
	EXPECT_EQ(b.substr(37, 64), std::string(64, '\0'));
	auto entries = internal_entries(b);
	ASSERT_EQ(entries.size(), 1u);
	EXPECT_EQ(entries[0].first, "local://1");
	size_t block = size_t(entries[0].second);
	EXPECT_EQ(b.substr(block, 13), counted("Resource"));
	EXPECT_EQ(get32(b, block + 13), 1u);
	// The property's name is its string-table index.
	uint32_t name_index = get32(b, block + 17);
	size_t at = 24 + counted("Resource").size() + 8 + 56;
	ASSERT_LT(name_index, get32(b, at));
	at += 4;
	for (uint32_t i = 0; i < name_index; i++) {
		at += 4 + get32(b, at);
	}
	EXPECT_EQ(b.substr(at, 18), counted("resource_name"));
	EXPECT_EQ(b.substr(block + 21, 12), unhex("05000000 04000000 61626300"));
	EXPECT_EQ(b.substr(b.size() - 4), "RSRC");
	EXPECT_FALSE(exists("t.res.tmp"));

	Ref<Resource> back = load("t.res");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->get_class(), "Resource");
	EXPECT_EQ(back->get_name(), "abc");
	EXPECT_EQ(back->get_path(), "res://t.res");
}

TEST_F(BinaryResourceTest, CompressedFilesHoldThePlainContent) {
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> sub = make_probe();
	sub->add("n", 5);
	p->add("sub", sub);
	ASSERT_EQ(save(p, "plain.res"), OK);
	ASSERT_EQ(save(p, "packed.res", ResourceSaver::FLAG_COMPRESS), OK);
	std::string plain = read_file("plain.res");
	std::string packed = read_file("packed.res");
	EXPECT_EQ(packed.substr(0, 4), "RSCC");
	EXPECT_EQ(packed.substr(packed.size() - 4), "RSCC");
	std::string content = decompressed("packed.res");
	auto plain_entries = internal_entries(plain);
	auto packed_entries = internal_entries(content, 0);
	ASSERT_EQ(packed_entries.size(), 2u);
	for (size_t i = 0; i < plain_entries.size(); i++) {
		EXPECT_EQ(packed_entries[i].second + 4, plain_entries[i].second);
	}
	EXPECT_EQ(content.substr(content.size() - 4), "RSRC");

	ASSERT_EQ(save(p, "both.res", ResourceSaver::FLAG_COMPRESS | ResourceSaver::FLAG_SAVE_BIG_ENDIAN), OK);
	content = decompressed("both.res");
	EXPECT_EQ(content.substr(0, 12), unhex("01000000 00000000 00000003"));
	Ref<BinProbe> back = load("both.res");
	ASSERT_TRUE(back.is_valid());
	Ref<BinProbe> back_sub = back->value("sub");
	ASSERT_TRUE(back_sub.is_valid());
	EXPECT_EQ(int(back_sub->value("n")), 5);
}

// --- Staged loading ---

TEST_F(BinaryResourceTest, EachDependencyAndInternalResourceIsOneStage) {
	write_file("e1.tst", "1");
	write_file("e2.tst", "2");
	Ref<Resource> e1 = ResourceLoader::load("res://e1.tst");
	Ref<Resource> e2 = ResourceLoader::load("res://e2.tst");
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> a = make_probe();
	Ref<BinProbe> b = make_probe();
	a->add("dep", e1);
	b->add("dep", e2);
	p->add("a", a);
	p->add("b", b);
	ASSERT_EQ(save(p, "staged.res"), OK);
	e1.unref();
	e2.unref();

	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("staged.res"));
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(ril->get_stage_count(), 5);
	for (int i = 0; i < 5; i++) {
		EXPECT_TRUE(ril->get_resource().is_null());
		EXPECT_EQ(ril->get_stage(), i);
		EXPECT_EQ(ril->poll(), OK);
	}
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	EXPECT_EQ(ril->poll(), ERR_FILE_EOF);
	Ref<BinProbe> back = ril->get_resource();
	ASSERT_TRUE(back.is_valid());
	Ref<BinProbe> back_a = back->value("a");
	Ref<TestResource> dep = back_a->value("dep");
	ASSERT_TRUE(dep.is_valid());
	EXPECT_EQ(dep->get_value(), 1);
}

TEST_F(BinaryResourceTest, AMissingDependencyStopsTheLoad) {
	write_file("gone.tst", "1");
	Ref<BinProbe> p = make_probe();
	p->add("dep", ResourceLoader::load("res://gone.tst"));
	ASSERT_EQ(save(p, "needs.res"), OK);
	p.unref();
	ASSERT_EQ(unlink(host("gone.tst").c_str()), 0);

	ErrorCapture capture;
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("needs.res"));
	EXPECT_EQ(ril->poll(), ERR_FILE_MISSING_DEPENDENCIES);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: error", "Can't load dependency: res://gone.tst"));
	EXPECT_EQ(ril->poll(), ERR_FILE_MISSING_DEPENDENCIES);
	EXPECT_EQ(ril->get_stage(), 0);

	// Not aborting: the hook hears of it, the load goes on and the value
	// is a null object.
	static std::vector<std::string> heard;
	heard.clear();
	ResourceLoader::set_dependency_error_notify_func(this, [](void *p_ud, const String &p_loading, const String &p_which, const String &p_type) {
		heard = { str(p_loading), str(p_which), str(p_type) };
	});
	ResourceLoader::set_abort_on_missing_resources(false);
	Error err;
	Ref<BinProbe> back = load("needs.res", &err);
	ResourceLoader::set_abort_on_missing_resources(true);
	ResourceLoader::set_dependency_error_notify_func(nullptr, nullptr);
	EXPECT_EQ(err, OK);
	EXPECT_EQ(heard, (std::vector<std::string>{ "res://needs.res", "res://gone.tst", "TestResource" }));
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value("dep").get_type(), Variant::OBJECT);
}

TEST_F(BinaryResourceTest, SubResourcesTakeTheFilesPathAndTheirSubIndex) {
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> sub = make_probe();
	sub->set_subindex(7);
	sub->add("n", 1);
	p->add("sub", sub);
	p->add("again", sub);
	ASSERT_EQ(save(p, "a.res"), OK);
	EXPECT_EQ(internal_entries(read_file("a.res"))[0].first, "local://7");

	Ref<BinProbe> back = load("a.res");
	Ref<BinProbe> back_sub = back->value("sub");
	ASSERT_TRUE(back_sub.is_valid());
	EXPECT_EQ(back_sub->get_path(), "res://a.res::7");
	EXPECT_EQ(back_sub->get_subindex(), 7);
	EXPECT_EQ(back->value("again").operator Object *(), back_sub.ptr());

	// Already cached: the stage is skipped and references get the cached
	// one; the main resource, whose path is cached too, gets no path.
	Ref<BinProbe> second = load("a.res");
	ASSERT_TRUE(second.is_valid());
	EXPECT_NE(second.ptr(), back.ptr());
	EXPECT_EQ(second->value("sub").operator Object *(), back_sub.ptr());
	EXPECT_EQ(second->get_path(), "");
}

TEST_F(BinaryResourceTest, NewerFilesAreRefused) {
	struct Case {
		uint32_t major, minor, format;
		bool refused;
	};
	const Case cases[] = {
		{ VERSION_MAJOR, VERSION_MINOR, 4, true },
		{ VERSION_MAJOR + 1, 0, 3, true },
		{ VERSION_MAJOR, VERSION_MINOR + 1, 3, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format * 100 + c.major);
		HandFile file;
		file.major = c.major;
		file.minor = c.minor;
		file.format = c.format;
		write_file("new.res", file.bytes());
		{
			ErrorCapture capture;
			EXPECT_EQ(loader.get_resource_type(res("new.res")), c.refused ? "" : "BinProbe");
			EXPECT_TRUE(capture.empty());
		}
		ErrorCapture capture;
		Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("new.res"));
		Error err = ril->poll();
		if (!c.refused) {
			EXPECT_EQ(err, OK);
			continue;
		}
		EXPECT_EQ(err, ERR_FILE_UNRECOGNIZED);
		std::string text = "File Format '3." + std::to_string(c.major) + "." + std::to_string(c.minor) + "' is too new! Please upgrade to a new engine version: res://new.res";
		EXPECT_TRUE(has_error(capture, "Method/Function Failed.", text));
	}
}

TEST_F(BinaryResourceTest, AFileWithoutInternalEntriesIsABug) {
	HandFile file;
	file.internal_entry = false;
	write_file("empty.res", file.bytes());
	ErrorCapture capture;
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("empty.res"));
	EXPECT_EQ(ril->get_stage_count(), 0);
	EXPECT_EQ(ril->poll(), ERR_BUG);
	EXPECT_TRUE(has_error(capture, "Condition ' s >= internal_resources.size() ' is true. returned: error"));
	EXPECT_EQ(ril->poll(), ERR_BUG);
}

TEST_F(BinaryResourceTest, TheTranslationRemapMarkReachesTheMainResource) {
	ASSERT_EQ(save(make_probe(), "tr.res"), OK);
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("tr.res"));
	ril->set_translation_remapped(true);
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	ASSERT_TRUE(ril->get_resource().is_valid());
	EXPECT_TRUE(ril->get_resource()->is_translation_remapped());
	ril->get_resource()->set_as_translation_remapped(false);
}

TEST_F(BinaryResourceTest, UnknownAndNonResourceClassesAreCorrupt) {
	struct Case {
		const char *type;
		std::string text;
		std::string explanation;
	};
	const Case cases[] = {
		{ "NoSuchClass", "Condition ' !obj ' is true. returned: ERR_FILE_CORRUPT", "res://h.res:Resource of unrecognized type in file: NoSuchClass" },
		{ "Object", "Condition ' !r ' is true. returned: ERR_FILE_CORRUPT", "res://h.res:Resource type in resource field not a resource, type is: Object" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		HandFile file;
		file.type = c.type;
		ErrorCapture capture;
		Variant v;
		EXPECT_EQ(load_hand(file, v), ERR_FILE_CORRUPT);
		EXPECT_TRUE(has_error(capture, c.text, c.explanation));
	}
	write_file("junk.res", "JUNKJUNK");
	ErrorCapture capture;
	EXPECT_TRUE(load("junk.res").is_null());
	EXPECT_TRUE(has_error(capture, "Method/Function Failed.", "Unrecognized binary resource file: res://junk.res"));
}

TEST_F(BinaryResourceTest, DependenciesAndTypesAreListed) {
	write_file("d.tst", "3");
	Ref<BinProbe> p = make_probe();
	p->add("dep", ResourceLoader::load("res://d.tst"));
	ASSERT_EQ(save(p, "list.res", ResourceSaver::FLAG_COMPRESS), OK);
	List<String> deps;
	loader.get_dependencies(res("list.res"), &deps, true);
	loader.get_dependencies(res("list.res"), &deps, false);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://d.tst::TestResource");
	EXPECT_EQ(deps.back()->get(), "res://d.tst");
	EXPECT_EQ(loader.get_resource_type(res("list.res")), "BinProbe");
	EXPECT_EQ(loader.get_resource_type(res("nothing.res")), "");

	// An entry without a type is listed by its path alone.
	HandFile file;
	file.externals = { { "", "res://p.tst" }, { "T", "res://q.tst" } };
	write_file("untyped.res", file.bytes());
	deps.clear();
	loader.get_dependencies(res("untyped.res"), &deps, true);
	ASSERT_EQ(deps.size(), 2);
	EXPECT_EQ(deps.front()->get(), "res://p.tst");
	EXPECT_EQ(deps.back()->get(), "res://q.tst::T");
}

TEST_F(BinaryResourceTest, OpeningOutcomesShowInThePolls) {
	ErrorCapture capture;
	Error err = OK;
	EXPECT_TRUE(loader.load_interactive(res("nothing.res"), "", &err).is_null());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_TRUE(has_error(capture, "Condition ' err != OK ' is true. returned: Ref<ResourceInteractiveLoader>()"));

	// The out-value is set before opening and never updated.
	ASSERT_EQ(save(make_probe(), "fine.res"), OK);
	err = OK;
	Ref<ResourceInteractiveLoader> ril = loader.load_interactive(res("fine.res"), "", &err);
	ASSERT_TRUE(ril.is_valid());
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
	EXPECT_EQ(ril->wait(), ERR_FILE_EOF);
	EXPECT_EQ(err, ERR_FILE_CANT_OPEN);
}

TEST_F(BinaryResourceTest, ExtensionsComeFromTheClassDatabase) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_GT(extensions.size(), 0);
	bool has_res = false;
	String previous;
	for (const List<String>::Element *E = extensions.front(); E; E = E->next()) {
		has_res = has_res || E->get() == "res";
		EXPECT_FALSE(E->get() < previous);
		previous = E->get();
	}
	EXPECT_TRUE(has_res);
	List<String> all;
	loader.get_recognized_extensions_for_type("", &all);
	EXPECT_EQ(all.size(), extensions.size());
	List<String> for_resource;
	loader.get_recognized_extensions_for_type("Resource", &for_resource);
	bool resource_has_res = false;
	for (const List<String>::Element *E = for_resource.front(); E; E = E->next()) {
		resource_has_res = resource_has_res || E->get() == "res";
	}
	EXPECT_TRUE(resource_has_res);
	List<String> saver_extensions;
	ResourceFormatSaverBinary::singleton->get_recognized_extensions(make_probe(), &saver_extensions);
	ASSERT_EQ(saver_extensions.size(), 1);
	EXPECT_EQ(saver_extensions.front()->get(), "res");
}

// --- Saver ---

TEST_F(BinaryResourceTest, RepeatedSubIndicesAreSettled) {
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> a = make_probe();
	Ref<BinProbe> b = make_probe();
	a->set_subindex(3);
	b->set_subindex(3);
	p->add("a", a);
	p->add("b", b);
	ASSERT_EQ(save(p, "s.res"), OK);
	auto entries = internal_entries(read_file("s.res"));
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[0].first, "local://3");
	EXPECT_EQ(entries[1].first, "local://4");
	EXPECT_EQ(entries[2].first, "local://5");
	EXPECT_EQ(b->get_subindex(), 4);
	EXPECT_EQ(a->get_path(), "");
}

TEST_F(BinaryResourceTest, SkippedPropertiesAndTheStringTable) {
	Ref<BinProbe> p = make_probe();
	p->add("zero", 0, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO);
	p->add("one", 1.0, PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE);
	p->add("__editor_note", "x");
	p->add("shown", NodePath("n:s"));
	p->add("unstored", 5, PROPERTY_USAGE_EDITOR);
	ASSERT_EQ(save(p, "plain.res"), OK);
	ASSERT_EQ(save(p, "noeditor.res", ResourceSaver::FLAG_OMIT_EDITOR_PROPERTIES), OK);
	std::string plain = read_file("plain.res");
	std::string noeditor = read_file("noeditor.res");
	// Node-path names first, then property names in block order.
	size_t strings_at = 24 + counted("BinProbe").size() + 8 + 56;
	EXPECT_EQ(get32(plain, strings_at), 9u);
	EXPECT_EQ(plain.substr(strings_at + 4, 20), counted("n") + counted("s") + counted("resource_local_to_scene").substr(0, 8));
	for (const char *name : { "zero", "one", "__editor_note", "shown" }) {
		EXPECT_TRUE(contains(plain, counted(name))) << name;
	}
	EXPECT_FALSE(contains(plain, counted("unstored")));
	EXPECT_FALSE(contains(noeditor, counted("__editor_note")));

	Ref<BinProbe> back = load("plain.res");
	ASSERT_TRUE(back.is_valid());
	EXPECT_EQ(back->value("zero").get_type(), Variant::NIL);
	EXPECT_EQ(back->value("one").get_type(), Variant::NIL);
	EXPECT_EQ(String(back->value("__editor_note")), "x");
	EXPECT_EQ(back->value("unstored").get_type(), Variant::NIL);
}

TEST_F(BinaryResourceTest, RelativePathsAreWrittenFromTheTargetsFolder) {
	make_dir("x");
	make_dir("x/y");
	write_file("x/y/b.tst", "9");
	write_file("x/c.tst", "8");
	Ref<BinProbe> p = make_probe();
	p->add("near", ResourceLoader::load("res://x/y/b.tst"));
	p->add("far", ResourceLoader::load("res://x/c.tst"));
	ASSERT_EQ(save(p, "x/y/a.res", ResourceSaver::FLAG_RELATIVE_PATHS), OK);
	std::string bytes = read_file("x/y/a.res");
	EXPECT_TRUE(contains(bytes, counted("TestResource") + counted("b.tst")));
	EXPECT_TRUE(contains(bytes, counted("TestResource") + counted("../c.tst")));
	p.unref();
	Ref<BinProbe> back = load("x/y/a.res");
	ASSERT_TRUE(back.is_valid());
	Ref<TestResource> near = back->value("near");
	ASSERT_TRUE(near.is_valid());
	EXPECT_EQ(near->get_value(), 9);
}

TEST_F(BinaryResourceTest, BundledResourcesLoadBackAsOneObject) {
	write_file("own.tst", "6");
	Ref<TestResource> own = ResourceLoader::load("res://own.tst");
	Ref<BinProbe> sub = make_probe();
	sub->add("own", own);
	Ref<BinProbe> p = make_probe();
	p->add("own", own);
	p->add("sub", sub);
	ASSERT_EQ(save(p, "bundle.res", ResourceSaver::FLAG_BUNDLE_RESOURCES), OK);
	auto entries = internal_entries(read_file("bundle.res"));
	ASSERT_EQ(entries.size(), 3u);
	EXPECT_EQ(entries[0].first, "res://own.tst");
	EXPECT_EQ(own->get_subindex(), 0);
	own.unref();
	p.unref();
	sub.unref();

	Ref<BinProbe> back = load("bundle.res");
	ASSERT_TRUE(back.is_valid());
	Ref<TestResource> back_own = back->value("own");
	ASSERT_TRUE(back_own.is_valid());
	EXPECT_EQ(back_own->get_value(), 6);
	EXPECT_EQ(back_own->get_path(), "res://own.tst");
	Ref<BinProbe> back_sub = back->value("sub");
	EXPECT_EQ(back_sub->value("own").operator Object *(), back_own.ptr());
	EXPECT_EQ(tst.loads, 1);
}

TEST_F(BinaryResourceTest, TakingOverGivesSubResourcesTheFilesPaths) {
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> sub = make_probe();
	p->add("sub", sub);
	ASSERT_EQ(save(p, "take.res", ResourceSaver::FLAG_TAKE_OVER_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(sub->get_path(), "res://take.res::1");
	// Only "res://" targets hand out paths.
	Ref<BinProbe> q = make_probe();
	Ref<BinProbe> qsub = make_probe();
	q->add("sub", qsub);
	ResourceFormatSaverBinaryInstance instance;
	ASSERT_EQ(instance.save(String::utf8(host("abs.res").c_str()), q, ResourceSaver::FLAG_TAKE_OVER_SUBRESOURCE_PATHS), OK);
	EXPECT_EQ(qsub->get_path(), "");
}

TEST_F(BinaryResourceTest, ACycleIsRefusedAndTheTargetSurvives) {
	write_file("c.res", "old");
	Ref<BinProbe> p = make_probe();
	Ref<BinProbe> a = make_probe();
	Ref<BinProbe> b = make_probe();
	p->add("a", a);
	a->add("b", b);
	b->add("a", a);
	ErrorCapture capture;
	EXPECT_EQ(save(p, "c.res"), ERR_CYCLIC_LINK);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_CYCLIC_LINK");
	EXPECT_EQ(capture.errors[0].explanation, "Resource of type BinProbe refers to itself through its sub-resources; it can't be saved: res://c.res");
	EXPECT_EQ(read_file("c.res"), "old");
	EXPECT_FALSE(exists("c.res.tmp"));
	// Break the cycle so the resources can go.
	b->set("a", Variant());

	// The main resource met again under its own path: the file would list
	// itself as a dependency and could never be loaded.
	p->set_path("res://c.res");
	b->add("main", p);
	ErrorCapture again;
	EXPECT_EQ(save(p, "c.res"), ERR_CYCLIC_LINK);
	EXPECT_TRUE(has_error(again, "Method/Function Failed, returning: ERR_CYCLIC_LINK", "Resource of type BinProbe refers to itself through its sub-resources; it can't be saved: res://c.res"));
	EXPECT_EQ(read_file("c.res"), "old");
	b->set("main", Variant());
}

TEST_F(BinaryResourceTest, ATargetThatCantBeReplacedKeepsWhatWasThere) {
	make_dir("taken.res");
	write_file("taken.res/inside", "kept");
	EXPECT_EQ(save(make_probe(), "taken.res"), ERR_CANT_CREATE);
	EXPECT_EQ(read_file("taken.res/inside"), "kept");
	EXPECT_FALSE(exists("taken.res.tmp"));
}

// Writes that fail only as the file is closed: the last buffered bytes of a
// plain file, and the whole container of a compressed one. A file size
// limit makes them fail here as a full disk would.
TEST_F(BinaryResourceTest, AWriteThatFailsAtCloseKeepsWhatWasThere) {
	Ref<BinProbe> p = make_probe();
	PoolVector<int> ints;
	PoolVector<uint8_t> noise;
	uint32_t seed = 12345;
	for (int i = 0; i < 5000; i++) {
		ints.push_back(i);
		seed = seed * 1103515245u + 12345u;
		noise.push_back(uint8_t(seed >> 16));
	}
	p->add("ints", ints);
	p->add("noise", noise);
	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		ASSERT_EQ(save(p, "full.res", flags), OK);
		const uint64_t size = read_file("full.res").size();
		write_file("full.res", "old");

		Error err = under_size_limit(size - 50, [&]() { return save(p, "full.res", flags); });

		EXPECT_EQ(err, ERR_CANT_CREATE);
		EXPECT_TRUE(read_file("full.res") == "old");
		EXPECT_FALSE(exists("full.res.tmp"));
	}
}

TEST_F(BinaryResourceTest, ARenameThatFailsAtCloseKeepsTheOriginal) {
	write_file("dep.tst", "1");
	Ref<BinProbe> p = make_probe();
	PoolVector<int> ints;
	for (int i = 0; i < 5000; i++) {
		ints.push_back(i * 7919);
	}
	p->add("dep", ResourceLoader::load("res://dep.tst"));
	p->add("ints", ints);
	Map<String, String> map;
	map["res://dep.tst"] = "res://a/much/longer/place/dep.tst";
	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS) }) {
		SCOPED_TRACE(flags);
		ASSERT_EQ(save(p, "ren.res", flags), OK);
		const std::string original = read_file("ren.res");
		ASSERT_EQ(loader.rename_dependencies(res("ren.res"), map), OK);
		const uint64_t size = read_file("ren.res").size();
		write_file("ren.res", original);

		Error err = under_size_limit(size - 50, [&]() { return loader.rename_dependencies(res("ren.res"), map); });

		EXPECT_EQ(err, ERR_CANT_CREATE);
		EXPECT_TRUE(read_file("ren.res") == original);
		EXPECT_FALSE(exists("ren.res.depren"));
	}
}

TEST_F(BinaryResourceTest, ARenameOfADamagedCompressedFileChangesNothing) {
	Ref<BinProbe> p = make_probe();
	PoolVector<int> ints;
	for (int i = 0; i < 5000; i++) {
		ints.push_back(i * 7919);
	}
	p->add("ints", ints);
	ASSERT_EQ(save(p, "dmg.res", ResourceSaver::FLAG_COMPRESS), OK);
	// Spoil the start of the last compressed block, after the tables.
	std::string bytes = read_file("dmg.res");
	uint32_t blocks = get32(bytes, 12) / 4096 + 1;
	ASSERT_GT(blocks, 2u);
	uint32_t last_size = get32(bytes, 16 + 4 * (blocks - 1));
	size_t last_at = bytes.size() - 4 - last_size;
	for (size_t i = 0; i < 8; i++) {
		bytes[last_at + i] = char(0xFF);
	}
	write_file("dmg.res", bytes);

	ErrorCapture capture;
	Map<String, String> map;
	EXPECT_EQ(loader.rename_dependencies(res("dmg.res"), map), ERR_FILE_CORRUPT);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_FILE_CORRUPT", "Corrupt binary resource file (its data can't be read to the end): res://dmg.res"));
	EXPECT_TRUE(read_file("dmg.res") == bytes);
	EXPECT_FALSE(exists("dmg.res.depren"));
}

TEST_F(BinaryResourceTest, AnUnwritableTargetReportsTheOpenError) {
	ErrorCapture capture;
	EXPECT_NE(save(make_probe(), "missing/dir.res"), OK);
	EXPECT_TRUE(has_error(capture, "Condition ' err ' is true. returned: err"));
	EXPECT_FALSE(exists("missing"));
}

// --- Renaming dependencies ---

TEST_F(BinaryResourceTest, RenamingRewritesPathsAndMovesOffsets) {
	make_dir("x");
	make_dir("d");
	make_dir("cc");
	write_file("d/b.tst", "1");
	write_file("cc/b.tst", "2");
	write_file("x/near.tst", "3");
	for (uint32_t flags : { 0u, uint32_t(ResourceSaver::FLAG_COMPRESS), uint32_t(ResourceSaver::FLAG_SAVE_BIG_ENDIAN) }) {
		SCOPED_TRACE(flags);
		Ref<BinProbe> p = make_probe();
		Ref<BinProbe> sub = make_probe();
		sub->add("n", 4);
		p->add("dep", ResourceLoader::load("res://d/b.tst"));
		p->add("near", ResourceLoader::load("res://x/near.tst"));
		p->add("sub", sub);
		ASSERT_EQ(save(p, "x/a.res", flags | ResourceSaver::FLAG_RELATIVE_PATHS), OK);
		p.unref();
		sub.unref();
		bool compressed = flags & ResourceSaver::FLAG_COMPRESS;
		std::string before = compressed ? decompressed("x/a.res") : read_file("x/a.res");

		Map<String, String> map;
		map["res://d/b.tst"] = "res://cc/b.tst";
		ASSERT_EQ(loader.rename_dependencies(res("x/a.res"), map), OK);
		EXPECT_FALSE(exists("x/a.res.depren"));
		std::string raw = read_file("x/a.res");
		EXPECT_EQ(raw.substr(0, 4), compressed ? "RSCC" : "RSRC");
		std::string after = compressed ? decompressed("x/a.res") : raw;
		if (flags & ResourceSaver::FLAG_SAVE_BIG_ENDIAN) {
			EXPECT_EQ(after.substr(4, 4), unhex("01000000"));
			continue;
		}
		EXPECT_TRUE(contains(after, counted("../cc/b.tst")));
		EXPECT_TRUE(contains(after, counted("near.tst")));
		size_t start = compressed ? 0 : 4;
		auto old_entries = internal_entries(before, start);
		auto new_entries = internal_entries(after, start);
		ASSERT_EQ(new_entries.size(), old_entries.size());
		for (size_t i = 0; i < new_entries.size(); i++) {
			EXPECT_EQ(new_entries[i].second, old_entries[i].second + 1);
		}
		EXPECT_EQ(after.substr(size_t(new_entries[0].second)), before.substr(size_t(old_entries[0].second)));
		// The import-metadata offset moves too: 0 + the difference.
		size_t metadata_at = start + 20 + counted("BinProbe").size();
		EXPECT_EQ(get64(after, metadata_at), 1u);

		Ref<BinProbe> back = load("x/a.res");
		ASSERT_TRUE(back.is_valid());
		Ref<TestResource> dep = back->value("dep");
		ASSERT_TRUE(dep.is_valid());
		EXPECT_EQ(dep->get_value(), 2);
	}
}

TEST_F(BinaryResourceTest, RenamingResolvesOnlyRelativePaths) {
	make_dir("x");
	HandFile file;
	file.externals = { { "TestResource", "../b.tst" }, { "TestResource", "user://u.tst" }, { "TestResource", "/abs/p.tst" } };
	write_file("x/r.res", file.bytes());
	Map<String, String> map;
	map["res://b.tst"] = "res://c/b.tst";
	map["res://x/user:/u.tst"] = "res://wrong.tst";
	ASSERT_EQ(loader.rename_dependencies(res("x/r.res"), map), OK);
	std::string after = read_file("x/r.res");
	EXPECT_TRUE(contains(after, counted("../c/b.tst")));
	EXPECT_TRUE(contains(after, counted("user://u.tst")));
	EXPECT_TRUE(contains(after, counted("/abs/p.tst")));
}

TEST_F(BinaryResourceTest, FormatZeroFilesAreSavedAgain) {
	write_file("b.tst", "1");
	write_file("c.tst", "2");
	HandFile file;
	file.format = 0;
	file.externals = { { "TestResource", "res://b.tst" } };
	file.value = unhex("18000000 01000000") + counted("TestResource") + counted("res://b.tst");
	write_file("old.res", file.bytes());

	Map<String, String> map;
	map["res://b.tst"] = "res://c.tst";
	ErrorCapture capture;
	ASSERT_EQ(loader.rename_dependencies(res("old.res"), map), OK);
	EXPECT_TRUE(has_error(capture, "This file is old, so it can't refactor dependencies, opening and resaving: res://old.res"));
	std::string after = read_file("old.res");
	EXPECT_EQ(after.substr(0, 8), unhex("52535243 00000000"));
	EXPECT_EQ(get32(after, 20), 3u);
	EXPECT_TRUE(contains(after, counted("res://c.tst")));
	EXPECT_FALSE(exists("old.res.depren"));
}

TEST_F(BinaryResourceTest, RenamingRefusalsLeaveNoTemporaryFile) {
	HandFile file;
	file.format = 4;
	write_file("new.res", file.bytes());
	write_file("junk.res", "JUNK");
	ErrorCapture capture;
	Map<String, String> map;
	EXPECT_EQ(loader.rename_dependencies(res("new.res"), map), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", "File Format '3." + std::to_string(VERSION_MAJOR) + "." + std::to_string(VERSION_MINOR) + "' is too new! Please upgrade to a new engine version: res://"));
	EXPECT_FALSE(exists("new.res.depren"));
	EXPECT_EQ(loader.rename_dependencies(res("junk.res"), map), ERR_FILE_UNRECOGNIZED);
	EXPECT_TRUE(has_error(capture, "Method/Function Failed, returning: ERR_FILE_UNRECOGNIZED", "Unrecognized binary resource file: res://"));
	EXPECT_EQ(loader.rename_dependencies(res("none.res"), map), ERR_CANT_OPEN);
	EXPECT_TRUE(has_error(capture, "Condition ' !f ' is true. returned: ERR_CANT_OPEN"));
}
