#include "core/script_debugger_remote.h"

#include "core/core_fixture.h"
#include "core/script_fakes.h"
#include "drivers/unix/net_test_helpers.h"
#include "drivers/unix/os_unix_test_helpers.h"
#include "support/debugger_front_end.h"
#include "support/error_capture.h"
#include "support/fake_debug_language.h"
#include "support/memory_stream.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/io/marshalls.h"
#include "core/os/input.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

class RemoteDebuggerTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	FakeDebugLanguage *lang = nullptr;
	FrontEnd *front = nullptr;
	ScriptDebuggerRemote *debugger = nullptr;
	// What the first idle poll after connecting sent.
	Lines start_messages;

	void SetUp() override {
		StreamPeerTCPPosix::make_default();
		settings = memnew(ProjectSettings);
		GLOBAL_DEF("network/limits/debugger_stdout/max_chars_per_second", 2048);
		GLOBAL_DEF("network/limits/debugger_stdout/max_messages_per_frame", 10);
		GLOBAL_DEF("network/limits/debugger_stdout/max_errors_per_frame", 10);
		engine = memnew(Engine);
		lang = new FakeDebugLanguage;
		lang->error_text = "Breakpoint";
		lang->stack.resize(2);
		lang->stack[0] = { "res://a.zv", 12, "_process", {}, {}, nullptr };
		lang->stack[1] = { "res://main.zv", 5, "_ready", {}, {}, nullptr };
	}

	void TearDown() override {
		stop();
		delete lang;
		memdelete(engine);
		memdelete(settings);
	}

	// A fresh debugger and front end, connected, with nothing pending.
	void start() {
		stop();
		front = new FrontEnd;
		debugger = memnew(ScriptDebuggerRemote);
		{
			ErrorCapture capture;
			ASSERT_EQ(debugger->connect_to_host("127.0.0.1", front->port()), OK);
			ASSERT_TRUE(front->accept());
			// A retry line took some of the output budget: let its window pass.
			if (!capture.prints.empty()) {
				OS::get_singleton()->delay_usec(1100000);
			}
		}
		debugger->idle_poll();
		start_messages = front->messages(20);
	}

	void stop() {
		if (debugger) {
			memdelete(debugger);
			debugger = nullptr;
		}
		delete front;
		front = nullptr;
	}
};

} // namespace

// --- Connection and framing ---

TEST_F(RemoteDebuggerTest, ConnectRetriesSixTimesThenFails) {
	int port = net_test::free_port(SOCK_STREAM);
	ScriptDebuggerRemote remote;
	ErrorCapture capture;
	EXPECT_EQ(remote.connect_to_host("127.0.0.1", port), FAILED);

	const char *waits[6] = { "1", "10", "100", "1000", "1000", "1000" };
	ASSERT_EQ(capture.prints.size(), 7u);
	for (int i = 0; i < 6; i++) {
		const std::string &line = capture.prints[i].text;
		EXPECT_EQ(line.rfind("Remote Debugger: Connection failed with status: '", 0), 0u) << line;
		std::string tail = std::string("', retrying in ") + waits[i] + " msec.";
		EXPECT_EQ(line.substr(line.size() - std::min(line.size(), tail.size())), tail);
	}
	EXPECT_EQ(capture.prints[6].text, "Remote Debugger: Unable to connect");
}

TEST_F(RemoteDebuggerTest, ProfileBufferIsClampedAndPacketsMayBeLarge) {
	struct Case {
		int setting, entries;
	};
	const Case cases[] = { { 10, 128 }, { 127, 128 }, { 16384, 16384 }, { 65535, 65535 }, { 100000, 65535 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting);
		settings->set_setting("debug/settings/profiler/max_functions", c.setting);
		ScriptDebuggerRemote remote;
		EXPECT_EQ(remote.get_profile_buffer_size(), c.entries);
		EXPECT_EQ(remote.get_packet_stream()->get_output_buffer_max_size(), 16777212);
		EXPECT_TRUE(remote.is_remote());
	}
}

TEST_F(RemoteDebuggerTest, EachValueIsOneLengthPrefixedPacket) {
	start();
	debugger->request_quit();
	debugger->idle_poll();

	std::string expected;
	for (const Variant &v : { Variant("kill_me"), Variant(0) }) {
		int len = 0;
		encode_variant(v, nullptr, len, true);
		std::string packet(len + 4, '\0');
		encode_uint32(len, (uint8_t *)&packet[0]);
		encode_variant(v, (uint8_t *)&packet[4], len, true);
		expected += packet;
	}
	EXPECT_EQ(front->raw(), expected);

	debugger->idle_poll();
	EXPECT_TRUE(front->packets(20).empty());
}

// --- Output, messages and errors ---

TEST_F(RemoteDebuggerTest, OutputKeepsToTheCharacterBudget) {
	const std::string long_text(3000, 'x');
	const std::string budget_text(2048, 'y');
	struct Case {
		std::vector<std::string> prints;
		Lines sent;
	};
	const Case cases[] = {
		{ { long_text, "later" }, { "output(" + long_text.substr(0, 2048) + "[...], [output overflow, print less text!])" } },
		{ { budget_text, "later" }, { "output(" + budget_text + "[...], [output overflow, print less text!])" } },
		{ { "a", "b" }, { "output(a, b)" } },
		{ { "" }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.prints.front().size());
		start();
		for (const std::string &p : c.prints) {
			print_line(String::utf8(p.c_str()));
		}
		debugger->idle_poll();
		EXPECT_EQ(front->messages(), c.sent);
	}

	// Once more than a second has passed since the window filled, text
	// flows again.
	print_line(String::utf8(long_text.c_str()));
	print_line("dropped");
	OS::get_singleton()->delay_usec(1010000);
	print_line("again");
	debugger->idle_poll();
	EXPECT_EQ(front->messages(), Lines({ "output(" + long_text.substr(0, 2048) + "[...], [output overflow, print less text!], again)" }));
}

