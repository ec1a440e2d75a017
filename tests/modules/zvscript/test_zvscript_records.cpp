#include "vm_fixture.h"

#include "modules/zvscript/zvscript_function.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <string>
#include <vector>

namespace {

PropertyInfo member_property(const char *p_name) {
	return PropertyInfo(Variant::INT, p_name);
}

std::vector<std::string> property_names(const ZVScript &p_script) {
	List<PropertyInfo> list;
	p_script.get_script_property_list(&list);
	std::vector<std::string> names;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		names.push_back(str(E->get().name));
	}
	return names;
}

bool in_function_list(ZVScriptLanguage *p_lang, ZVScriptFunction *p_function) {
	for (SelfList<ZVScriptFunction> *E = p_lang->functions.first(); E; E = E->next()) {
		if (E->self() == p_function) {
			return true;
		}
	}
	return false;
}

} // namespace

// --- Script records ---

TEST_F(ZVScriptVMTest, MemberPropertiesListRootFirstInSlotOrder) {
	// The names are interned in several orders, so the maps' name order
	// differs from the slot order in at least one of the runs.
	const char *orders[][4] = { { "a", "b", "c", "d" }, { "d", "c", "b", "a" }, { "b", "d", "a", "c" } };
	for (const auto &order : orders) {
		std::vector<StringName> interned;
		for (const char *n : order) {
			interned.push_back(StringName(String("zvrec_") + n));
		}
		Ref<ZVScript> base = make_script();
		Ref<ZVScript> derived = make_script();
		set_base(derived, base);
		const char *names[] = { "zvrec_a", "zvrec_b", "zvrec_c", "zvrec_d" };
		for (int i = 0; i < 4; i++) {
			ZVScript::MemberInfo mi;
			mi.index = i;
			derived->member_indices[names[i]] = mi;
			if (i < 2) {
				base->member_indices[names[i]] = mi;
				base->member_info[names[i]] = member_property(names[i]);
			} else {
				derived->member_info[names[i]] = member_property(names[i]);
			}
		}
		EXPECT_EQ(property_names(*derived.ptr()), (std::vector<std::string>{ "zvrec_a", "zvrec_b", "zvrec_c", "zvrec_d" }));
		EXPECT_EQ(property_names(*base.ptr()), (std::vector<std::string>{ "zvrec_a", "zvrec_b" }));
	}
}

TEST_F(ZVScriptVMTest, MemberInfoWithoutSlotIsReportedAndSkipped) {
	Ref<ZVScript> script = make_script();
	ZVScript::MemberInfo mi;
	script->member_indices["zvrec_kept"] = mi;
	script->member_info["zvrec_kept"] = member_property("zvrec_kept");
	script->member_info["zvrec_lost"] = member_property("zvrec_lost");
	ErrorCapture capture;
	EXPECT_EQ(property_names(*script.ptr()), std::vector<std::string>{ "zvrec_kept" });
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !sptr->member_indices.has(E->key()) ' is true. Continuing..:" });
}

TEST_F(ZVScriptVMTest, ScriptsAndFunctionsLinkIntoTheLanguageLists) {
	Ref<ZVScript> script = make_script();
	ASSERT_TRUE(language->scripts.first());
	EXPECT_EQ(language->scripts.first()->self(), script.ptr());
	// self_ref names the script without counting a reference.
	EXPECT_EQ(script->reference_get_count(), 1);
	EXPECT_EQ(static_cast<Object *>(script->self_ref), script.ptr());
	EXPECT_FALSE(script->self_ref.is_ref());

	ZVScriptFunction *f = memnew(ZVScriptFunction);
	EXPECT_EQ(str(f->name), "<anonymous>");
	EXPECT_EQ(language->functions.first()->self(), f);
	EXPECT_EQ(f->profile.call_count.load(), 0u);
	script->member_functions["f"] = f;
	script.unref();
	// The script deleted its function, which left the list.
	EXPECT_FALSE(in_function_list(language, f));
	EXPECT_EQ(language->functions.first(), nullptr);
	EXPECT_EQ(language->scripts.first(), nullptr);
}

// --- Function tables ---

TEST_F(ZVScriptVMTest, TableReadersReportIndexErrors) {
	BytecodeAssembler a;
	a.constant(7);
	a.name("zvrec_name");
	ZVScriptFunction f;
	a.finish(&f);

	ErrorCapture capture;
	EXPECT_EQ(f.get_constant(0), Variant(7));
	EXPECT_EQ(str(f.get_global_name(0)), "zvrec_name");
	EXPECT_TRUE(capture.errors.empty());

	EXPECT_EQ(f.get_constant(-1), Variant("<errconst>"));
	EXPECT_EQ(str(f.get_global_name(1)), "<errgname>");
	EXPECT_EQ(f.get_default_argument_addr(0), -1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_idx=-1 out of size (constants.size()=1)",
									   "Index p_idx=1 out of size (global_names.size()=1)",
									   "Index p_idx=0 out of size (default_arguments.size()=0)",
							   }));
}

