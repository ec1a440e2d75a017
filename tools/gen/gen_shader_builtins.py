#!/usr/bin/env python3
"""Writes servers/visual/shader_builtin_funcs.gen.h, the shader language's
table of type constructors and built-in functions.

Run by hand when the table must change:
    python3 tools/gen/gen_shader_builtins.py > servers/visual/shader_builtin_funcs.gen.h

The source is the signature list below, written in the GLSL reference's
shorthand: genType is float, vec2, vec3, vec4 (genIType, genUType the int and
uint families), and vecN, ivecN, uvecN, bvecN, matN are the rows N = 2, 3, 4.
A signature repeats one family member in every place it names the family.
Row order matters: a call takes the first row that accepts it.
"""

GEN = {
	"genType": ["float", "vec2", "vec3", "vec4"],
	"genIType": ["int", "ivec2", "ivec3", "ivec4"],
	"genUType": ["uint", "uvec2", "uvec3", "uvec4"],
	# floatBitsToInt and friends map one family onto another by size.
	"genTypeAsInt": ["int", "ivec2", "ivec3", "ivec4"],
	"genTypeAsUint": ["uint", "uvec2", "uvec3", "uvec4"],
	"genITypeAsFloat": ["float", "vec2", "vec3", "vec4"],
	"genUTypeAsFloat": ["float", "vec2", "vec3", "vec4"],
}
SIZED = ["vecN", "ivecN", "uvecN", "bvecN", "matN"]


def expand(sig):
	"""One signature 'ret name(a, b)' to its rows [(name, ret, [args])]."""
	head, args = sig.split("(")
	ret, name = head.split()
	args = [a.strip() for a in args.rstrip(")").split(",") if a.strip()]
	words = [ret] + args
	families = [w for w in words if w in GEN]
	sized = [w for w in words if w in SIZED]
	assert not (families and sized), sig
	if families:
		rows = []
		for i in range(4):
			sub = [GEN[w][i] if w in GEN else w for w in words]
			rows.append((name, sub[0], sub[1:]))
		return rows
	if sized:
		rows = []
		for n in (2, 3, 4):
			sub = [w.replace("N", str(n)) if w in SIZED else w for w in words]
			# A constructor's name is its sized type too (vecN gives vec2 ...).
			rows.append((name.replace("N", str(n)) if name in SIZED else name, sub[0], sub[1:]))
		return rows
	return [(name, ret, args)]


def constructors():
	sigs = []
	scalars = ["bool", "int", "uint", "float"]
	# Each scalar from its own type appears twice, as the table always had it.
	for s in scalars:
		sigs.append("%s %s(%s)" % (s, s, s))
	for s in scalars:
		for a in scalars:
			sigs.append("%s %s(%s)" % (s, s, a))
	for prefix, s in (("b", "bool"), ("", "float"), ("i", "int"), ("u", "uint")):
		v = prefix + "vec"
		sigs.append("%sN %sN(%s)" % (v, v, s))
		sigs.append("%s2 %s2(%s, %s)" % (v, v, s, s))
		for a in ("S, S, S", "V2, S", "S, V2"):
			sigs.append("%s3 %s3(%s)" % (v, v, a.replace("V2", v + "2").replace("S", s)))
		for a in ("S, S, S, S", "S, V2, S", "V2, S, S", "S, S, V2", "S, V3", "V3, S", "V2, V2"):
			sigs.append("%s4 %s4(%s)" % (v, v, a.replace("V2", v + "2").replace("V3", v + "3").replace("S", s)))
		for src in ("bvecN", "ivecN", "uvecN", "vecN"):
			sigs.append("%sN %sN(%s)" % (v, v, src))
	sigs += ["mat2 mat2(vec2, vec2)", "mat3 mat3(vec3, vec3, vec3)", "mat4 mat4(vec4, vec4, vec4, vec4)"]
	sigs += ["matN matN(float)"]
	return sigs