TEST_F(RemoteDebuggerTest, MessagesAndErrorsBeyondTheFrameLimitAreCounted) {
	start();
	for (int i = 0; i < 12; i++) {
		Array args;
		args.push_back(i);
		debugger->send_message("m", args);
	}
	debugger->idle_poll();
	Lines expected;
	for (int i = 0; i < 10; i++) {
		expected.push_back("message:m(" + std::to_string(i) + ")");
	}
	expected.push_back("message:Too many messages! 2 messages were dropped.()");
	EXPECT_EQ(front->messages(), expected);

	for (int i = 0; i < 12; i++) {
		debugger->send_error("f", "file.cpp", i, "e" + itos(i), "", ERR_HANDLER_ERROR, Vector<ScriptLanguage::StackInfo>());
	}
	debugger->idle_poll();
	expected.clear();
	for (int i = 0; i < 10; i++) {
		expected.push_back("error(e" + std::to_string(i) + "||false, 0)");
	}
	expected.push_back("error(TOO_MANY_ERRORS|Too many errors! 2 errors were dropped.|false, 0)");
	EXPECT_EQ(front->messages(), expected);
}

TEST_F(RemoteDebuggerTest, ErrorReportsCarryTheScriptStack) {
	start();
	ScriptLanguage::StackInfo frame;
	frame.file = "res://a.zv";
	frame.func = "_process";
	frame.line = 12;
	lang->current_stack_info.push_back(frame);

	_err_print_error("caller", "core/x.cpp", 7, "a warning", ERR_HANDLER_WARNING);
	_err_print_error("caller", "core/x.cpp", 8, "a script error", ERR_HANDLER_SCRIPT);
	debugger->idle_poll();

	std::vector<Variant> p = front->packets();
	ASSERT_EQ(p.size(), 7u);
	EXPECT_EQ(describe(p[0]), "error");
	EXPECT_EQ(describe(p[1]), "5");
	Array details = p[2];
	ASSERT_EQ(details.size(), 10);
	uint32_t msec = (uint32_t)OS::get_singleton()->get_ticks_msec();
	EXPECT_EQ((int)details[0], (int)(msec / 3600000));
	EXPECT_EQ(describe(details[4]) + " " + describe(details[5]) + " " + describe(details[6]), "caller core/x.cpp 7");
	EXPECT_EQ(describe(details[7]) + "|" + describe(details[8]) + "|" + describe(details[9]), "a warning||true");
	EXPECT_EQ(describe(p[3]), "3");
	EXPECT_EQ(describe(p[4]) + " " + describe(p[5]) + " " + describe(p[6]), "res://a.zv _process 12");
}

TEST_F(RemoteDebuggerTest, BreakWithoutAFrontEndReportsAndReturns) {
	start();
	front->close_connection();
	debugger->idle_poll(); // reads the close

	ErrorCapture capture;
	debugger->debug(lang);
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].explanation, "Script Debugger failed to connect, but being used anyway.");
}

namespace {

// A stream that, while the debugger writes a flush to it, prints on the
// writing thread and on another one.
class PrintingStream : public MemoryStream {
public:
	bool printed = false;

	Error put_data(const uint8_t *p_data, int p_bytes) override {
		if (!printed) {
			printed = true;
			print_line("from the flushing thread");
			std::thread other([] { print_line("from another thread"); });
			other.join();
		}
		return MemoryStream::put_data(p_data, p_bytes);
	}
};

} // namespace

TEST_F(RemoteDebuggerTest, NothingIsQueuedOrCountedOnceTheFrontEndIsGone) {
	start();
	front->close_connection();
	debugger->idle_poll(); // reads the close

	print_line("lost");
	for (int i = 0; i < 12; i++) {
		debugger->send_message("m", Array());
		debugger->send_error("f", "file.cpp", i, "e", "", ERR_HANDLER_ERROR, Vector<ScriptLanguage::StackInfo>());
	}
	// Had anything been kept, or a dropped notice been due, this flush
	// would write it.
	Ref<MemoryStream> stream = memnew(MemoryStream);
	debugger->get_packet_stream()->set_stream_peer(stream);
	debugger->idle_poll();
	EXPECT_EQ(stream->written, "");
}

TEST_F(RemoteDebuggerTest, FlushWritesWithoutTheQueueLockAndDropsOnlyItsOwnPrints) {
	start();
	Ref<PrintingStream> stream = memnew(PrintingStream);
	Ref<PacketPeerStream> packets = debugger->get_packet_stream();
	Ref<StreamPeer> tcp = packets->get_stream_peer();

	debugger->send_message("m", Array());
	packets->set_stream_peer(stream);
	// Another thread printing while the flush holds the queue would never
	// finish: the join would hang.
	debugger->idle_poll();
	EXPECT_TRUE(stream->printed);

	packets->set_stream_peer(tcp);
	debugger->idle_poll();
	EXPECT_EQ(front->messages(), Lines({ "output(from another thread)" }));
}

// --- Break loop ---

