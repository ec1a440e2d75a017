#include "core/os/memory.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

// GCC names AddressSanitizer builds one way, clang another.
#if defined(__SANITIZE_ADDRESS__)
#define ASAN_HOLDS_FREED_MEMORY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASAN_HOLDS_FREED_MEMORY 1
#endif
#endif

namespace {

uint64_t *size_slot(void *p_ptr) {
	return (uint64_t *)((uint8_t *)p_ptr - 16);
}

uint64_t *owner_slot(void *p_ptr) {
	return (uint64_t *)((uint8_t *)p_ptr - 8);
}

} // namespace

TEST(Memory, AllocOfZeroGivesDistinctBlockAndCountsIt) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	void *a = Memory::alloc_static(0);
	void *b = Memory::alloc_static(0);
	ASSERT_NE(a, nullptr);
	ASSERT_NE(b, nullptr);
	EXPECT_NE(a, b);
	EXPECT_EQ(Memory::get_alloc_count(), count + 2);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
	Memory::free_static(a);
	Memory::free_static(b);
	EXPECT_EQ(Memory::get_alloc_count(), count);
}

TEST(Memory, BlockRecordsSizeAndKeepsSixteenByteAlignment) {
	for (size_t size : { 1, 7, 16, 33, 4096 }) {
		SCOPED_TRACE(size);
		void *p = Memory::alloc_static(size);
		EXPECT_EQ(*size_slot(p), size);
		EXPECT_EQ((uintptr_t)p % 16, 0u);
		Memory::free_static(p);
	}
}

TEST(Memory, ReallocOfNullIsAlloc) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	void *p = Memory::realloc_static(nullptr, 24);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(*size_slot(p), 24u);
	EXPECT_EQ(Memory::get_alloc_count(), count + 1);
	EXPECT_EQ(Memory::get_mem_usage(), usage + 24);
	Memory::free_static(p);
}

TEST(Memory, ReallocToZeroFreesWithoutTouchingAllocCount) {
	void *p = Memory::alloc_static(40);
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	EXPECT_EQ(Memory::realloc_static(p, 0), nullptr);
	EXPECT_EQ(Memory::get_mem_usage(), usage - 40);
	EXPECT_EQ(Memory::get_alloc_count(), count);
}

TEST(Memory, ReallocKeepsContentsAndOwnerBytes) {
	uint8_t *p = (uint8_t *)Memory::alloc_static(8);
	*owner_slot(p) = 0x1122334455667788ull;
	memcpy(p, "abcdefg", 8);
	uint64_t usage = Memory::get_mem_usage();
	// Large enough that the system allocator has to move the block.
	p = (uint8_t *)Memory::realloc_static(p, 1 << 20);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(*owner_slot(p), 0x1122334455667788ull);
	EXPECT_STREQ((const char *)p, "abcdefg");
	EXPECT_EQ(*size_slot(p), uint64_t(1 << 20));
	EXPECT_EQ(Memory::get_mem_usage(), usage + (1 << 20) - 8);
	p = (uint8_t *)Memory::realloc_static(p, 4);
	EXPECT_EQ(*owner_slot(p), 0x1122334455667788ull);
	EXPECT_EQ(Memory::get_mem_usage(), usage - 4);
	Memory::free_static(p);
}

TEST(Memory, PeakRisesOnlyWithNewTotals) {
	uint64_t base = Memory::get_mem_usage();
	// Reach past any earlier peak, whatever other tests left behind.
	size_t big = Memory::get_mem_max_usage() - base + 4096;
	void *p = Memory::alloc_static(big);
	EXPECT_EQ(Memory::get_mem_max_usage(), base + big);

	p = Memory::realloc_static(p, 16);
	EXPECT_EQ(Memory::get_mem_usage(), base + 16);
	EXPECT_EQ(Memory::get_mem_max_usage(), base + big);

	p = Memory::realloc_static(p, big + 100);
	EXPECT_EQ(Memory::get_mem_max_usage(), base + big + 100);

	Memory::free_static(p);
	EXPECT_EQ(Memory::get_mem_usage(), base);
	EXPECT_EQ(Memory::get_mem_max_usage(), base + big + 100);
}

