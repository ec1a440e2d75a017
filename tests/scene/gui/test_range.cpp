// The value model of ranges: the value and ratio rules, the order of the
// signals, and ranges sharing one value record.

#include "core/class_db.h"
#include "scene/gui/range.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

#include <cmath>

namespace {

// Range registers without a creator; tests make one of their own.
class TestRange : public Range {
	ZVCLASS(TestRange, Range);
};

class RangeTest : public GuiTest {
protected:
	static void SetUpTestSuite() {
		GuiTest::SetUpTestSuite();
		ClassDB::register_class<TestRange>();
	}

	TestRange *range(const char *p_name, bool p_in_tree = true) {
		TestRange *r = memnew(TestRange);
		r->set_name(p_name);
		if (p_in_tree) {
			root->add_child(r);
		} else {
			owned.push_back(r);
		}
		watch(r, "value_changed", std::string(p_name) + " value_changed");
		watch(r, "changed", std::string(p_name) + " changed");
		return r;
	}
	std::vector<Node *> owned;

	void TearDown() override {
		for (Node *n : owned) {
			memdelete(n);
		}
		GuiTest::TearDown();
	}
};

} // namespace

TEST_F(RangeTest, ValueRuleClampsAfterRoundingUpperBoundFirst) {
	struct Case {
		const char *name;
		double min, max, page;
		bool rounded;
		double set, expect;
	} cases[] = {
		{ "above max", 0, 100, 0, false, 150, 100 },
		{ "page lowers the top", 0, 100, 10, false, 150, 90 },
		{ "max - page below min gives min", 50, 60, 20, false, 55, 50 },
		{ "no snapping to the step", 0, 100, 0, false, 3.7, 3.7 },
		{ "rounded up", 0, 100, 0, true, 3.7, 4 },
		{ "rounded half away from zero", -10, 100, 0, true, -2.5, -3 },
		{ "below min", -10, 100, 0, false, -20, -10 },
		{ "NaN gives max - page", 0, 100, 10, false, NAN, 90 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestRange *r = range("r", false);
		r->set_min(c.min);
		r->set_max(c.max);
		r->set_page(c.page);
		r->set_use_rounded_values(c.rounded);
		r->set_value(c.set);
		EXPECT_DOUBLE_EQ(r->get_value(), c.expect);
	}
}

TEST_F(RangeTest, RatioRules) {
	struct Case {
		const char *name;
		double min, max, step;
		bool exp;
		double ratio, expect;
	} cases[] = {
		{ "snapped to step 1", 0, 10, 1, false, 0.333, 3 },
		{ "step 0 does not snap", 0, 10, 0, false, 0.333, 3.33 },
		{ "exponential", 1, 100, 1, true, 0.5, 10 },
		{ "exponential needs min above 0", 0, 100, 0, true, 0.5, 50 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TestRange *r = range("r", false);
		r->set_min(c.min);
		r->set_max(c.max);
		r->set_step(c.step);
		r->set_exp_ratio(c.exp);
		r->set_as_ratio(c.ratio);
		EXPECT_NEAR(r->get_value(), c.expect, 1e-9);
		EXPECT_NEAR(r->get_as_ratio(), c.exp ? c.ratio : (c.expect - c.min) / (c.max - c.min), 1e-9);
	}
}

TEST_F(RangeTest, EmptyOrInfiniteSpanGivesRatioZero) {
	TestRange *r = range("r", false);
	r->set_max(0);
	EXPECT_EQ(r->get_as_ratio(), 0);
	r->set_min(1);
	r->set_max(1);
	r->set_exp_ratio(true);
	EXPECT_EQ(r->get_as_ratio(), 0);
	r->set_exp_ratio(false);
	r->set_min(-INFINITY);
	r->set_max(INFINITY);
	EXPECT_EQ(r->get_as_ratio(), 0);
}

TEST_F(RangeTest, SettersEmitValueChangedBeforeChangedWithTheValue) {
	TestRange *r = range("r");
	r->set_value(80);
	log.clear();
	// 80 -> 50 -> 40 -> 45; the step re-clamps nothing; the same value is
	// silent.
	r->set_max(50);
	r->set_page(10);
	r->set_min(45);
	r->set_step(2);
	r->set_value(45);
	EXPECT_EQ(log, (EventLog{ "r value_changed", "r changed", "r value_changed", "r changed", "r value_changed", "r changed", "r changed" }));

	// "changed" carries the value though declared without arguments.
	Object *handler = memnew(Object);
	std::vector<Variant> got;
	script(handler, { { "on", [&](const Variant **p_args, int p_argcount) {
						   for (int i = 0; i < p_argcount; i++) {
							   got.push_back(*p_args[i]);
						   }
						   return Variant();
					   } } });
	r->connect("changed", handler, "on");
	r->set_step(1);
	EXPECT_EQ(got, (std::vector<Variant>{ Variant(45.0) }));
	memdelete(handler);
}

TEST_F(RangeTest, OutsideTheTreeChangesAreSilent) {
	TestRange *outside = range("out", false);
	TestRange *inside = range("in");
	outside->share(inside);
	log.clear();
	outside->set_value(30);
	EXPECT_EQ(log, (EventLog{ "in value_changed" }));
	EXPECT_EQ(outside->get_value(), 30);
}

TEST_F(RangeTest, SharingNotifiesTheJoiningRangeAndThenBoth) {
	TestRange *a = range("a");
	TestRange *b = range("b");
	a->set_value(20);
	log.clear();
	a->share(b);
	EXPECT_EQ(log, (EventLog{ "b changed", "b value_changed" }));
	EXPECT_EQ(b->get_value(), 20);

	log.clear();
	b->set_value(40);
	std::sort(log.begin(), log.end());
	EXPECT_EQ(log, (EventLog{ "a value_changed", "b value_changed" }));
	EXPECT_EQ(a->get_value(), 40);

	// The joining range is told even outside the tree.
	TestRange *c = range("c", false);
	log.clear();
	a->share(c);
	EXPECT_EQ(log, (EventLog{ "c changed", "c value_changed" }));
}

TEST_F(RangeTest, UnshareCopiesEveryFieldAndStopsPropagation) {
	TestRange *a = range("a");
	TestRange *b = range("b");
	a->set_min(1);
	a->set_max(64);
	a->set_step(0.5);
	a->set_page(4);
	a->set_value(7);
	a->set_exp_ratio(true);
	a->share(b);
	log.clear();
	b->unshare();
	EXPECT_TRUE(log.empty());
	EXPECT_EQ(b->get_min(), 1);
	EXPECT_EQ(b->get_max(), 64);
	EXPECT_EQ(b->get_step(), 0.5);
	EXPECT_EQ(b->get_page(), 4);
	EXPECT_EQ(b->get_value(), 7);
	EXPECT_TRUE(b->is_ratio_exp());
	b->set_value(9);
	EXPECT_EQ(a->get_value(), 7);
}

TEST_F(RangeTest, FreeingOneSharerKeepsTheValues) {
	TestRange *a = range("a");
	TestRange *b = range("b");
	a->share(b);
	b->set_value(33);
	memdelete(b);
	EXPECT_EQ(a->get_value(), 33);
	a->set_value(34);
	EXPECT_EQ(a->get_value(), 34);
}

TEST_F(RangeTest, HandlersMayFreeOrUnshareRangesOfTheWalkedRecord) {
	TestRange *a = range("a");
	TestRange *b = range("b");
	TestRange *c = range("c");
	a->share(b);
	a->share(c);
	// The first of a and b to be notified unshares b and frees c; neither is
	// notified afterwards by this walk.
	Object *handler = memnew(Object);
	int calls = 0;
	script(handler, { { "on", [&](const Variant **, int) {
						   calls++;
						   if (c) {
							   b->unshare();
							   memdelete(c);
							   c = nullptr;
						   }
						   return Variant();
					   } } });
	a->connect("value_changed", handler, "on");
	b->connect("value_changed", handler, "on");
	a->set_value(5);
	EXPECT_EQ(calls, size_t(b) < size_t(a) ? 2 : 1);
	EXPECT_EQ(a->get_value(), 5);
	a->set_value(6);
	EXPECT_EQ(b->get_value(), 5);
	memdelete(handler);
}

TEST_F(RangeTest, ShareReportsBadArguments) {
	TestRange *a = range("a");
	Node *plain = memnew(Node);
	ErrorCapture errors;
	a->share(nullptr);
	a->call("share", plain);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Parameter ' p_range ' is null.", "Condition ' !r ' is true." }));
	memdelete(plain);
}