TEST_F(RemoteDebuggerTest, BreakLoopAnswersUntilToldToGoOn) {
	start();
	Object *owner = memnew(Object);
	// Made while the object lives; it keeps the stale pointer afterwards.
	Object *freed = memnew(Object);
	Variant gone = freed;
	memdelete(freed);
	FakeInstance instance;
	instance.owner = owner;
	// One byte past the largest packet once encoded: sent as Nil.
	PoolByteArray big;
	big.resize(16777205);
	lang->stack[0].locals = { { "x", 1 }, { "gone", gone }, { "big", big } };
	lang->stack[0].members = { { "speed", 2.5 } };
	lang->stack[0].instance = &instance;
	lang->globals = { { "g", "text" } };
	const std::string owner_id = "#" + std::to_string(owner->get_instance_id());

	front->send({ "get_stack_dump" });
	front->send({ "get_stack_frame_vars" });
	front->send({ "get_stack_frame_vars", 0, 1 });
	front->send({ "get_stack_frame_vars", 0 });
	front->send({ "start_profiling", 16 });
	front->send({ "inspect_object" });
	front->send({ "breakpoint", "res://a.zv", 3, true });
	front->send({ "breakpoint", "res://a.zv" });
	front->send({ "next" });
	debugger->debug(lang, false);

	const std::string bad_vars = "error(Condition ' p_cmd.size() != 1 ' is true.||false, 0)";
	EXPECT_EQ(front->messages(), Lines({
										 "debug_enter(false, Breakpoint)",
										 "stack_dump({file=res://a.zv, line=12, function=_process, id=0}, {file=res://main.zv, line=5, function=_ready, id=0})",
										 bad_vars,
										 bad_vars,
										 "stack_frame_vars(3, x, 1, gone, nil, big, nil, 2, self, " + owner_id + ", speed, 2.5, 1, g, text)",
										 "error(Condition ' p_cmd.size() < 2 ' is true. returned: true||false, 0)",
										 "error(Condition ' p_cmd.size() < 4 ' is true. returned: true||false, 0)",
										 "debug_exit()",
								 }));
	EXPECT_EQ(debugger->get_depth(), 0);
	EXPECT_EQ(debugger->get_lines_left(), 1);
	EXPECT_TRUE(debugger->is_breakpoint(3, "res://a.zv"));
	EXPECT_FALSE(debugger->is_profiling());
	memdelete(owner);
}

