#include "core/list.h"

#include "core/self_list.h"

#include "support/allocation_failure.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

namespace {

std::vector<int> to_std(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(E->get());
	}
	return out;
}

// Walks backwards, so broken prev links show.
std::vector<int> to_std_reversed(const List<int> &p_list) {
	std::vector<int> out;
	for (const List<int>::Element *E = p_list.back(); E; E = E->prev()) {
		out.insert(out.begin(), E->get());
	}
	return out;
}

List<int> make_list(std::initializer_list<int> p_values) {
	List<int> l;
	for (int x : p_values) {
		l.push_back(x);
	}
	return l;
}

} // namespace

TEST(List, PushAtBothEnds) {
	List<int> l;
	EXPECT_TRUE(l.empty());
	EXPECT_EQ(l.front(), nullptr);
	EXPECT_EQ(l.back(), nullptr);
	l.push_back(2);
	l.push_front(1);
	l.push_back(3);
	EXPECT_EQ(l.size(), 3);
	EXPECT_EQ(l.front()->get(), 1);
	EXPECT_EQ(l.back()->get(), 3);
	EXPECT_EQ(to_std(l), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(to_std_reversed(l), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(l[1], 2);
}

TEST(List, InsertBeforeAndAfter) {
	List<int> l = make_list({ 1, 3 });
	List<int>::Element *one = l.front();
	List<int>::Element *three = l.back();
	l.insert_after(one, 2);
	l.insert_after(three, 4);
	l.insert_before(one, 0);
	l.insert_before(three, 25);
	EXPECT_EQ(to_std(l), (std::vector<int>{ 0, 1, 2, 25, 3, 4 }));
	EXPECT_EQ(to_std_reversed(l), (std::vector<int>{ 0, 1, 2, 25, 3, 4 }));

	// A null element stands for the outside end.
	List<int> empty;
	empty.insert_before(nullptr, 2);
	empty.insert_after(nullptr, 1);
	empty.insert_before(nullptr, 3);
	EXPECT_EQ(to_std(empty), (std::vector<int>{ 1, 2, 3 }));
}

TEST(List, EraseOnlyElementFreesHeader) {
	uint64_t before = Memory::get_alloc_count();
	List<int> l;
	List<int>::Element *e = l.push_back(1);
	EXPECT_EQ(Memory::get_alloc_count(), before + 2);
	EXPECT_TRUE(l.erase(e));
	EXPECT_EQ(l.size(), 0);
	EXPECT_EQ(l.front(), nullptr);
	EXPECT_EQ(Memory::get_alloc_count(), before);
	l.push_back(5);
	EXPECT_EQ(to_std(l), (std::vector<int>{ 5 }));
}

TEST(List, EraseRelinksNeighbours) {
	struct Case {
		int index;
		std::vector<int> expected;
	};
	const Case cases[] = { { 0, { 2, 3 } }, { 1, { 1, 3 } }, { 2, { 1, 2 } } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.index);
		List<int> l = make_list({ 1, 2, 3 });
		List<int>::Element *e = l.front();
		for (int i = 0; i < c.index; i++) {
			e = e->next();
		}
		EXPECT_TRUE(l.erase(e));
		EXPECT_EQ(to_std(l), c.expected);
		EXPECT_EQ(to_std_reversed(l), c.expected);
	}
}

TEST(List, EraseRefusesNullAndForeignElements) {
	List<int> a = make_list({ 1, 2 });
	List<int> b = make_list({ 3 });
	List<int> empty;
	ErrorCapture capture;
	EXPECT_FALSE(a.erase(b.front()));
	EXPECT_FALSE(a.erase(nullptr));
	EXPECT_FALSE(empty.erase(b.front()));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_I->data != this ' is true. returned: false",
									   "Condition ' !p_I ' is true. returned: false",
							   }));
	EXPECT_EQ(capture.errors[0].function, "erase");
	EXPECT_EQ(capture.errors[0].file, "core/list.h");
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(to_std(b), (std::vector<int>{ 3 }));
}

TEST(List, ForeignElementInInsertDies) {
	List<int> a = make_list({ 1 });
	List<int> b = make_list({ 2 });
	const char *text = "FATAL: Condition ' p_element && \\(!_data \\|\\| p_element->data != _data\\) ' is true\\.";
	EXPECT_DEATH(a.insert_after(b.front(), 0), text);
	List<int> empty;
	EXPECT_DEATH(empty.insert_before(b.front(), 0), text);
}

