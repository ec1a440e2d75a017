#include "core/dvector.h"

#include "core/color.h"
#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <new>
#include <thread>
#include <vector>

namespace {

// Every test gets the pool that core registration sets up, and must let go
// of its arrays before the pool is cleaned up.
class PoolVectorTest : public ::testing::Test {
protected:
	void SetUp() override { MemoryPool::setup(65536); }
	void TearDown() override { MemoryPool::cleanup(); }
};

// Reaches the slot behind an array through an accessor, which is the only
// thing that holds one; the probe's own lock is gone when this returns.
template <class T>
struct SlotProbe : public PoolVector<T>::Read {
	explicit SlotProbe(const PoolVector<T> &p_array) :
			PoolVector<T>::Read(p_array.read()) {}
	MemoryPool::Alloc *slot() const { return this->alloc; }
};

template <class T>
MemoryPool::Alloc *slot_of(const PoolVector<T> &p_array) {
	return SlotProbe<T>(p_array).slot();
}

PoolIntArray make_ints(std::initializer_list<int> p_values) {
	PoolIntArray a;
	for (int v : p_values) {
		a.push_back(v);
	}
	return a;
}

std::vector<int> to_std(const PoolIntArray &p_array) {
	std::vector<int> out;
	for (int i = 0; i < p_array.size(); i++) {
		out.push_back(p_array[i]);
	}
	return out;
}

// Counts live instances, so missing or doubled construction shows.
struct Tracked {
	static int live;
	int value = 7;
	Tracked() { live++; }
	Tracked(const Tracked &p_other) :
			value(p_other.value) { live++; }
	Tracked &operator=(const Tracked &p_other) = default;
	~Tracked() { live--; }
};
int Tracked::live = 0;

} // namespace

