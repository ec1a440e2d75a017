// Classes: the class loop, extends, tool, inner classes and remote-call
// keywords; member variables with their export hints; functions, signals,
// constants and enumerations.

#include "modules/zvscript/zvscript_parser.h"

#include "core/class_db.h"
#include "core/resource.h"
#include "modules/zvscript/zvscript.h"

typedef ZVScriptTokenizer TK;
typedef ZVScriptParser::OperatorNode OpNode;

// --- Class loop ---

void ZVScriptParser::_parse_class(ClassNode *p_class) {
	DepthGuard guard(this);
	if (!guard.ok) {
		return;
	}
	int indent_level = indent_stack.back()->get();

	while (true) {
		TK::Token token = tokenizer->get_token();
		if (error_set) {
			return;
		}
		if (indent_stack.back()->get() < indent_level) {
			p_class->end_line = tokenizer->get_token_line();
			return;
		}

		switch (token) {
			case TK::TK_NEWLINE:
				if (!_parse_newline()) {
					if (!error_set) {
						p_class->end_line = tokenizer->get_token_line();
					}
					return;
				}
				break;
			case TK::TK_EOF:
				p_class->end_line = tokenizer->get_token_line();
				return;
			case TK::TK_ERROR:
				return;
			case TK::TK_CONSTANT: {
				const Variant &constant = tokenizer->get_token_constant();
				if (constant.get_type() != Variant::STRING) {
					_set_error("Unexpected constant of type: " + Variant::get_type_name(constant.get_type()));
					return;
				}
				tokenizer->advance();
			} break;
			case TK::TK_EXTENDS:
				_parse_extends(p_class);
				if (error_set) {
					return;
				}
				if (!_end_statement()) {
					_set_error("Expected end of statement after extends");
					return;
				}
				break;
			case TK::TK_TOOL:
				if (p_class->tool) {
					_set_error("tool used more than once");
					return;
				}
				p_class->tool = true;
				tokenizer->advance();
				break;
			case TK::TK_CLASS:
				_parse_inner_class(p_class);
				break;
			case TK::TK_STATIC:
				tokenizer->advance();
				if (tokenizer->get_token() != TK::TK_FUNC) {
					_set_error("Expected 'func'.");
					return;
				}
				_parse_function(p_class);
				break;
			case TK::TK_FUNC:
				_parse_function(p_class);
				break;
			case TK::TK_SIGNAL:
				_parse_signal(p_class);
				break;
			case TK::TK_CONST:
				_parse_constant(p_class);
				break;
			case TK::TK_ENUM:
				_parse_enum(p_class);
				break;
			case TK::TK_EXPORT:
				_parse_export();
				break;
			case TK::TK_ONREADY:
				tokenizer->advance();
				if (tokenizer->get_token() != TK::TK_VAR) {
					_set_error("Expected 'var'.");
					return;
				}
				break;
			case TK::TK_VAR:
				_parse_member(p_class);
				break;
			case TK::TK_REMOTE:
			case TK::TK_SYNC:
			case TK::TK_MASTER:
			case TK::TK_SLAVE:
				_parse_remote_keyword();
				break;
			default: {
				String suffix = token == TK::TK_IDENTIFIER ? String(tokenizer->get_token_identifier()) : String();
				_set_error("Unexpected token: " + String(TK::get_token_name(token)) + ":" + suffix);
				return;
			}
		}
	}
}

void ZVScriptParser::_parse_remote_keyword() {
	TK::Token keyword = tokenizer->get_token();
	tokenizer->advance();
	if (pending_export.type != Variant::NIL || typeless_export_pending) {
		if (tokenizer->get_token() != TK::TK_VAR) {
			_set_error("Expected 'var'.");
			return;
		}
	} else if (tokenizer->get_token() != TK::TK_VAR && tokenizer->get_token() != TK::TK_FUNC) {
		_set_error("Expected 'var' or 'func'.");
		return;
	}
	switch (keyword) {
		case TK::TK_REMOTE: pending_rpc_mode = ScriptInstance::RPC_MODE_REMOTE; break;
		case TK::TK_SYNC: pending_rpc_mode = ScriptInstance::RPC_MODE_SYNC; break;
		case TK::TK_MASTER: pending_rpc_mode = ScriptInstance::RPC_MODE_MASTER; break;
		default: pending_rpc_mode = ScriptInstance::RPC_MODE_SLAVE; break;
	}
}

