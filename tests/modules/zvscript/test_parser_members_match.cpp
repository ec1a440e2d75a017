#include "modules/zvscript/test_parser_support.h"


namespace {

// The last member's export description as "type hint "hint string" usage".
std::string export_of(const char *p_source) {
	P parser;
	if (parser.parse(S(p_source), "", true) != OK) {
		return "error: " + str(parser.get_error());
	}
	const P::ClassNode *root = parser.get_parse_tree();
	const PropertyInfo &info = root->variables[root->variables.size() - 1].export_info;
	return str(Variant::get_type_name(info.type)) + " " + std::to_string(info.hint) + " \"" + str(info.hint_string) + "\" " + std::to_string(info.usage);
}

// The lowered condition and the body of each branch of the match in f.
std::string match_of(const char *p_branches) {
	P parser;
	std::string source = std::string("func f():\n\tmatch x:\n") + p_branches;
	if (parser.parse(S(source.c_str()), "", true) != OK) {
		return "error: " + str(parser.get_error());
	}
	const P::BlockNode *body = first_function(parser)->body;
	const P::MatchNode *match = nullptr;
	for (const List<P::Node *>::Element *e = body->statements.front(); e; e = e->next()) {
		if (e->get()->type == P::Node::TYPE_CONTROL_FLOW) {
			match = static_cast<const P::ControlFlowNode *>(e->get())->match;
		}
	}
	std::string s;
	for (int i = 0; i < match->compiled_pattern_branches.size(); i++) {
		const P::MatchNode::CompiledPatternBranch &b = match->compiled_pattern_branches[i];
		s += (i ? " | " : "") + dump(b.compiled_pattern) + " => " + dump_block(b.body);
	}
	return s;
}

} // namespace

// --- Member variables ---