TEST(List, IndexAtSizeDies) {
	List<int> l = make_list({ 1, 2 });
	EXPECT_DEATH(l[2] = 0, "FATAL: Index p_index=2 out of size \\(size\\(\\)=2\\)\n   At: core/list\\.h:[0-9]+:operator\\[\\]\\(\\)");
	const List<int> &cl = l;
	EXPECT_DEATH((void)cl[-1], "FATAL: Index p_index=-1 out of size \\(size\\(\\)=2\\)");
}

TEST(List, CopiesDoNotShareElements) {
	List<int> a = make_list({ 1, 2 });
	List<int> b = a;
	List<int> c;
	c.push_back(9);
	c = a;
	b.front()->set(10);
	c.push_back(3);
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(to_std(b), (std::vector<int>{ 10, 2 }));
	EXPECT_EQ(to_std(c), (std::vector<int>{ 1, 2, 3 }));
	a = a;
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
	c.clear();
	EXPECT_TRUE(c.empty());
}

TEST(List, SortRelinksAndKeepsAddresses) {
	List<int> two = make_list({ 2, 1 });
	List<int>::Element *e2 = two.front();
	two.sort();
	EXPECT_EQ(to_std(two), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(to_std_reversed(two), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(two.back(), e2);

	std::mt19937 rng(11);
	List<int> many;
	std::vector<int> expected;
	std::vector<const List<int>::Element *> elements;
	for (int i = 0; i < 100; i++) {
		int v = int(rng() % 50);
		elements.push_back(many.push_back(v));
		expected.push_back(v);
	}
	many.sort();
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(to_std(many), expected);
	EXPECT_EQ(to_std_reversed(many), expected);
	// Every element is still one of the originals.
	for (const List<int>::Element *E = many.front(); E; E = E->next()) {
		EXPECT_NE(std::find(elements.begin(), elements.end(), E), elements.end());
	}

	struct Greater {
		bool operator()(int a, int b) const { return a > b; }
	};
	many.sort_custom<Greater>();
	std::reverse(expected.begin(), expected.end());
	EXPECT_EQ(to_std(many), expected);
}

namespace {

struct Owner {
	int id;
	SelfList<Owner> node;
	explicit Owner(int p_id) :
			id(p_id),
			node(this) {}
};

std::vector<int> ids(const SelfList<Owner>::List &p_list) {
	std::vector<int> out;
	for (const SelfList<Owner> *n = p_list.first(); n; n = n->next()) {
		out.push_back(n->self()->id);
	}
	return out;
}

} // namespace

TEST(SelfList, AddsAtFrontAndRemovesAnywhere) {
	Owner a(1), b(2), c(3);
	SelfList<Owner>::List list;
	list.add(&a.node);
	list.add(&b.node);
	list.add(&c.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 2, 1 }));
	EXPECT_TRUE(b.node.in_list());
	EXPECT_EQ(a.node.prev(), &b.node);

	list.remove(&b.node);
	EXPECT_FALSE(b.node.in_list());
	EXPECT_EQ(b.node.next(), nullptr);
	EXPECT_EQ(ids(list), (std::vector<int>{ 3, 1 }));
	list.remove(&c.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 1 }));
	list.remove(&a.node);
	EXPECT_EQ(list.first(), nullptr);
}

TEST(SelfList, AddsAtEndAndRemovesFromEitherEnd) {
	Owner a(1), b(2), c(3), other(4);
	SelfList<Owner>::List list, second;
	list.add_last(&a.node);
	list.add_last(&b.node);
	list.add_last(&c.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 1, 2, 3 }));
	EXPECT_EQ(c.node.prev(), &b.node);
	list.remove(&c.node);
	list.add_last(&c.node);
	list.remove(&a.node);
	EXPECT_EQ(ids(list), (std::vector<int>{ 2, 3 }));

	second.add(&other.node);
	ErrorCapture capture;
	list.add_last(&other.node);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_elem->_root ' is true." }));
	EXPECT_EQ(ids(list), (std::vector<int>{ 2, 3 }));
	list.remove(&b.node);
	list.remove(&c.node);
	second.remove(&other.node);
}

