// The container base: one coalesced sort per flush, and placing a child by
// its size flags.

#include "core/class_db.h"
#include "scene/gui/container.h"
#include "scene/gui/themed_fixture.h"
#include "scene/main/timer.h"
#include "support/error_capture.h"

namespace {

// Logs "sort" for every NOTIFICATION_SORT_CHILDREN it gets.
class SortLog : public Container {
	ZVCLASS(SortLog, Container);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SORT_CHILDREN && log) {
			log->push_back("sort");
		}
	}

public:
	EventLog *log = nullptr;

	// The first child's minimum, so a growing child can outgrow the box.
	Size2 get_minimum_size() const override {
		Control *c = get_child_count() ? Object::cast_to<Control>(get_child(0)) : nullptr;
		return c ? c->get_combined_minimum_size() : Size2();
	}
};

class ContainerTest : public ThemedGuiTest {
protected:
	SortLog *box = nullptr;

	void SetUp() override {
		ThemedGuiTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<SortLog>();
			registered = true;
		}
		box = place(memnew(SortLog), Rect2(0, 0, 200, 100));
		box->log = &log;
		watch(box, "sort_children", "signal");
		flush();
		log.clear();
	}

	Control *child(const Size2 &p_min, int p_h_flags = Control::SIZE_FILL, Node *p_parent = nullptr) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_h_flags);
		(p_parent ? p_parent : box)->add_child(c);
		return c;
	}
};

} // namespace

TEST_F(ContainerTest, SortsAreCoalesced) {
	// The adds themselves queue one sort; the children's deferred
	// minimum-size reports that follow it in the queue may ask for one more.
	for (int i = 0; i < 10; i++) {
		child(Size2(1, 1));
	}
	EXPECT_TRUE(log.empty());
	flush();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.front(), "sort");
	EXPECT_LE(log.size(), 4u);
	log.clear();
	flush();
	EXPECT_TRUE(log.empty());

	for (int i = 0; i < 10; i++) {
		box->queue_sort();
		Object::cast_to<Control>(box->get_child(i))->set_h_size_flags(Control::SIZE_EXPAND);
	}
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
	log.clear();

	// Sorts asked while arranging are absorbed by the running one.
	box->connect("sort_children", box, "queue_sort");
	box->queue_sort();
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
}

TEST_F(ContainerTest, NonControlChildrenCauseNoSort) {
	Timer *t = memnew(Timer);
	box->add_child(t);
	Control *c = child(Size2());
	flush();
	log.clear();
	box->move_child(t, 1);
	flush();
	EXPECT_TRUE(log.empty());
	box->remove_child(t);
	memdelete(t);
	flush();
	EXPECT_TRUE(log.empty());

	box->remove_child(c);
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
	memdelete(c);
}

TEST_F(ContainerTest, SortQueuedOutsideTheTreeDoesNothing) {
	box->queue_sort();
	root->remove_child(box);
	flush();
	EXPECT_TRUE(log.empty());
	box->queue_sort();
	flush();
	EXPECT_TRUE(log.empty());
	// Entering again drops the old mark and sorts once.
	root->add_child(box);
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
}

TEST_F(ContainerTest, LostDeferredCallDoesNotBlockLaterSorts) {
	// Fill the message queue so the deferred sort is refused.
	ErrorCapture errors;
	Control *c = child(Size2());
	flush();
	log.clear();
	int pushed = 0;
	while (MessageQueue::get_singleton()->push_call(c, "get_position") == OK) {
		pushed++;
	}
	ASSERT_GT(pushed, 0);
	box->queue_sort();
	flush();
	EXPECT_TRUE(log.empty());
	box->queue_sort();
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
}

TEST_F(ContainerTest, FitChildInRectBySizeFlags) {
	struct Case {
		int flags;
		float x, width;
	} cases[] = {
		{ Control::SIZE_SHRINK_CENTER, 35, 30 },
		{ Control::SIZE_SHRINK_CENTER | Control::SIZE_SHRINK_END, 71, 30 },
		{ Control::SIZE_FILL | Control::SIZE_SHRINK_END, 0, 101 },
		{ 0, 0, 30 },
		{ Control::SIZE_SHRINK_END, 71, 30 },
	};
	for (const Case &k : cases) {
		Control *c = child(Size2(30, 10), k.flags);
		box->fit_child_in_rect(c, Rect2(0, 0, 101, 20));
		EXPECT_EQ(c->get_position().x, k.x) << k.flags;
		EXPECT_EQ(c->get_size().x, k.width) << k.flags;
		EXPECT_EQ(c->get_size().y, 20) << k.flags;
	}

	// Fill into a rectangle smaller than the minimum keeps the minimum.
	Control *big = child(Size2(50, 50));
	box->fit_child_in_rect(big, Rect2(5, 5, 10, 10));
	EXPECT_EQ(big->get_rect(), Rect2(5, 5, 50, 50));

	// Rotation and scale go, the pivot stays.
	Control *turned = child(Size2());
	turned->set_rotation(1);
	turned->set_scale(Vector2(2, 3));
	turned->set_pivot_offset(Vector2(4, 5));
	turned->set_anchor(MARGIN_RIGHT, 1);
	box->fit_child_in_rect(turned, Rect2(1, 2, 3, 4));
	EXPECT_EQ(turned->get_rotation(), 0);
	EXPECT_EQ(turned->get_scale(), Vector2(1, 1));
	EXPECT_EQ(turned->get_pivot_offset(), Vector2(4, 5));
	EXPECT_EQ(turned->get_anchor(MARGIN_RIGHT), 0);
	EXPECT_EQ(turned->get_rect(), Rect2(1, 2, 3, 4));
}

TEST_F(ContainerTest, FitRefusesAStranger) {
	Control *stranger = place(memnew(Control), Rect2(1, 1, 2, 2));
	ErrorCapture errors;
	box->fit_child_in_rect(stranger, Rect2(0, 0, 50, 50));
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' p_child->get_parent() != this ' is true." }));
	EXPECT_EQ(stranger->get_rect(), Rect2(1, 1, 2, 2));
}

TEST_F(ContainerTest, ChildMinimumGrowthResorts) {
	Control *c = child(Size2(10, 10));
	flush();
	log.clear();
	c->set_custom_minimum_size(Size2(50, 50));
	flush();
	EXPECT_EQ(log, (EventLog{ "sort", "signal" }));
}