TEST_F(PoolVectorTest, DefaultArrayHoldsNoSlot) {
	uint32_t used = MemoryPool::allocs_used;
	PoolIntArray a;
	EXPECT_EQ(a.size(), 0);
	EXPECT_EQ(slot_of(a), nullptr);
	EXPECT_EQ(a.read().ptr(), nullptr);
	EXPECT_EQ(a.write().ptr(), nullptr);
	a.invert();
	EXPECT_EQ(a.resize(0), OK);
	EXPECT_EQ(slot_of(a), nullptr);
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

TEST_F(PoolVectorTest, ResizeSizesStorageExactlyAndCountsMemory) {
	uint32_t used = MemoryPool::allocs_used;
	uint32_t total = MemoryPool::total_memory;
	PoolIntArray a;
	struct Case {
		int size;
		uint32_t slots;
	};
	const Case cases[] = { { 3, 1 }, { 10, 1 }, { 1, 1 }, { 0, 0 }, { 2, 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		ASSERT_EQ(a.resize(c.size), OK);
		EXPECT_EQ(a.size(), c.size);
		EXPECT_EQ(MemoryPool::allocs_used, used + c.slots);
		EXPECT_EQ(MemoryPool::total_memory, total + c.size * sizeof(int));
		if (c.size > 0) {
			EXPECT_EQ(slot_of(a)->size, c.size * sizeof(int));
			EXPECT_EQ(slot_of(a)->pool_id, -1);
		}
	}
}

TEST_F(PoolVectorTest, NewElementsAreDefaultBuilt) {
	PoolColorArray colors;
	colors.resize(2);
	EXPECT_EQ(colors[1], Color(0, 0, 0, 1));
	PoolVector3Array points;
	points.resize(2);
	EXPECT_EQ(points[1], Vector3(0, 0, 0));
	PoolVector2Array flat;
	flat.resize(1);
	EXPECT_EQ(flat[0], Vector2(0, 0));
	PoolStringArray names;
	names.push_back("a");
	names.resize(3);
	EXPECT_EQ(names[0], "a");
	EXPECT_TRUE(names[2].empty());
}

TEST_F(PoolVectorTest, ElementsAreBuiltAndDestroyedOnce) {
	{
		PoolVector<Tracked> a;
		a.resize(4);
		EXPECT_EQ(Tracked::live, 4);
		PoolVector<Tracked> b = a;
		b.write()[0].value = 1; // copies all four
		EXPECT_EQ(Tracked::live, 8);
		EXPECT_EQ(a[0].value, 7);
		b.resize(1);
		EXPECT_EQ(Tracked::live, 5);
		a.remove(0);
		EXPECT_EQ(Tracked::live, 4);
	}
	EXPECT_EQ(Tracked::live, 0);
}

TEST_F(PoolVectorTest, CopySharesSlotUntilChanged) {
	PoolIntArray a = make_ints({ 1, 2, 3 });
	uint32_t used = MemoryPool::allocs_used;
	PoolIntArray b = a;
	MemoryPool::Alloc *shared = slot_of(a);
	EXPECT_EQ(slot_of(b), shared);
	EXPECT_EQ(shared->refcount, 2u);
	EXPECT_EQ(MemoryPool::allocs_used, used);

	b.set(0, 9);
	EXPECT_NE(slot_of(b), shared);
	EXPECT_EQ(slot_of(a), shared);
	EXPECT_EQ(shared->refcount, 1u);
	EXPECT_EQ(MemoryPool::allocs_used, used + 1);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(to_std(b), (std::vector<int>{ 9, 2, 3 }));
}

TEST_F(PoolVectorTest, ResizeToSameSizeDoesNotCopyWhileShared) {
	PoolIntArray a = make_ints({ 1, 2 });
	PoolIntArray b = a;
	uint32_t used = MemoryPool::allocs_used;
	EXPECT_EQ(b.resize(2), OK);
	EXPECT_EQ(slot_of(b), slot_of(a));
	EXPECT_EQ(MemoryPool::allocs_used, used);
}

TEST_F(PoolVectorTest, LiveAccessorBlocksResizeOfEverySharingArray) {
	PoolIntArray a = make_ints({ 1, 2, 3 });
	PoolIntArray b = a;
	PoolIntArray::Read r = a.read();
	ErrorCapture capture;
	EXPECT_EQ(a.resize(5), ERR_LOCKED);
	EXPECT_EQ(b.resize(5), ERR_LOCKED);
	b.push_back(4);
	EXPECT_EQ(b.size(), 3);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(3, "Condition ' alloc->lock > 0 ' is true. returned: ERR_LOCKED"));
	EXPECT_EQ(capture.last().function, "resize");

	// set copies the shared slot first, so it works and a is untouched.
	capture.clear();
	b.set(0, 7);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(to_std(b), (std::vector<int>{ 7, 2, 3 }));
	EXPECT_EQ(r[0], 1);
	EXPECT_EQ(b.resize(4), OK);
}

TEST_F(PoolVectorTest, RemoveOnLockedSlotMovesNothing) {
	PoolIntArray a = make_ints({ 1, 2, 3 });
	PoolIntArray::Write w = a.write();
	ErrorCapture capture;
	a.remove(0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' alloc->lock > 0 ' is true." });
	EXPECT_EQ(w[0], 1);
	EXPECT_EQ(a.size(), 3);
}

TEST_F(PoolVectorTest, AccessorsCountThemselvesInTheSlot) {
	PoolIntArray a = make_ints({ 1 });
	PoolIntArray b = make_ints({ 2 });
	MemoryPool::Alloc *sa = slot_of(a);
	MemoryPool::Alloc *sb = slot_of(b);
	{
		PoolIntArray::Read ra = a.read();
		PoolIntArray::Read rb = b.read();
		PoolIntArray::Read copy = ra;
		EXPECT_EQ(sa->lock, 2u);
		rb = ra;
		EXPECT_EQ(sa->lock, 3u);
		EXPECT_EQ(sb->lock, 0u);
		EXPECT_EQ(rb[0], 1);
		rb = ra; // same slot: no change
		EXPECT_EQ(sa->lock, 3u);
	}
	EXPECT_EQ(sa->lock, 0u);
}

TEST_F(PoolVectorTest, BadSizesLeaveTheArrayUnchanged) {
	PoolIntArray a = make_ints({ 1, 2 });
	PoolIntArray empty;
	uint32_t total = MemoryPool::total_memory;
	ErrorCapture capture;
	EXPECT_EQ(a.resize(-1), ERR_INVALID_PARAMETER);
	EXPECT_EQ(capture.last().text, "Condition ' p_size < 0 ' is true. returned: ERR_INVALID_PARAMETER");
	// 0x40000001 ints are 4 bytes past the 32-bit size: refused, not wrapped.
	EXPECT_EQ(a.resize(0x40000001), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(empty.resize(0x40000001), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(slot_of(empty), nullptr);
	EXPECT_EQ(MemoryPool::total_memory, total);
}

TEST_F(PoolVectorTest, InsertPlacesValueAndRefusesPastEnd) {
	struct Case {
		int pos;
		Error err;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ 0, OK, { 9, 1, 2, 3 } },
		{ 1, OK, { 1, 9, 2, 3 } },
		{ 3, OK, { 1, 2, 3, 9 } },
		{ 4, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
		{ -1, ERR_INVALID_PARAMETER, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pos);
		PoolIntArray a = make_ints({ 1, 2, 3 });
		ErrorCapture capture;
		EXPECT_EQ(a.insert(c.pos, 9), c.err);
		EXPECT_EQ(to_std(a), c.expected);
		EXPECT_EQ(capture.errors.size(), c.err == OK ? 0u : 1u);
	}
	PoolIntArray a = make_ints({ 1, 2, 3 });
	ErrorCapture capture;
	a.insert(4, 9);
	EXPECT_EQ(capture.last().text, "Index p_pos=4 out of size (s + 1=4)");
}

TEST_F(PoolVectorTest, InsertIntoLockedArrayStopsWithTheError) {
	PoolIntArray a = make_ints({ 1, 2 });
	PoolIntArray::Read r = a.read();
	ErrorCapture capture;
	EXPECT_EQ(a.insert(0, 9), ERR_LOCKED);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
}

TEST_F(PoolVectorTest, RemoveShiftsDownAndFreesTheLastSlot) {
	struct Case {
		int index;
		std::vector<int> expected;
	};
	const Case cases[] = { { 0, { 2, 3 } }, { 1, { 1, 3 } }, { 2, { 1, 2 } }, { 3, { 1, 2, 3 } }, { -1, { 1, 2, 3 } } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		PoolIntArray a = make_ints({ 1, 2, 3 });
		a.remove(c.index);
		EXPECT_EQ(to_std(a), c.expected);
	}

	PoolIntArray one = make_ints({ 5 });
	uint32_t used = MemoryPool::allocs_used;
	one.remove(0);
	EXPECT_EQ(one.size(), 0);
	EXPECT_EQ(slot_of(one), nullptr);
	EXPECT_EQ(MemoryPool::allocs_used, used - 1);

	ErrorCapture capture;
	one.remove(0);
	EXPECT_EQ(capture.last().text, "Index p_index=0 out of size (s=0)");
}

TEST_F(PoolVectorTest, ReadingOutsideTheArrayStopsTheProcess) {
	PoolIntArray a = make_ints({ 1, 2, 3 });
	EXPECT_DEATH(a[3], "FATAL: Index p_index=3 out of size \\(size\\(\\)=3\\)");
	EXPECT_DEATH(a[-1], "FATAL: Index p_index=-1 out of size");
}

TEST_F(PoolVectorTest, SetRefusesBadIndex) {
	PoolIntArray a = make_ints({ 1 });
	ErrorCapture capture;
	a.set(1, 5);
	a.set(-1, 5);
	EXPECT_EQ(capture.texts(), std::vector<std::string>(2, "Condition ' p_index < 0 || p_index >= size() ' is true."));
	EXPECT_EQ(to_std(a), std::vector<int>{ 1 });
}

TEST_F(PoolVectorTest, InvertSwapsAroundTheMiddle) {
	struct Case {
		std::vector<int> in, out;
	};
	const Case cases[] = { { { 1 }, { 1 } }, { { 1, 2 }, { 2, 1 } }, { { 0, 1, 2, 3, 4 }, { 4, 3, 2, 1, 0 } } };
	for (const Case &c : cases) {
		PoolIntArray a;
		for (int v : c.in) {
			a.push_back(v);
		}
		PoolIntArray keep = a;
		a.invert();
		EXPECT_EQ(to_std(a), c.out);
		EXPECT_EQ(to_std(keep), c.in);
	}
}

TEST_F(PoolVectorTest, AppendArrayCopiesTheOtherElements) {
	PoolIntArray a = make_ints({ 1, 2 });
	a.append_array(make_ints({ 3 }));
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2, 3 }));
	a.append_array(a);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2, 3, 1, 2, 3 }));
	a.append_array(PoolIntArray());
	EXPECT_EQ(a.size(), 6);

	PoolIntArray::Read r = a.read();
	ErrorCapture capture;
	a.append_array(make_ints({ 4 }));
	EXPECT_EQ(a.size(), 6);
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST_F(PoolVectorTest, SubarrayIncludesBothEnds) {
	struct Case {
		int from, to;
		std::vector<int> expected;
		size_t reports;
	};
	const Case cases[] = {
		{ -3, -1, { 2, 3, 4 }, 0 },
		{ 0, 0, { 0 }, 0 },
		{ 1, 3, { 1, 2, 3 }, 0 },
		{ 0, 4, { 0, 1, 2, 3, 4 }, 0 },
		{ 3, 1, {}, 0 }, // to before from: empty
		{ 0, 5, {}, 1 },
		{ -6, 2, {}, 1 },
	};
	PoolIntArray a = make_ints({ 0, 1, 2, 3, 4 });
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.from << ".." << c.to);
		ErrorCapture capture;
		EXPECT_EQ(to_std(a.subarray(c.from, c.to)), c.expected);
		EXPECT_EQ(capture.errors.size(), c.reports);
	}
	ErrorCapture capture;
	a.subarray(0, 5);
	EXPECT_EQ(capture.last().text, "Index p_to=5 out of size (s=5)");
}

