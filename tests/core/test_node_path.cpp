#include "core/node_path.h"

#include "core/hashfuncs.h"

#include "support/allocation_failure.h"
#include "support/error_capture.h"
#include "text_test_helpers.h"

#include <gtest/gtest.h>

using NodePathTest = StringNameTable;

typedef std::vector<std::string> Names;

TEST_F(NodePathTest, ParsesNamesSubnamesAndAbsoluteFlag) {
	struct Case {
		const char *text;
		bool empty;
		bool absolute;
		Names names;
		Names subnames;
		const char *text_form;
	};
	const Case cases[] = {
		{ "", true, false, {}, {}, "" },
		{ "/", false, true, {}, {}, "/" },
		{ ":", true, false, {}, {}, "" },
		{ "a:", false, false, { "a" }, {}, "a" },
		{ ":a", false, false, {}, { "a" }, ":a" },
		{ "//a//b//", false, true, { "a", "b" }, {}, "/a/b" },
		{ "a//b/", false, false, { "a", "b" }, {}, "a/b" },
		{ "a:b/c", false, false, { "a" }, { "b/c" }, "a:b/c" },
		{ "../x/.", false, false, { "..", "x", "." }, {}, "../x/." },
		{ "Player/Sprite:material:shader_param", false, false, { "Player", "Sprite" }, { "material", "shader_param" }, "Player/Sprite:material:shader_param" },
		{ "/root/Main", false, true, { "root", "Main" }, {}, "/root/Main" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		NodePath np((String(c.text)));
		EXPECT_EQ(np.is_empty(), c.empty);
		EXPECT_EQ(np.is_absolute(), c.absolute);
		EXPECT_EQ(u8(np.get_names()), c.names);
		EXPECT_EQ(u8(np.get_subnames()), c.subnames);
		EXPECT_EQ(np.get_name_count(), (int)c.names.size());
		EXPECT_EQ(np.get_subname_count(), (int)c.subnames.size());
		EXPECT_EQ(u8(String(np)), c.text_form);
		// Parsing the text form gives the path back.
		EXPECT_TRUE(NodePath(String(np)) == np);
		EXPECT_TRUE(capture.empty());
	}
}

TEST_F(NodePathTest, EmptyPieceBetweenSubnamesIsInvalid) {
	const char *cases[] = { "a::b", "a:b::c", "a:b::" };
	for (const char *text : cases) {
		SCOPED_TRACE(text);
		ErrorCapture capture;
		NodePath np((String(text)));
		EXPECT_TRUE(np.is_empty());
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");
		EXPECT_EQ(capture.errors[0].explanation, std::string("Invalid NodePath: ") + text);
		EXPECT_EQ(capture.errors[0].function, "NodePath");
		EXPECT_EQ(capture.errors[0].file, "core/node_path.cpp");
	}
}

TEST_F(NodePathTest, EqualityAndHash) {
	NodePath ab(String("a/b"));
	NodePath ba(String("b/a"));
	// The hash is a plain XOR: order does not count, equality does.
	EXPECT_EQ(ab.hash(), ba.hash());
	EXPECT_FALSE(ab == ba);
	EXPECT_TRUE(ab != ba);

	EXPECT_TRUE(ab == NodePath(String("a//b")));
	EXPECT_FALSE(ab == NodePath(String("/a/b")));
	EXPECT_FALSE(ab == NodePath(String("a/b:c")));
	EXPECT_FALSE(ab == NodePath());
	EXPECT_TRUE(NodePath() == NodePath(String()));

	EXPECT_EQ(NodePath().hash(), 0u);
	EXPECT_EQ(NodePath(String("/a")).hash(), 1u ^ StringName("a").hash());
	// Two equal names cancel out.
	EXPECT_EQ(NodePath(String("x/x")).hash(), 0u);
}

TEST_F(NodePathTest, BuildsFromNameLists) {
	Vector<StringName> names;
	Vector<StringName> subnames;
	EXPECT_TRUE(NodePath(names, true).is_empty());
	EXPECT_TRUE(NodePath(names, subnames, true).is_empty());

	names.push_back("root");
	names.push_back("x");
	subnames.push_back("pos");
	NodePath np(names, subnames, true);
	EXPECT_EQ(u8(String(np)), "/root/x:pos");
	EXPECT_TRUE(np == NodePath(String("/root/x:pos")));
	EXPECT_EQ(u8(String(NodePath(names, false))), "root/x");
	EXPECT_EQ(u8(String(NodePath(Vector<StringName>(), subnames, true))), "/:pos");
}

TEST_F(NodePathTest, NameIndexErrorsQuoteTheListTexts) {
	NodePath np(String("a/b:c"));
	ErrorCapture capture;
	EXPECT_EQ(u8(String(np.get_name(1))), "b");
	EXPECT_EQ(u8(String(np.get_subname(0))), "c");
	EXPECT_TRUE(capture.empty());

	EXPECT_TRUE(np.get_name(-1) == StringName());
	EXPECT_TRUE(np.get_name(2) == StringName());
	EXPECT_TRUE(np.get_subname(1) == StringName());
	EXPECT_TRUE(NodePath().get_name(0) == StringName());
	EXPECT_TRUE(NodePath().get_subname(0) == StringName());
	EXPECT_TRUE(NodePath().get_concatenated_subnames() == StringName());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Index p_idx=-1 out of size (data->path.size()=2)",
									   "Index p_idx=2 out of size (data->path.size()=2)",
									   "Index p_idx=1 out of size (data->subpath.size()=1)",
									   "Condition ' !data ' is true. returned: StringName()",
									   "Condition ' !data ' is true. returned: StringName()",
									   "Condition ' !data ' is true. returned: StringName()",
							   }));
	EXPECT_EQ(capture.errors[0].function, "get_name");
	EXPECT_EQ(capture.errors[2].function, "get_subname");
	EXPECT_EQ(capture.errors[0].file, "core/node_path.cpp");
}

