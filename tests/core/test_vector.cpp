#include "core/vector.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

// The storage header below the elements: allocator size at -16, then the
// reference count at -8 and the element count at -4.
template <class T>
uint64_t block_bytes(const Vector<T> &p_vec) {
	return *reinterpret_cast<const uint64_t *>(reinterpret_cast<const uint8_t *>(p_vec.ptr()) - 16);
}

template <class T>
uint32_t refcount(const Vector<T> &p_vec) {
	return *(reinterpret_cast<const uint32_t *>(p_vec.ptr()) - 2);
}

Vector<int> make_vector(std::initializer_list<int> p_values) {
	Vector<int> v;
	for (int x : p_values) {
		v.push_back(x);
	}
	return v;
}

std::vector<int> to_std(const Vector<int> &p_vec) {
	return std::vector<int>(p_vec.ptr(), p_vec.ptr() + p_vec.size());
}

// Counts live instances, so leaks and double destruction show.
struct Tracked {
	static int live;
	int value = 0;
	Tracked() { live++; }
	Tracked(int p_value) :
			value(p_value) { live++; }
	Tracked(const Tracked &p_other) :
			value(p_other.value) { live++; }
	Tracked &operator=(const Tracked &p_other) = default;
	~Tracked() { live--; }
	bool operator==(const Tracked &p_other) const { return value == p_other.value; }
	bool operator<(const Tracked &p_other) const { return value < p_other.value; }
};
int Tracked::live = 0;

} // namespace

TEST(Vector, BlockIsNextPowerOfTwoOfByteSize) {
	struct Case {
		int count;
		uint64_t bytes;
	};
	const Case cases[] = { { 1, 8 }, { 2, 16 }, { 3, 32 }, { 4, 32 }, { 5, 64 }, { 9, 128 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		Vector<uint64_t> v;
		ASSERT_EQ(v.resize(c.count), OK);
		EXPECT_EQ(v.size(), c.count);
		EXPECT_EQ(block_bytes(v), c.bytes);
	}
	Vector<uint8_t> bytes;
	bytes.push_back(7);
	EXPECT_EQ(block_bytes(bytes), 1u);
}

TEST(Vector, ResizeNegativeReportsAndKeepsVector) {
	Vector<int> v = make_vector({ 1, 2 });
	ErrorCapture capture;
	EXPECT_EQ(v.resize(-1), 31);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_EQ(capture.errors[0].function, "resize");
	EXPECT_EQ(capture.errors[0].file, "core/vector.h");
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2 }));
}

TEST(Vector, ResizeBeyondBlockLimitReportsOutOfMemory) {
	// 2^28 + 1 elements of 8 bytes round up to a 4 GiB block, which the
	// allocator's 32-bit size can't carry; INT32_MAX overflows outright.
	const int sizes[] = { (1 << 28) + 1, INT32_MAX };
	for (int size : sizes) {
		SCOPED_TRACE(size);
		Vector<uint64_t> v;
		v.push_back(5);
		ErrorCapture capture;
		EXPECT_EQ(v.resize(size), ERR_OUT_OF_MEMORY);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !_get_alloc_size_checked(p_size, &alloc_size) ' is true. returned: ERR_OUT_OF_MEMORY");
		EXPECT_EQ(capture.errors[0].function, "resize");
		ASSERT_EQ(v.size(), 1);
		EXPECT_EQ(v[0], 5u);
	}
}

TEST(Vector, ResizeToZeroReleasesOnlyThisHandle) {
	Vector<int> v = make_vector({ 1, 2, 3 });
	Vector<int> copy = v;
	ASSERT_EQ(refcount(v), 2u);
	EXPECT_EQ(v.resize(0), OK);
	EXPECT_EQ(v.size(), 0);
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_TRUE(v.empty());
	EXPECT_EQ(to_std(copy), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(refcount(copy), 1u);
}

TEST(Vector, WriteToCopyLeavesOriginal) {
	Vector<int> v = make_vector({ 1, 2, 3 });
	Vector<int> a = v;
	Vector<int> b = v;
	EXPECT_EQ(a.ptr(), v.ptr());
	EXPECT_EQ(refcount(v), 3u);

	a.set(1, 20);
	EXPECT_NE(a.ptr(), v.ptr());
	EXPECT_EQ(refcount(a), 1u);
	EXPECT_EQ(refcount(v), 2u);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 20, 3 }));
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2, 3 }));

	// Every writing operation unshares first.
	b.push_back(4);
	b.invert();
	EXPECT_EQ(to_std(b), (std::vector<int>{ 4, 3, 2, 1 }));
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(refcount(v), 1u);
}

TEST(Vector, AssignmentSharesAndReleases) {
	Vector<int> v = make_vector({ 1 });
	Vector<int> w = make_vector({ 9, 9 });
	w = v;
	EXPECT_EQ(w.ptr(), v.ptr());
	EXPECT_EQ(refcount(v), 2u);
	w = w;
	EXPECT_EQ(refcount(v), 2u);
	Vector<int> empty;
	w = empty;
	EXPECT_EQ(w.size(), 0);
	EXPECT_EQ(refcount(v), 1u);
}

