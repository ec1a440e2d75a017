#include "core/packed_data_container.h"

#include "core/class_db.h"
#include "core/io/marshalls.h"
#include "core/print_string.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

typedef std::vector<uint8_t> Bytes;

class PackedDataTest : public testing::Test {
protected:
	Ref<PackedDataContainer> pdc;

	void SetUp() override {
		ClassDB::register_class<PackedDataContainer>();
		ClassDB::register_virtual_class<PackedDataContainerRef>();
		pdc.instance();
	}

	Bytes bytes() const {
		PoolVector<uint8_t> data = pdc->get("__data__");
		PoolVector<uint8_t>::Read r = data.read();
		return Bytes(r.ptr(), r.ptr() + data.size());
	}

	void set_bytes(const Bytes &p_bytes) {
		PoolVector<uint8_t> data;
		for (uint8_t b : p_bytes) {
			data.push_back(b);
		}
		pdc->set("__data__", data);
	}
};

// Runs the iteration protocol the way the script runtime does and collects
// what each step yields.
template <class T>
std::vector<Variant> iterate(T *p_object) {
	std::vector<Variant> seen;
	Array state;
	state.push_back(Variant());
	if (!bool(p_object->_iter_init(state))) {
		return seen;
	}
	do {
		seen.push_back(p_object->_iter_get(state[0]));
	} while (bool(p_object->_iter_next(state)));
	return seen;
}

Bytes le32(std::initializer_list<uint32_t> p_words) {
	Bytes out;
	for (uint32_t w : p_words) {
		for (int i = 0; i < 4; i++) {
			out.push_back(uint8_t(w >> (8 * i)));
		}
	}
	return out;
}

} // namespace

TEST_F(PackedDataTest, ArrayPacksToTheDocumentedBytes) {
	Array a;
	a.push_back(1);
	a.push_back("x");
	a.push_back("x");
	ASSERT_EQ(pdc->pack(a), OK);
	// Tag, count, three offsets; the int; one shared "x".
	Bytes expected = le32({ 0xFFFFFFFE, 3, 20, 32, 32, 0x10002, 1, 0, 4, 1, 0x78 });
	EXPECT_EQ(bytes(), expected);
	EXPECT_EQ(pdc->size(), 3);

	struct Case {
		Variant key;
		bool valid;
	};
	const Case cases[] = { { 1, true }, { 1.0, true }, { 3, false }, { -1, false }, { "1", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.key).utf8().get_data());
		bool valid = !c.valid;
		Variant v = pdc->getvar(c.key, &valid);
		EXPECT_EQ(valid, c.valid);
		EXPECT_EQ(v, c.valid ? Variant("x") : Variant());
	}
}

TEST_F(PackedDataTest, EmptyArrayAndLeafRoots) {
	ASSERT_EQ(pdc->pack(Array()), OK);
	EXPECT_EQ(bytes().size(), 8u);
	EXPECT_EQ(pdc->size(), 0);
	Array state;
	state.push_back(Variant());
	EXPECT_FALSE(bool(pdc->_iter_init(state)));

	ASSERT_EQ(pdc->pack(5), OK);
	EXPECT_EQ(bytes().size(), 12u);
	EXPECT_EQ(pdc->size(), -1);
	for (const Variant &key : { Variant(0), Variant("a"), Variant() }) {
		bool valid = true;
		EXPECT_EQ(pdc->getvar(key, &valid), Variant());
		EXPECT_FALSE(valid);
	}
	std::vector<Variant> seen = iterate(pdc.ptr());
	ASSERT_EQ(seen.size(), 1u);
	EXPECT_EQ(seen[0], Variant());
}

TEST_F(PackedDataTest, IterationStateMustHoldOneElement) {
	Array a;
	a.push_back(1);
	ASSERT_EQ(pdc->pack(a), OK);
	Array state;
	EXPECT_FALSE(bool(pdc->_iter_init(state)));
	EXPECT_FALSE(bool(pdc->_iter_next(state)));
	state.push_back(0);
	state.push_back(0);
	EXPECT_FALSE(bool(pdc->_iter_init(state)));
	EXPECT_EQ(pdc->_iter_get(5), Variant());
}

