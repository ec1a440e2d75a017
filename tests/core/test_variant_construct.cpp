#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/object.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

namespace {

Variant construct(Variant::Type p_type, std::initializer_list<Variant> p_args, Variant::CallError &r_error, bool p_strict = true) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return Variant::construct(p_type, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error, p_strict);
}

} // namespace

TEST(VariantConstruct, TypedConstructorsConvertTheirArguments) {
	Variant::CallError err;
	EXPECT_EQ(construct(Variant::VECTOR2, {}, err), Variant(Vector2()));
	EXPECT_EQ(construct(Variant::VECTOR2, { "3", 4 }, err), Variant(Vector2(3, 4)));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(construct(Variant::VECTOR2, { 1, 2, 3 }, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);

	Object obj;
	EXPECT_EQ(construct(Variant::VECTOR3, { 1, Variant(&obj), 3 }, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::REAL);

	EXPECT_EQ(construct(Variant::PLANE, { Vector3(), Vector3(1, 1, 1), Vector3(2, 2, 2) }, err), Variant(Plane(0, 0, 0, 0)));
	EXPECT_EQ(construct(Variant::PLANE, { 0, 2, 0, 1 }, err), Variant(Plane(0, 2, 0, 1)));
	EXPECT_EQ(construct(Variant::COLOR, { 1, 0.5, 0 }, err), Variant(Color(1, 0.5, 0, 1)));
	EXPECT_EQ(construct(Variant::TRANSFORM, { Basis(), Vector3(1, 2, 3) }, err), Variant(Transform(Basis(), Vector3(1, 2, 3))));
	EXPECT_EQ(construct(Variant::RECT2, { 1, 2, 3, 4 }, err), Variant(Rect2(1, 2, 3, 4)));
}

TEST(VariantConstruct, OneArgumentCopiesOrConverts) {
	Variant::CallError err;
	EXPECT_EQ(construct(Variant::INT, { 3.75 }, err), Variant(3));
	EXPECT_EQ(construct(Variant::INT, { "12" }, err), Variant(12));
	EXPECT_EQ(construct(Variant::INT, { int64_t(1) << 40 }, err), Variant(int64_t(1) << 40));
	EXPECT_EQ(construct(Variant::COLOR, { "ff0000" }, err), Variant(Color(1, 0, 0, 1)));
	EXPECT_EQ(construct(Variant::COLOR, { int64_t(0xff0000ff) }, err), Variant(Color(1, 0, 0, 1)));

	EXPECT_EQ(construct(Variant::TRANSFORM2D, { Vector2(1, 1) }, err, true), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(construct(Variant::TRANSFORM2D, { Vector2(1, 1) }, err, false), Variant(Transform2D()));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(construct(Variant::TRANSFORM2D, { Transform() }, err, true), Variant(Transform2D()));
}

TEST(VariantConstruct, TypeOutOfRangeReports) {
	ErrorCapture capture;
	Variant::CallError err;
	EXPECT_EQ(construct(Variant::VARIANT_MAX, {}, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(capture.last().text, "Index p_type=27 out of size (VARIANT_MAX=27)");

	bool valid = true;
	EXPECT_EQ(Variant::get_numeric_constant_value(Variant::VARIANT_MAX, "AXIS_Y", &valid), 0);
	EXPECT_FALSE(valid);
	EXPECT_EQ(capture.last().text, "Index p_type=27 out of size (Variant::VARIANT_MAX=27)");
	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::VARIANT_MAX, &list);
	EXPECT_EQ(list.size(), 0);
	EXPECT_EQ(capture.errors.size(), 3u);
}

TEST(VariantConstruct, ConstructorListNamesTypedFormsThenConversions) {
	List<MethodInfo> list;
	Variant::get_constructor_list(Variant::VECTOR2, &list);
	ASSERT_EQ(list.size(), 1);
	const MethodInfo &mi = list.front()->get();
	EXPECT_EQ(mi.name, "Vector2");
	ASSERT_EQ(mi.arguments.size(), 2);
	EXPECT_EQ(mi.arguments.front()->get().name, "x");
	EXPECT_EQ(mi.arguments.back()->get().name, "y");
	EXPECT_EQ(mi.return_info.type, Variant::VECTOR2);

	list.clear();
	Variant::get_constructor_list(Variant::TRANSFORM, &list);
	std::vector<std::string> forms;
	for (const List<MethodInfo>::Element *E = list.front(); E; E = E->next()) {
		const PropertyInfo &first = E->get().arguments.front()->get();
		forms.push_back(vtext(first.name) + ":" + vtext(Variant::get_type_name(first.type)));
	}
	EXPECT_EQ(forms, (std::vector<std::string>{ "x_axis:Vector3", "basis:Basis", "from:Transform2D", "from:Quat", "from:Basis" }));

	list.clear();
	Variant::get_constructor_list(Variant::NIL, &list);
	EXPECT_EQ(list.size(), 26);
}

TEST(VariantConstruct, Vector3AxisConstants) {
	bool valid = false;
	EXPECT_EQ(Variant::get_numeric_constant_value(Variant::VECTOR3, "AXIS_Y", &valid), 1);
	EXPECT_TRUE(valid);
	EXPECT_EQ(Variant::get_numeric_constant_value(Variant::VECTOR2, "AXIS_Y", &valid), -1);
	EXPECT_FALSE(valid);
	EXPECT_TRUE(Variant::has_numeric_constant(Variant::VECTOR3, "AXIS_Z"));
	EXPECT_FALSE(Variant::has_numeric_constant(Variant::VECTOR2, "AXIS_Z"));
	List<StringName> names;
	names.push_back("kept");
	Variant::get_numeric_constants_for_type(Variant::VECTOR3, &names);
	ASSERT_EQ(names.size(), 4);
	EXPECT_EQ(names.back()->get(), StringName("AXIS_Z"));
}