TEST_F(PoolVectorTest, JoinPutsDelimiterBetweenElements) {
	struct Case {
		std::vector<const char *> items;
		const char *delimiter;
		const char *expected;
	};
	const Case cases[] = {
		{ { "ab", "c" }, ",", "ab,c" },
		{ { "ab" }, ",", "ab" },
		{ {}, ",", "" },
		{ { "a", "b", "c" }, "--", "a--b--c" },
		{ { "a", "b" }, "", "ab" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		PoolStringArray a;
		for (const char *s : c.items) {
			a.push_back(s);
		}
		EXPECT_EQ(a.join(c.delimiter), c.expected);
	}
}

TEST_F(PoolVectorTest, FullPoolRefusesGrowthAndCopyOnWrite) {
	std::vector<PoolByteArray> held(65536);
	for (size_t i = 0; i < held.size(); i++) {
		ASSERT_EQ(held[i].resize(1), OK);
		held[i].set(0, 1);
	}
	EXPECT_EQ(MemoryPool::allocs_used, 65536u);

	ErrorCapture capture;
	PoolByteArray more;
	EXPECT_EQ(more.resize(1), ERR_OUT_OF_MEMORY);
	EXPECT_EQ(more.size(), 0);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: ERR_OUT_OF_MEMORY");
	EXPECT_EQ(capture.last().explanation, "All memory pool allocations are in use.");

	// A copy that cannot get its own slot must not write through the
	// shared one.
	capture.clear();
	PoolByteArray copy = held[0];
	copy.set(0, 9);
	EXPECT_EQ(copy.write().ptr(), nullptr);
	EXPECT_EQ(copy.resize(2), ERR_OUT_OF_MEMORY);
	copy.invert();
	EXPECT_EQ(held[0][0], 1);
	EXPECT_EQ(copy.size(), 1);
	ASSERT_EQ(capture.errors.size(), 4u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
	EXPECT_EQ(capture.errors[0].function, "_copy_on_write");
	EXPECT_EQ(capture.errors[0].explanation, "All memory pool allocations are in use, can't COW.");

	// One slot back makes both work again.
	held.pop_back();
	copy.set(0, 9);
	EXPECT_EQ(copy[0], 9);
	EXPECT_EQ(held[0][0], 1);
}

TEST_F(PoolVectorTest, MaxMemoryKeepsThePeak) {
	uint32_t total = MemoryPool::total_memory;
	{
		PoolByteArray big;
		big.resize(100000);
		PoolByteArray copy = big;
		copy.set(0, 1);
		EXPECT_EQ(MemoryPool::total_memory, total + 200000);
	}
	EXPECT_EQ(MemoryPool::total_memory, total);
	EXPECT_GE(MemoryPool::max_memory, total + 200000);
}

TEST_F(PoolVectorTest, CopiesOnManyThreadsBalanceTheSlots) {
	PoolIntArray shared = make_ints({ 1, 2, 3 });
	uint32_t used = MemoryPool::allocs_used;
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([&shared, t]() {
			for (int i = 0; i < 500; i++) {
				PoolIntArray mine = shared;
				mine.set(0, t);
				mine.push_back(i);
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	EXPECT_EQ(MemoryPool::allocs_used, used);
	EXPECT_EQ(slot_of(shared)->refcount, 1u);
	EXPECT_EQ(to_std(shared), (std::vector<int>{ 1, 2, 3 }));
}

TEST(MemoryPool, SetupLinksSlotsInOrder) {
	MemoryPool::setup(3);
	EXPECT_EQ(MemoryPool::alloc_count, 3u);
	EXPECT_EQ(MemoryPool::allocs_used, 0u);
	EXPECT_EQ(MemoryPool::free_list, &MemoryPool::allocs[0]);
	EXPECT_EQ(MemoryPool::allocs[0].next_free, &MemoryPool::allocs[1]);
	EXPECT_EQ(MemoryPool::allocs[2].next_free, nullptr);
	EXPECT_EQ(MemoryPool::allocs[1].pool_id, -1);
	MemoryPool::cleanup();
}

TEST(MemoryPool, CleanupReportsSlotsStillInUse) {
	MemoryPool::setup(4);
	// Built in place and never destroyed: its slot dies with the pool.
	alignas(PoolIntArray) unsigned char space[sizeof(PoolIntArray)];
	PoolIntArray *leaked = new (space) PoolIntArray;
	leaked->resize(1);
	void *storage = (void *)leaked->read().ptr();

	ErrorCapture capture;
	MemoryPool::cleanup();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.last().text, "Condition ' allocs_used > 0 ' is true.");
	EXPECT_EQ(capture.last().explanation, "There are still MemoryPool allocs in use at exit!");
	EXPECT_EQ(capture.last().function, "cleanup");
	EXPECT_EQ(MemoryPool::allocs, nullptr);
	EXPECT_EQ(MemoryPool::alloc_mutex, nullptr);

	Memory::free_static(storage);
	MemoryPool::total_memory -= sizeof(int);
	MemoryPool::allocs_used = 0;
}