TEST(SelfList, RefusesNodesOfOtherLists) {
	Owner a(1), b(2);
	SelfList<Owner>::List first, second;
	first.add(&a.node);
	ErrorCapture capture;
	second.add(&a.node);
	second.remove(&a.node);
	second.remove(&b.node);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_elem->_root ' is true.",
									   "Condition ' p_elem->_root != this ' is true.",
									   "Condition ' p_elem->_root != this ' is true.",
							   }));
	EXPECT_EQ(capture.errors[0].file, "core/self_list.h");
	EXPECT_EQ(ids(first), (std::vector<int>{ 1 }));
	EXPECT_EQ(second.first(), nullptr);
	first.remove(&a.node);
}

TEST(SelfList, DestroyedNodeLeavesItsList) {
	SelfList<Owner>::List list;
	Owner keep(1);
	list.add(&keep.node);
	{
		Owner gone(2);
		list.add(&gone.node);
		EXPECT_EQ(ids(list), (std::vector<int>{ 2, 1 }));
	}
	EXPECT_EQ(ids(list), (std::vector<int>{ 1 }));
	list.remove(&keep.node);
}

TEST(SelfList, DestroyingNonEmptyListReports) {
	typedef SelfList<Owner>::List OwnerList;
	alignas(OwnerList) unsigned char storage[sizeof(OwnerList)];
	Owner a(1);
	OwnerList *list = new (storage) OwnerList();
	list->add(&a.node);
	{
		ErrorCapture capture;
		list->~OwnerList();
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' _first != __null ' is true.");
		EXPECT_EQ(capture.errors[0].function, "~List");
	}
	// The node still names that address; a fresh list there lets it go.
	list = new (storage) OwnerList();
	list->remove(&a.node);
	EXPECT_FALSE(a.node.in_list());
	list->~OwnerList();
}

TEST(List, MoveToFrontKeepsTheOthersInOrder) {
	List<int> l = make_list({ 1, 2, 3, 4 });
	l.move_to_front(l.back());
	EXPECT_EQ(to_std(l), (std::vector<int>{ 4, 1, 2, 3 }));
	EXPECT_EQ(to_std_reversed(l), (std::vector<int>{ 4, 1, 2, 3 }));
	l.move_to_front(l.front()->next());
	EXPECT_EQ(to_std(l), (std::vector<int>{ 1, 4, 2, 3 }));
	EXPECT_EQ(to_std_reversed(l), (std::vector<int>{ 1, 4, 2, 3 }));
	l.move_to_front(l.front());
	EXPECT_EQ(to_std(l), (std::vector<int>{ 1, 4, 2, 3 }));
	EXPECT_EQ(l.size(), 4);
}

TEST(List, MoveToFrontRefusesForeignElement) {
	List<int> a = make_list({ 1, 2 });
	List<int> b = make_list({ 3 });
	List<int> empty;
	ErrorCapture capture;
	a.move_to_front(b.front());
	empty.move_to_front(b.front());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										"Condition ' p_I->data != _data ' is true.",
										"Condition ' p_I->data != _data ' is true.",
								}));
	EXPECT_EQ(to_std(a), (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(to_std(b), (std::vector<int>{ 3 }));
}

TEST(List, AddingWithoutMemoryReturnsNullAndKeepsTheList) {
	List<int> list;
	Memory::begin_allocation_failure(1);
	EXPECT_EQ(list.push_back(1), nullptr);
	Memory::end_allocation_failure();
	EXPECT_TRUE(list.empty());
	list.push_back(1);
	const std::function<List<int>::Element *()> adds[] = {
		[&]() { return list.push_back(2); },
		[&]() { return list.push_front(0); },
		[&]() { return list.insert_after(list.front(), 3); },
		[&]() { return list.insert_before(list.front(), 4); },
	};
	for (const auto &add : adds) {
		Memory::begin_allocation_failure(1);
		EXPECT_EQ(add(), nullptr);
		Memory::end_allocation_failure();
	}
	ASSERT_EQ(list.size(), 1);
	EXPECT_EQ(list.front()->get(), 1);
	EXPECT_EQ(list.back(), list.front());
}
