#include "servers/visual/shader_language.h"

#include <cmath>

// --- Vocabulary ---

const char *ShaderLanguage::token_names[TK_MAX] = {
	"EMPTY",
	"IDENTIFIER",
	"TRUE",
	"FALSE",
	"REAL_CONSTANT",
	"INT_CONSTANT",
	"TYPE_VOID",
	"TYPE_BOOL",
	"TYPE_BVEC2",
	"TYPE_BVEC3",
	"TYPE_BVEC4",
	"TYPE_INT",
	"TYPE_IVEC2",
	"TYPE_IVEC3",
	"TYPE_IVEC4",
	"TYPE_UINT",
	"TYPE_UVEC2",
	"TYPE_UVEC3",
	"TYPE_UVEC4",
	"TYPE_FLOAT",
	"TYPE_VEC2",
	"TYPE_VEC3",
	"TYPE_VEC4",
	"TYPE_MAT2",
	"TYPE_MAT3",
	"TYPE_MAT4",
	"TYPE_SAMPLER2D",
	"TYPE_ISAMPLER2D",
	"TYPE_USAMPLER2D",
	"TYPE_SAMPLERCUBE",
	"INTERPOLATION_FLAT",
	"INTERPOLATION_NO_PERSPECTIVE",
	"INTERPOLATION_SMOOTH",
	"PRECISION_LOW",
	"PRECISION_MID",
	"PRECISION_HIGH",
	"OP_EQUAL",
	"OP_NOT_EQUAL",
	"OP_LESS",
	"OP_LESS_EQUAL",
	"OP_GREATER",
	"OP_GREATER_EQUAL",
	"OP_AND",
	"OP_OR",
	"OP_NOT",
	"OP_ADD",
	"OP_SUB",
	"OP_MUL",
	"OP_DIV",
	"OP_MOD",
	"OP_SHIFT_LEFT",
	"OP_SHIFT_RIGHT",
	"OP_ASSIGN",
	"OP_ASSIGN_ADD",
	"OP_ASSIGN_SUB",
	"OP_ASSIGN_MUL",
	"OP_ASSIGN_DIV",
	"OP_ASSIGN_MOD",
	"OP_ASSIGN_SHIFT_LEFT",
	"OP_ASSIGN_SHIFT_RIGHT",
	"OP_ASSIGN_BIT_AND",
	"OP_ASSIGN_BIT_OR",
	"OP_ASSIGN_BIT_XOR",
	"OP_BIT_AND",
	"OP_BIT_OR",
	"OP_BIT_XOR",
	"OP_BIT_INVERT",
	"OP_INCREMENT",
	"OP_DECREMENT",
	"CF_IF",
	"CF_ELSE",
	"CF_FOR",
	"CF_WHILE",
	"CF_DO",
	"CF_SWITCH",
	"CF_CASE",
	"CF_BREAK",
	"CF_CONTINUE",
	"CF_RETURN",
	"CF_DISCARD",
	"BRACKET_OPEN",
	"BRACKET_CLOSE",
	"CURLY_BRACKET_OPEN",
	"CURLY_BRACKET_CLOSE",
	"PARENTHESIS_OPEN",
	"PARENTHESIS_CLOSE",
	"QUESTION",
	"COMMA",
	"COLON",
	"SEMICOLON",
	"PERIOD",
	"UNIFORM",
	"VARYING",
	"IN",
	"OUT",
	"INOUT",
	"RENDER_MODE",
	"HINT_WHITE_TEXTURE",
	"HINT_BLACK_TEXTURE",
	"HINT_NORMAL_TEXTURE",
	"HINT_ANISO_TEXTURE",
	"HINT_ALBEDO_TEXTURE",
	"HINT_BLACK_ALBEDO_TEXTURE",
	"HINT_COLOR",
	"HINT_RANGE",
	"SHADER_TYPE",
	"CURSOR",
	"ERROR",
	"EOF",
};