void ZVScriptParser::_parse_inner_class(ClassNode *p_class) {
	if (tokenizer->get_token(1) != TK::TK_IDENTIFIER) {
		_set_error("'class' syntax: 'class <Name>:' or 'class <Name> extends <BaseClass>:'");
		return;
	}
	StringName name = tokenizer->get_token_identifier(1);
	tokenizer->advance(2);

	ClassNode *newclass = alloc_node<ClassNode>();
	newclass->initializer = alloc_node<BlockNode>();
	newclass->initializer->parent_class = newclass;
	newclass->ready = alloc_node<BlockNode>();
	newclass->ready->parent_class = newclass;
	newclass->name = name;
	newclass->owner = p_class;
	p_class->subclasses.push_back(newclass);

	if (tokenizer->get_token() == TK::TK_EXTENDS) {
		_parse_extends(newclass);
		if (error_set) {
			return;
		}
	}
	if (!_enter_indent_block()) {
		_set_error("Indented block expected.");
		return;
	}
	current_class = newclass;
	_parse_class(newclass);
	current_class = p_class;
}

void ZVScriptParser::_parse_extends(ClassNode *p_class) {
	if (p_class->extends_used) {
		_set_error("'extends' already used for this class.");
		return;
	}
	if (!p_class->constant_expressions.empty() || !p_class->subclasses.empty() || !p_class->functions.empty() || !p_class->variables.empty()) {
		_set_error("'extends' must be used before anything else.");
		return;
	}
	p_class->extends_used = true;
	tokenizer->advance();

	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE && tokenizer->get_token_type() == Variant::OBJECT) {
		p_class->extends_class.push_back(Variant::get_type_name(Variant::OBJECT));
		tokenizer->advance();
		return;
	}
	if (tokenizer->get_token() == TK::TK_CONSTANT) {
		const Variant &constant = tokenizer->get_token_constant();
		if (constant.get_type() != Variant::STRING) {
			_set_error("'extends' constant must be a string.");
			return;
		}
		p_class->extends_file = String(constant);
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_PERIOD) {
			return;
		}
		tokenizer->advance();
	}
	while (true) {
		switch (tokenizer->get_token()) {
			case TK::TK_IDENTIFIER:
				p_class->extends_class.push_back(tokenizer->get_token_identifier());
				break;
			case TK::TK_PERIOD:
				break;
			default:
				_set_error("Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class).");
				return;
		}
		tokenizer->advance();
		TK::Token next = tokenizer->get_token();
		if (next != TK::TK_IDENTIFIER && next != TK::TK_PERIOD) {
			return;
		}
	}
}

// --- Member variables ---

void ZVScriptParser::_parse_export() {
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN) {
		if (!_parse_export_hint(current_class)) {
			return;
		}
	} else {
		typeless_export_pending = true;
	}
	switch (tokenizer->get_token()) {
		case TK::TK_VAR:
		case TK::TK_ONREADY:
		case TK::TK_REMOTE:
		case TK::TK_MASTER:
		case TK::TK_SLAVE:
		case TK::TK_SYNC:
			return;
		default:
			pending_export = PropertyInfo();
			typeless_export_pending = false;
			_set_error("Expected 'var', 'onready', 'remote', 'master', 'slave' or 'sync'.");
	}
}