TEST_F(NodePathTest, SimplifyResolvesDotNames) {
	struct Case {
		const char *before;
		const char *after;
	};
	const Case cases[] = {
		{ "./a", "a" },
		{ "a/./b", "a/b" },
		{ "a/b/../c", "a/c" },
		{ "a/..", "." },
		{ "/a/..", "/." },
		{ "../../a", "../../a" },
		{ ".", "." },
		{ "..", ".." },
		{ "a/b/../../c:x", "c:x" },
		{ "./.", "." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.before);
		NodePath np((String(c.before)));
		NodePath copy = np;
		NodePath simple = np.simplified();
		EXPECT_EQ(u8(String(simple)), c.after);
		// The path and its copies keep their value.
		EXPECT_EQ(u8(String(np)), u8(String(NodePath(String(c.before)))));
		EXPECT_TRUE(copy == np);
		np.simplify();
		EXPECT_EQ(u8(String(np)), c.after);
		EXPECT_EQ(u8(String(copy)), u8(String(NodePath(String(c.before)))));
	}
	NodePath empty;
	empty.simplify();
	EXPECT_TRUE(empty.is_empty());
}

TEST_F(NodePathTest, RelativePathBetweenAbsolutePaths) {
	struct Case {
		const char *from;
		const char *to;
		const char *expected;
	};
	const Case cases[] = {
		{ "/root/a/b", "/root/c:x", "../../c:x" },
		{ "/root/a", "/root/a", "." },
		{ "/root", "/root/a/b", "a/b" },
		{ "/a", "/b", "../b" },
		{ "/", "/a:p:q", "a:p:q" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
		NodePath rel = NodePath(String(c.from)).rel_path_to(NodePath(String(c.to)));
		EXPECT_EQ(u8(String(rel)), c.expected);
		EXPECT_FALSE(rel.is_absolute());
	}

	ErrorCapture capture;
	EXPECT_TRUE(NodePath(String("a")).rel_path_to(NodePath(String("/b"))).is_empty());
	EXPECT_TRUE(NodePath(String("/a")).rel_path_to(NodePath(String("b"))).is_empty());
	EXPECT_TRUE(NodePath().rel_path_to(NodePath(String("/b"))).is_empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' !is_absolute() ' is true. returned: NodePath()",
									   "Condition ' !p_np.is_absolute() ' is true. returned: NodePath()",
									   "Condition ' !is_absolute() ' is true. returned: NodePath()",
							   }));
}