const ShaderLanguage::KeywordEntry ShaderLanguage::keyword_list[] = {
	{ TK_TRUE, "true" },
	{ TK_FALSE, "false" },
	{ TK_TYPE_VOID, "void" },
	{ TK_TYPE_BOOL, "bool" },
	{ TK_TYPE_BVEC2, "bvec2" },
	{ TK_TYPE_BVEC3, "bvec3" },
	{ TK_TYPE_BVEC4, "bvec4" },
	{ TK_TYPE_INT, "int" },
	{ TK_TYPE_IVEC2, "ivec2" },
	{ TK_TYPE_IVEC3, "ivec3" },
	{ TK_TYPE_IVEC4, "ivec4" },
	{ TK_TYPE_UINT, "uint" },
	{ TK_TYPE_UVEC2, "uvec2" },
	{ TK_TYPE_UVEC3, "uvec3" },
	{ TK_TYPE_UVEC4, "uvec4" },
	{ TK_TYPE_FLOAT, "float" },
	{ TK_TYPE_VEC2, "vec2" },
	{ TK_TYPE_VEC3, "vec3" },
	{ TK_TYPE_VEC4, "vec4" },
	{ TK_TYPE_MAT2, "mat2" },
	{ TK_TYPE_MAT3, "mat3" },
	{ TK_TYPE_MAT4, "mat4" },
	{ TK_TYPE_SAMPLER2D, "sampler2D" },
	{ TK_TYPE_ISAMPLER2D, "isampler2D" },
	{ TK_TYPE_USAMPLER2D, "usampler2D" },
	{ TK_TYPE_SAMPLERCUBE, "samplerCube" },
	{ TK_INTERPOLATION_FLAT, "flat" },
	{ TK_INTERPOLATION_NO_PERSPECTIVE, "noperspective" },
	{ TK_INTERPOLATION_SMOOTH, "smooth" },
	{ TK_PRECISION_LOW, "lowp" },
	{ TK_PRECISION_MID, "mediump" },
	{ TK_PRECISION_HIGH, "highp" },
	{ TK_CF_IF, "if" },
	{ TK_CF_ELSE, "else" },
	{ TK_CF_FOR, "for" },
	{ TK_CF_WHILE, "while" },
	{ TK_CF_DO, "do" },
	{ TK_CF_SWITCH, "switch" },
	{ TK_CF_CASE, "case" },
	{ TK_CF_BREAK, "break" },
	{ TK_CF_CONTINUE, "continue" },
	{ TK_CF_RETURN, "return" },
	{ TK_CF_DISCARD, "discard" },
	{ TK_UNIFORM, "uniform" },
	{ TK_VARYING, "varying" },
	{ TK_IN, "in" },
	{ TK_OUT, "out" },
	{ TK_INOUT, "inout" },
	{ TK_RENDER_MODE, "render_mode" },
	{ TK_HINT_WHITE_TEXTURE, "hint_white" },
	{ TK_HINT_BLACK_TEXTURE, "hint_black" },
	{ TK_HINT_NORMAL_TEXTURE, "hint_normal" },
	{ TK_HINT_ANISO_TEXTURE, "hint_aniso" },
	{ TK_HINT_ALBEDO_TEXTURE, "hint_albedo" },
	{ TK_HINT_BLACK_ALBEDO_TEXTURE, "hint_black_albedo" },
	{ TK_HINT_COLOR, "hint_color" },
	{ TK_HINT_RANGE, "hint_range" },
	{ TK_SHADER_TYPE, "shader_type" },
	{ TK_ERROR, nullptr }
};

namespace {

const char *const datatype_names[] = {
	"void", "bool", "bvec2", "bvec3", "bvec4", "int", "ivec2", "ivec3", "ivec4",
	"uint", "uvec2", "uvec3", "uvec4", "float", "vec2", "vec3", "vec4",
	"mat2", "mat3", "mat4", "sampler2D", "isampler2D", "usampler2D", "samplerCube"
};

const ShaderLanguage::DataType scalar_types[] = {
	ShaderLanguage::TYPE_VOID,
	ShaderLanguage::TYPE_BOOL, ShaderLanguage::TYPE_BOOL, ShaderLanguage::TYPE_BOOL, ShaderLanguage::TYPE_BOOL,
	ShaderLanguage::TYPE_INT, ShaderLanguage::TYPE_INT, ShaderLanguage::TYPE_INT, ShaderLanguage::TYPE_INT,
	ShaderLanguage::TYPE_UINT, ShaderLanguage::TYPE_UINT, ShaderLanguage::TYPE_UINT, ShaderLanguage::TYPE_UINT,
	ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_FLOAT,
	ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_FLOAT,
	ShaderLanguage::TYPE_FLOAT, ShaderLanguage::TYPE_INT, ShaderLanguage::TYPE_UINT, ShaderLanguage::TYPE_FLOAT
};

// A matrix counts its columns; a sampler one texel component.
const int cardinality_table[] = {
	0, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 2, 3, 4, 1, 1, 1, 1
};

const char *const op_names[ShaderLanguage::OP_MAX] = {
	"==", "!=", "<", "<=", ">", ">=", "&&", "||", "!",
	"-", "+", "-", "*", "/", "%", "<<", ">>",
	"=", "+=", "-=", "*=", "/=", "%=", "<<=", ">>=", "&=", "|=", "^=",
	"&", "|", "^", "~", "++", "--", "?", ":", "++", "--",
	"()", "construct", "index"
};

bool is_ascii_letter(CharType c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_digit(CharType c) {
	return c >= '0' && c <= '9';
}

} // namespace

String ShaderLanguage::get_operator_text(Operator p_op) {
	ERR_FAIL_INDEX_V(p_op, OP_MAX, String());
	return op_names[p_op];
}

String ShaderLanguage::get_datatype_name(DataType p_type) {
	if (int(p_type) < 0 || int(p_type) > TYPE_SAMPLERCUBE) {
		return String();
	}
	return datatype_names[p_type];
}

bool ShaderLanguage::is_token_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_VOID && p_type <= TK_TYPE_SAMPLERCUBE;
}