void ZVScriptParser::_parse_member(ClassNode *p_class) {
	ClassNode::Member member;
	TK::Token before = tokenizer->get_token(-1);
	if (pending_export.type != Variant::NIL) {
		member.export_info = pending_export;
		pending_export = PropertyInfo();
	}
	bool onready = before == TK::TK_ONREADY;
	// `export onready var` and `export remote var` infer their type too.
	bool typeless_export = before == TK::TK_EXPORT || typeless_export_pending;
	typeless_export_pending = false;

	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected identifier for member variable name.");
		return;
	}
	member.identifier = tokenizer->get_token_literal();
	member.export_info.name = member.identifier;
	member.line = tokenizer->get_token_line();
	member.rpc_mode = pending_rpc_mode;
	tokenizer->advance();
	pending_rpc_mode = ScriptInstance::RPC_MODE_DISABLED;

	if (tokenizer->get_token() == TK::TK_ASSIGN) {
		if (!_parse_member_value(p_class, member, onready, typeless_export)) {
			return;
		}
	} else if (typeless_export) {
		_set_error("Type-less export needs a constant expression assigned to infer type.");
		return;
	}

	if (tokenizer->get_token() == TK::TK_SETGET) {
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_COMMA) {
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for setter function after 'setget'.");
				return;
			}
			member.setter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			if (!tokenizer->is_token_literal()) {
				_set_error("Expected identifier for getter function after ','.");
				return;
			}
			member.getter = tokenizer->get_token_literal();
			tokenizer->advance();
		}
	}

	p_class->variables.push_back(member);
	if (!_end_statement()) {
		_set_error("Expected end of statement (var)");
	}
}

// False when the member is not to be recorded (an error, or a recovered
// completion request).
bool ZVScriptParser::_parse_member_value(ClassNode *p_class, ClassNode::Member &r_member, bool p_onready, bool p_typeless_export) {
	int line = tokenizer->get_token_line();
	tokenizer->advance();
	Node *subexpr = _parse_and_reduce_expression(p_class, false, p_typeless_export);
	if (!subexpr) {
		_recover_from_completion();
		return false;
	}
	if (!p_onready && subexpr->type == Node::TYPE_OPERATOR) {
		OperatorNode *op = static_cast<OperatorNode *>(subexpr);
		if (op->op == OpNode::OP_CALL && op->arguments.size() >= 2 && op->arguments[0]->type == Node::TYPE_SELF && op->arguments[1]->type == Node::TYPE_IDENTIFIER &&
				static_cast<IdentifierNode *>(op->arguments[1])->name == StringName("get_node")) {
			_set_error("Use 'onready var " + String(r_member.identifier) + " = get_node(..)' instead");
			return false;
		}
	}
	r_member.expression = subexpr;

	if (p_typeless_export) {
		if (subexpr->type != Node::TYPE_CONSTANT) {
			_set_error("Type-less export needs a constant expression assigned to infer type.");
			return false;
		}
		const Variant &value = static_cast<ConstantNode *>(subexpr)->value;
		if (value.get_type() == Variant::NIL) {
			_set_error("Can't accept a null constant expression for inferring export type.");
			return false;
		}
		r_member.export_info.type = value.get_type();
		r_member.export_info.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		if (value.get_type() == Variant::OBJECT) {
			Object *obj = value;
			Resource *res = Object::cast_to<Resource>(obj);
			if (!res) {
				_set_error("Exported constant not a type or resource.");
				return false;
			}
			r_member.export_info.hint = PROPERTY_HINT_RESOURCE_TYPE;
			r_member.export_info.hint_string = res->get_class();
		}
	}

	NewLineNode *nl = alloc_node<NewLineNode>();
	nl->line = line;
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = r_member.identifier;
	OperatorNode *op = alloc_node<OperatorNode>();
	op->op = OpNode::OP_INIT_ASSIGN;
	op->arguments.push_back(id);
	op->arguments.push_back(subexpr);
	BlockNode *target = p_onready ? p_class->ready : p_class->initializer;
	target->statements.push_back(nl);
	target->statements.push_back(op);
	return true;
}

// --- Export hints ---

