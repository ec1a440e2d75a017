#include "compiler_test_support.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/project_settings.h"

#include "support/utf8_string.h"

void CgEngineBase::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_offset", "offset"), &CgEngineBase::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset"), &CgEngineBase::get_offset);
	ClassDB::bind_method(D_METHOD("set_speed", "speed"), &CgEngineBase::set_speed);
	ClassDB::bind_method(D_METHOD("get_speed"), &CgEngineBase::get_speed);
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "offset"), "set_offset", "get_offset");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "speed"), "set_speed", "get_speed");
	BIND_CONSTANT(MODE_FAST);
	BIND_CONSTANT(MODE_SLOW);
}

void CompilerTest::SetUp() {
	static bool registered = [] {
		ClassDB::register_class<CgEngineBase>();
		return true;
	}();
	(void)registered;

	settings = memnew(ProjectSettings);
	engine = memnew(Engine);
	language = memnew(ZVScriptLanguage);
	language->_add_global("G_ONE", 1);
	language->_add_global("shared", 2);
	language->_add_global("G_TWO", 3);

	script.instance();
	script->native = Ref<ZVScriptNativeClass>(memnew(ZVScriptNativeClass("CgEngineBase")));
}

void CompilerTest::TearDown() {
	script.unref();
	memdelete(language);
	memdelete(engine);
	memdelete(settings);
}

const ZVScriptParser::ClassNode *CompilerTest::parse(const char *p_source) {
	Error err = parser.parse(String::utf8(p_source));
	EXPECT_EQ(err, OK) << str(parser.get_error()) << " at line " << parser.get_error_line();
	if (err != OK) {
		return nullptr;
	}
	const ZVScriptParser::ClassNode *tree = parser.get_parse_tree();
	script->member_indices.clear();
	script->constants.clear();
	for (int i = 0; i < tree->variables.size(); i++) {
		const ZVScriptParser::ClassNode::Member &m = tree->variables[i];
		ZVScript::MemberInfo mi;
		mi.index = script->member_indices.size();
		mi.setter = m.setter;
		mi.getter = m.getter;
		script->member_indices[m.identifier] = mi;
	}
	for (int i = 0; i < tree->constant_expressions.size(); i++) {
		const ZVScriptParser::ClassNode::Constant &c = tree->constant_expressions[i];
		EXPECT_EQ(c.expression->type, ZVScriptParser::Node::TYPE_CONSTANT);
		script->constants[c.identifier] = static_cast<const ZVScriptParser::ConstantNode *>(c.expression)->value;
	}
	return tree;
}

const ZVScriptParser::FunctionNode *CompilerTest::function_node(const char *p_name) const {
	const ZVScriptParser::ClassNode *tree = parser.get_parse_tree();
	for (int s = 0; s < 2; s++) {
		const Vector<ZVScriptParser::FunctionNode *> &list = s ? tree->static_functions : tree->functions;
		for (int i = 0; i < list.size(); i++) {
			if (String(list[i]->name) == p_name) {
				return list[i];
			}
		}
	}
	return nullptr;
}

ZVScriptFunction *CompilerTest::compile(const char *p_source, const char *p_name, Error *r_err) {
	const ZVScriptParser::ClassNode *tree = parse(p_source);
	if (!tree) {
		return nullptr;
	}
	const ZVScriptParser::FunctionNode *fn = function_node(p_name);
	EXPECT_TRUE(fn) << p_name;
	if (!fn) {
		return nullptr;
	}
	Error err = compiler._parse_function(script.ptr(), tree, fn);
	if (r_err) {
		*r_err = err;
	}
	if (err != OK) {
		return nullptr;
	}
	ZVScriptFunction *f = script->member_functions[p_name];
	EXPECT_EQ(verify_bytecode(*f), std::vector<std::string>()) << p_source;
	return f;
}

std::vector<std::string> CompilerTest::code_of(const ZVScriptFunction *p_function) {
	std::vector<std::string> lines;
	if (!p_function) {
		return lines;
	}
	for (const std::string &l : disassemble(*p_function)) {
		if (l.find(": LINE ") == std::string::npos) {
			lines.push_back(l);
		}
	}
	return lines;
}

std::vector<std::string> CompilerTest::listing(const char *p_source, const char *p_name) {
	Error err = OK;
	ZVScriptFunction *f = compile(p_source, p_name, &err);
	EXPECT_EQ(err, OK) << str(compiler.get_error());
	return code_of(f);
}

Variant CompilerTest::run(const char *p_name, const std::vector<Variant> &p_args) {
	ZVScriptFunction *f = script->member_functions.has(p_name) ? script->member_functions[p_name] : nullptr;
	EXPECT_TRUE(f) << p_name;
	if (!f) {
		return Variant();
	}
	std::vector<const Variant *> args;
	for (const Variant &v : p_args) {
		args.push_back(&v);
	}
	Variant::CallError err;
	Variant result = f->call(nullptr, args.data(), int(args.size()), err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	return result;
}