TEST_F(NodePathTest, PropertyPathAndConcatenatedSubnames) {
	struct Case {
		const char *path;
		const char *property_path;
	};
	const Case cases[] = {
		{ "Enemy/Sprite:modulate:a", ":Enemy/Sprite:modulate:a" },
		{ "/root/x", ":root/x" },
		{ ":a:b", ":a:b" },
		{ "", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		NodePath prop = NodePath(String(c.path)).get_as_property_path();
		EXPECT_EQ(u8(String(prop)), c.property_path);
		EXPECT_FALSE(prop.is_absolute());
		EXPECT_EQ(prop.get_name_count(), 0);
	}

	NodePath np(String("n:a:b:c"));
	EXPECT_EQ(u8(String(np.get_concatenated_subnames())), "a:b:c");
	// Cached in the shared record: a copy sees the same name.
	NodePath copy = np;
	EXPECT_TRUE(copy.get_concatenated_subnames() == np.get_concatenated_subnames());
	EXPECT_TRUE(NodePath(String("n")).get_concatenated_subnames() == StringName());
}

TEST_F(NodePathTest, PrependPeriodChangesOnlyThisPath) {
	NodePath np(String("a/b:c"));
	NodePath copy = np;
	np.prepend_period();
	EXPECT_EQ(u8(String(np)), "./a/b:c");
	EXPECT_EQ(u8(String(copy)), "a/b:c");
	np.prepend_period();
	EXPECT_EQ(u8(String(np)), "./a/b:c");

	NodePath subnames_only(String(":p"));
	subnames_only.prepend_period();
	EXPECT_EQ(u8(String(subnames_only)), ":p");
	NodePath empty;
	empty.prepend_period();
	EXPECT_TRUE(empty.is_empty());
}

TEST_F(NodePathTest, CopiesShareTheRecordUntilReleased) {
	NodePath a(String("x/y"));
	{
		NodePath b = a;
		NodePath c;
		c = b;
		c = c;
		EXPECT_TRUE(a == b && b == c);
	}
	EXPECT_EQ(u8(String(a)), "x/y");
	a = NodePath();
	EXPECT_TRUE(a.is_empty());
}

TEST_F(NodePathTest, DefaultHasherHashesTheTextForm) {
	const char *texts[] = { "", "/", "a/b", "b/a", "/root/x:p" };
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		NodePath np((String(text)));
		EXPECT_EQ(HashMapHasherDefault::hash(np), String(np).hash());
	}
	EXPECT_NE(HashMapHasherDefault::hash(NodePath(String("a/b"))), HashMapHasherDefault::hash(NodePath(String("b/a"))));
}

TEST(NodePath, FailedAllocationGivesTheWholePathOrAnEmptyOne) {
	const NodePath whole("a/b:c");
	ErrorCapture capture;
	NodePath path;
	for_each_failed_allocation([&]() { path = NodePath(String("a/b:c")); },
			[&](uint64_t p_index) {
				EXPECT_TRUE(path.is_empty() || path == whole) << "allocation " << p_index;
			});

	// parse tells the path memory ran out for from text that gives none.
	const String texts[] = { "a/b:c", "/x/yy/zzz", "a//b" };
	for (const String &text : texts) {
		SCOPED_TRACE(str(text));
		const NodePath expected(text);
		Error err = OK;
		for_each_failed_allocation([&]() { err = NodePath::parse(text, path); },
				[&](uint64_t p_index) {
					if (err == OK) {
						EXPECT_EQ(path, expected) << "allocation " << p_index;
					} else {
						EXPECT_EQ(err, ERR_OUT_OF_MEMORY) << "allocation " << p_index;
						EXPECT_TRUE(path.is_empty());
					}
				});
	}
	capture.clear();
	EXPECT_EQ(NodePath::parse("a::b", path), ERR_INVALID_PARAMETER);
	EXPECT_EQ(NodePath::parse(":", path), OK);
	EXPECT_TRUE(path.is_empty());
	EXPECT_TRUE(capture.errors.empty());
}