// False when the clause failed, or was abandoned for a completion request.
bool ZVScriptParser::_parse_export_hint(ClassNode *p_class) {
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE) {
		Variant::Type type = tokenizer->get_token_type();
		if (type == Variant::NIL) {
			_set_error("Can't export null type.");
			return false;
		}
		if (type == Variant::OBJECT) {
			_set_error("Can't export raw object type.");
			return false;
		}
		pending_export.type = type;
		pending_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		tokenizer->advance();

		Variant::Type hinted = type;
		String element_prefix;
		if (type == Variant::ARRAY && tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			while (tokenizer->get_token() == TK::TK_BUILT_IN_TYPE) {
				Variant::Type element = tokenizer->get_token_type();
				tokenizer->advance();
				if (element != Variant::ARRAY) {
					element_prefix += itos(element);
					hinted = element;
					break;
				}
				element_prefix += itos(Variant::ARRAY) + ":";
				if (tokenizer->get_token() != TK::TK_COMMA) {
					break;
				}
				tokenizer->advance();
			}
		}
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
			if (!_parse_export_type_hints(p_class, hinted)) {
				return false;
			}
		}
		if (type == Variant::ARRAY && !element_prefix.empty()) {
			if (pending_export.hint != PROPERTY_HINT_NONE) {
				element_prefix += "/" + itos(pending_export.hint);
			}
			pending_export.hint_string = element_prefix + ":" + pending_export.hint_string;
			pending_export.hint = PROPERTY_HINT_NONE;
		}
	} else if (!_parse_export_constant_hint(p_class)) {
		return false;
	}

	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		pending_export = PropertyInfo();
		_set_error("Expected ')' or ',' after export hint.");
		return false;
	}
	tokenizer->advance();
	return true;
}

bool ZVScriptParser::_parse_export_type_hints(ClassNode *p_class, Variant::Type p_type) {
	switch (p_type) {
		case Variant::INT:
			if (tokenizer->get_token() == TK::TK_IDENTIFIER && tokenizer->get_token_identifier() == StringName("FLAGS")) {
				tokenizer->advance();
				if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
					return true;
				}
				if (tokenizer->get_token() != TK::TK_COMMA) {
					_set_error("Expected ')' or ',' in bit flags hint.");
					return false;
				}
				pending_export.hint = PROPERTY_HINT_FLAGS;
				tokenizer->advance();
				return _parse_export_name_list("Expected a string constant in named bit flags hint.", "Expected ')' or ',' in named bit flags hint.");
			}
			if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING) {
				pending_export.hint = PROPERTY_HINT_ENUM;
				return _parse_export_name_list("Expected a string constant in enumeration hint.", "Expected ')' or ',' in enumeration hint.");
			}
			return _parse_export_numeric_hint(p_type);
		case Variant::REAL:
			return _parse_export_numeric_hint(p_type);
		case Variant::STRING:
			return _parse_export_string_hint(p_class);
		case Variant::COLOR: {
			if (tokenizer->get_token() != TK::TK_IDENTIFIER) {
				pending_export = PropertyInfo();
				_set_error("Color type hint expects RGB or RGBA as hints");
				return false;
			}
			StringName identifier = tokenizer->get_token_identifier();
			if (identifier == StringName("RGB")) {
				pending_export.hint = PROPERTY_HINT_COLOR_NO_ALPHA;
			} else if (identifier != StringName("RGBA")) {
				pending_export = PropertyInfo();
				_set_error("Color type hint expects RGB or RGBA as hints");
				return false;
			}
			tokenizer->advance();
			return true;
		}
		default:
			pending_export = PropertyInfo();
			_set_error("Type '" + Variant::get_type_name(p_type) + "' can't take hints.");
			return false;
	}
}

bool ZVScriptParser::_parse_export_name_list(const char *p_expected_string, const char *p_expected_separator) {
	bool first = true;
	while (true) {
		if (tokenizer->get_token() != TK::TK_CONSTANT || tokenizer->get_token_constant().get_type() != Variant::STRING) {
			pending_export = PropertyInfo();
			_set_error(p_expected_string);
			return false;
		}
		if (!first) {
			pending_export.hint_string += ",";
		}
		first = false;
		pending_export.hint_string += String(tokenizer->get_token_constant()).xml_escape();
		tokenizer->advance();
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			return true;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			pending_export = PropertyInfo();
			_set_error(p_expected_separator);
			return false;
		}
		tokenizer->advance();
	}
}

bool ZVScriptParser::_parse_export_numeric_hint(Variant::Type p_type) {
	(void)p_type;
	if (tokenizer->get_token() == TK::TK_IDENTIFIER && tokenizer->get_token_identifier() == StringName("EASE")) {
		pending_export.hint = PROPERTY_HINT_EXP_EASING;
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ')' in hint.");
			return false;
		}
		return true;
	}
	if (tokenizer->get_token() == TK::TK_IDENTIFIER && tokenizer->get_token_identifier() == StringName("EXP")) {
		pending_export.hint = PROPERTY_HINT_EXP_RANGE;
		tokenizer->advance();
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			return true;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			_set_error("Expected ')' or ',' in exponential range hint.");
			return false;
		}
		tokenizer->advance();
	} else {
		pending_export.hint = PROPERTY_HINT_RANGE;
	}
	return _parse_export_range();
}