def functions():
	sigs = []
	for f in ("radians", "degrees", "sin", "cos", "tan", "asin", "acos"):
		sigs.append("genType %s(genType)" % f)
	sigs += ["genType atan(genType)", "genType atan(genType, genType)"]
	for f in ("sinh", "cosh", "tanh", "asinh", "acosh", "atanh"):
		sigs.append("genType %s(genType)" % f)
	sigs.append("genType pow(genType, genType)")
	for f in ("exp", "log", "exp2", "log2", "sqrt", "inversesqrt"):
		sigs.append("genType %s(genType)" % f)
	sigs += ["genType abs(genType)", "genIType abs(genIType)", "genUType abs(genUType)"]
	sigs += ["genType sign(genType)", "genIType sign(genIType)"]
	for f in ("floor", "trunc", "round", "roundEven", "ceil", "fract"):
		sigs.append("genType %s(genType)" % f)
	sigs += ["float mod(float, float)", "vec2 mod(vec2, vec2)", "vec2 mod(vec2, float)",
		"vec3 mod(vec3, vec3)", "vec3 mod(vec3, float)", "vec4 mod(vec4, vec4)", "vec4 mod(vec4, float)"]
	sigs.append("genType modf(genType, genType)")
	for f in ("min", "max"):
		sigs += ["genType %s(genType, genType)" % f, "genIType %s(genIType, genIType)" % f,
			"genUType %s(genUType, genUType)" % f]
	sigs += ["genType clamp(genType, genType, genType)", "vecN clamp(vecN, float, float)",
		"genIType clamp(genIType, genIType, genIType)", "ivecN clamp(ivecN, int, int)",
		"genUType clamp(genUType, genUType, genUType)", "uvecN clamp(uvecN, uint, uint)"]
	sigs += ["float mix(float, float, float)", "float mix(float, float, bool)"]
	for n in (2, 3, 4):
		v = "vec%d" % n
		for last in ("float", "bool", "bvec%d" % n, v):
			sigs.append("%s mix(%s, %s, %s)" % (v, v, v, last))
	sigs += ["genType step(genType, genType)", "vecN step(float, vecN)"]
	sigs += ["genType smoothstep(genType, genType, genType)", "vecN smoothstep(float, float, vecN)"]
	for f in ("isnan", "isinf"):
		sigs += ["bool %s(float)" % f, "bvecN %s(vecN)" % f]
	sigs += ["genTypeAsInt floatBitsToInt(genType)", "genTypeAsUint floatBitsToUint(genType)",
		"genITypeAsFloat intBitsToFloat(genIType)", "genUTypeAsFloat uintBitsToFloat(genUType)"]
	sigs += ["float length(vecN)", "float distance(vecN, vecN)", "float dot(vecN, vecN)",
		"vec3 cross(vec3, vec3)", "vecN normalize(vecN)", "vec3 reflect(vec3, vec3)",
		"vec3 refract(vec3, vec3, float)", "vecN faceforward(vecN, vecN, vecN)"]
	sigs += ["matN matrixCompMult(matN, matN)", "matN outerProduct(vecN, vecN)", "matN transpose(matN)",
		"float determinant(matN)", "matN inverse(matN)"]
	for f in ("lessThan", "greaterThan", "lessThanEqual", "greaterThanEqual", "equal", "notEqual"):
		sigs += ["bvecN %s(vecN, vecN)" % f, "bvecN %s(ivecN, ivecN)" % f, "bvecN %s(uvecN, uvecN)" % f]
		if f in ("equal", "notEqual"):
			sigs.append("bvecN %s(bvecN, bvecN)" % f)
	sigs += ["bool any(bvecN)", "bool all(bvecN)", "bvecN not(bvecN)"]
	for s in ("sampler2D", "isampler2D", "usampler2D", "samplerCube"):
		sigs.append("ivec2 textureSize(%s, int)" % s)
	sigs += ["vec4 texture(sampler2D, vec2)", "vec4 texture(sampler2D, vec2, float)",
		"uvec4 texture(usampler2D, vec2)", "uvec4 texture(usampler2D, vec2, float)",
		"ivec4 texture(isampler2D, vec2)", "ivec4 texture(isampler2D, vec2, float)",
		"vec4 texture(samplerCube, vec3)", "vec4 texture(samplerCube, vec3, float)"]
	for s, r in (("sampler2D", "vec4"), ("isampler2D", "ivec4"), ("usampler2D", "uvec4")):
		for a in ("vec3", "vec4", "vec3, float", "vec4, float"):
			sigs.append("%s textureProj(%s, %s)" % (r, s, a))
	sigs += ["vec4 textureLod(sampler2D, vec2, float)", "ivec4 textureLod(isampler2D, vec2, float)",
		"uvec4 textureLod(usampler2D, vec2, float)", "vec4 textureLod(samplerCube, vec3, float)"]
	sigs += ["vec4 texelFetch(sampler2D, ivec2, int)", "ivec4 texelFetch(isampler2D, ivec2, int)",
		"uvec4 texelFetch(usampler2D, ivec2, int)"]
	for s, r in (("sampler2D", "vec4"), ("isampler2D", "ivec4"), ("usampler2D", "uvec4")):
		for a in ("vec3, float", "vec4, float"):
			sigs.append("%s textureProjLod(%s, %s)" % (r, s, a))
	sigs += ["vec4 textureGrad(sampler2D, vec2, vec2, vec2)", "ivec4 textureGrad(isampler2D, vec2, vec2, vec2)",
		"uvec4 textureGrad(usampler2D, vec2, vec2, vec2)", "vec4 textureGrad(samplerCube, vec3, vec3, vec3)"]
	for f in ("dFdx", "dFdy", "fwidth"):
		sigs.append("genType %s(genType)" % f)
	return sigs


def enum_name(t):
	return "TYPE_" + t.upper()


def main():
	ctor_rows = [r for s in constructors() for r in expand(s)]
	func_rows = [r for s in functions() for r in expand(s)]
	assert len(ctor_rows) == 130, len(ctor_rows)
	assert len(func_rows) == 395, len(func_rows)
	print("// Generated by tools/gen/gen_shader_builtins.py from its signature list. Do not edit.")
	print("// %d constructors, then %d functions, then the terminator." % (len(ctor_rows), len(func_rows)))
	for name, ret, args in ctor_rows + func_rows:
		assert len(args) <= 4
		slots = [enum_name(a) for a in args] + ["TYPE_VOID"] * (5 - len(args))
		print('{ "%s", %s, { %s } },' % (name, enum_name(ret), ", ".join(slots)))
	print("{ nullptr, TYPE_VOID, { TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID, TYPE_VOID } },")


if __name__ == "__main__":
	main()
