#include "core/io/ip.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/polling.h"
#include "support/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

// Names starting with "bad" do not resolve; every other one is 10.0.0.1.
// Counts the platform lookups, which the resolver thread may make.
class CountingResolver : public IP {
public:
	std::atomic<int> calls{ 0 };

	IP_Address _resolve_hostname(const String &p_hostname, Type p_type) override {
		calls++;
		if (p_hostname.begins_with("bad")) {
			return IP_Address();
		}
		return IP_Address("10.0.0.1");
	}
	void get_local_addresses(List<IP_Address> *r_addresses) const override {
		r_addresses->push_back(IP_Address("127.0.0.1"));
		r_addresses->push_back(IP_Address("::1"));
	}
};

struct ScopedResolver {
	CountingResolver *ip = memnew(CountingResolver);
	~ScopedResolver() { memdelete(ip); }
	CountingResolver *operator->() { return ip; }
};

bool settled(IP *p_ip, int p_id) {
	return p_ip->get_resolve_item_status(p_id) != IP::RESOLVER_STATUS_WAITING;
}

} // namespace

TEST(IPResolver, BlockingLookupsAreCachedPerTypeFailuresToo) {
	ScopedResolver ip;
	EXPECT_EQ(String(ip->resolve_hostname("good.test", IP::TYPE_IPV4)), "10.0.0.1");
	EXPECT_EQ(String(ip->resolve_hostname("good.test", IP::TYPE_ANY)), "10.0.0.1");
	EXPECT_EQ(ip->calls, 2);
	EXPECT_TRUE(ip->resolve_hostname("good.test").is_valid());
	EXPECT_FALSE(ip->resolve_hostname("bad.test").is_valid());
	EXPECT_FALSE(ip->resolve_hostname("bad.test").is_valid());
	EXPECT_EQ(ip->calls, 3);

	// One name's entries go together, for every type.
	ip->clear_cache("good.test");
	ip->resolve_hostname("good.test", IP::TYPE_IPV4);
	ip->resolve_hostname("good.test", IP::TYPE_ANY);
	ip->resolve_hostname("bad.test");
	EXPECT_EQ(ip->calls, 5);
	ip->clear_cache();
	ip->resolve_hostname("bad.test");
	EXPECT_EQ(ip->calls, 6);
}

TEST(IPResolver, CacheKeepsTheNewestEntries) {
	ScopedResolver ip;
	for (int i = 0; i < 5000; i++) {
		ip->resolve_hostname("name" + itos(i));
	}
	EXPECT_EQ(ip->calls, 5000);
	// 4096 kept: 904 to 4999. Kept ones are asked first, since a lookup of
	// a dropped one evicts the oldest again.
	ip->resolve_hostname("name4999");
	ip->resolve_hostname("name904");
	EXPECT_EQ(ip->calls, 5000);
	ip->resolve_hostname("name903");
	EXPECT_EQ(ip->calls, 5001);
}

TEST(IPResolver, QueueHasThirtyTwoSlotsAndReusesTheLowestFree) {
	ScopedResolver ip;
	ip->resolve_hostname("good.test");
	for (int i = 0; i < IP::RESOLVER_MAX_QUERIES; i++) {
		ASSERT_EQ(ip->resolve_hostname_queue_item("good.test"), i);
	}
	{
		ErrorCapture capture;
		EXPECT_EQ(ip->resolve_hostname_queue_item("good.test"), IP::RESOLVER_INVALID_ID);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Out of resolver queries");
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
	}
	ip->erase_resolve_item(7);
	ip->erase_resolve_item(3);
	EXPECT_EQ(ip->resolve_hostname_queue_item("good.test"), 3);
	// Every request was served from the cache.
	EXPECT_EQ(ip->calls, 1);
	EXPECT_EQ(ip->get_resolve_item_status(31), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(String(ip->get_resolve_item_address(0)), "10.0.0.1");

	ErrorCapture capture;
	EXPECT_EQ(ip->get_resolve_item_status(7), IP::RESOLVER_STATUS_NONE);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition status == IP::RESOLVER_STATUS_NONE" }));
	for (int id : { -1, 32 }) {
		capture.clear();
		EXPECT_EQ(ip->get_resolve_item_status(id), IP::RESOLVER_STATUS_NONE);
		EXPECT_FALSE(ip->get_resolve_item_address(id).is_valid());
		ip->erase_resolve_item(id);
		EXPECT_EQ(capture.errors.size(), 3u) << id;
	}
	EXPECT_EQ(capture.errors[0].text, "Index p_id=32 out of size (IP::RESOLVER_MAX_QUERIES=32)");
}

TEST(IPResolver, TheResolverThreadServesWaitingRequests) {
	ScopedResolver ip;
	int good = ip->resolve_hostname_queue_item("good.test", IP::TYPE_IPV4);
	int bad = ip->resolve_hostname_queue_item("bad.test", IP::TYPE_IPV4);
	ASSERT_TRUE(wait_for([&]() { return settled(ip.ip, good) && settled(ip.ip, bad); }));
	EXPECT_EQ(ip->get_resolve_item_status(good), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(String(ip->get_resolve_item_address(good)), "10.0.0.1");
	EXPECT_EQ(ip->get_resolve_item_status(bad), IP::RESOLVER_STATUS_ERROR);
	{
		ErrorCapture capture;
		EXPECT_FALSE(ip->get_resolve_item_address(bad).is_valid());
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Resolve of 'bad.test'' didn't complete yet." }));
	}
	EXPECT_EQ(ip->calls, 2);

	// A failure in the cache is DONE at once, with no new lookup.
	ip->erase_resolve_item(bad);
	int again = ip->resolve_hostname_queue_item("bad.test", IP::TYPE_IPV4);
	EXPECT_EQ(ip->get_resolve_item_status(again), IP::RESOLVER_STATUS_DONE);
	EXPECT_FALSE(ip->get_resolve_item_address(again).is_valid());
	EXPECT_EQ(ip->calls, 2);
}

TEST(IPResolver, WithoutThreadsRequestsAreServedAtOnce) {
	CountingResolver *ip;
	{
		ScopedNoHooks no_hooks;
		ErrorCapture capture;
		ip = memnew(CountingResolver);
	}
	int id = ip->resolve_hostname_queue_item("good.test");
	EXPECT_EQ(ip->get_resolve_item_status(id), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(ip->calls, 1);
	memdelete(ip);
}

TEST(IPResolver, ScriptApiGivesAddressesAsText) {
	ScopedResolver ip;
	EXPECT_EQ(String(ip->call("resolve_hostname", "good.test")), "10.0.0.1");
	EXPECT_EQ(String(ip->call("resolve_hostname", "bad.test", IP::TYPE_IPV6)), "");
	int id = ip->call("resolve_hostname_queue_item", "good.test");
	EXPECT_EQ(int(ip->call("get_resolve_item_status", id)), IP::RESOLVER_STATUS_DONE);
	EXPECT_EQ(String(ip->call("get_resolve_item_address", id)), "10.0.0.1");
	Array local = ip->call("get_local_addresses");
	ASSERT_EQ(local.size(), 2);
	EXPECT_EQ(String(local[0]), "127.0.0.1");
	EXPECT_EQ(String(local[1]), "0:0:0:0:0:0:0:1");
	ip->call("clear_cache");
	ip->resolve_hostname("good.test");
	EXPECT_EQ(ip->calls, 3);
}