TEST(ZVScriptParserMembers, ExportHints) {
	struct Case {
		const char *source;
		const char *info;
	};
	const Case cases[] = {
		{ "var a", "Nil 0 \"\" 7" },
		{ "export var speed = 10", "int 0 \"\" 8199" },
		{ "export var a = 2 + 3", "int 0 \"\" 8199" },
		{ "export onready var a = 1.5", "float 0 \"\" 8199" },
		{ "export remote var a = \"s\"", "String 0 \"\" 8199" },
		{ "export(int) var n", "int 0 \"\" 8199" },
		{ "export(int, 20) var n", "int 1 \"0,20\" 8199" },
		{ "export(float, -1, 1, 0.1) var f", "float 1 \"-1,1,0.1\" 8199" },
		{ "export(float, EXP, 100, 1000) var f", "float 2 \"100,1000\" 8199" },
		{ "export(float, EASE) var f", "float 4 \"\" 8199" },
		{ "export(int, \"Red\", \"A&B\") var c", "int 3 \"Red,A&amp;B\" 8199" },
		{ "export(int, FLAGS, \"A\", \"B\") var m", "int 8 \"A,B\" 8199" },
		{ "export(int, FLAGS) var m", "int 0 \"\" 8199" },
		{ "export(String, FILE, \"*.txt\") var p", "String 13 \"*.txt\" 8199" },
		{ "tool\nexport(String, FILE, GLOBAL, \"*.txt\") var p", "String 15 \"*.txt\" 8199" },
		{ "tool\nexport(String, DIR, GLOBAL) var d", "String 16 \"\" 8199" },
		{ "export(String, MULTILINE) var s", "String 18 \"\" 8199" },
		{ "export(String,) var s", "String 0 \"\" 8199" },
		{ "export(Color, RGB) var c", "Color 19 \"\" 8199" },
		{ "export(Array, int) var a", "Array 0 \"2:\" 8199" },
		{ "export(Array, int, 0, 10) var a", "Array 0 \"2/1:0,10\" 8199" },
		{ "export(Array, Array, String) var a", "Array 0 \"19:4:\" 8199" },
		{ "enum Mode {FAST_MODE, SLOW}\nexport(Mode) var m", "int 3 \"Fast Mode:0,Slow:1\" 7" },
		{ "enum Mode {FAST_MODE, SLOW}\nexport(Mode, FLAGS) var m", "int 8 \"Fast Mode,Slow\" 7" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(export_of(c.source), c.info);
	}
}

TEST(ZVScriptParserMembers, MemberErrors) {
	struct Case {
		const char *source;
		const char *error;
	};
	const Case cases[] = {
		{ "var n = get_node(\"A\")", "Use 'onready var n = get_node(..)' instead @1" },
		{ "var n = $A", "Use 'onready var n = get_node(..)' instead @1" },
		{ "onready var n = get_node(\"A\")\nvar m = get_node(\"A\").name", "ok" },
		{ "export var a", "Type-less export needs a constant expression assigned to infer type. @1" },
		{ "export var a = null", "Can't accept a null constant expression for inferring export type. @1" },
		{ "var m\nexport var a = m", "Type-less export needs a constant expression assigned to infer type. @2" },
		{ "export(String, DIR, GLOBAL) var d", "Global filesystem hints may only be used in tool scripts. @1" },
		{ "export(Vector2, 1) var v", "Type 'Vector2' can't take hints. @1" },
		{ "export(Object) var o", "Can't export raw object type. @1" },
		{ "export(String, FOO) var s", "Expected ')' or ',' after export hint. @1" },
		{ "export(int, FLAGS, \"A\",) var m", "Expected a string constant in named bit flags hint. @1" },
		{ "export(int) func f(): pass", "Expected 'var', 'onready', 'remote', 'master', 'slave' or 'sync'. @1" },
		{ "export(Color, HSV) var c", "Color type hint expects RGB or RGBA as hints @1" },
		{ "export(5) var c", "Expected type for export. @1" },
		{ "var if = 1", "Expected identifier for member variable name. @1" },
		{ "var null = 1\nvar tool = 1", "ok" },
		{ "var a setget\n", "Expected identifier for setter function after 'setget'. @2" },
		{ "var a = 1 b", "Expected end of statement (var) @1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(parse_error(c.source), c.error);
	}
}

TEST(ZVScriptParserMembers, MembersAndTheirInitialisation) {
	P parser;
	ASSERT_EQ(parser.parse(S("var a = 1; var b = 2\nonready var c = $N\nexport var d = 1 setget set_d, get_d\nvar e setget , get_e\nremote var r\n"), "", true), OK);
	const P::ClassNode *root = parser.get_parse_tree();
	ASSERT_EQ(root->variables.size(), 6);
	EXPECT_EQ(dump_block(root->initializer), "(init= a 1); (init= b 2); (init= d 1)");
	EXPECT_EQ(dump_block(root->ready), "(init= c (call self get_node N))");
	EXPECT_EQ(root->initializer->statements.front()->get()->line, 1);
	EXPECT_EQ(String(root->variables[3].setter), "set_d");
	EXPECT_EQ(String(root->variables[3].getter), "get_d");
	EXPECT_EQ(String(root->variables[4].setter), "");
	EXPECT_EQ(String(root->variables[4].getter), "get_e");
	EXPECT_EQ(root->variables[5].rpc_mode, ScriptInstance::RPC_MODE_REMOTE);
	EXPECT_EQ(root->variables[5].line, 5);
}

// --- Match ---

TEST(ZVScriptParserMatch, BranchesLowerIntoConditions) {
	struct Case {
		const char *branches;
		const char *lowered;
	};
	const Case cases[] = {
		{ "\t\t1, 2:\n\t\t\tpass\n",
				"(or (and (== (call F:typeof #match_value) (call F:typeof 1)) (== 1 #match_value)) "
				"(and (== (call F:typeof #match_value) (call F:typeof 2)) (== 2 #match_value))) => " },
		{ "\t\t[var a, ..]:\n\t\t\tpass\n",
				"(and (and (and (== (call F:typeof #match_value) TYPE_ARRAY) (>= (call #match_value size) 1)) True) True) => "
				"var a; (= a ([] #match_value 0))" },
		{ "\t\t[1, 2]:\n\t\t\tf()\n",
				"(and (and (and (== (call F:typeof #match_value) TYPE_ARRAY) (== (call #match_value size) 2)) "
				"(and (== (call F:typeof ([] #match_value 0)) (call F:typeof 1)) (== 1 ([] #match_value 0)))) "
				"(and (== (call F:typeof ([] #match_value 1)) (call F:typeof 2)) (== 2 ([] #match_value 1)))) => (call self f)" },
		{ "\t\t{\"k\": var v}:\n\t\t\tpass\n",
				"(and (and (== (call F:typeof #match_value) TYPE_DICTIONARY) (== (call #match_value size) 1)) "
				"(and (call #match_value has \"k\") True)) => var v; (= v ([] #match_value \"k\"))" },
		{ "\t\t{\"k\", ..}:\n\t\t\tpass\n",
				"(and (and (== (call F:typeof #match_value) TYPE_DICTIONARY) (>= (call #match_value size) 1)) (call #match_value has \"k\")) => " },
		{ "\t\tvar a, 1:\n\t\t\tpass\n\t\t_:\n\t\t\tpass\n",
				"(or True (and (== (call F:typeof #match_value) (call F:typeof 1)) (== 1 #match_value))) =>  | True => " },
		{ "\t\t1, var a:\n\t\t\tpass\n",
				"(or (and (== (call F:typeof #match_value) (call F:typeof 1)) (== 1 #match_value)) True) => var a; (= a #match_value)" },
		{ "\t\ta.b.c:\n\t\t\tpass\n",
				"(and (== (call F:typeof #match_value) (call F:typeof (. (. a b) c))) (== (. (. a b) c) #match_value)) => " },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.branches);
		EXPECT_EQ(match_of(c.branches), c.lowered);
	}
}

TEST(ZVScriptParserMatch, PatternErrors) {
	struct Case {
		const char *branches;
		const char *error;
	};
	const Case cases[] = {
		{ "\t\tvar a, var b:\n\t\t\tpass\n", "error: Multipatterns can't contain bindings" },
		{ "\t\t[.., 1]:\n\t\t\tpass\n", "error: '..' pattern only allowed at the end of an array pattern" },
		{ "\t\t{.., 1}:\n\t\t\tpass\n", "error: '..' pattern only allowed at the end of a dictionary pattern" },
		{ "\t\ta[0]:\n\t\t\tpass\n", "error: Invalid operator in pattern. Only index (`A.B`) is allowed" },
		{ "\t\tf():\n\t\t\tpass\n", "error: Invalid operator in pattern. Only index (`A.B`) is allowed" },
		{ "\t\t1 2:\n\t\t\tpass\n", "error: ':' expected at end of line." },
		{ "\t\t[1 2]:\n\t\t\tpass\n", "error: Not a valid pattern" },
		{ "\t\t{x: 1}:\n\t\t\tpass\n", "error: Not a constant expression as key" },
		{ "\t\t[]:\n\t\t\tpass\n", "(and (== (call F:typeof #match_value) TYPE_ARRAY) (== (call #match_value size) 0)) => " },
		{ "\t\t[1, ..,]:\n\t\t\tpass\n",
				"(and (and (and (== (call F:typeof #match_value) TYPE_ARRAY) (>= (call #match_value size) 1)) "
				"(and (== (call F:typeof ([] #match_value 0)) (call F:typeof 1)) (== 1 ([] #match_value 0)))) True) => " },
		// A binding needs a name: "var" with anything else used to bind "".
		{ "\t\tvar 5:\n\t\t\tpass\n", "error: Expected identifier after 'var' in pattern." },
		{ "\t\t[var]:\n\t\t\tpass\n", "error: Expected identifier after 'var' in pattern." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.branches);
		EXPECT_EQ(match_of(c.branches), c.error);
	}
}

// --- With the language's globals ---

TEST(ZVScriptParserMembers, ExportHintsNameResourceClasses) {
	LanguageScope language;
	EXPECT_EQ(export_of("export(Resource) var r"), "Object 17 \"Resource\" 8199");
	EXPECT_EQ(parse_error("export(Reference) var r"), "Export hint not a resource type. @1");
}