// expand() grows like resize(): within the block, across it, from empty,
// and never into storage another handle shares.
TEST(Vector, ExpandGrowsLikeResizeAndUnshares) {
	Vector<int32_t> v;
	for (int i = 0; i < 40; i++) {
		int32_t *data = v.expand(1);
		ASSERT_NE(data, nullptr);
		data[i] = i;
		ASSERT_EQ(v.size(), i + 1);
	}
	Vector<int32_t> shared = v;
	int32_t *data = v.expand(3);
	ASSERT_NE(data, nullptr);
	data[0] = -1;
	EXPECT_EQ(v.size(), 43);
	EXPECT_EQ(shared.size(), 40);
	EXPECT_EQ(shared[0], 0);
	for (int i = 1; i < 40; i++) {
		ASSERT_EQ(v[i], i);
		ASSERT_EQ(shared[i], i);
	}
}

// expand()'s quick path must grow the block exactly where resize() would,
// whatever the element size and step: never write past the block, never
// reallocate early.
template <class T>
void check_expand_keeps_block_rule(int p_step) {
	Vector<T> v;
	for (int i = 0; i < 70; i++) {
		T *data = v.expand(p_step);
		ASSERT_NE(data, nullptr);
		for (int k = 0; k < p_step; k++) {
			data[v.size() - 1 - k] = T(i);
		}
		ASSERT_EQ(block_bytes(v), next_power_of_2(uint32_t(v.size() * sizeof(T)))) << v.size();
	}
}

TEST(Vector, ExpandGrowsAtEveryPowerOfTwo) {
	for (int step : { 1, 2, 3, 5 }) {
		SCOPED_TRACE(step);
		check_expand_keeps_block_rule<uint8_t>(step);
		check_expand_keeps_block_rule<int32_t>(step);
		check_expand_keeps_block_rule<uint64_t>(step);
	}
}

namespace {

// Twelve bytes: a block size that is no multiple of the element size.
struct Triple {
	int32_t a, b, c;
	bool operator==(const Triple &p_other) const { return a == p_other.a && b == p_other.b && c == p_other.c; }
};

template <class T>
T elem(int p_value) {
	return T(p_value);
}

template <>
Triple elem<Triple>(int p_value) {
	return Triple{ p_value, p_value, p_value };
}

// The in-place text append must take exactly the steps that fit the block
// resize() made (never writing past it) and refuse shared storage.
template <class T>
void check_terminated_append_keeps_block_rule() {
	Vector<T> v;
	ASSERT_EQ(v.resize(1), OK);
	v.set(0, T());
	for (int i = 1; i < 70; i++) {
		uint32_t bytes = uint32_t(block_bytes(v));
		bool fits = next_power_of_2(uint32_t((v.size() + 1) * sizeof(T))) == bytes;
		ASSERT_EQ(v.append_terminated_in_place(elem<T>(i), uint32_t(v.size())), fits) << v.size();
		if (!fits) {
			ASSERT_EQ(v.resize(v.size() + 1), OK);
			v.set(v.size() - 2, elem<T>(i));
			v.set(v.size() - 1, T());
		}
		ASSERT_EQ(v.size(), i + 1);
		ASSERT_EQ(block_bytes(v), next_power_of_2(uint32_t(v.size() * sizeof(T))));
		ASSERT_TRUE(v[i - 1] == elem<T>(i) && v[i] == T());
	}
	Vector<T> shared = v;
	EXPECT_FALSE(v.append_terminated_in_place(elem<T>(1), uint32_t(v.size())));
	EXPECT_EQ(v.size(), 70);
	EXPECT_EQ(v.ptr(), shared.ptr());
}

} // namespace

TEST(Vector, TerminatedAppendStaysInsideItsBlock) {
	check_terminated_append_keeps_block_rule<uint8_t>();
	check_terminated_append_keeps_block_rule<int32_t>();
	check_terminated_append_keeps_block_rule<Triple>();
	// No storage has no room, whatever the element size.
	Vector<int32_t> empty;
	EXPECT_FALSE(empty.append_terminated_in_place(1, 0));
	EXPECT_TRUE(empty.empty());
	Vector<Triple> empty_triples;
	EXPECT_FALSE(empty_triples.append_terminated_in_place(elem<Triple>(1), 0));
	EXPECT_TRUE(empty_triples.empty());
}

TEST(Vector, PushBackReturnsFalseOnSuccess) {
	Vector<int> v;
	EXPECT_FALSE(v.push_back(1));
	EXPECT_FALSE(v.push_back(2));
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2 }));
}

