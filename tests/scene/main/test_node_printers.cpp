// Node's debugging aids: the two tree printers, the stray-node report,
// node-path completion and bind packing.

#include "scene/scene_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

class NodePrinters : public SceneTest {
protected:
	// Root{A{A1},B}, outside any tree.
	Node *make_sample() {
		Node *r = make("Root");
		Node *a = add(r, "A");
		add(a, "A1");
		add(r, "B");
		return r;
	}
};

std::vector<std::string> lines(const ErrorCapture &p_capture) {
	std::vector<std::string> out;
	for (const CapturedLine &l : p_capture.prints) {
		out.push_back(l.text);
	}
	return out;
}

std::vector<std::string> strings(const List<String> &p_list) {
	std::vector<std::string> out;
	for (const List<String>::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

} // namespace

TEST_F(NodePrinters, PrettyOutlineUsesBoxMarksAndGrowsItsPrefix) {
	Node *sample = make_sample();
	{
		ErrorCapture capture;
		sample->print_tree_pretty();
		const std::string last = " \u2516\u2574", mid = " \u2520\u2574", bar = " \u2503 ";
		EXPECT_EQ(lines(capture), (std::vector<std::string>{ last + "Root", "   " + mid + "A", "   " + bar + last + "A1", "   " + last + "B" }));
	}
	{
		// The first line always takes the last-child mark.
		ErrorCapture capture;
		sample->get_child(0)->get_child(0)->print_tree_pretty();
		EXPECT_EQ(lines(capture), std::vector<std::string>{ " \u2516\u2574A1" });
	}
	memdelete(sample);
}

TEST_F(NodePrinters, PathTreeIsRelativeToTheStartingNode) {
	Node *sample = make_sample();
	{
		ErrorCapture capture;
		sample->print_tree();
		EXPECT_EQ(lines(capture), (std::vector<std::string>{ ".", "A", "A/A1", "B" }));
	}
	{
		ErrorCapture capture;
		sample->get_child(1)->print_tree();
		EXPECT_EQ(lines(capture), std::vector<std::string>{ "." });
	}
	memdelete(sample);
}

TEST_F(NodePrinters, StrayReportListsEveryNodeOutsideTheTree) {
	add(root, "Inside");
	{
		ErrorCapture capture;
		Node::print_stray_nodes();
		EXPECT_TRUE(capture.empty()) << testing::PrintToString(lines(capture));
	}
	Node *menu = make("Menu");
	Node *item = add(menu, "Item");
	Node *lone = add(root, "Lone");
	root->remove_child(lone);
	ErrorCapture capture;
	root->call("print_stray_nodes");
	std::vector<std::string> got = lines(capture);
	std::sort(got.begin(), got.end());
	std::vector<std::string> expected = {
		std::to_string(menu->get_instance_id()) + "- Stray Node: Menu (Type: LogNode)",
		std::to_string(item->get_instance_id()) + "- Stray Node: Menu/Item (Type: LogNode)",
		std::to_string(lone->get_instance_id()) + "- Stray Node: Lone (Type: LogNode)",
	};
	std::sort(expected.begin(), expected.end());
	EXPECT_EQ(got, expected);
	memdelete(menu);
	memdelete(lone);
}

// Quoted paths in pre-order, the base first; an unowned node hides its
// subtree; only the first argument of get_node and has_node.
TEST_F(NodePrinters, PathOptionsCoverTheOwnedSubtree) {
	Node *scene = add(root, "Scene");
	Node *a = add(scene, "A");
	a->set_owner(scene);
	add(a, "A1")->set_owner(scene);
	Node *loose = add(scene, "Loose");
	add(loose, "Hidden")->set_owner(scene);
	add(scene, "B")->set_owner(scene);

	struct Case {
		const char *method;
		int index;
		std::vector<std::string> expected;
	};
	const Case cases[] = {
		{ "get_node", 0, { "\".\"", "\"A\"", "\"A/A1\"", "\"B\"" } },
		{ "has_node", 0, { "\".\"", "\"A\"", "\"A/A1\"", "\"B\"" } },
		{ "get_node", 1, {} },
		{ "find_node", 0, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.index));
		List<String> options;
		scene->get_argument_options(c.method, c.index, &options);
		EXPECT_EQ(strings(options), c.expected);
	}
	// Any owner will do, not only the base.
	List<String> options;
	a->get_argument_options("get_node", 0, &options);
	EXPECT_EQ(strings(options), (std::vector<std::string>{ "\".\"", "\"A1\"" }));
}

TEST_F(NodePrinters, MakeBindsStopsAtTheFirstNil) {
	struct Case {
		std::vector<Variant> args;
		size_t expected;
	};
	const Case cases[] = {
		{ {}, 0 },
		{ { Variant(), 1 }, 0 },
		{ { 1, 2, Variant(), 4, 5 }, 2 },
		{ { 1, 2, 3, 4, 5 }, 5 },
	};
	for (const Case &c : cases) {
		std::vector<Variant> a = c.args;
		a.resize(5);
		Vector<Variant> binds = Node::make_binds(a[0], a[1], a[2], a[3], a[4]);
		ASSERT_EQ(size_t(binds.size()), c.expected);
		for (int i = 0; i < binds.size(); i++) {
			EXPECT_TRUE(binds[i] == a[i]);
		}
	}
}