namespace {

// One bound of a range hint: an optional '-' and an int or float constant.
bool read_range_number(ZVScriptTokenizer *p_tk, String &r_text) {
	float sign = 1.0f;
	if (p_tk->get_token() == TK::TK_MINUS) {
		sign = -1.0f;
		p_tk->advance();
	}
	if (p_tk->get_token() != TK::TK_CONSTANT) {
		return false;
	}
	const Variant &value = p_tk->get_token_constant();
	if (value.get_type() != Variant::INT && value.get_type() != Variant::REAL) {
		return false;
	}
	r_text = rtos(double(value) * sign);
	p_tk->advance();
	return true;
}

} // namespace

bool ZVScriptParser::_parse_export_range() {
	String number;
	if (!read_range_number(tokenizer, number)) {
		_set_error("Expected a range in numeric hint.");
		return false;
	}
	pending_export.hint_string = number;
	bool closed = false;
	if (!_parse_export_range_bound("Expected a number as upper bound in numeric range hint.", closed)) {
		return false;
	}
	if (closed) {
		pending_export.hint_string = "0," + pending_export.hint_string;
		return true;
	}
	return _parse_export_range_bound("Expected a number as step in numeric range hint.", closed);
}

bool ZVScriptParser::_parse_export_range_bound(const char *p_error, bool &r_closed) {
	r_closed = tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE;
	if (r_closed) {
		return true;
	}
	if (tokenizer->get_token() != TK::TK_COMMA) {
		_set_error("Expected ',' or ')' in numeric range hint.");
		return false;
	}
	tokenizer->advance();
	String number;
	if (!read_range_number(tokenizer, number)) {
		_set_error(p_error);
		return false;
	}
	pending_export.hint_string += "," + number;
	return true;
}

bool ZVScriptParser::_parse_export_string_hint(ClassNode *p_class) {
	if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING) {
		pending_export.hint = PROPERTY_HINT_ENUM;
		return _parse_export_name_list("Expected a string constant in enumeration hint.", "Expected ')' or ',' in enumeration hint.");
	}
	if (tokenizer->get_token() != TK::TK_IDENTIFIER) {
		return true;
	}
	StringName word = tokenizer->get_token_identifier();
	if (word == StringName("DIR")) {
		tokenizer->advance();
		if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
			pending_export.hint = PROPERTY_HINT_DIR;
			return true;
		}
		if (tokenizer->get_token() != TK::TK_COMMA) {
			_set_error("Expected ')' or ',' in hint.");
			return false;
		}
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_IDENTIFIER || tokenizer->get_token_identifier() != StringName("GLOBAL")) {
			_set_error("Expected 'GLOBAL' after comma in directory hint.");
			return false;
		}
		if (!p_class->tool) {
			_set_error("Global filesystem hints may only be used in tool scripts.");
			return false;
		}
		pending_export.hint = PROPERTY_HINT_GLOBAL_DIR;
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ')' in hint.");
			return false;
		}
		return true;
	}
	if (word == StringName("FILE")) {
		pending_export.hint = PROPERTY_HINT_FILE;
		tokenizer->advance();
		while (true) {
			if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
				return true;
			}
			if (tokenizer->get_token() != TK::TK_COMMA) {
				_set_error("Expected ')' in hint.");
				return false;
			}
			tokenizer->advance();
			if (tokenizer->get_token() == TK::TK_IDENTIFIER && tokenizer->get_token_identifier() == StringName("GLOBAL") && pending_export.hint != PROPERTY_HINT_GLOBAL_FILE) {
				if (!p_class->tool) {
					_set_error("Global filesystem hints may only be used in tool scripts.");
					return false;
				}
				pending_export.hint = PROPERTY_HINT_GLOBAL_FILE;
				tokenizer->advance();
				if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE && tokenizer->get_token() != TK::TK_COMMA) {
					_set_error("Expected ')' or ',' in hint.");
					return false;
				}
				continue;
			}
			if (tokenizer->get_token() == TK::TK_CONSTANT && tokenizer->get_token_constant().get_type() == Variant::STRING) {
				pending_export.hint_string = tokenizer->get_token_constant();
				tokenizer->advance();
				if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
					_set_error("Expected ')' in hint.");
					return false;
				}
				return true;
			}
			_set_error(pending_export.hint == PROPERTY_HINT_GLOBAL_FILE ? "Expected string constant with filter" : "Expected 'GLOBAL' or string constant with filter");
			return false;
		}
	}
	if (word == StringName("MULTILINE")) {
		pending_export.hint = PROPERTY_HINT_MULTILINE_TEXT;
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
			_set_error("Expected ')' in hint.");
			return false;
		}
	}
	return true;
}