bool ShaderLanguage::is_token_nonvoid_datatype(TokenType p_type) {
	return p_type >= TK_TYPE_BOOL && p_type <= TK_TYPE_SAMPLERCUBE;
}

ShaderLanguage::DataType ShaderLanguage::get_token_datatype(TokenType p_type) {
	return DataType(p_type - TK_TYPE_VOID);
}

bool ShaderLanguage::is_token_interpolation(TokenType p_type) {
	return p_type >= TK_INTERPOLATION_FLAT && p_type <= TK_INTERPOLATION_SMOOTH;
}

ShaderLanguage::VaryingInterpolation ShaderLanguage::get_token_interpolation(TokenType p_type) {
	if (p_type == TK_INTERPOLATION_FLAT) {
		return INTERPOLATION_FLAT;
	}
	if (p_type == TK_INTERPOLATION_NO_PERSPECTIVE) {
		return INTERPOLATION_NO_PERSPECTIVE;
	}
	return INTERPOLATION_SMOOTH;
}

bool ShaderLanguage::is_token_precision(TokenType p_type) {
	return p_type >= TK_PRECISION_LOW && p_type <= TK_PRECISION_HIGH;
}

ShaderLanguage::DataPrecision ShaderLanguage::get_token_precision(TokenType p_type) {
	if (p_type == TK_PRECISION_LOW) {
		return PRECISION_LOWP;
	}
	if (p_type == TK_PRECISION_HIGH) {
		return PRECISION_HIGHP;
	}
	return PRECISION_MEDIUMP;
}

bool ShaderLanguage::is_token_operator(TokenType p_type) {
	return (p_type >= TK_OP_EQUAL && p_type <= TK_OP_DECREMENT) || p_type == TK_QUESTION || p_type == TK_COLON;
}

bool ShaderLanguage::is_scalar_type(DataType p_type) {
	return p_type == TYPE_BOOL || p_type == TYPE_INT || p_type == TYPE_UINT || p_type == TYPE_FLOAT;
}

bool ShaderLanguage::is_sampler_type(DataType p_type) {
	return p_type >= TYPE_SAMPLER2D && p_type <= TYPE_SAMPLERCUBE;
}

ShaderLanguage::DataType ShaderLanguage::get_scalar_type(DataType p_type) {
	return scalar_types[p_type];
}

int ShaderLanguage::get_cardinality(DataType p_type) {
	return cardinality_table[p_type];
}

bool ShaderLanguage::_is_operator_assign(Operator p_op) const {
	return p_op >= OP_ASSIGN && p_op <= OP_ASSIGN_BIT_XOR;
}

// --- Tokenizer ---

CharType ShaderLanguage::_getchar(int p_offset) const {
	int index = read_index + p_offset;
	return (index >= 0 && index < code.length()) ? code[index] : CharType(0);
}

void ShaderLanguage::_set_error(const String &p_str) {
	if (has_error) {
		return;
	}
	error_line = current_line;
	has_error = true;
	error_text = p_str;
}

ShaderLanguage::Token ShaderLanguage::_make_token(TokenType p_type, const StringName &p_text) {
	Token tk;
	tk.type = p_type;
	tk.text = p_text;
	tk.line = uint16_t(current_line);
	if (tk.type == TK_ERROR) {
		_set_error(p_text);
	}
	return tk;
}

ShaderLanguage::TokenizerPosition ShaderLanguage::_get_token_position() const {
	TokenizerPosition pos;
	pos.read_index = read_index;
	pos.current_line = current_line;
	return pos;
}

void ShaderLanguage::_set_token_position(const TokenizerPosition &p_pos) {
	read_index = p_pos.read_index;
	current_line = p_pos.current_line;
}

