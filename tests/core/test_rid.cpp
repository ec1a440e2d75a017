#include "core/rid.h"

#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

struct Record : public RID_Data {
	int value = 0;
};

// Each test numbers from a fresh counter, as start-up does.
class RIDTest : public ::testing::Test {
protected:
	void SetUp() override { RID_OwnerBase::init_rid(); }
};

} // namespace

TEST_F(RIDTest, FirstRecordAfterInitGetsIdTwo) {
	RID_Owner<Record> owner;
	Record a, b;
	RID ra = owner.create_rid(&a);
	RID rb = owner.create_rid(&b);
	EXPECT_EQ(ra.get_id(), 2u);
	EXPECT_EQ(rb.get_id(), 3u);
	EXPECT_EQ(a.get_id(), 2u);
	owner.release_rid(ra);
	owner.release_rid(rb);
}

TEST_F(RIDTest, EmptyHandleIsInvalidAndSortsFirst) {
	RID empty;
	EXPECT_FALSE(empty.is_valid());
	EXPECT_EQ(empty.get_id(), 0u);
	EXPECT_EQ(empty.get_data(), nullptr);
	EXPECT_EQ(empty, RID());

	RID_Owner<Record> owner;
	Record rec;
	RID valid = owner.create_rid(&rec);
	EXPECT_FALSE(valid < empty);
	EXPECT_LT(empty, valid);
	EXPECT_LE(empty, valid);
	EXPECT_GT(valid, empty);
	EXPECT_NE(valid, empty);
	owner.release_rid(valid);
}

TEST_F(RIDTest, HandlesOrderByRecordAddressNotId) {
	RID_Owner<Record> owner;
	Record recs[2];
	// The higher address is numbered first, so ids run against addresses.
	RID high = owner.create_rid(&recs[1]);
	RID low = owner.create_rid(&recs[0]);
	EXPECT_GT(low.get_id(), high.get_id());
	EXPECT_LT(low, high);
	EXPECT_GE(high, low);
	EXPECT_FALSE(low == high);
	owner.release_rid(low);
	owner.release_rid(high);
}

TEST_F(RIDTest, LookupsRefuseEmptyForeignAndReleasedHandles) {
	RID_Owner<Record> owner;
	RID_Owner<Record> other;
	Record mine, theirs, gone;
	RID r_mine = owner.create_rid(&mine);
	RID r_theirs = other.create_rid(&theirs);
	RID r_gone = owner.create_rid(&gone);
	owner.release_rid(r_gone);

	const std::string empty_text = "Condition ' !p_rid.is_valid() ' is true. returned: __null";
	const std::string foreign_text = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	struct Case {
		const char *name;
		RID rid;
		Record *expected;
		const char *get_report; // null: silent
		const char *getornull_report;
	};
	const Case cases[] = {
		{ "own", r_mine, &mine, nullptr, nullptr },
		{ "empty", RID(), nullptr, empty_text.c_str(), nullptr },
		{ "foreign", r_theirs, nullptr, foreign_text.c_str(), foreign_text.c_str() },
		{ "released", r_gone, nullptr, foreign_text.c_str(), foreign_text.c_str() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		EXPECT_EQ(owner.get(c.rid), c.expected);
		if (c.get_report) {
			ASSERT_EQ(capture.errors.size(), 1u);
			EXPECT_EQ(capture.last().text, c.get_report);
			EXPECT_EQ(capture.last().function, "get");
		} else {
			EXPECT_TRUE(capture.empty());
		}
		capture.clear();
		EXPECT_EQ(owner.getornull(c.rid), c.expected);
		if (c.getornull_report) {
			ASSERT_EQ(capture.errors.size(), 1u);
			EXPECT_EQ(capture.last().text, c.getornull_report);
			EXPECT_EQ(capture.last().function, "getornull");
		} else {
			EXPECT_TRUE(capture.empty());
		}
		capture.clear();
		EXPECT_EQ(owner.owns_rid(c.rid), c.expected != nullptr);
		EXPECT_TRUE(capture.empty());
	}

	// Releasing a record this owner does not hold changes nothing.
	owner.release_rid(r_theirs);
	owner.release_rid(RID());
	EXPECT_TRUE(other.owns_rid(r_theirs));
	owner.release_rid(r_mine);
	other.release_rid(r_theirs);
}

TEST_F(RIDTest, OwnedListIsInAddressOrderAndKeepsIds) {
	RID_Owner<Record> owner;
	Record recs[3];
	owner.create_rid(&recs[2]);
	owner.create_rid(&recs[0]);
	owner.create_rid(&recs[1]);
	uint32_t ids[3] = { recs[0].get_id(), recs[1].get_id(), recs[2].get_id() };

	List<RID> listed;
	owner.get_owned_list(&listed);
	ASSERT_EQ(listed.size(), 3);
	int i = 0;
	for (const List<RID>::Element *e = listed.front(); e; e = e->next(), i++) {
		EXPECT_EQ(e->get().get_data(), &recs[i]);
		// Keys hashed by id would be lost if listing renumbered them.
		EXPECT_EQ(e->get().get_id(), ids[i]);
	}
	for (const List<RID>::Element *e = listed.front(); e; e = e->next()) {
		owner.release_rid(e->get());
	}
	List<RID> none;
	owner.get_owned_list(&none);
	EXPECT_EQ(none.size(), 0);
}

TEST_F(RIDTest, RecordsNumberedOnManyThreadsGetDistinctIds) {
	const int per_thread = 1000;
	std::vector<std::vector<Record>> records(4, std::vector<Record>(per_thread));
	std::vector<std::thread> threads;
	for (std::vector<Record> &recs : records) {
		// One owner per thread: owners have no lock of their own.
		threads.emplace_back([&recs]() {
			RID_Owner<Record> owner;
			for (Record &r : recs) {
				owner.release_rid(owner.create_rid(&r));
			}
		});
	}
	for (std::thread &t : threads) {
		t.join();
	}
	std::set<uint32_t> ids;
	for (const std::vector<Record> &recs : records) {
		for (const Record &r : recs) {
			ids.insert(r.get_id());
		}
	}
	EXPECT_EQ(ids.size(), 4u * per_thread);
	EXPECT_EQ(*ids.begin(), 2u);
}