bool ZVScriptParser::_parse_export_constant_hint(ClassNode *p_class) {
	paren_depth++;
	Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
	if (!subexpr) {
		_recover_from_completion();
		return false;
	}
	paren_depth--;
	if (subexpr->type != Node::TYPE_CONSTANT) {
		pending_export = PropertyInfo();
		_set_error("Expected a constant expression.");
		return false;
	}
	const Variant &constant = static_cast<ConstantNode *>(subexpr)->value;

	if (constant.get_type() == Variant::OBJECT) {
		Object *obj = constant;
		ZVScriptNativeClass *native = Object::cast_to<ZVScriptNativeClass>(obj);
		if (!native || !ClassDB::is_parent_class(native->get_name(), "Resource")) {
			pending_export = PropertyInfo();
			_set_error("Export hint not a resource type.");
			return false;
		}
		pending_export.type = Variant::OBJECT;
		pending_export.hint = PROPERTY_HINT_RESOURCE_TYPE;
		pending_export.usage |= PROPERTY_USAGE_SCRIPT_VARIABLE;
		pending_export.hint_string = native->get_name();
		return true;
	}
	if (constant.get_type() != Variant::DICTIONARY) {
		pending_export = PropertyInfo();
		_set_error("Expected type for export.");
		return false;
	}

	PropertyHint hint = PROPERTY_HINT_ENUM;
	if (tokenizer->get_token() == TK::TK_COMMA) {
		tokenizer->advance();
		if (tokenizer->get_token() != TK::TK_IDENTIFIER || tokenizer->get_token_identifier() != StringName("FLAGS")) {
			_set_error("Expected 'FLAGS' after comma.");
			return false;
		}
		tokenizer->advance();
		hint = PROPERTY_HINT_FLAGS;
	}
	pending_export.type = Variant::INT;
	pending_export.hint = hint;
	Dictionary enum_values = constant;
	Array keys = enum_values.keys();
	bool first = true;
	for (int i = 0; i < keys.size(); i++) {
		const Variant &value = enum_values[keys[i]];
		if (value.get_type() != Variant::INT) {
			continue;
		}
		if (!first) {
			pending_export.hint_string += ",";
		}
		first = false;
		pending_export.hint_string += String(keys[i]).camelcase_to_underscore(true).capitalize().xml_escape();
		if (hint == PROPERTY_HINT_ENUM) {
			pending_export.hint_string += ":" + String(value).xml_escape();
		}
	}
	return true;
}

// --- Functions ---