TEST_F(RemoteDebuggerTest, BreakLoopLeavesWithTheStepOfItsCommand) {
	struct Case {
		const char *command;
		int depth, lines_left;
		Lines after;
	};
	const Case cases[] = {
		{ "step", -1, 1, {} },
		{ "next", 0, 1, {} },
		{ "continue", -1, -1, {} },
		{ "break", 5, 7, { "error(Got break when already broke!||false, 0)" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		start();
		debugger->set_depth(5);
		debugger->set_lines_left(7);
		front->send({ c.command });
		debugger->debug(lang);
		EXPECT_EQ(debugger->get_depth(), c.depth);
		EXPECT_EQ(debugger->get_lines_left(), c.lines_left);
		EXPECT_EQ(front->messages(), Lines({ "debug_enter(true, Breakpoint)", "debug_exit()" }));
		debugger->idle_poll();
		EXPECT_EQ(front->messages(), c.after);
	}
}

TEST_F(RemoteDebuggerTest, BreakLoopEndsWhenTheFrontEndCloses) {
	start();
	front->close_connection();
	debugger->debug(lang);
	EXPECT_EQ(debugger->get_depth(), -1);
	EXPECT_EQ(debugger->get_lines_left(), -1);
}

// --- Commands while running ---

TEST_F(RemoteDebuggerTest, RunningGameIgnoresSteppingAndBreaksOnlyWithABreakLanguage) {
	start();
	front->send({ "step" });
	front->send({ "get_stack_dump" });
	front->send({ "break" });
	debugger->idle_poll();
	EXPECT_TRUE(front->messages().empty());
	EXPECT_EQ(debugger->get_lines_left(), -1);

	debugger->set_break_language(lang);
	front->send({ "break" });
	front->send({ "continue" });
	debugger->idle_poll();
	EXPECT_EQ(front->messages(), Lines({ "debug_enter(true, Breakpoint)", "debug_exit()" }));
}

TEST_F(RemoteDebuggerTest, CommandsShorterThanTheirArgumentsAreReportedAndSkipped) {
	start();
	front->send({ "inspect_object" });
	front->send({ "set_object_property", 1, "speed" });
	front->send({ "breakpoint", "res://a.zv", 3 });
	front->send({ "start_profiling" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	debugger->idle_poll();

	EXPECT_EQ(front->messages(), Lines({
										 "error(Condition ' p_cmd.size() < 2 ' is true. returned: true||false, 0)",
										 "error(Condition ' p_cmd.size() < 4 ' is true. returned: true||false, 0)",
										 "error(Condition ' p_cmd.size() < 4 ' is true. returned: true||false, 0)",
										 "error(Condition ' cmd.size() < 2 ' is true. Continuing..:||false, 0)",
								 }));
	EXPECT_FALSE(debugger->is_breakpoint_line(3));
	EXPECT_FALSE(debugger->is_profiling());
}

TEST_F(RemoteDebuggerTest, SceneTreeRequestsReachTheCallbackRunningAndStopped) {
	start();
	front->send({ "request_scene_tree" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll(); // no callback yet: nothing happens
	EXPECT_TRUE(front->messages(20).empty());

	// The scene tree answers with its nodes as a message.
	debugger->set_request_scene_tree_message_func([](void *p_debugger) {
		Array nodes;
		nodes.push_back(0);
		nodes.push_back("root");
		nodes.push_back("Viewport");
		nodes.push_back(1);
		((ScriptDebugger *)p_debugger)->send_message("scene_tree", nodes);
	},
			debugger);
	front->send({ "request_scene_tree" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	debugger->idle_poll();
	EXPECT_EQ(front->messages(), Lines({ "message:scene_tree(0, root, Viewport, 1)" }));

	front->send({ "request_scene_tree" });
	front->send({ "continue" });
	debugger->debug(lang);
	EXPECT_EQ(front->messages(), Lines({ "debug_enter(true, Breakpoint)", "message:scene_tree(0, root, Viewport, 1)", "debug_exit()" }));
}

TEST_F(RemoteDebuggerTest, LinePollReadsCommandsEvery2048Lines) {
	start();
	front->send({ "request_video_mem" });
	debugger->line_poll();
	EXPECT_EQ(front->messages(), Lines({ "message:video_mem()" }));

	front->send({ "request_video_mem" });
	OS::get_singleton()->delay_usec(20000);
	for (int i = 0; i < 2047; i++) {
		debugger->line_poll();
	}
	EXPECT_TRUE(front->messages(20).empty());
	debugger->line_poll();
	EXPECT_EQ(front->messages(), Lines({ "message:video_mem()" }));
}

TEST_F(RemoteDebuggerTest, ScriptsReloadAtTheNextIdlePoll) {
	start();
	front->send({ "reload_scripts" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	EXPECT_EQ(lang->reloads, 0);
	debugger->idle_poll();
	EXPECT_EQ(lang->reloads, 1);
}

TEST_F(RemoteDebuggerTest, VideoMemoryIsReportedLargestFirst) {
	start();
	ScriptDebuggerRemote::resource_usage_func = [](List<ScriptDebuggerRemote::ResourceUsage> *r_usage) {
		const char *paths[3] = { "res://small.png", "res://big.png", "res://mid.png" };
		const int bytes[3] = { 10, 300, 20 };
		for (int i = 0; i < 3; i++) {
			ScriptDebuggerRemote::ResourceUsage usage;
			usage.resource_path = paths[i];
			usage.type_name = "Texture";
			usage.format_text = "4x4 RGBA8";
			usage.video_bytes = bytes[i];
			r_usage->push_back(usage);
		}
	};
	front->send({ "request_video_mem" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	ScriptDebuggerRemote::resource_usage_func = nullptr;
	EXPECT_EQ(front->messages(), Lines({ "message:video_mem(res://big.png, Texture, 4x4 RGBA8, 300, res://mid.png, Texture, 4x4 RGBA8, 20, res://small.png, Texture, 4x4 RGBA8, 10)" }));
}

namespace {

// The test OS with a clock the test sets, as the OS for one scope (the
// saved singleton is taken before the OS constructor replaces it).
class ClockOS : private SavedOSSingleton, public TestOS {
public:
	uint64_t usec = 0;

	uint64_t get_ticks_usec() const override { return usec; }
	~ClockOS() { singleton = previous; }
};

class FakePerformance : public Object {
	ZVCLASS(FakePerformance, Object);

public:
	enum {
		MONITOR_MAX = 3
	};
	double get_monitor(int p_monitor) const { return p_monitor * 1.5; }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_monitor", "monitor"), &FakePerformance::get_monitor);
		BIND_CONSTANT(MONITOR_MAX);
	}
};

} // namespace

TEST_F(RemoteDebuggerTest, MonitorsAreSentAtMostOncePerSecond) {
	ClassDB::register_class<FakePerformance>();
	FakePerformance performance;
	engine->add_singleton(Engine::Singleton("Performance", &performance));
	start();
	// The engine has run for more than a second: the first poll reports.
	EXPECT_EQ(start_messages, Lines({ "performance([0, 1.5, 3])" }));
	debugger->idle_poll();
	EXPECT_TRUE(front->messages(20).empty());
	// The next report waits for more than another second.
	OS::get_singleton()->delay_usec(1010000);
	debugger->idle_poll();
	EXPECT_EQ(front->messages(20), Lines({ "performance([0, 1.5, 3])" }));

	// The millisecond ticks, taken in 32 bits, wrap after 49 days; the
	// reports go on a second after the last one.
	ClockOS os;
	os.usec = (0x100000000ull - 500) * 1000;
	debugger->idle_poll();
	EXPECT_EQ(front->messages(20), Lines({ "performance([0, 1.5, 3])" }));
	os.usec = (0x100000000ull + 400) * 1000;
	debugger->idle_poll();
	EXPECT_TRUE(front->messages(20).empty());
	os.usec = (0x100000000ull + 600) * 1000;
	debugger->idle_poll();
	EXPECT_EQ(front->messages(20), Lines({ "performance([0, 1.5, 3])" }));
}

// --- Inspection ---

namespace {

Ref<Resource> icon;

// Properties of each kind the inspector treats apart.
class Inspected : public Object {
	ZVCLASS(Inspected, Object);

public:
	int speed = 4;
	Ref<Resource> texture;
	Ref<WeakRef> weak;
	PoolByteArray blob;

	NodePath get_path() const { return NodePath("/root/Player"); }

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("get_path"), &Inspected::get_path);
	}
	bool _set(const StringName &p_name, const Variant &p_value) {
		if (p_name == "speed") {
			speed = p_value;
			return true;
		}
		return false;
	}
	bool _get(const StringName &p_name, Variant &r_ret) const {
		if (p_name == "speed") {
			r_ret = speed;
		} else if (p_name == "texture") {
			r_ret = texture;
		} else if (p_name == "weak") {
			r_ret = weak;
		} else if (p_name == "blob") {
			r_ret = blob;
		} else {
			return false;
		}
		return true;
	}
	void _get_property_list(List<PropertyInfo> *p_list) const {
		p_list->push_back(PropertyInfo(Variant::INT, "speed", PROPERTY_HINT_RANGE, "0,10"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, "texture", PROPERTY_HINT_RESOURCE_TYPE, "Resource"));
		p_list->push_back(PropertyInfo(Variant::OBJECT, "weak"));
		p_list->push_back(PropertyInfo(Variant::POOL_BYTE_ARRAY, "blob"));
		p_list->push_back(PropertyInfo(Variant::INT, "stored_only", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE));
	}
};

// Answers to the class name of scene nodes, as the inspector asks.
class InspectedNode : public Inspected {
public:
	bool is_class(const String &p_class) const override { return p_class == "Node" || Inspected::is_class(p_class); }
};

class ConstantScript : public FakeScript {
public:
	void get_constants(Map<StringName, Variant> *p_constants) override {
		(*p_constants)["A"] = 1;
		(*p_constants)["B"] = 2;
		(*p_constants)["C"] = 3;
	}
};

} // namespace

TEST_F(RemoteDebuggerTest, InspectionListsNodePathResourcesAndOversizedValues) {
	ClassDB::register_class<Inspected>();
	start();
	// The category and the class properties follow the node path; the
	// property kept only in storage is left out.
	InspectedNode node;
	node.texture.instance();
	node.texture->set_path("res://icon.res");
	node.weak.instance();
	node.weak->set_ref(node.texture);
	node.blob.resize(16777213);

	front->send({ "inspect_object", node.get_instance_id() });
	front->send({ "set_object_property", node.get_instance_id(), "Members/speed", 9 });
	front->send({ "inspect_object", (uint64_t)0x7fffffff });
	front->send({ "set_object_property", (uint64_t)0x7fffffff, "speed", 1 });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	EXPECT_EQ(node.speed, 9);

	std::vector<Variant> p = front->packets(500);
	ASSERT_EQ(p.size(), 5u);
	EXPECT_EQ(describe(p[0]) + " " + describe(p[1]) + " " + describe(p[2]) + " " + describe(p[3]),
			"message:inspect_object 3 " + std::to_string(node.get_instance_id()) + " Inspected");
	Array props = p[4];
	Lines entries;
	for (int i = 0; i < props.size(); i++) {
		entries.push_back(describe(props[i]));
	}
	const std::string texture_id = "#" + std::to_string(node.texture->get_instance_id());
	EXPECT_EQ(entries, Lines({
							   "[Node/path, 15, 0, , 7, /root/Player]",
							   "[Inspected, 0, 0, , 256, nil]",
							   "[speed, 2, 1, 0,10, 7, 4]",
							   "[texture, 17, 17, RES:res://icon.res, 7, " + texture_id + "]",
							   "[weak, 17, 0, RES:res://icon.res, 7, " + texture_id + "]",
							   "[blob, 20, 33, , 7, nil]",
							   "[script, 17, 17, Script, 519, null]",
					   }));
}

TEST_F(RemoteDebuggerTest, InspectingAScriptListsItsConstantsFirstInReverseOrder) {
	start();
	Ref<ConstantScript> script = memnew(ConstantScript);
	Map<StringName, Variant> constants;
	script->get_constants(&constants);
	Lines expected;
	for (Map<StringName, Variant>::Element *E = constants.back(); E; E = E->prev()) {
		expected.push_back("[Constants/" + str(E->key()) + ", 2, 0, , 7, " + describe(E->value()) + "]");
	}

	front->send({ "inspect_object", script->get_instance_id() });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	std::vector<Variant> p = front->packets();
	ASSERT_EQ(p.size(), 5u);
	Array props = p[4];
	ASSERT_GE(props.size(), 3);
	EXPECT_EQ(Lines({ describe(props[0]), describe(props[1]), describe(props[2]) }), expected);
}

namespace {

// An instance that has a value for "hp" only.
class MemberInstance : public FakeInstance {
public:
	bool get(const StringName &p_name, Variant &r_ret) const override {
		if (p_name == "hp") {
			r_ret = 30;
			return true;
		}
		return false;
	}
};

class MemberScript : public ConstantScript {
public:
	void get_members(Set<StringName> *p_members) override {
		p_members->insert("hp");
		p_members->insert("missing");
	}
	ScriptInstance *instance_create(Object *p_this) override {
		MemberInstance *si = memnew(MemberInstance);
		si->owner = p_this;
		si->script = RefPtr(this);
		return si;
	}
};

} // namespace

TEST_F(RemoteDebuggerTest, InspectingAScriptedObjectListsItsMembersThenItsConstants) {
	start();
	Ref<MemberScript> script = memnew(MemberScript);
	Object obj;
	obj.set_script(script.get_ref_ptr());
	ASSERT_NE(obj.get_script_instance(), nullptr);
	// Held for the test: names order by identity, which a name that goes
	// away between two maps may not keep.
	Map<StringName, Variant> constants;
	script->get_constants(&constants);

	front->send({ "inspect_object", obj.get_instance_id() });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	std::vector<Variant> p = front->packets();
	ASSERT_EQ(p.size(), 5u);
	Array props = p[4];
	ASSERT_GE(props.size(), 4);
	Lines first;
	for (int i = 0; i < 4; i++) {
		first.push_back(describe(props[i]));
	}
	// A member the instance has no value for is left out; the constants
	// follow in map order.
	Lines expected = { "[Members/hp, 2, 0, , 7, 30]" };
	for (Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		expected.push_back("[Constants/" + str(E->key()) + ", 2, 0, , 7, " + describe(E->value()) + "]");
	}
	EXPECT_EQ(first, expected);
	obj.set_script(RefPtr());
}

// --- Profiler ---

TEST_F(RemoteDebuggerTest, ProfilerSendsTheLongestFunctionsAndAnnouncesThemOnce) {
	start();
	for (int i = 0; i < 40; i++) {
		// Total times 1..40 ms, self times a quarter of them.
		lang->frame_profile.push_back(FakeDebugLanguage::profiled(("f" + std::to_string(i)).c_str(), 1, (i + 1) * 1000, (i + 1) * 250));
	}
	front->send({ "start_profiling", 16 });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll(); // reads the command
	EXPECT_TRUE(debugger->is_profiling());
	EXPECT_EQ(lang->profiling_starts, 1);
	front->packets(20);

	debugger->add_profiling_frame_data("physics", Array());
	Array data;
	data.push_back(7);
	debugger->add_profiling_frame_data("physics_2d", Array());
	debugger->add_profiling_frame_data("physics", data);
	debugger->profiling_set_frame_times(0.5, 0.25, 0.125, 0.0625);
	debugger->idle_poll();

	std::vector<Variant> p = front->packets();
	// The start's printed line, sixteen announcements, then the frame.
	ASSERT_EQ(p.size(), 3u + 16 * 4 + 2 + 8 + 4 + 16 * 4);
	EXPECT_EQ(describe(p[0]) + " " + describe(p[2]), "output PROFILING ALRIGHT!");
	for (int i = 0; i < 16; i++) {
		size_t at = 3 + i * 4;
		EXPECT_EQ(describe(p[at]) + " " + describe(p[at + 2]) + " " + describe(p[at + 3]), "profile_sig f" + std::to_string(39 - i) + " " + std::to_string(i));
	}
	size_t f = 3 + 16 * 4;
	EXPECT_EQ(describe(p[f]), "profile_frame");
	EXPECT_EQ((int)p[f + 1], 8 + 2 * 2 + 4 * 16);
	EXPECT_EQ(describe(p[f + 3]) + " " + describe(p[f + 4]) + " " + describe(p[f + 5]) + " " + describe(p[f + 6]), "0.5 0.25 0.125 0.0625");
	// The sixteen sent: 25..40 ms, a quarter of it their own.
	EXPECT_NEAR((double)p[f + 7], (25 + 40) * 16 / 2 * 0.25 / 1000, 1e-6);
	EXPECT_EQ(describe(p[f + 8]) + " " + describe(p[f + 9]), "2 16");
	EXPECT_EQ(describe(p[f + 10]) + " " + describe(p[f + 11]) + " " + describe(p[f + 12]) + " " + describe(p[f + 13]), "physics [7] physics_2d []");
	EXPECT_EQ(describe(p[f + 14]) + " " + describe(p[f + 15]), "0 1");
	EXPECT_NEAR((double)p[f + 16], 0.04, 1e-6);
	EXPECT_NEAR((double)p[f + 17], 0.01, 1e-6);

	// Known functions are not announced again; the frame data was used up.
	debugger->idle_poll();
	p = front->packets();
	ASSERT_EQ(p.size(), 2u + 8 + 16 * 4);
	EXPECT_EQ(describe(p[0]) + " " + describe(p[1]) + " " + describe(p[8]), "profile_frame 72 0");

	front->send({ "stop_profiling" });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	EXPECT_FALSE(debugger->is_profiling());
	EXPECT_EQ(lang->profiling_stops, 1);
	debugger->idle_poll();
	Lines m = front->messages();
	ASSERT_EQ(m.size(), 3u);
	EXPECT_EQ(m[0].rfind("profile_frame(", 0), 0u);
	EXPECT_EQ(m[1].rfind("profile_total(", 0), 0u);
	EXPECT_EQ(m[2], "output(PROFILING END!)");

	// A new run announces from id 0 again.
	front->send({ "start_profiling", 1 });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	debugger->idle_poll();
	p = front->packets();
	ASSERT_GE(p.size(), 7u);
	EXPECT_EQ(describe(p[3]) + " " + describe(p[5]) + " " + describe(p[6]), "profile_sig f39 0");
}

TEST_F(RemoteDebuggerTest, NoProfilerFrameRightAfterABreak) {
	start();
	front->send({ "start_profiling", 16 });
	OS::get_singleton()->delay_usec(20000);
	debugger->idle_poll();
	front->packets(20);

	front->send({ "continue" });
	debugger->debug(lang);
	front->packets(20);
	debugger->idle_poll();
	EXPECT_TRUE(front->packets(20).empty());
	debugger->idle_poll();
	EXPECT_EQ(describe(front->packets()[0]), "profile_frame");
}

// --- Live editing ---

namespace {

std::vector<std::string> live_log;

ScriptDebugger::LiveEditFuncs make_live_table() {
	ScriptDebugger::LiveEditFuncs t = {};
	t.table_user_data = &live_log;
	t.node_property_entry = [](void *ud, int id, const StringName &prop, const Variant &v) {
		((std::vector<std::string> *)ud)->push_back("node_prop " + std::to_string(id) + " " + str(prop) + " " + describe(v));
	};
	t.node_method_entry = [](void *ud, int id, const StringName &method, VARIANT_ARG_LIST) {
		live_log.push_back("node_call " + std::to_string(id) + " " + str(method) + " " + describe(p_arg1) + " " + describe(p_arg5));
	};
	t.remove_and_keep_node_entry = [](void *ud, const NodePath &at, uint64_t keep) {
		live_log.push_back("remove_keep " + str(at) + " " + std::to_string(keep));
	};
	t.restore_node_entry = [](void *ud, uint64_t keep, const NodePath &at, int pos) {
		live_log.push_back("restore " + std::to_string(keep) + " " + str(at) + " " + std::to_string(pos));
	};
	t.reparent_node_entry = [](void *ud, const NodePath &at, const NodePath &to, const String &name, int pos) {
		live_log.push_back("reparent " + str(at) + " " + str(to) + " " + str(name) + " " + std::to_string(pos));
	};
	t.root_entry = [](void *ud, const NodePath &root, const String &file) {
		live_log.push_back("root " + str(root) + " " + str(file));
	};
	t.node_path_entry = [](void *ud, const NodePath &path, int id) {
		live_log.push_back("node_path " + str(path) + " " + std::to_string(id));
	};
	t.resource_path_entry = [](void *ud, const String &path, int id) {
		live_log.push_back("res_path " + str(path) + " " + std::to_string(id));
	};
	t.node_property_resource_entry = [](void *ud, int id, const StringName &prop, const String &res) {
		live_log.push_back("node_prop_res " + std::to_string(id) + " " + str(prop) + " " + str(res));
	};
	t.resource_property_entry = [](void *ud, int id, const StringName &prop, const Variant &v) {
		live_log.push_back("res_prop " + std::to_string(id) + " " + str(prop) + " " + describe(v));
	};
	t.resource_property_resource_entry = [](void *ud, int id, const StringName &prop, const String &res) {
		live_log.push_back("res_prop_res " + std::to_string(id) + " " + str(prop) + " " + str(res));
	};
	t.resource_method_entry = [](void *ud, int id, const StringName &method, VARIANT_ARG_LIST) {
		live_log.push_back("res_call " + std::to_string(id) + " " + str(method) + " " + describe(p_arg1) + " " + describe(p_arg5));
	};
	t.create_node_entry = [](void *ud, const NodePath &parent, const String &type, const String &name) {
		live_log.push_back("create " + str(parent) + " " + str(type) + " " + str(name));
	};
	t.instance_node_entry = [](void *ud, const NodePath &parent, const String &path, const String &name) {
		live_log.push_back("instance " + str(parent) + " " + str(path) + " " + str(name));
	};
	t.duplicate_node_entry = [](void *ud, const NodePath &at, const String &name) {
		live_log.push_back("duplicate " + str(at) + " " + str(name));
	};
	return t;
}

Array command(std::initializer_list<Variant> p_elements) {
	Array a;
	for (const Variant &v : p_elements) {
		a.push_back(v);
	}
	return a;
}

} // namespace

TEST_F(RemoteDebuggerTest, LiveEditCallsTheTableEntries) {
	ScriptDebuggerRemote remote;
	ScriptDebugger::LiveEditFuncs table = make_live_table();
	struct Case {
		Array cmd;
		bool handled;
		Lines calls;
	};
	const Case cases[] = {
		{ command({ "live_node_prop", 3, "position", Vector2(1, 2) }), true, { "node_prop 3 position (1, 2)" } },
		{ command({ "live_node_call", "4", "hit", 1, Variant(), Variant(), Variant(), 5 }), true, { "node_call 4 hit 1 5" } },
		{ command({ "live_remove_and_keep_node", "/root/A", 9 }), true, { "remove_keep /root/A 9" } },
		{ command({ "live_restore_node", 9, "/root", 2 }), true, { "restore 9 /root 2" } },
		{ command({ "live_reparent_node", "/root/A", "/root/B", "A2", -1 }), true, { "reparent /root/A /root/B A2 -1" } },
		{ command({ "live_set_root", "/root/Main", "res://main.tscn" }), true, { "root /root/Main res://main.tscn" } },
		{ command({ "live_node_path", "/root/Main/A", 5 }), true, { "node_path /root/Main/A 5" } },
		{ command({ "live_res_path", "res://m.tres", 6 }), true, { "res_path res://m.tres 6" } },
		{ command({ "live_node_prop_res", 5, "texture", "res://i.png" }), true, { "node_prop_res 5 texture res://i.png" } },
		{ command({ "live_res_prop", 6, "albedo", 0.5 }), true, { "res_prop 6 albedo 0.5" } },
		{ command({ "live_res_prop_res", 6, "next_pass", "res://p.tres" }), true, { "res_prop_res 6 next_pass res://p.tres" } },
		{ command({ "live_res_call", 6, "emit", "a", Variant(), Variant(), Variant(), "e" }), true, { "res_call 6 emit a e" } },
		{ command({ "live_create_node", "/root/Main", "Sprite", "S" }), true, { "create /root/Main Sprite S" } },
		{ command({ "live_instance_node", "/root/Main", "res://e.tscn", "E" }), true, { "instance /root/Main res://e.tscn E" } },
		{ command({ "live_duplicate_node", "/root/Main/A", "A3" }), true, { "duplicate /root/Main/A A3" } },
		// A known command without its entry, and one too short to read.
		{ command({ "live_remove_node", "/root/A" }), true, {} },
		{ command({ "live_node_prop", 3, "position" }), true, {} },
		{ command({ "live_foo", 1 }), false, {} },
		{ command({ "live_node_prop_x", 3, "position", 1 }), false, {} },
		{ command({ "set_object_property", 3 }), false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.cmd[0]));
		live_log.clear();
		EXPECT_FALSE(remote._parse_live_edit(c.cmd));
		remote.set_live_edit_funcs(&table);
		ErrorCapture capture;
		EXPECT_EQ(remote._parse_live_edit(c.cmd), c.handled);
		EXPECT_EQ(live_log, c.calls);
		remote.set_live_edit_funcs(nullptr);
	}
}

// --- Mouse mode at a break ---

namespace {

// The input singleton, for the mouse mode only. It lives until the last
// test is done: nothing clears the singleton when it goes.
class FakeInput : public Input {
public:
	bool is_key_pressed(int p_scancode) const override { return false; }
	bool is_mouse_button_pressed(int p_button) const override { return false; }
	bool is_joy_button_pressed(int p_device, int p_button) const override { return false; }
	bool is_action_pressed(const StringName &p_action) const override { return false; }
	bool is_action_just_pressed(const StringName &p_action) const override { return false; }
	bool is_action_just_released(const StringName &p_action) const override { return false; }
	float get_joy_axis(int p_device, int p_axis) const override { return 0; }
	String get_joy_name(int p_idx) override { return String(); }
	Array get_connected_joypads() override { return Array(); }
	void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) override {}
	void add_joy_mapping(String p_mapping, bool p_update_existing) override {}
	void remove_joy_mapping(String p_guid) override {}
	bool is_joy_known(int p_device) override { return false; }
	String get_joy_guid(int p_device) const override { return String(); }
	Vector2 get_joy_vibration_strength(int p_device) override { return Vector2(); }
	float get_joy_vibration_duration(int p_device) override { return 0; }
	uint64_t get_joy_vibration_timestamp(int p_device) override { return 0; }
	void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) override {}
	void stop_joy_vibration(int p_device) override {}
	Point2 get_mouse_position() const override { return Point2(); }
	Point2 get_last_mouse_speed() const override { return Point2(); }
	int get_mouse_button_mask() const override { return 0; }
	void warp_mouse_position(const Vector2 &p_to) override {}
	Point2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override { return Point2i(); }
	Vector3 get_gravity() const override { return Vector3(); }
	Vector3 get_accelerometer() const override { return Vector3(); }
	Vector3 get_magnetometer() const override { return Vector3(); }
	Vector3 get_gyroscope() const override { return Vector3(); }
	void action_press(const StringName &p_action) override {}
	void action_release(const StringName &p_action) override {}
	bool is_emulating_touchscreen() const override { return false; }
	bool is_emulating_mouse_from_touch() const override { return false; }
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
	void set_mouse_in_window(bool p_in_window) override {}
	String get_joy_button_string(int p_button) override { return String(); }
	String get_joy_axis_string(int p_axis) override { return String(); }
	int get_joy_button_index_from_string(String p_button) override { return 0; }
	int get_joy_axis_index_from_string(String p_axis) override { return 0; }
	void parse_input_event(const Ref<InputEvent> &p_event) override {}
};

FakeInput *fake_input = nullptr;

// Frees the input singleton after the last test, before the core stops.
class FakeInputEnvironment : public testing::Environment {
public:
	void TearDown() override {
		if (fake_input) {
			memdelete(fake_input);
			fake_input = nullptr;
		}
	}
};

[[maybe_unused]] testing::Environment *const fake_input_environment = testing::AddGlobalTestEnvironment(new FakeInputEnvironment);

// The test OS with a window of its own, as the OS for one scope: its mouse
// mode, and what was asked of its focus.
class WindowOS : private SavedOSSingleton, public TestOS {
public:
	MouseMode mode = MOUSE_MODE_VISIBLE;
	std::vector<int> modes_set;
	int raised = 0;
	std::vector<int64_t> focus_pids;

	void set_mouse_mode(MouseMode p_mode) override {
		mode = p_mode;
		modes_set.push_back(p_mode);
	}
	MouseMode get_mouse_mode() const override { return mode; }
	void move_window_to_foreground() override { raised++; }
	void enable_for_stealing_focus(int64_t p_pid) override { focus_pids.push_back(p_pid); }
	~WindowOS() { singleton = previous; }
};

} // namespace

TEST_F(RemoteDebuggerTest, HiddenMouseIsShownDuringABreakAndRestoredAfter) {
	if (!fake_input) {
		fake_input = memnew(FakeInput);
	}
	start();
	WindowOS os;
	struct Case {
		OS::MouseMode before;
		std::vector<int> set;
	};
	const Case cases[] = {
		{ OS::MOUSE_MODE_CAPTURED, { OS::MOUSE_MODE_VISIBLE, OS::MOUSE_MODE_CAPTURED } },
		{ OS::MOUSE_MODE_HIDDEN, { OS::MOUSE_MODE_VISIBLE, OS::MOUSE_MODE_HIDDEN } },
		{ OS::MOUSE_MODE_VISIBLE, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.before);
		os.mode = c.before;
		os.modes_set.clear();
		front->send({ "continue" });
		debugger->debug(lang);
		EXPECT_EQ(os.modes_set, c.set);
	}
}

TEST_F(RemoteDebuggerTest, OnlyContinueRaisesTheWindowAndTheAllowedProcessMayTakeFocus) {
	start();
	WindowOS os;
	const char *commands[] = { "step", "next", "break", "continue" };
	for (const char *command : commands) {
		SCOPED_TRACE(command);
		os.raised = 0;
		os.focus_pids.clear();
		front->send({ command });
		debugger->debug(lang);
		EXPECT_EQ(os.raised, String(command) == "continue" ? 1 : 0);
		EXPECT_TRUE(os.focus_pids.empty());
	}

	debugger->set_allow_focus_steal_pid(4321);
	front->send({ "step" });
	debugger->debug(lang);
	EXPECT_EQ(os.focus_pids, std::vector<int64_t>({ 4321 }));
}