TEST_F(PackedDataTest, DictionaryIteratesKeysByHashAndFindsValues) {
	// Keys of different types that hash alike: 1 and true, 0, false and nil.
	Dictionary d;
	d["b"] = 1;
	d["a"] = 2;
	d[1] = "int";
	d[true] = "bool";
	d[0] = "zero";
	d[false] = "no";
	d[Variant()] = "nil";
	d[Color(1, 0, 0)] = Color(0, 1, 0);
	ASSERT_EQ(pdc->pack(d), OK);
	EXPECT_EQ(pdc->size(), d.size());

	std::vector<Variant> keys = iterate(pdc.ptr());
	ASSERT_EQ(keys.size(), size_t(d.size()));
	for (size_t i = 1; i < keys.size(); i++) {
		EXPECT_LE(keys[i - 1].hash(), keys[i].hash());
	}
	Array key_list = d.keys();
	for (int i = 0; i < key_list.size(); i++) {
		SCOPED_TRACE(String(key_list[i]).utf8().get_data());
		bool valid = false;
		Variant value = pdc->getvar(key_list[i], &valid);
		EXPECT_TRUE(valid);
		EXPECT_EQ(value, d[key_list[i]]);
	}
	bool valid = true;
	EXPECT_EQ(pdc->getvar("missing", &valid), Variant());
	EXPECT_FALSE(valid);
	EXPECT_EQ(pdc->getvar(2.0, &valid), Variant());
	EXPECT_FALSE(valid);
}

TEST_F(PackedDataTest, ObjectsAndRidsReadAsNil) {
	Ref<PackedDataContainer> other;
	other.instance();
	Array a;
	a.push_back(other);
	a.push_back(RID());
	ASSERT_EQ(pdc->pack(a), OK);
	bool valid = false;
	EXPECT_EQ(pdc->getvar(0, &valid), Variant());
	EXPECT_TRUE(valid);
	EXPECT_EQ(pdc->getvar(1, &valid), Variant());
	EXPECT_TRUE(valid);
}

TEST_F(PackedDataTest, NestedContainersAreViewsThatOutliveTheirOwner) {
	Array list;
	list.push_back(10);
	list.push_back(20);
	Dictionary inner;
	inner["k"] = "v";
	Dictionary root;
	root["list"] = list;
	root["map"] = inner;
	ASSERT_EQ(pdc->pack(root), OK);

	Ref<PackedDataContainerRef> list_view = pdc->getvar("list");
	Ref<PackedDataContainerRef> map_view = pdc->getvar("map");
	ASSERT_TRUE(list_view.is_valid());
	ASSERT_TRUE(map_view.is_valid());
	EXPECT_FALSE(list_view->_is_dictionary());
	EXPECT_TRUE(map_view->_is_dictionary());

	pdc.unref();
	EXPECT_EQ(list_view->size(), 2);
	EXPECT_EQ(list_view->getvar(1), Variant(20));
	EXPECT_EQ(map_view->getvar("k"), Variant("v"));
	std::vector<Variant> seen = iterate(list_view.ptr());
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0], Variant(10));
	std::vector<Variant> keys = iterate(map_view.ptr());
	ASSERT_EQ(keys.size(), 1u);
	EXPECT_EQ(keys[0], Variant("k"));
}

TEST_F(PackedDataTest, StringsAreSharedButNotPathNames) {
	Dictionary d;
	d["same"] = "same";
	Array a;
	a.push_back("same");
	a.push_back(NodePath("same"));
	d["list"] = a;
	ASSERT_EQ(pdc->pack(d), OK);
	Bytes packed = bytes();
	int copies = 0;
	for (size_t i = 0; i + 4 <= packed.size(); i++) {
		if (memcmp(&packed[i], "same", 4) == 0) {
			copies++;
		}
	}
	// One String item, plus the name inside the node path.
	EXPECT_EQ(copies, 2);
}

TEST_F(PackedDataTest, LeafHoldingAnObjectReadsInvalid) {
	// Array of one element whose leaf is an object in full.
	Bytes buffer = le32({ 0xFFFFFFFE, 1, 12, 17, 4, 0x6a624f4f, 0 });
	set_bytes(buffer);
	ErrorCapture capture;
	bool valid = true;
	EXPECT_EQ(pdc->getvar(0, &valid), Variant());
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true. returned: Variant()");
}