void ZVScriptParser::_parse_function(ClassNode *p_class) {
	pending_newline_line = -1;
	bool is_static = tokenizer->get_token(-1) == TK::TK_STATIC;
	tokenizer->advance();
	StringName name;
	_get_completable_identifier(COMPLETION_VIRTUAL_FUNC, name);
	if (name == StringName()) {
		_set_error("Expected identifier after 'func' (syntax: 'func <identifier>([arguments]):' ).");
		return;
	}
	for (int pass = 0; pass < 2; pass++) {
		const Vector<FunctionNode *> &list = pass == 0 ? p_class->functions : p_class->static_functions;
		for (int i = 0; i < list.size(); i++) {
			if (list[i]->name == name) {
				_set_error("Function '" + String(name) + "' already exists in this class (at line: " + itos(list[i]->line) + ").");
				return;
			}
		}
	}
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ).");
		return;
	}
	tokenizer->advance();
	int fnline = tokenizer->get_token_line();

	Vector<StringName> arguments;
	Vector<Node *> default_values;
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		bool defaulting = false;
		while (true) {
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_VAR) {
				tokenizer->advance();
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected identifier for argument.");
				return;
			}
			StringName argname = tokenizer->get_token_literal();
			arguments.push_back(argname);
			tokenizer->advance();
			if (defaulting && tokenizer->get_token() != TK::TK_ASSIGN) {
				_set_error("Default parameter expected.");
				return;
			}
			if (tokenizer->get_token() == TK::TK_ASSIGN) {
				defaulting = true;
				tokenizer->advance();
				Node *defval = _parse_and_reduce_expression(p_class, is_static);
				if (!defval || error_set) {
					return;
				}
				IdentifierNode *id = alloc_node<IdentifierNode>();
				id->name = argname;
				OperatorNode *on = alloc_node<OperatorNode>();
				on->op = OpNode::OP_ASSIGN;
				on->arguments.push_back(id);
				on->arguments.push_back(defval);
				default_values.push_back(on);
			}
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ',' or ')'.");
				return;
			}
			break;
		}
	}
	tokenizer->advance();

	BlockNode *block = alloc_node<BlockNode>();
	block->parent_class = p_class;
	if (name == StringName("_init")) {
		if (p_class->extends_used) {
			if (!_parse_parent_constructor_call(block, is_static)) {
				return;
			}
		} else if (tokenizer->get_token() == TK::TK_PERIOD) {
			_set_error("Parent constructor call found for a class without inheritance.");
			return;
		}
	}
	if (!_enter_indent_block(block)) {
		_set_error("Indented block expected.");
		return;
	}

	FunctionNode *function = new FunctionNode;
	_link_node(function);
	function->name = name;
	function->arguments = arguments;
	function->default_values = default_values;
	function->is_static = is_static;
	function->line = fnline;
	function->rpc_mode = pending_rpc_mode;
	pending_rpc_mode = ScriptInstance::RPC_MODE_DISABLED;
	if (is_static) {
		p_class->static_functions.push_back(function);
	} else {
		p_class->functions.push_back(function);
	}

	current_function = function;
	function->body = block;
	current_block = block;
	_parse_block(block, is_static);
	current_block = nullptr;
}

bool ZVScriptParser::_parse_parent_constructor_call(BlockNode *p_body, bool p_static) {
	OperatorNode *cparent = alloc_node<OperatorNode>();
	cparent->op = OpNode::OP_PARENT_CALL;
	p_body->statements.push_back(cparent);
	IdentifierNode *id = alloc_node<IdentifierNode>();
	id->name = "_init";
	cparent->arguments.push_back(id);

	if (tokenizer->get_token() != TK::TK_PERIOD) {
		return true;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_OPEN) {
		_set_error("expected '(' for parent constructor arguments.");
		return false;
	}
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
		paren_depth++;
		while (true) {
			Node *arg = _parse_and_reduce_expression(p_body->parent_class, p_static);
			if (!arg) {
				return false;
			}
			cparent->arguments.push_back(arg);
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ',' or ')'.");
				return false;
			}
			break;
		}
		paren_depth--;
	}
	tokenizer->advance();
	return true;
}

// --- Signals, constants and enumerations ---

void ZVScriptParser::_parse_signal(ClassNode *p_class) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal()) {
		_set_error("Expected identifier after 'signal'.");
		return;
	}
	ClassNode::Signal sig;
	sig.name = tokenizer->get_token_literal();
	tokenizer->advance();
	if (tokenizer->get_token() == TK::TK_PARENTHESIS_OPEN) {
		tokenizer->advance();
		while (true) {
			if (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
				continue;
			}
			if (tokenizer->get_token() == TK::TK_PARENTHESIS_CLOSE) {
				tokenizer->advance();
				break;
			}
			if (!tokenizer->is_token_literal(0, true)) {
				_set_error("Expected identifier in signal argument.");
				return;
			}
			sig.arguments.push_back(tokenizer->get_token_literal());
			tokenizer->advance();
			while (tokenizer->get_token() == TK::TK_NEWLINE) {
				tokenizer->advance();
			}
			if (tokenizer->get_token() == TK::TK_COMMA) {
				tokenizer->advance();
			} else if (tokenizer->get_token() != TK::TK_PARENTHESIS_CLOSE) {
				_set_error("Expected ',' or ')' after signal parameter identifier.");
				return;
			}
		}
	}
	p_class->signals.push_back(sig);
	if (!_end_statement()) {
		_set_error("Expected end of statement (signal)");
	}
}