TEST(Vector, InsertChecksPositionAgainstSizePlusOne) {
	Vector<int> v = make_vector({ 1, 2, 3 });
	ErrorCapture capture;
	EXPECT_EQ(v.insert(4, 9), 31);
	EXPECT_EQ(v.insert(-1, 9), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_pos=4 out of size (size() + 1=4)",
									   "Index p_pos=-1 out of size (size() + 1=4)",
							   }));
	EXPECT_EQ(capture.errors[0].function, "insert");
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2, 3 }));

	EXPECT_EQ(v.insert(3, 4), OK);
	EXPECT_EQ(v.insert(0, 0), OK);
	EXPECT_EQ(v.insert(2, 7), OK);
	EXPECT_EQ(to_std(v), (std::vector<int>{ 0, 1, 7, 2, 3, 4 }));
}

TEST(Vector, RemoveShiftsDownAndReportsBadIndex) {
	Vector<int> v = make_vector({ 1, 2, 3 });
	ErrorCapture capture;
	v.remove(3);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_index=3 out of size (size()=3)");
	EXPECT_EQ(capture.errors[0].function, "remove");
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2, 3 }));

	v.remove(0);
	EXPECT_EQ(to_std(v), (std::vector<int>{ 2, 3 }));
	v.erase(3);
	v.erase(42);
	EXPECT_EQ(to_std(v), (std::vector<int>{ 2 }));
	v.remove(0);
	EXPECT_EQ(v.ptr(), nullptr);
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST(Vector, FindAndInvert) {
	Vector<int> v = make_vector({ 5, 6, 5, 7 });
	struct Case {
		int value, from, expected;
	};
	const Case cases[] = { { 5, 0, 0 }, { 5, 1, 2 }, { 5, 3, -1 }, { 7, 0, 3 }, { 7, 4, -1 }, { 7, 100, -1 }, { 5, -1, -1 }, { 8, 0, -1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value * 1000 + c.from);
		EXPECT_EQ(v.find(c.value, c.from), c.expected);
	}
	EXPECT_EQ(Vector<int>().find(0), -1);

	v.invert();
	EXPECT_EQ(to_std(v), (std::vector<int>{ 7, 5, 6, 5 }));
	Vector<int> odd = make_vector({ 1, 2, 3 });
	odd.invert();
	EXPECT_EQ(to_std(odd), (std::vector<int>{ 3, 2, 1 }));
	Vector<int> one = make_vector({ 1 });
	one.invert();
	EXPECT_EQ(to_std(one), (std::vector<int>{ 1 }));
}

TEST(Vector, ElementsAreConstructedAndDestroyedOnce) {
	ASSERT_EQ(Tracked::live, 0);
	{
		Vector<Tracked> v;
		v.resize(3);
		EXPECT_EQ(Tracked::live, 3);
		v.push_back(Tracked(4));
		EXPECT_EQ(Tracked::live, 4);
		Vector<Tracked> copy = v;
		EXPECT_EQ(Tracked::live, 4);
		copy.set(0, Tracked(1));
		EXPECT_EQ(Tracked::live, 8);
		copy.insert(1, Tracked(2));
		copy.remove(0);
		copy.resize(2);
		EXPECT_EQ(Tracked::live, 6);
		EXPECT_EQ(copy[0].value, 2);
		copy.clear();
		EXPECT_EQ(Tracked::live, 4);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST(Vector, AddingItsOwnElementSurvivesReallocation) {
	// The argument lives in the block that growing moves.
	Vector<Vector<int>> v;
	v.push_back(make_vector({ 1, 2 }));
	for (int i = 0; i < 6; i++) {
		const Vector<Vector<int>> &cv = v;
		v.push_back(cv[0]);
		v.insert(0, cv[v.size() - 1]);
	}
	ASSERT_EQ(v.size(), 13);
	for (int i = 0; i < v.size(); i++) {
		EXPECT_EQ(to_std(v[i]), (std::vector<int>{ 1, 2 }));
	}
}

TEST(Vector, SortUnsharesAndOrders) {
	Vector<int> v = make_vector({ 3, 1, 2 });
	Vector<int> copy = v;
	v.sort();
	EXPECT_EQ(to_std(v), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(to_std(copy), (std::vector<int>{ 3, 1, 2 }));

	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	v.sort_custom<Greater>();
	EXPECT_EQ(to_std(v), (std::vector<int>{ 3, 2, 1 }));
	Vector<int> empty;
	empty.sort();
	EXPECT_EQ(empty.ptr(), nullptr);
}

TEST(Vector, ReadPastEndDies) {
	Vector<int> v = make_vector({ 1, 2, 3 });
	const Vector<int> &cv = v;
	EXPECT_DEATH((void)cv[3], "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)\n   At: core/vector\\.h:[0-9]+:operator\\[\\]\\(\\)");
	EXPECT_DEATH((void)v[-1], "FATAL: Index p_index=-1 out of size \\(size\\(\\)=3\\)");
	EXPECT_DEATH(v.set(3, 0), "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)");
}