ShaderLanguage::Token ShaderLanguage::_get_token() {
#define GETCHAR(m_idx) _getchar(m_idx)
	while (true) {
		read_index++;
		const CharType c = GETCHAR(-1);
		switch (c) {
			case 0:
				// Stay on the end so later calls keep returning it.
				read_index--;
				return _make_token(TK_EOF);
			case '\n':
				current_line++;
				continue;
			case '\t':
			case '\r':
			case ' ':
				continue;
			case '(':
				return _make_token(TK_PARENTHESIS_OPEN);
			case ')':
				return _make_token(TK_PARENTHESIS_CLOSE);
			case '[':
				return _make_token(TK_BRACKET_OPEN);
			case ']':
				return _make_token(TK_BRACKET_CLOSE);
			case '{':
				return _make_token(TK_CURLY_BRACKET_OPEN);
			case '}':
				return _make_token(TK_CURLY_BRACKET_CLOSE);
			case '?':
				return _make_token(TK_QUESTION);
			case ',':
				return _make_token(TK_COMMA);
			case ':':
				return _make_token(TK_COLON);
			case ';':
				return _make_token(TK_SEMICOLON);
			case '~':
				return _make_token(TK_OP_BIT_INVERT);
			case 0xFFFF:
				return _make_token(TK_CURSOR);
			case '!':
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_NOT_EQUAL);
				}
				return _make_token(TK_OP_NOT);
			case '=':
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_EQUAL);
				}
				return _make_token(TK_OP_ASSIGN);
			case '<':
			case '>': {
				const bool less = c == '<';
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(less ? TK_OP_LESS_EQUAL : TK_OP_GREATER_EQUAL);
				}
				if (GETCHAR(0) == c) {
					read_index++;
					if (GETCHAR(0) == '=') {
						read_index++;
						return _make_token(less ? TK_OP_ASSIGN_SHIFT_LEFT : TK_OP_ASSIGN_SHIFT_RIGHT);
					}
					return _make_token(less ? TK_OP_SHIFT_LEFT : TK_OP_SHIFT_RIGHT);
				}
				return _make_token(less ? TK_OP_LESS : TK_OP_GREATER);
			}
			case '&':
			case '|': {
				const bool is_and = c == '&';
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(is_and ? TK_OP_ASSIGN_BIT_AND : TK_OP_ASSIGN_BIT_OR);
				}
				if (GETCHAR(0) == c) {
					read_index++;
					return _make_token(is_and ? TK_OP_AND : TK_OP_OR);
				}
				return _make_token(is_and ? TK_OP_BIT_AND : TK_OP_BIT_OR);
			}
			case '^':
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_ASSIGN_BIT_XOR);
				}
				return _make_token(TK_OP_BIT_XOR);
			case '+':
			case '-': {
				const bool add = c == '+';
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(add ? TK_OP_ASSIGN_ADD : TK_OP_ASSIGN_SUB);
				}
				if (GETCHAR(0) == c) {
					read_index++;
					return _make_token(add ? TK_OP_INCREMENT : TK_OP_DECREMENT);
				}
				return _make_token(add ? TK_OP_ADD : TK_OP_SUB);
			}
			case '*':
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_ASSIGN_MUL);
				}
				return _make_token(TK_OP_MUL);
			case '%':
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_ASSIGN_MOD);
				}
				return _make_token(TK_OP_MOD);
			case '/':
				if (GETCHAR(0) == '/') {
					// Line comment: the newline is counted by the main loop.
					while (GETCHAR(0) != '\n' && GETCHAR(0) != 0) {
						read_index++;
					}
					continue;
				}
				if (GETCHAR(0) == '*') {
					read_index++; // the opening star can't close the comment
					while (GETCHAR(0) != 0 && !(GETCHAR(0) == '*' && GETCHAR(1) == '/')) {
						if (GETCHAR(0) == '\n') {
							current_line++;
						}
						read_index++;
					}
					if (GETCHAR(0) != 0) {
						read_index += 2;
					}
					continue;
				}
				if (GETCHAR(0) == '=') {
					read_index++;
					return _make_token(TK_OP_ASSIGN_DIV);
				}
				return _make_token(TK_OP_DIV);
			default:
				break;
		}

		read_index--;
		if (is_digit(c) || (c == '.' && is_digit(GETCHAR(1)))) {
			return _read_number();
		}
		if (c == '.') {
			read_index++;
			return _make_token(TK_PERIOD);
		}
		if (is_ascii_letter(c) || c == '_') {
			return _read_word();
		}
		String text = "Tokenizer: Unknown character #" + itos(c);
		if (c > 32) {
			text += ": '" + String::chr(c) + "'";
		}
		return _make_token(TK_ERROR, text);
	}