TEST(Memory, MemAvailableIsUnknown) {
	EXPECT_EQ(Memory::get_mem_available(), 0xFFFFFFFFFFFFFFFFull);
}

TEST(Memory, FreeOfNullReportsAndChangesNoCounter) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	ErrorCapture capture;
	Memory::free_static(nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_ptr == __null ' is true.");
	EXPECT_EQ(capture.errors[0].function, "free_static");
	EXPECT_EQ(capture.errors[0].file, "core/os/memory.cpp");
	EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_ERROR);
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

TEST(Memory, FailedSystemAllocationReportsAndReturnsNull) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	ErrorCapture capture;
	// A size whose prefix would not fit the address space.
	EXPECT_EQ(Memory::alloc_static(SIZE_MAX - 8), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !mem ' is true. returned: __null");
	EXPECT_EQ(capture.errors[0].function, "alloc_static");
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

TEST(Memory, FailedReallocKeepsOldBlockAndCounters) {
	uint8_t *p = (uint8_t *)Memory::alloc_static(8);
	memcpy(p, "kept", 5);
	uint64_t usage = Memory::get_mem_usage();
	uint64_t peak = Memory::get_mem_max_usage();
	ErrorCapture capture;
	EXPECT_EQ(Memory::realloc_static(p, SIZE_MAX - 8), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !mem ' is true. returned: __null");
	EXPECT_EQ(capture.errors[0].function, "realloc_static");
	EXPECT_STREQ((const char *)p, "kept");
	EXPECT_EQ(*size_slot(p), 8u);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
	EXPECT_EQ(Memory::get_mem_max_usage(), peak);
	Memory::free_static(p);
	EXPECT_EQ(Memory::get_mem_usage(), usage - 8);
}

TEST(Memory, SuccessfulCallsClearTheExplanationFlag) {
	_err_error_exists = true;
	void *p = Memory::alloc_static(4);
	EXPECT_FALSE(_err_error_exists);
	_err_error_exists = true;
	p = Memory::realloc_static(p, 8);
	EXPECT_FALSE(_err_error_exists);
	_err_error_exists = true;
	EXPECT_EQ(Memory::realloc_static(p, 0), nullptr);
	EXPECT_FALSE(_err_error_exists);
}

TEST(Memory, CountersStayExactUnderConcurrentUse) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	std::vector<std::thread> threads;
	for (int t = 0; t < 4; t++) {
		threads.emplace_back([t]() {
			for (int i = 0; i < 20000; i++) {
				void *p = Memory::alloc_static(1 + (i + t) % 64);
				p = Memory::realloc_static(p, 1 + (i * 7) % 200);
				Memory::free_static(p);
			}
		});
	}
	for (std::thread &th : threads) {
		th.join();
	}
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

// Freed blocks may be handed out again by size class: a block resized
// within, across and out of the small classes, and freed on another thread,
// must keep its bytes and owner bytes and leave the counters exact.
TEST(Memory, ResizedAndReusedBlocksKeepContentsAndCounters) {
	struct Case {
		size_t from, to;
	};
	const Case cases[] = { { 1, 15 }, { 16, 17 }, { 40, 8 }, { 100, 1000 }, { 1024, 1025 }, { 1025, 1024 }, { 3000, 20 }, { 20, 3000 } };
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	for (int round = 0; round < 3; round++) {
		std::vector<uint8_t *> blocks;
		for (const Case &c : cases) {
			SCOPED_TRACE(c.from);
			uint8_t *p = (uint8_t *)Memory::alloc_static(c.from);
			ASSERT_NE(p, nullptr);
			EXPECT_EQ(*size_slot(p), c.from);
			*owner_slot(p) = c.from;
			memset(p, int(c.from & 0xFF), c.from);
			p = (uint8_t *)Memory::realloc_static(p, c.to);
			ASSERT_NE(p, nullptr);
			EXPECT_EQ(*size_slot(p), c.to);
			EXPECT_EQ(*owner_slot(p), c.from);
			EXPECT_EQ((uintptr_t)p % 16, 0u);
			size_t kept = c.from < c.to ? c.from : c.to;
			for (size_t i = 0; i < kept; i++) {
				ASSERT_EQ(p[i], uint8_t(c.from & 0xFF)) << i;
			}
			// The whole new size is writable.
			memset(p, 0xAB, c.to);
			blocks.push_back(p);
		}
		std::thread other([&blocks]() {
			for (uint8_t *p : blocks) {
				Memory::free_static(p);
			}
		});
		other.join();
	}
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

namespace {

// Resident bytes of the process.
uint64_t resident_bytes() {
	FILE *f = fopen("/proc/self/statm", "r");
	unsigned long long size = 0, resident = 0;
	if (f) {
		if (fscanf(f, "%llu %llu", &size, &resident) != 2) {
			resident = 0;
		}
		fclose(f);
	}
	return resident * uint64_t(sysconf(_SC_PAGESIZE));
}

} // namespace

// Far more small blocks than a thread keeps, in every size class, made on
// one thread and freed on another: each keeps its bytes, the counters end
// where they began, and once both threads are gone the memory is back with
// the system. AddressSanitizer holds freed memory on purpose, so only the
// contents and counters are checked there.
TEST(Memory, SmallBlocksFreedOnAnotherThreadGoBackToTheSystem) {
	const size_t TOTAL = size_t(128) << 20;
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	uint64_t resident = resident_bytes();
	std::vector<uint8_t *> blocks;
	std::thread maker([&blocks, TOTAL]() {
		size_t made = 0;
		for (size_t i = 0; made < TOTAL; i++) {
			size_t size = i % 1025;
			uint8_t *p = (uint8_t *)Memory::alloc_static(size);
			if (!p) {
				return;
			}
			memset(p, int(i & 0xFF), size);
			*owner_slot(p) = i;
			blocks.push_back(p);
			made += size + 16;
		}
	});
	maker.join();
	ASSERT_GT(resident_bytes(), resident + TOTAL / 2);
	bool intact = true;
	std::thread freer([&blocks, &intact]() {
		for (size_t i = 0; i < blocks.size(); i++) {
			uint8_t *p = blocks[i];
			size_t size = i % 1025;
			intact = intact && *owner_slot(p) == i && *size_slot(p) == size && (size == 0 || (p[0] == uint8_t(i & 0xFF) && p[size - 1] == uint8_t(i & 0xFF)));
			Memory::free_static(p);
		}
	});
	freer.join();
	EXPECT_TRUE(intact);
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
#ifndef ASAN_HOLDS_FREED_MEMORY
	std::vector<uint8_t *>().swap(blocks);
	// A spare region, partly used ones and ThreadSanitizer's own records
	// may stay.
	EXPECT_LT(resident_bytes(), resident + TOTAL / 3);
#endif
}

namespace {

struct Tracked {
	static std::vector<int> constructed;
	static std::vector<int> destroyed;
	static int next;
	int id;
	Tracked() :
			id(next++) { constructed.push_back(id); }
	~Tracked() { destroyed.push_back(id); }
};
std::vector<int> Tracked::constructed;
std::vector<int> Tracked::destroyed;
int Tracked::next = 0;

void reset_tracked() {
	Tracked::constructed.clear();
	Tracked::destroyed.clear();
	Tracked::next = 0;
}

} // namespace

TEST(MemnewArr, ZeroCountAllocatesNothing) {
	uint64_t count = Memory::get_alloc_count();
	reset_tracked();
	EXPECT_EQ(memnew_arr(Tracked, 0), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_TRUE(Tracked::constructed.empty());
}

TEST(MemnewArr, ConstructsAndDestroysEveryElementInOrder) {
	reset_tracked();
	Tracked *arr = memnew_arr(Tracked, 4);
	ASSERT_NE(arr, nullptr);
	EXPECT_EQ(memarr_len(arr), 4u);
	EXPECT_EQ(*owner_slot(arr), 4u);
	EXPECT_EQ(*size_slot(arr), 4 * sizeof(Tracked));
	EXPECT_EQ(Tracked::constructed, std::vector<int>({ 0, 1, 2, 3 }));
	memdelete_arr(arr);
	EXPECT_EQ(Tracked::destroyed, std::vector<int>({ 0, 1, 2, 3 }));
}

TEST(MemnewArr, OversizedCountFailsInsteadOfWrapping) {
	struct Case {
		size_t count;
	};
	// Just over 32 bits of bytes, and a product that wraps 64 bits.
	const Case cases[] = { { (size_t(1) << 29) + 1 }, { SIZE_MAX / 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		uint64_t count = Memory::get_alloc_count();
		ErrorCapture capture;
		EXPECT_EQ(memnew_arr(uint64_t, c.count), nullptr);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !mem ' is true. returned: failptr");
		EXPECT_EQ(capture.errors[0].function, "memnew_arr_template");
		EXPECT_EQ(capture.errors[0].file, "core/os/memory.h");
		EXPECT_EQ(Memory::get_alloc_count(), count);
	}
}

namespace hooked {

// A type with its own object hooks, as Object will have.
struct Guarded {
	bool allow_delete = true;
	bool initialized = false;
	int *destroyed;
	explicit Guarded(int *p_destroyed) :
			destroyed(p_destroyed) {}
	~Guarded() { (*destroyed)++; }
};

void postinitialize_handler(Guarded *p_obj) {
	p_obj->initialized = true;
}

bool predelete_handler(Guarded *p_obj) {
	return p_obj->allow_delete;
}

} // namespace hooked

TEST(Memnew, RunsTheTypesObjectHooks) {
	int destroyed = 0;
	hooked::Guarded *g = memnew(hooked::Guarded(&destroyed));
	EXPECT_TRUE(g->initialized);

	uint64_t count = Memory::get_alloc_count();
	g->allow_delete = false;
	memdelete(g);
	EXPECT_EQ(destroyed, 0);
	EXPECT_EQ(Memory::get_alloc_count(), count);

	g->allow_delete = true;
	memdelete(g);
	EXPECT_EQ(destroyed, 1);
	EXPECT_EQ(Memory::get_alloc_count(), count - 1);
}

namespace {

struct BaseA {
	int a = 1;
	virtual ~BaseA() {}
};
struct BaseB {
	int b = 2;
	virtual ~BaseB() {}
};
struct Derived : BaseA, BaseB {
	static int destroyed;
	~Derived() override { destroyed++; }
};
int Derived::destroyed = 0;

} // namespace

TEST(Memnew, DeleteThroughSecondBaseFreesTheWholeObject) {
	Derived::destroyed = 0;
	uint64_t usage = Memory::get_mem_usage();
	BaseB *b = memnew(Derived);
	ASSERT_NE((void *)b, (void *)static_cast<Derived *>(b));
	memdelete(b);
	EXPECT_EQ(Derived::destroyed, 1);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

TEST(Memnew, AllocatorFormsSkipTheHooks) {
	int destroyed = 0;
	uint64_t count = Memory::get_alloc_count();
	hooked::Guarded *g = memnew_allocator(hooked::Guarded(&destroyed), DefaultAllocator);
	EXPECT_FALSE(g->initialized);
	EXPECT_EQ(Memory::get_alloc_count(), count + 1);
	g->allow_delete = false;
	memdelete_allocator<hooked::Guarded, DefaultAllocator>(g);
	EXPECT_EQ(destroyed, 1);
	EXPECT_EQ(Memory::get_alloc_count(), count);
}

TEST(AllocationFailure, FailsOnlyTheChosenAllocationAndKeepsCounters) {
	uint64_t count = Memory::get_alloc_count();
	uint64_t usage = Memory::get_mem_usage();
	ErrorCapture capture;
	Memory::begin_allocation_failure(2);
	void *first = Memory::alloc_static(24);
	void *second = Memory::alloc_static(24);
	void *third = Memory::alloc_static(24);
	EXPECT_EQ(Memory::end_allocation_failure(), 3u);
	ASSERT_NE(first, nullptr);
	EXPECT_EQ(second, nullptr);
	ASSERT_NE(third, nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !mem ' is true. returned: __null");
	EXPECT_EQ(capture.errors[0].function, "alloc_static");
	EXPECT_EQ(*size_slot(third), 24u);
	EXPECT_EQ(Memory::get_alloc_count(), count + 2);
	EXPECT_EQ(Memory::get_mem_usage(), usage + 48);
	Memory::free_static(first);
	Memory::free_static(third);
	EXPECT_EQ(Memory::get_alloc_count(), count);
	EXPECT_EQ(Memory::get_mem_usage(), usage);
}

TEST(AllocationFailure, GrowingReallocCountsAndFailsKeepingTheBlock) {
	uint8_t *p = (uint8_t *)Memory::alloc_static(8);
	memcpy(p, "kept", 5);
	*owner_slot(p) = 77;
	uint64_t usage = Memory::get_mem_usage();
	ErrorCapture capture;
	// The shrink is not an allocation: the growth after it is the first.
	Memory::begin_allocation_failure(1);
	p = (uint8_t *)Memory::realloc_static(p, 4);
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(Memory::realloc_static(p, 64), nullptr);
	EXPECT_EQ(Memory::end_allocation_failure(), 1u);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].function, "realloc_static");
	EXPECT_EQ(memcmp(p, "kept", 4), 0);
	EXPECT_EQ(*size_slot(p), 4u);
	EXPECT_EQ(*owner_slot(p), 77u);
	EXPECT_EQ(Memory::get_mem_usage(), usage - 4);
	Memory::free_static(p);
}

TEST(AllocationFailure, OtherThreadsAndLaterAllocationsAreUnaffected) {
	Memory::begin_allocation_failure(1);
	void *other = nullptr;
	std::thread worker([&other]() { other = Memory::alloc_static(8); });
	worker.join();
	EXPECT_NE(other, nullptr);
	Memory::end_allocation_failure();
	// Ended before the chosen index was reached: nothing fails any more.
	void *mine = Memory::alloc_static(8);
	EXPECT_NE(mine, nullptr);
	Memory::free_static(other);
	Memory::free_static(mine);
}

namespace {

struct Counted {
	static int constructed;
	Counted() { constructed++; }
};
int Counted::constructed = 0;

} // namespace

TEST(AllocationFailure, MemnewYieldsNullAndConstructsNothing) {
	Counted::constructed = 0;
	int destroyed = 0;
	ErrorCapture capture;
	Memory::begin_allocation_failure(1);
	Counted *c = memnew(Counted);
	Memory::end_allocation_failure();
	EXPECT_EQ(c, nullptr);
	Memory::begin_allocation_failure(1);
	hooked::Guarded *g = memnew(hooked::Guarded(&destroyed));
	hooked::Guarded *a = memnew_allocator(hooked::Guarded(&destroyed), DefaultAllocator);
	Memory::end_allocation_failure();
	EXPECT_EQ(g, nullptr);
	EXPECT_NE(a, nullptr);
	EXPECT_EQ(Counted::constructed, 0);
	EXPECT_EQ(capture.errors.size(), 2u);
	memdelete_allocator<hooked::Guarded, DefaultAllocator>(a);
}

// Read during this file's dynamic initialisation: the sentinel must already
// be in place whatever order the files are initialised in.
static const bool nil_ready_early = _GlobalNilClass::_nil.color == 1 && _GlobalNilClass::_nil.left == &_GlobalNilClass::_nil;

TEST(GlobalNil, IsBlackAndLinksToItselfBeforeAnyTree) {
	EXPECT_TRUE(nil_ready_early);
	const _GlobalNil &nil = _GlobalNilClass::_nil;
	EXPECT_EQ(nil.color, 1);
	EXPECT_EQ(nil.left, &nil);
	EXPECT_EQ(nil.right, &nil);
	EXPECT_EQ(nil.parent, &nil);
}