TEST_F(PackedDataTest, EmptyOrDamagedBuffersReadNothing) {
	EXPECT_EQ(pdc->size(), 0);
	bool valid = true;
	EXPECT_EQ(pdc->getvar(0, &valid), Variant());
	EXPECT_FALSE(valid);
	EXPECT_TRUE(iterate(pdc.ptr()).empty());

	struct Case {
		const char *name;
		Bytes buffer;
		int size;
	};
	const Case cases[] = {
		{ "two bytes", { 0xFE, 0xFF }, 0 },
		{ "tag alone", le32({ 0xFFFFFFFE }), 0 },
		{ "table past the end", le32({ 0xFFFFFFFE, 2, 12 }), 0 },
		{ "dictionary table past the end", le32({ 0xFFFFFFFF, 1, 0, 12 }), 0 },
		{ "element offset past the end", le32({ 0xFFFFFFFE, 1, 400 }), 1 },
		{ "element offset at the last byte", le32({ 0xFFFFFFFE, 1, 11 }), 1 },
		{ "huge count", le32({ 0xFFFFFFFE, 0x40000001, 0 }), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		set_bytes(c.buffer);
		EXPECT_EQ(pdc->size(), c.size);
		valid = true;
		EXPECT_EQ(pdc->getvar(0, &valid), Variant());
		EXPECT_FALSE(valid);
		for (const Variant &v : iterate(pdc.ptr())) {
			EXPECT_EQ(v, Variant());
		}
	}
}

TEST_F(PackedDataTest, SurvivesMutatedBuffers) {
	Dictionary d;
	d["name"] = "value";
	Array a;
	a.push_back(1.5);
	a.push_back(Dictionary());
	a.push_back("name");
	d[3] = a;
	ASSERT_EQ(pdc->pack(d), OK);
	const Bytes original = bytes();

	bool was_error = _print_error_enabled;
	bool was_line = _print_line_enabled;
	_print_error_enabled = false;
	_print_line_enabled = false;
	ErrorCapture capture;
	std::mt19937 rng(99);
	for (int round = 0; round < 2000; round++) {
		Bytes buffer = original;
		for (int e = 0; e < 3; e++) {
			buffer[rng() % buffer.size()] = uint8_t(rng());
		}
		buffer.resize(rng() % (buffer.size() + 1));
		set_bytes(buffer);
		pdc->size();
		pdc->getvar("name");
		pdc->getvar(3);
		for (const Variant &v : iterate(pdc.ptr())) {
			Ref<PackedDataContainerRef> view = v;
			if (view.is_valid()) {
				iterate(view.ptr());
				view->getvar(0);
				view->getvar("name");
			}
		}
		capture.clear();
	}
	_print_error_enabled = was_error;
	_print_line_enabled = was_line;
}

TEST_F(PackedDataTest, SelfContainingArrayIsRefused) {
	ASSERT_EQ(pdc->pack(7), OK);
	Array a;
	a.push_back(a);
	{
		ErrorCapture capture;
		EXPECT_EQ(pdc->pack(a), ERR_INVALID_DATA);
	}
	EXPECT_EQ(pdc->size(), -1);
	a.clear();
}

TEST_F(PackedDataTest, DataPropertyCarriesTheBytes) {
	ASSERT_EQ(pdc->pack(5), OK);
	List<PropertyInfo> props;
	pdc->get_property_list(&props);
	bool found = false;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "__data__") {
			found = true;
			EXPECT_EQ(E->get().type, Variant::POOL_BYTE_ARRAY);
			EXPECT_EQ(E->get().usage, uint32_t(PROPERTY_USAGE_DEFAULT));
		}
	}
	EXPECT_TRUE(found);
	// Another container takes the bytes and reads the same.
	Ref<PackedDataContainer> copy;
	copy.instance();
	copy->set("__data__", pdc->get("__data__"));
	EXPECT_EQ(copy->size(), -1);
	EXPECT_EQ(copy->_iter_get(0), Variant());
}

TEST_F(PackedDataTest, KeyedReadTriesPropertiesFirst) {
	Dictionary d;
	d["__data__"] = "packed";
	d["other"] = 1;
	ASSERT_EQ(pdc->pack(d), OK);
	Variant container = pdc;
	bool valid = false;
	EXPECT_EQ(container.get("__data__", &valid).get_type(), Variant::POOL_BYTE_ARRAY);
	EXPECT_TRUE(valid);
	EXPECT_EQ(container.get("other", &valid), Variant(1));
	EXPECT_TRUE(valid);
}