TEST_F(ZVScriptVMTest, DefaultArgumentTableHasOneEntryMoreThanDefaults) {
	// def f(a, b = 1, c = 2): entry 2 at b's assignment, 1 at c's, 0 after.
	BytecodeAssembler a;
	a.set_arguments(3);
	a.jump_to_def_argument();
	a.default_argument_entry();
	a.assign(a.var(1), a.constant(1));
	a.default_argument_entry();
	a.assign(a.var(2), a.constant(2));
	a.default_argument_entry();
	a.ret(a.var(0));
	ZVScriptFunction f;
	a.finish(&f);
	EXPECT_EQ(f.get_default_argument_count(), 3);
	EXPECT_EQ(f._defarg_count, 2);
	EXPECT_EQ(f.get_default_argument_addr(0), 7);
	EXPECT_EQ(f.get_default_argument_addr(1), 4);
	EXPECT_EQ(f.get_default_argument_addr(2), 1);

	ZVScriptFunction none;
	BytecodeAssembler().finish(&none);
	EXPECT_EQ(none.get_default_argument_count(), 0);
	EXPECT_EQ(none._defarg_count, 0);
	EXPECT_EQ(none._defarg_ptr, nullptr);
}

// --- The assembler itself ---

TEST_F(ZVScriptVMTest, AssemblerWritesTheLayoutsAndReadsThemBack) {
	BytecodeAssembler a;
	a.set_arguments(1);
	BytecodeAssembler::Label loop = a.label();
	BytecodeAssembler::Label done = a.label();
	a.line(3);
	a.op(Variant::OP_ADD, a.var(0), a.constant(2), a.stack(1));
	a.bind(loop);
	a.jump_if_not(a.stack(1), done);
	a.call(a.self(), "zvrec_m", { a.stack(1), a.nil() }, a.stack(2));
	a.call_built_in(ZVScriptFunctions::MATH_SIN, { a.stack(2) }, a.stack(3));
	a.construct_dictionary({ { a.constant("k"), a.member(0) } }, a.stack(4));
	a.construct(Variant::VECTOR2, { a.stack(1), a.stack(1) }, a.stack(4));
	a.get_named(a.global(0), "zvrec_p", a.stack(1));
	a.jump(loop);
	a.bind(done);
	a.iterate_begin(a.stack(1), a.class_constant("K"), done, a.var(5));
	ZVScriptFunction f;
	a.finish(&f);

	EXPECT_EQ(disassemble(f), (std::vector<std::string>{
									  "0: LINE 3",
									  "2: OPERATOR + var(0) const(0) stack(1)",
									  "7: JUMP_IF_NOT stack(1) @39",
									  "10: CALL_RETURN 2 self 'zvrec_m' stack(1) nil stack(2)",
									  "17: CALL_BUILT_IN sin 1 stack(2) stack(3)",
									  "22: CONSTRUCT_DICTIONARY 1 const(1) member(0) stack(4)",
									  "27: CONSTRUCT Vector2 2 stack(1) stack(1) stack(4)",
									  "33: GET_NAMED global(0) 'zvrec_p' stack(1)",
									  "37: JUMP @7",
									  "39: ITERATE_BEGIN stack(1) cconst(K) @39 var(5)",
									  "44: END",
							  }));
	EXPECT_EQ(f._stack_size, 6);
	EXPECT_EQ(f._call_size, 2);
	EXPECT_EQ(f._argument_count, 1);
	EXPECT_EQ(f._code_size, 45);
	EXPECT_EQ(f._code_ptr, f.code.ptr());
	EXPECT_EQ(f._constant_count, 2);
	EXPECT_EQ(f._global_names_count, 3);
	EXPECT_EQ(instruction_length(f, 10), 7);
	EXPECT_EQ(instruction_length(f, 44), 1);
	EXPECT_EQ(instruction_length(f, 45), 0);

	// A count that runs past the code stops the listing.
	BytecodeAssembler bad;
	bad.set_open_end(true);
	bad.emit(ZVScriptFunction::OPCODE_CONSTRUCT_ARRAY, { 3, bad.stack(0) });
	ZVScriptFunction g;
	bad.finish(&g);
	EXPECT_EQ(disassemble(g), std::vector<std::string>{ "0: ? 12" });
	EXPECT_EQ(instruction_length(g, 0), 0);
}

TEST_F(ZVScriptVMTest, FrameRollsTheFrameCountersOverOnlyWhileProfiling) {
	ZVScriptFunction f;
	f.profile.frame_call_count = 3;
	f.profile.frame_self_time = 40;
	f.profile.frame_total_time = 50;
	language->frame();
	EXPECT_EQ(f.profile.frame_call_count.load(), 3u);
	EXPECT_EQ(f.profile.last_frame_call_count.load(), 0u);

	language->profiling_enabled = true;
	language->frame();
	EXPECT_EQ(f.profile.last_frame_call_count.load(), 3u);
	EXPECT_EQ(f.profile.last_frame_self_time.load(), 40u);
	EXPECT_EQ(f.profile.last_frame_total_time.load(), 50u);
	EXPECT_EQ(f.profile.frame_call_count.load(), 0u);
	EXPECT_EQ(f.profile.frame_self_time.load(), 0u);
	EXPECT_EQ(f.profile.frame_total_time.load(), 0u);
}