#undef GETCHAR
}

ShaderLanguage::Token ShaderLanguage::_read_number() {
	String str;
	bool period = false;
	bool exponent = false;
	bool sign = false;
	bool minus_exponent = false;
	const StringName invalid = "Invalid numeric constant";

	for (int i = 0;; i++) {
		const CharType ch = _getchar(i);
		if (ch == '.') {
			if (period || exponent) {
				return _make_token(TK_ERROR, invalid);
			}
			period = true;
		} else if (ch == 'e') {
			if (exponent) {
				return _make_token(TK_ERROR, invalid);
			}
			exponent = true;
		} else if (ch == 'x') {
			return _make_token(TK_ERROR, invalid);
		} else if ((ch == '-' || ch == '+') && exponent) {
			if (sign) {
				return _make_token(TK_ERROR, invalid);
			}
			sign = true;
			minus_exponent = ch == '-';
		} else if (!is_digit(ch)) {
			break;
		}
		str += ch;
	}

	if (!is_digit(str[str.length() - 1])) {
		return _make_token(TK_ERROR, invalid);
	}
	read_index += str.length();

	const TokenType type = (period || minus_exponent) ? TK_REAL_CONSTANT : TK_INT_CONSTANT;
	if (!str.is_valid_float()) {
		return _make_token(TK_ERROR, invalid);
	}
	const double value = str.to_double();
	// GLSL literals wrap from 32 bits, up to 4294967295; beyond that (or a
	// float overflowing to infinity) the generated GLSL would not compile.
	if (type == TK_INT_CONSTANT && !(value <= 4294967295.0)) {
		return _make_token(TK_ERROR, invalid);
	}
	if (type == TK_REAL_CONSTANT && !std::isfinite(float(value))) {
		return _make_token(TK_ERROR, invalid);
	}
	Token tk = _make_token(type);
	tk.number_value = value;
	return tk;
}

ShaderLanguage::Token ShaderLanguage::_read_word() {
	String str;
	int i = 0;
	while (true) {
		const CharType ch = _getchar(i);
		if (!is_ascii_letter(ch) && !is_digit(ch) && ch != '_') {
			break;
		}
		str += ch;
		i++;
	}
	read_index += str.length();
	for (int k = 0; keyword_list[k].text; k++) {
		if (str == keyword_list[k].text) {
			return _make_token(keyword_list[k].token);
		}
	}
	return _make_token(TK_IDENTIFIER, str);
}

String ShaderLanguage::get_token_text(Token p_token) {
	String name = token_names[p_token.type];
	if (p_token.type == TK_INT_CONSTANT || p_token.type == TK_REAL_CONSTANT) {
		name += "(" + rtos(p_token.number_value) + ")";
	} else if (p_token.type == TK_IDENTIFIER || p_token.type == TK_ERROR) {
		name += "(" + String(p_token.text) + ")";
	}
	return name;
}

String ShaderLanguage::token_debug(const String &p_code) {
	clear();
	code = p_code;
	String output;
	Token tk = _get_token();
	while (tk.type != TK_EOF && tk.type != TK_ERROR) {
		output += itos(current_line) + ": " + get_token_text(tk) + "\n";
		tk = _get_token();
	}
	return output;
}

String ShaderLanguage::get_shader_type(const String &p_code) {
	bool seen = false;
	String word;
	for (int i = 0; i < p_code.length(); i++) {
		const CharType c = p_code[i];
		if (c == ';') {
			break;
		}
		if (c > 32) {
			word += c;
			continue;
		}
		if (word.empty()) {
			continue;
		}
		if (seen) {
			return word;
		}
		if (word != "shader_type") {
			return String();
		}
		seen = true;
		word = String();
	}
	return seen ? word : String();
}

// --- Tree ownership ---

void ShaderLanguage::clear() {
	current_function = StringName();

	completion_type = COMPLETION_NONE;
	completion_block = nullptr;
	completion_function = StringName();
	completion_line = 0;
	completion_base = TYPE_VOID;
	completion_argument = 0;

	error_line = 0;
	current_line = 1;
	read_index = 0;
	has_error = false;
	error_text = String();
	nesting_depth = 0;
	shader = nullptr;

	while (nodes) {
		Node *n = nodes;
		nodes = nodes->next;
		memdelete(n);
	}
}

ShaderLanguage::ShaderLanguage() {
	current_line = 1;
}

ShaderLanguage::~ShaderLanguage() {
	clear();
}