void ZVScriptParser::_parse_constant(ClassNode *p_class) {
	tokenizer->advance();
	if (!tokenizer->is_token_literal(0, true)) {
		_set_error("Expected name (identifier) for constant.");
		return;
	}
	ClassNode::Constant constant;
	constant.identifier = tokenizer->get_token_literal();
	tokenizer->advance();
	if (tokenizer->get_token() != TK::TK_ASSIGN) {
		_set_error("Constant expects assignment.");
		return;
	}
	tokenizer->advance();
	Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
	if (!subexpr) {
		_recover_from_completion();
		return;
	}
	if (subexpr->type != Node::TYPE_CONSTANT) {
		_set_error("Expected constant expression");
		return;
	}
	constant.expression = subexpr;
	p_class->constant_expressions.push_back(constant);
	if (!_end_statement()) {
		_set_error("Expected end of statement (constant)");
	}
}

void ZVScriptParser::_parse_enum(ClassNode *p_class) {
	tokenizer->advance();
	String enum_name;
	Dictionary enum_dict;
	if (tokenizer->is_token_literal(0, true)) {
		enum_name = tokenizer->get_token_literal();
		tokenizer->advance();
	}
	if (tokenizer->get_token() != TK::TK_BRACE_OPEN) {
		_set_error("Expected '{' in enum declaration");
		return;
	}
	tokenizer->advance();

	int64_t last_value = -1;
	while (true) {
		if (tokenizer->get_token() == TK::TK_NEWLINE) {
			tokenizer->advance();
			continue;
		}
		if (tokenizer->get_token() == TK::TK_BRACE_CLOSE) {
			tokenizer->advance();
			break;
		}
		if (!tokenizer->is_token_literal(0, true)) {
			if (tokenizer->get_token() == TK::TK_EOF) {
				_set_error("Unexpected end of file.");
			} else {
				_set_error(String("Unexpected ") + TK::get_token_name(tokenizer->get_token()) + ", expected identifier");
			}
			return;
		}
		ClassNode::Constant constant;
		constant.identifier = tokenizer->get_token_literal();
		tokenizer->advance();
		if (tokenizer->get_token() == TK::TK_ASSIGN) {
			tokenizer->advance();
			Node *subexpr = _parse_and_reduce_expression(p_class, true, true);
			if (!subexpr) {
				if (_recover_from_completion()) {
					break;
				}
				return;
			}
			if (subexpr->type != Node::TYPE_CONSTANT) {
				_set_error("Expected constant expression");
				return;
			}
			const Variant &value = static_cast<ConstantNode *>(subexpr)->value;
			if (value.get_type() != Variant::INT) {
				_set_error("Expected an int value for enum");
				return;
			}
			last_value = value;
			constant.expression = subexpr;
		} else {
			last_value++;
			ConstantNode *cn = alloc_node<ConstantNode>();
			cn->value = last_value;
			constant.expression = cn;
		}
		if (tokenizer->get_token() == TK::TK_COMMA) {
			tokenizer->advance();
		}
		if (enum_name != "") {
			enum_dict[String(constant.identifier)] = static_cast<ConstantNode *>(constant.expression)->value;
		}
		p_class->constant_expressions.push_back(constant);
	}

	if (enum_name != "") {
		ClassNode::Constant enum_constant;
		enum_constant.identifier = enum_name;
		ConstantNode *cn = alloc_node<ConstantNode>();
		cn->value = enum_dict;
		enum_constant.expression = cn;
		p_class->constant_expressions.push_back(enum_constant);
	}
	if (!_end_statement()) {
		_set_error("Expected end of statement (enum)");
	}
}
